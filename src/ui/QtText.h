#pragma once

#include <QLocale>
#include <QString>
#include <string>

namespace kestrion {

// Names in the lap data and replays are single bytes as they stand: shown as Latin-1.
inline QString FromLatin1(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A name from the record as a caption shows it: the text ends at the first zero byte (the driver
// name of a replay is padded with them).
inline QString CaptionFromLatin1(const std::string& bytes)
{
    return FromLatin1(bytes.substr(0, bytes.find('\0')));
}

// Paths and system messages are in the locale's encoding (UTF-8 on current systems).
inline QString FromLocal(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToLocal(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

// A figure as the readout and the statistics show it: three decimals in the user's locale,
// without group separators.
inline QString FigureText(long double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<double>(value), 'f', 3);
}

}  // namespace kestrion
