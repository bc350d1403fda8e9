/*
 * Joins the record's raw image to the atomic write on saving, and to the bounds check on loading.
 */
#include "lapdata/LapFile.h"

#include <memory>

#include "lapdata/Errors.h"
#include "lapdata/OutputFile.h"

namespace kestrion {

void WriteLapFileAtomically(const std::string& path, const TLapData& data)
{
    auto image = LapFileImage(data);
    // Status is the little-endian 32-bit field at offset 0, so 1 is stored as 1, 0, 0, 0; only the
    // copy changes.
    image[0] = kStatusSaved;
    image[1] = image[2] = image[3] = 0;
    WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()),
                        "the lap file");
}

std::size_t LoadCheckedLapFile(const std::string& path, TLapData& data)
{
    auto image = std::make_unique<TLapData>();
    const std::size_t size = ReadLapFile(path, *image);
    const std::string fault = CheckLapDataBounds(*image);
    if (!fault.empty())
        throw FormatError("The lap file " + Quoted(path) + " cannot be opened: " + fault + '.');
    data = *image;
    return size;
}

}  // namespace kestrion
