// The game database and the files that go with it (sound settings, level scripts, tile sets),
// written from the readable sources of samples/content.
#pragma once

#include <filesystem>

namespace samplegen {

// Writes the database and its companions under outDir as pack paths; a malformed source throws
// std::runtime_error with "file:line: message".
void makeDatabase(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir);

}  // namespace samplegen
