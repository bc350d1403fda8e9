#pragma once

#include <stdexcept>
#include <string>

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

// Builds the text of an input/output failure: what was done, the file, and the system's reason.
std::string DescribeIoFailure(const std::string& action, const std::string& path, int errorNumber);

}  // namespace kestrion
