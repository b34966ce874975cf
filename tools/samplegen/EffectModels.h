// The effect models of the future (the "effect" lines of samples/content/models): each shape of
// hmdsample::effectModel written under its path, with the pictures it names drawn beside it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Source.h"

namespace samplegen {

// "PATH effect SHAPE #RRGGBB": the model and its pictures, tinted by the colour. False when the
// line is not an effect line; a malformed one fails.
bool makeEffectModel(const Line& line, const std::vector<std::string>& words, const std::filesystem::path& outDir);

}  // namespace samplegen
