// The build-time check of the sample's resource paths: every file a database row or a level
// names (pictures, sounds, music), and what the game looks up for a 3D level (its cliff and wall
// pieces, the models of the monsters placed in it), is in the pack: the files of samples/res and
// those the generator wrote. A miss fails with the source's "file:line: message".
#pragma once

#include <filesystem>

namespace samplegen {

void checkResources(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir);

}  // namespace samplegen
