/*
 * Reads text files up to a size limit, cuts the text into lines and items, and turns items into
 * numbers. Both file readers share ReadHead, which stops one byte past the limit. TextLines keeps
 * the position and the line count, and NextItem advances that same object, so a caller can mix the
 * two and each goes on where the other stopped. Lines and items are views into the caller's text,
 * which must outlive them. The parsers answer bad input with an empty optional, while an oversized
 * file makes ReadWholeFile throw.
 */
#include "import/TextItems.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "lapdata/BinaryFile.h"
#include "lapdata/Errors.h"

namespace kestrion {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// from_chars takes a leading "-" but no "+": drop one "+" that stands before a digit or a point.
std::string_view WithoutPlus(std::string_view item)
{
    // "+5" becomes "5", but "+-5" and a lone "+" keep their sign, so from_chars rejects them.
    if (item.size() > 1 && item[0] == '+' && item[1] != '-' && item[1] != '+')
        item.remove_prefix(1);
    return item;
}

}  // namespace

namespace {

FileHead ReadHead(BinaryFile& file, std::size_t limit)
{
    FileHead head;
    std::vector<char> buffer(1 << 16);
    // One byte more than the limit tells whether the file goes on.
    while (head.bytes.size() <= limit) {
        // With a limit of 100 and 80 bytes held, at most 21 more are asked for, so the text never
        // grows past 101 bytes.
        const std::size_t want = std::min(buffer.size(), limit + 1 - head.bytes.size());
        const std::size_t n = file.ReadSome(buffer.data(), want);
        if (n == 0)
            break;
        head.bytes.append(buffer.data(), n);
    }
    head.cut = head.bytes.size() > limit;
    if (head.cut)
        head.bytes.resize(limit);
    return head;
}

}  // namespace

std::string SizeText(std::uint64_t bytes)
{
    // Only exact multiples get the larger unit, so no size is rounded: 4194304 gives "4 MiB",
    // while 1536 stays "1536 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string ReadWholeFile(const std::string& path, const std::string& description, std::size_t limit)
{
    BinaryFile file(path, BinaryFile::Mode::Read, description);
    const std::int64_t size = file.Size();
    FileHead head;
    if (static_cast<std::uint64_t>(size) <= limit)
        head = ReadHead(file, limit);
    // The reported size can fall short of what the read finds, so both are tested. With a limit of
    // 100, a reported size of 0 and 101 bytes read, the message says 101.
    if (static_cast<std::uint64_t>(size) > limit || head.cut)
        throw FormatError("The " + description + " " + Quoted(path) + " is " +
                          std::to_string(std::max<std::int64_t>(size, static_cast<std::int64_t>(limit) + 1)) +
                          " bytes long, more than the " + SizeText(limit) + " that a " + description +
                          " can be; it was not read.");
    // A member of a local object is not moved implicitly on return; without the move the whole
    // text would be copied.
    return std::move(head.bytes);
}

FileHead ReadFileHead(const std::string& path, const std::string& description, std::size_t limit)
{
    BinaryFile file(path, BinaryFile::Mode::Read, description);
    return ReadHead(file, limit);
}

std::optional<std::string_view> TextLines::Next()
{
    if (m_pos >= m_text.size())
        return std::nullopt;
    // With no line end left, find_first_of gives npos, which the minimum turns into the end of the
    // text.
    const std::size_t end = std::min(m_text.find_first_of("\r\n", m_pos), m_text.size());
    const std::string_view line = m_text.substr(m_pos, end - m_pos);
    m_pos = end;
    // Taking one CR and then one LF makes CR LF a single end, yet "a\r\n\r\nb" still gives "a", an
    // empty line and "b".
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
        // For "  42 units" start is 2 and end becomes 4, so the item is "42".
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
    // from_chars stops quietly at the first character it cannot use, so "12x" is caught only by
    // comparing end; 2147483648 is caught by ec.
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
    // from_chars accepts "inf" and "nan" as numbers, so isfinite has to turn them away.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace kestrion
