#include "lapdata/Errors.h"

#include <cstring>

namespace kestrion {

std::string DescribeIoFailure(const std::string& action, const std::string& path, int errorNumber)
{
    std::string text = "Cannot " + action + " \"" + path + "\"";
    if (errorNumber != 0) {
        text += ": ";
        text += std::strerror(errorNumber);
    }
    text += '.';
    return text;
}

}  // namespace kestrion
