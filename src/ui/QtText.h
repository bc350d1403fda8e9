#pragma once

#include <QLocale>
#include <QString>
#include <string>

#include "lapdata/Windows1252.h"
#include "qtdraw/QtStrings.h"

namespace kestrion {

// Names in the lap data and replays are Windows-1252 bytes: shown decoded, every byte included.
inline QString FromName(const std::string& bytes)
{
    return QString::fromStdString(Windows1252ToUtf8(bytes));
}

// A name from the record as a caption shows it: the text ends at the first zero byte (the driver
// name of a replay is padded with them).
inline QString NameCaption(const std::string& bytes)
{
    return QString::fromStdString(NameToUtf8(bytes));
}

// Text typed or picked by the user as a name to store: composed characters first (a file name can
// carry an accent as a separate mark), then Windows-1252 with '?' for what it cannot hold, cut to
// maxChars whole characters.
inline std::string ToName(const QString& text, std::size_t maxChars)
{
    return Utf8ToWindows1252(text.normalized(QString::NormalizationForm_C).toStdString(), maxChars);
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

// The decimal separator of the user's locale, for the texts the core formats: '.' where the locale's
// is not one plain character.
inline char LocaleDecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 0x80)
        return static_cast<char>(point.at(0).unicode());
    return '.';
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
