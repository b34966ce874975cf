// The ambient profiles and the pictures of the map effects: "extra/ambient.txt" from the
// profile lists of samples/content/ambient/*.ambient, the volumetric fog's noise
// "extra/perlin.png" and the water's normal map "futur/maps/water_normal.jpg".
//
//   profile NAME            starts a profile: the ambient environment's initial state
//   FIELD VALUE...          replaces the first values of a field of the profile record: gamma,
//                           bloom, dof, fog, color, light, water, sky (numbers; colours 0xRRGGBB
//                           or 0xAARRGGBB)
//
// Each profile is one line "NAME=<record in the tagged text serialization>".
#pragma once

#include <filesystem>

namespace samplegen {

void makeAmbient(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir);

}  // namespace samplegen
