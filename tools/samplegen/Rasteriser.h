// The generator's SVG rasteriser: qornval-samplegen-raster, a process started once beside this
// program and fed one document at a time (the SVG library's allocations under the sanitizers cost
// ten times as much as in that process, built without them); without it the documents are drawn here.
#pragma once

#include <filesystem>
#include <string>

#include "Picture.h"

namespace samplegen {

// renderSvg's picture of the document, drawn by the rasteriser.
Picture rasterise(const std::string& svg, int width, int height, const std::string& where);

// The document of an SVG file scaled to width x height pixels; with `cover` it fills the whole
// picture, its overflow cut evenly at both sides.
Picture renderSvgFile(const std::filesystem::path& file, int width, int height, bool cover = false);

}  // namespace samplegen
