#pragma once

#include <optional>
#include <string>

#include "lapdata/FileNames.h"

namespace kestrion {

// The two image formats a chart is saved in.
enum class ImageFormat { Png, Svg };

// The format that a file name's extension (.png or .svg, any case) asks for; none for another.
inline std::optional<ImageFormat> ImageFormatOf(const std::string& path)
{
    if (HasExtension(path, ".png"))
        return ImageFormat::Png;
    if (HasExtension(path, ".svg"))
        return ImageFormat::Svg;
    return std::nullopt;
}

}  // namespace kestrion
