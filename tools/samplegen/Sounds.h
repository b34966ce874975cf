// Sounds synthesised from recipes: WAV (16-bit mono PCM) and Ogg Vorbis (fixed settings and
// stream serial, so the same recipe gives the same bytes).
#pragma once

#include <filesystem>

namespace samplegen {

// samples/content/sounds/*.sounds: one line per file, "PATH RECIPE ARGS..." (recipes: tone,
// sweep, noise, chords); the path's extension chooses the format.
void makeSounds(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir);

}  // namespace samplegen
