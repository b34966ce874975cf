// The pictures of the script API's staged effects: the alarm's red overlay (one 256-pixel square
// the game stretches over the screen) and the three frames of an electric floor.
#pragma once

#include <filesystem>

namespace samplegen {

void makeStagedPictures(const std::filesystem::path& outDir);

}  // namespace samplegen
