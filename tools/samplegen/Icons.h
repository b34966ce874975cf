// The desktop's icon of the game, drawn from samples/icon/qornval.svg into the icon theme's
// layout: OUT_DIR/<N>x<N>/apps/qornval.png for each size of kIconSizes.
#pragma once

#include <filesystem>

namespace samplegen {

inline constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

void makeIcons(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir);

}  // namespace samplegen
