#include "import/TextItems.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "lapdata/BinaryFile.h"

namespace kestrion {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// from_chars takes a leading "-" but no "+": drop one "+" that stands before a digit or a point.
std::string_view WithoutPlus(std::string_view item)
{
    if (item.size() > 1 && item[0] == '+' && item[1] != '-' && item[1] != '+')
        item.remove_prefix(1);
    return item;
}

}  // namespace

std::string ReadWholeFile(const std::string& path, const std::string& description)
{
    BinaryFile file(path, BinaryFile::Mode::Read, description);
    std::string text;
    std::vector<char> buffer(1 << 16);
    while (const std::size_t n = file.ReadSome(buffer.data(), buffer.size()))
        text.append(buffer.data(), n);
    return text;
}

std::optional<std::string_view> TextLines::Next()
{
    if (m_pos >= m_text.size())
        return std::nullopt;
    const std::size_t end = std::min(m_text.find_first_of("\r\n", m_pos), m_text.size());
    const std::string_view line = m_text.substr(m_pos, end - m_pos);
    m_pos = end;
    if (m_pos < m_text.size() && m_text[m_pos] == '\r')
        ++m_pos;
    if (m_pos < m_text.size() && m_text[m_pos] == '\n')
        ++m_pos;
    ++m_lineNumber;
    return line;
}

std::optional<TextItem> NextItem(TextLines& lines)
{
    while (const auto line = lines.Next()) {
        std::size_t start = 0;
        while (start < line->size() && IsBlank((*line)[start]))
            ++start;
        if (start == line->size())
            continue;
        std::size_t end = start;
        while (end < line->size() && !IsBlank((*line)[end]))
            ++end;
        return TextItem{line->substr(start, end - start), lines.LineNumber()};
    }
    return std::nullopt;
}

std::optional<std::int32_t> ParseInteger(std::string_view item)
{
    item = WithoutPlus(item);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    if (item.empty() || ec != std::errc{} || end != item.data() + item.size())
        return std::nullopt;
    return value;
}

std::optional<Extended> ParseNumber(std::string_view item)
{
    // libstdc++'s from_chars for long double scans an item such as "nan" or "inf" up to a
    // terminating zero, past the end it is given; a terminated copy keeps every read inside it.
    const std::string text(WithoutPlus(item));
    Extended value = 0.0L;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace kestrion
