/*
 * Holds what the library commands share: finding and opening the library file, fetching a run,
 * describing it as JSON and checking text and ids that the user typed. The path comes from the
 * command line or the default place, LibraryPath turns an empty one into an error, and
 * OpenExistingLibrary looks for the file before it constructs a RunLibrary. Bad input is thrown as
 * UsageError, a run that is not held as Refusal, and a missing path or file as IoError.
 */
#include "cli/LibraryAccess.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <optional>

#include "cli/Arguments.h"
#include "cli/LibraryCommands.h"
#include "import/Refusal.h"
#include "lapdata/Errors.h"
#include "lapdata/Windows1252.h"

namespace kestrion::cli {

namespace {

// The code point of the UTF-8 sequence at text[i], moving i past it; nothing for a malformed,
// overlong or surrogate sequence.
std::optional<char32_t> NextCodePoint(const std::string& text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The high bits of the lead byte tell how many continuation bytes follow, one for 0xC3. Bytes
    // 0x80 to 0xBF and those from 0xF8 up cannot start a sequence and give -1.
    const int extra = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    // The negative count is ruled out first, because the cast to size_t would turn it into a huge
    // number. The other half refuses a sequence cut off by the end of the text.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size())
        return std::nullopt;
    // The shifted mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
    // three, 0x07 for four. For C3 A9 the code starts as 3, and the loop makes it (3 << 6) | 0x29,
    // which is 0xE9.
    char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + static_cast<std::size_t>(k)) & 0xC0) != 0x80)
            return std::nullopt;
        code = (code << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
    }
    // The least code point that needs each length, indexed by extra. C0 80 would decode to 0,
    // below 0x80, and is refused as overlong.
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    // Moved only on success. After a failure i still points at the bad sequence, so a caller must
    // stop there or it would loop for ever.
    i += static_cast<std::size_t>(extra) + 1;
    return code;
}

}  // namespace

std::string RunName(std::int64_t id)
{
    return "#" + std::to_string(id);
}

Json LibraryRunJson(const LibraryRun& run)
{
    // A run may have no best lap or mean time; those fields are then written as null rather than
    // left out, so the set of keys stays the same.
    const RunSummary summary = SummariseRun(run);
    return Json{{"id", run.id},
                {"date", run.importedAt},
                {"track", JsonWindows1252(run.track)},
                {"driver", JsonWindows1252(run.driver)},
                {"setup", JsonWindows1252(run.setup)},
                {"laps", run.lapSpeeds.size()},
                {"clean_laps", summary.cleanLaps},
                {"best_lap", summary.best ? Json(summary.best->lap) : Json(nullptr)},
                {"best_time", summary.best ? Json(summary.best->time.ToDouble()) : Json(nullptr)},
                {"mean_time", summary.meanTime ? Json(static_cast<double>(*summary.meanTime)) : Json(nullptr)},
                {"has_positions", run.hasPositions},
                {"tags", run.tags},
                {"note", run.note}};
}

std::string LibraryPathOrNone(const CommandCall& call)
{
    return call.library.empty() ? RunLibrary::DefaultPath() : call.library;
}

std::string LibraryPath(const CommandCall& call)
{
    std::string path = LibraryPathOrNone(call);
    if (path.empty())
        throw IoError(
            "There is no place for the run library: neither XDG_DATA_HOME nor HOME is set. Give its file "
            "with --library.");
    return path;
}

std::unique_ptr<RunLibrary> OpenExistingLibrary(const CommandCall& call, RunLibrary::Access access)
{
    const std::string path = LibraryPath(call);
    struct stat info {};
    // This settles only that something exists at the path; whether it is a usable library is found
    // out by the RunLibrary constructor.
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            throw IoError("There is no run library " + Quoted(path) +
                          " yet: the first import, or library add, makes it. Give another file with --library.");
        throw IoError(DescribeIoFailure("open the run library", path, errno));
    }
    return std::make_unique<RunLibrary>(path, access);
}

std::int64_t ParseRunId(const std::string& text)
{
    std::int64_t id = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, id);
    // from_chars accepts a leading minus sign, so the first character is tested separately, after
    // the test for empty text that front() needs.
    const bool digitsOnly = !text.empty() && text.front() >= '0' && text.front() <= '9';
    // Each part stops another kind of input: ec a number too large for 64 bits, stop a tail as in
    // "12x", and the last one "0".
    if (!digitsOnly || ec != std::errc{} || stop != end || id < 1)
        throw UsageError("a run id is a whole number from 1, as library list shows it, not " + Quoted(text));
    return id;
}

LibraryRun RunOrRefuse(const RunLibrary& library, std::int64_t id)
{
    if (std::optional<LibraryRun> run = library.Run(id))
        return std::move(*run);
    throw Refusal("The run library " + Quoted(library.Path()) + " holds no run #" + std::to_string(id) +
                  "; library list shows the runs it holds.");
}

// Returns the very string it was given, so a call can wrap an argument in place; the reference
// lasts no longer than that string.
const std::string& CheckedText(const std::string& text, const char* what, bool allowLineEnds)
{
    // The loop has no step of its own, since NextCodePoint moves i past each character it decodes.
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<char32_t> code = NextCodePoint(text, i);
        if (!code)
            throw UsageError(std::string("the ") + what + " is not UTF-8 text: " + Quoted(text));
        // A tab is treated like a line feed here, but a carriage return is not, so it is refused
        // even with allowLineEnds.
        const bool lineEnd = *code == U'\n' || *code == U'\t';
        // Tested on code points, not bytes: U+0085, stored as C2 85, is a control character, while
        // the same byte 85 in C3 85 is part of "Å" and passes.
        const bool control = *code < 0x20 || (*code >= 0x7F && *code < 0xA0);
        if (control && !(lineEnd && allowLineEnds))
            throw UsageError(std::string("the ") + what + " holds a control character: " + Quoted(text));
    }
    return text;
}

}  // namespace kestrion::cli
