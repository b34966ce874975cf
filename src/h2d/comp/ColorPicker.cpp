#include "h2d/comp/ColorPicker.h"

#include <algorithm>
#include <cmath>

namespace h2d::comp {

namespace {

int pickerRound(double x) { return int(std::floor(x + 0.5)); }

double pickerHue(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

}  // namespace

std::array<int, 3> ColorPicker::INTtoRGB(uint32_t c) { return {int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)}; }

uint32_t ColorPicker::RGBtoINT(int r, int g, int b, std::optional<int> alpha) {
    uint32_t a = alpha ? uint32_t(*alpha) << 24 : 0xFF000000u;
    return a | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

std::array<int, 3> ColorPicker::HSLtoRGB(double h, double s, double l) {
    double r = l, g = l, b = l;
    if (s != 0) {
        double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        double p = 2 * l - q;
        r = pickerHue(p, q, h + 1.0 / 3);
        g = pickerHue(p, q, h);
        b = pickerHue(p, q, h - 1.0 / 3);
    }
    return {pickerRound(r * 255), pickerRound(g * 255), pickerRound(b * 255)};
}

uint32_t ColorPicker::HSLtoINT(double h, double s, double l) {
    auto c = HSLtoRGB(h, s, l);
    return RGBtoINT(c[0], c[1], c[2]);
}

std::array<double, 3> ColorPicker::RGBtoHLS(int r8, int g8, int b8) {
    double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
    double max = std::max({r, g, b}), min = std::min({r, g, b});
    double h = 0, s = 0, l = (max + min) / 2;
    if (max != min) {
        double d = max - min;
        s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
        if (max == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (max == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    return {h, s, l};
}

std::array<double, 3> ColorPicker::INTtoHSL(uint32_t c) {
    auto rgb = INTtoRGB(c);
    return RGBtoHLS(rgb[0], rgb[1], rgb[2]);
}

uint32_t ColorPicker::complementaryColor(uint32_t c) {
    auto rgb = INTtoRGB(c);
    return RGBtoINT(255 - rgb[0], 255 - rgb[1], 255 - rgb[2]);
}

}  // namespace h2d::comp
