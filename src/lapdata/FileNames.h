#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace kestrion {

// The last part of a path: what follows its last '/', the whole path when it has none.
inline std::string FileNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when path ends in extension (".png"), whatever the case of either, after at least one
// character of name.
inline bool HasExtension(const std::string& path, const std::string& extension)
{
    if (path.size() <= extension.size())
        return false;
    return std::equal(extension.begin(), extension.end(), path.end() - static_cast<std::ptrdiff_t>(extension.size()),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace kestrion
