// The touch pad's default presets: "extra/inputConfig.txt" from content/input/touchpad.presets.
#pragma once

#include <filesystem>
#include <string>

namespace samplegen {

// The config's JSON text: ten states of six controls, every number written as a text.
std::string touchPadConfig(const std::filesystem::path& presetsFile);
// Nothing when the source is absent.
void makeTouchPad(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir);

}  // namespace samplegen
