// The colour chooser of the styled widgets. For now its colour conversions: packed 0xAARRGGBB
// integers, red-green-blue bytes and hue-saturation-lightness fractions (the panel itself joins
// them with the drawn components).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace h2d::comp {

class ColorPicker {
public:
    static constexpr uint32_t borderColor = 0xFFAAAAAA;

    // [red, green, blue] of a colour; its alpha is ignored.
    static std::array<int, 3> INTtoRGB(uint32_t c);
    // Opaque unless an alpha is given.
    static uint32_t RGBtoINT(int r, int g, int b, std::optional<int> alpha = std::nullopt);
    // Hue, saturation and lightness in 0..1 to bytes, each rounded to the nearest.
    static std::array<int, 3> HSLtoRGB(double h, double s, double l);
    static uint32_t HSLtoINT(double h, double s, double l);
    // Bytes 0..255 to [hue, saturation, lightness] (in that order, whatever the name says).
    static std::array<double, 3> RGBtoHLS(int r, int g, int b);
    static std::array<double, 3> INTtoHSL(uint32_t c);
    // Opaque, each colour byte replaced by 255 minus itself.
    static uint32_t complementaryColor(uint32_t c);
};

}  // namespace h2d::comp
