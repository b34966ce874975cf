// The desktop's icon of the game, drawn from samples/icon/qornval.svg into the icon theme's
// layout: OUT_DIR/<N>x<N>/apps/qornval.png for each size of kIconSizes; and the same drawing as the
// window's icon in the pack (kWindowIcon, kWindowIconSize pixels square).
#pragma once

#include <filesystem>

namespace samplegen {

inline constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};
inline constexpr const char* kWindowIcon = "ui/appIcon.png";
inline constexpr int kWindowIconSize = 64;

void makeIcons(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir);
// The window's icon, OUT_DIR/kWindowIcon.
void makeWindowIcon(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir);

}  // namespace samplegen
