/*
 * Builds the text that users see for failures. Names are escaped through Quoted while a message is
 * put together, and TextOfFailure later chooses the wording by the exception's type. ForDisplay
 * then runs over a whole message, so it must leave backslashes alone, or the escapes already in it
 * would be doubled.
 */
#include "lapdata/Errors.h"

#include <cstring>
#include <filesystem>
#include <new>

namespace kestrion {

namespace {

void AppendEscaped(std::string& out, unsigned char b)
{
    switch (b) {
        case 0:
            out += "\\0";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\\':
            out += "\\\\";
            return;
        default:
            break;
    }
    // b is unsigned, so UTF-8 bytes from 0x80 up fail both tests and stay as they are; a signed
    // char would count as below 0x20.
    if (b < 0x20 || b == 0x7F) {
        AppendHexEscape(out, b);
    } else {
        out += static_cast<char>(b);
    }
}

}  // namespace

void AppendHexEscape(std::string& out, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    // The high four bits give the first digit and the low four the second: 0x1B becomes 1, then B.
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

std::string DescribeIoFailure(const std::string& action, const std::string& path, int errorNumber)
{
    std::string text = "Cannot " + action + " " + Quoted(path);
    // An error number of 0 adds no reason, and the text ends after the path.
    if (errorNumber != 0) {
        text += ": ";
        text += std::strerror(errorNumber);
    }
    text += '.';
    return text;
}

std::string Escaped(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        AppendEscaped(out, static_cast<unsigned char>(c));
    return out;
}

std::string Quoted(std::string_view bytes)
{
    return '"' + Escaped(bytes) + '"';
}

std::string ForDisplay(std::string_view message)
{
    std::string out;
    out.reserve(message.size());
    for (const char c : message) {
        const auto b = static_cast<unsigned char>(c);
        // Names inside a message are escaped already; a backslash here is one of those escapes.
        if (b == '\n' || b == '\\' || (b >= 0x20 && b != 0x7F))
            out += c;
        else
            AppendEscaped(out, b);
    }
    return out;
}

std::string TextOfFailure(const std::exception& failure)
{
    if (dynamic_cast<const Error*>(&failure) != nullptr)
        return ForDisplay(failure.what());
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
        return kOutOfMemoryText;
    // The text is built from the paths and the code instead of what(), so that both paths pass
    // through Quoted.
    if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) {
        std::string text = "A file operation failed";
        if (!fs->path1().empty())
            text += " on " + Quoted(fs->path1().native());
        if (!fs->path2().empty())
            text += " and " + Quoted(fs->path2().native());
        return text + ": " + fs->code().message() + '.';
    }
    return "The command failed unexpectedly: " + ForDisplay(failure.what());
}

}  // namespace kestrion
