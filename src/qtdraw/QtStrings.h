#pragma once

#include <QString>
#include <string>

namespace kestrion {

// Texts of the core (titles, labels, table cells, messages) are UTF-8; names in them are decoded
// where they are put in.
inline QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace kestrion
