// Sprite sheets drawn from frame lists in the frame catalogue's notation, and interface sheets
// drawn from lists of named rectangles.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace samplegen {

// samples/content/sheets/*.frames: one opaque figure per frame, transparent after each
// animation's last frame. *.rects: every rectangle filled in its own colour.
void makeSheets(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir);

}  // namespace samplegen
