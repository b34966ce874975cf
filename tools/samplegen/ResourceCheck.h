// The build-time check of the sample's resource paths: every file a database row or a level
// names (pictures, sounds, music), every sheet an entry of the frame catalogue names, and what the
// game looks up for a 3D level (its cliff and wall pieces, the models of its placed objects, and
// those of the monsters and objects placed in it), is in the pack: the files of samples/res and those the generator wrote. A miss fails with
// the source's "file:line: message" (for the catalogue, the line of src/game/FrameEntries.cpp
// beside samples/ that names the sheet).
#pragma once

#include <filesystem>

namespace samplegen {

void checkResources(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir);

}  // namespace samplegen
