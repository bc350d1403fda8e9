/*
 * Moves the lap record between memory and the bytes of a lap file. The record has the file's
 * layout, so plain copies serve both ways. Reading does not look at the counts, so
 * CheckLapDataBounds must pass before one is used as an index.
 */
#include "lapdata/LapData.h"

#include <algorithm>
#include <cstring>

#include "lapdata/BinaryFile.h"

namespace kestrion {

void ClearLapData(TLapData& data)
{
    std::memset(static_cast<void*>(&data), 0, sizeof data);
}

std::vector<std::uint8_t> LapFileImage(const TLapData& data)
{
    std::vector<std::uint8_t> image(kLapDataSize);
    std::memcpy(image.data(), &data, kLapDataSize);
    return image;
}

void LoadLapFileImage(TLapData& data, const std::uint8_t* bytes, std::size_t size)
{
    ClearLapData(data);
    std::memcpy(static_cast<void*>(&data), bytes, std::min(size, kLapDataSize));
}

std::string CheckLapDataBounds(const TLapData& data)
{
    if (data.RunCount < 0 || data.RunCount > kMaxRuns)
        return "the run count " + std::to_string(data.RunCount) + " lies outside 0 to 10";
    for (int run = 1; run <= kMaxRuns; ++run) {
        // The count is an unsigned byte, so only the upper bound needs a test; 201 to 255 are
        // refused.
        if (data.Laps(run) > kMaxLaps)
            return "run " + std::to_string(run) + " has " + std::to_string(data.Laps(run)) +
                   " laps, more than the 200 a run holds";
    }
    return {};
}

std::size_t ReadLapFile(const std::string& path, TLapData& data)
{
    BinaryFile file(path, BinaryFile::Mode::Read, "lap file");
    ClearLapData(data);
    std::vector<std::uint8_t> buffer(kLapDataSize);
    std::size_t got = 0;
    // The request is above 0 on each pass, so a result of 0 means the end of the file.
    while (got < buffer.size()) {
        const std::size_t n = file.ReadSome(buffer.data() + got, buffer.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    LoadLapFileImage(data, buffer.data(), got);
    return got;
}

}  // namespace kestrion
