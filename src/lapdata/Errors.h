#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrion {

// Every failure of the core is one of these; the text says which file or value and what failed.
// Commands end where one is thrown; the window shows the text in its error report and the
// command-line program maps the kinds to exit codes.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file could not be opened, created, read, written, positioned or renamed.
class IoError : public Error {
public:
    using Error::Error;
};

// Outside input that cannot be what it claims to be: a malformed replay, a lap file whose counts
// lie outside the record, an unreadable number in a table.
class FormatError : public Error {
public:
    using Error::Error;
};

// Invalid operation, division by zero or overflow of the floating-point work.
class ArithmeticError : public Error {
public:
    using Error::Error;
};

// A value asked of a computation that it cannot take: a reference run that the record does not
// hold, an equivalence margin that is not above 0, a window of no laps.
class ArgumentError : public Error {
public:
    using Error::Error;
};

// Another Kestrion holds the lock of a file that this command would read and change. The window
// offers to try again; the command line waits a while before it gives up with this.
class BusyError : public Error {
public:
    using Error::Error;
};

// Builds the text of an input/output failure: what was done, the file, and the system's reason.
std::string DescribeIoFailure(const std::string& action, const std::string& path, int errorNumber);

// Bytes of a name for a message: printable ones as they stand (UTF-8 included), control bytes and
// the backslash as escapes ("\0", "\n", "\x1B", "\\"), so a name can neither cut a message
// nor drive a terminal.
std::string Escaped(std::string_view bytes);

// Appends a byte as the escape that every message and text output uses for it: "\x1B".
void AppendHexEscape(std::string& out, unsigned char byte);

// The escaped name in double quotes.
std::string Quoted(std::string_view bytes);

// A message for the user: control bytes escaped as Escaped does, except the line ends that
// separate the lines of the message itself.
std::string ForDisplay(std::string_view message);

// What the user is told when a command ran out of memory.
inline constexpr const char* kOutOfMemoryText =
    "There is not enough memory for this command; it was ended and nothing was changed by its last step.";

// The text that the user sees for an exception that ended a command. The core's errors keep their
// own text; a lack of memory and the standard library's bare texts are said in words that name
// what happened.
std::string TextOfFailure(const std::exception& failure);

}  // namespace kestrion
