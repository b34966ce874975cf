#include "EffectModels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "Picture.h"
#include "SampleModels.h"
#include "Tiles.h"
#include "hxd/Pixels.h"
#include "hxd/fmt/hmd/Data.h"
#include "rt/Bytes.h"

namespace samplegen {

namespace effect_pictures {
namespace {

constexpr double FX_TAU = 6.283185307179586;

// A picture w x h drawn pixel by pixel: f(u, v) gives the alpha (0..1) and the whiteness (0..1,
// from the colour to white) at the pixel's centre, u and v from 0 to 1.
struct Shade {
    double alpha, white;
};
std::vector<uint32_t> fxPaint(int w, int h, uint32_t colour, const std::function<Shade(double u, double v)>& f) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            Shade s = f((x + 0.5) / w, (y + 0.5) / h);
            double a = std::clamp(s.alpha, 0.0, 1.0), wh = std::clamp(s.white, 0.0, 1.0);
            if (a <= 0) continue;
            auto ch = [&](int shift) {
                double c = (colour >> shift) & 255;
                return uint32_t(c + (255 - c) * wh + 0.5) << shift;
            };
            px[size_t(x + y * w)] = uint32_t(255 * a + 0.5) << 24 | ch(16) | ch(8) | ch(0);
        }
    return px;
}

// Smooth value noise over a period of `cells` (so the pictures tile), from 0 to 1.
double fxNoise(double u, double v, int cells, int salt) {
    auto lattice = [&](int i, int j) {
        uint32_t h = uint32_t((i % cells + cells) % cells) * 73856093u ^ uint32_t((j % cells + cells) % cells) * 19349663u ^
                     uint32_t(salt) * 83492791u;
        h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
        return (h & 0xFFFF) / 65535.0;
    };
    double x = u * cells, y = v * cells;
    int i = int(std::floor(x)), j = int(std::floor(y));
    double fx = x - i, fy = y - j;
    fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
    double a = lattice(i, j) + (lattice(i + 1, j) - lattice(i, j)) * fx;
    double b = lattice(i, j + 1) + (lattice(i + 1, j + 1) - lattice(i, j + 1)) * fx;
    return a + (b - a) * fy;
}

// A lumpy ball of smoke: thick in the middle, its rim broken by the noise; `thin` from 0 (dense)
// to 1 (all but gone) eats it from the edge inwards.
Shade fxSmoke(double u, double v, double thin, int salt) {
    double dx = u * 2 - 1, dy = v * 2 - 1, r = std::sqrt(dx * dx + dy * dy);
    double lump = 0.55 + 0.25 * fxNoise(u, v, 4, salt) - 0.4 * thin;
    double a = std::clamp((lump - r) / 0.2, 0.0, 1.0) * (0.9 - 0.6 * thin) * (0.7 + 0.3 * fxNoise(u, v, 8, salt + 1));
    return {a, 0.5 * std::clamp(1 - r / 0.6, 0.0, 1.0) * (1 - thin)};
}

// A soft round light, white at the heart.
Shade fxGlow(double u, double v) {
    double dx = u * 2 - 1, dy = v * 2 - 1, r = std::min(1.0, std::sqrt(dx * dx + dy * dy));
    return {std::pow(1 - r, 1.4), std::clamp(1 - r * 2.2, 0.0, 1.0)};
}

// A flame: tongues licking out from a white-hot heart (seen standing or lying as a pool).
Shade fxFlame(double u, double v) {
    double dx = u * 2 - 1, dy = v * 2 - 1, r = std::sqrt(dx * dx + dy * dy), th = std::atan2(dy, dx);
    double reach = 0.62 + 0.16 * std::sin(5 * th + 0.7) + 0.1 * std::sin(9 * th) + 0.12 * fxNoise(u, v, 6, 5);
    double a = std::clamp((reach - r) / 0.18, 0.0, 1.0);
    return {a * (0.75 + 0.25 * fxNoise(u, v, 8, 6)), std::clamp(1 - r / 0.4, 0.0, 1.0)};
}

// The hexagonal lattice of a force field, cells `cols` across the picture's width (tiling), its
// edges bright over a faint fill; brightest at the floor (v = 1), fading towards the top.
Shade fxLattice(double u, double v, double aspect, int cols) {
    // Hexagon distance: the point in cell space of pointy-top hexagons.
    double x = u * cols * std::sqrt(3.0), y = v * cols * aspect * 1.5;
    double best = 1e9, second = 1e9;
    for (int j = int(std::floor(y / 1.5)) - 1; j <= int(std::floor(y / 1.5)) + 2; j++)
        for (int i = int(std::floor(x / std::sqrt(3.0))) - 1; i <= int(std::floor(x / std::sqrt(3.0))) + 2; i++) {
            double cx = (i + (j % 2 ? 0.5 : 0)) * std::sqrt(3.0), cy = j * 1.5;
            double d = std::hypot(x - cx, y - cy);
            if (d < best) second = best, best = d;
            else if (d < second) second = d;
        }
    double edge = std::clamp(1 - (second - best) / 0.22, 0.0, 1.0);
    double rise = 0.45 + 0.55 * v;
    return {(0.24 + 0.7 * edge) * rise, 0.7 * edge};
}

std::vector<uint8_t> fxPng(const hxd::Pixels& px) {
    Picture p(px.width, px.height);
    for (int y = 0; y < px.height; y++)
        for (int x = 0; x < px.width; x++) p.set(x, y, uint32_t(px.getPixel(x, y)));
    return p.png();
}

std::vector<uint8_t> fxBytes(const rt::Ref<rt::Bytes>& b) { return std::vector<uint8_t>(b->data.begin(), b->data.end()); }

uint32_t fxDarker(uint32_t c) { return (c >> 1) & 0x7F7F7F; }

}  // namespace
}  // namespace effect_pictures

bool makeEffectModel(const Line& line, const std::vector<std::string>& w, const std::filesystem::path& outDir) {
    using namespace effect_pictures;
    if (w.size() < 2 || w[1] != "effect") return false;
    if (w.size() != 4 || w[3].size() != 7 || w[3][0] != '#' || w[3].find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        line.fail("expected: PATH effect SHAPE #RRGGBB");
    auto model = hmdsample::effectModel(w[2]);
    if (!model) line.fail("unknown effect \"" + w[2] + "\" (debris, smoke, leaves, puff, mote, breath, ray, streaks, shards, field, rotator, rotatorturn)");
    uint32_t c = uint32_t(std::stoul(w[3].substr(1), nullptr, 16));
    std::string folder = w[0].substr(0, w[0].rfind('/') + 1);
    writeOutput(outDir, w[0], fxBytes(hmdsample::encode(*model)));
    auto picture = [&](const std::string& name, int pw, int ph, const std::vector<uint32_t>& px) {
        data::writePicture(outDir / (folder + name), pw, ph, px);
    };
    const std::string& s = w[2];
    if (s == "debris" || s == "smoke") {
        if (s == "debris") writeOutput(outDir, folder + "debris.png", fxPng(*hmdsample::stripes(16, 16, 4, int(c), int(fxDarker(c)))));
        picture("[ALPHA]smoke.png", 64, 64, fxPaint(64, 64, 0xB8B0B8, [](double u, double v) { return fxSmoke(u, v, 0, 3); }));
    } else if (s == "leaves") {
        writeOutput(outDir, folder + "leaf.png", fxPng(*hmdsample::foliageTexture()));
    } else if (s == "puff") {
        // Sixteen frames, four by four: the cloud swelling out, then thinning to wisps.
        std::vector<uint32_t> sheet(size_t(256) * 256);
        for (int k = 0; k < 16; k++) {
            double thin = k / 15.0;
            auto frame = fxPaint(64, 64, c, [thin, k](double u, double v) {
                double grow = 0.75 + 0.25 * std::min(1.0, thin * 3);
                double cu = 0.5 + (u - 0.5) / grow, cv = 0.5 + (v - 0.5) / grow;
                if (cu < 0 || cu > 1 || cv < 0 || cv > 1) return Shade{0, 0};
                return fxSmoke(cu, cv, thin * 0.9, 11 + k / 4);
            });
            for (int y = 0; y < 64; y++)
                for (int x = 0; x < 64; x++) sheet[size_t((k % 4) * 64 + x) + size_t((k / 4) * 64 + y) * 256] = frame[size_t(x + y * 64)];
        }
        picture("[ALPHA]cloud.png", 256, 256, sheet);
    } else if (s == "mote") {
        picture("[ALPHA]mote.png", 32, 32, fxPaint(32, 32, c, fxGlow));
    } else if (s == "breath") {
        picture("[ALPHA]breath.png", 64, 64, fxPaint(64, 64, c, fxFlame));
    } else if (s == "ray") {
        // Bright threads running up the column, fading out towards its top (row 0).
        picture("[ALPHA]ray.png", 32, 64, fxPaint(32, 64, c, [](double u, double v) {
                    double threads = 0.55 + 0.45 * std::pow(std::abs(std::sin(FX_TAU * u * 1.5)), 3);
                    return Shade{0.85 * std::pow(v, 0.6) * threads, 0.35 + 0.55 * threads - 0.3 * (1 - v)};
                }));
    } else if (s == "streaks" || s == "shards") {
        // Bright at the head (the top, row 0), fading to nothing down the tail: dark where clear,
        // since the game adds it to the scene.
        picture("[ALPHA]streak.png", 8, 64, fxPaint(8, 64, c, [](double u, double v) {
                    double across = 1 - std::abs(u * 2 - 1);
                    double a = std::pow(1 - v, 1.5) * across;
                    return Shade{a, 0.6 * (1 - v) * across};
                }));
        if (s == "shards") writeOutput(outDir, folder + "shard.png", fxPng(*hmdsample::stripes(16, 16, 4, 0x706878, 0x4A4452)));
    } else if (s == "field") {
        // Each of the wall's 48 faces shows the picture once: about 1.24 wide and 3.2 high.
        picture("[ALPHA]field.png", 32, 96, fxPaint(32, 96, c, [](double u, double v) { return fxLattice(u, v, 3.2 / 1.24, 1); }));
        picture("[ALPHA]fieldring.png", 16, 16, fxPaint(16, 16, c, [](double, double v) {
                    double band = 1 - std::abs(v * 2 - 1);
                    return Shade{0.3 + 0.6 * band, band * band};
                }));
    } else if (s == "rotator") {
        writeOutput(outDir, folder + "rotator.png", fxPng(*hmdsample::stripes(16, 16, 4, 0x707C8C, 0x505A68)));
        uint32_t pale = c | 0x404040;
        writeOutput(outDir, folder + "wheel.png", fxPng(*hmdsample::stripes(16, 16, 8, int(c), int(pale))));
        picture("[ALPHA]core.png", 32, 32, fxPaint(32, 32, c, [](double u, double v) {
                    Shade g = fxGlow(u, v);
                    return Shade{0.4 + 0.6 * g.alpha, g.white};
                }));
    }
    return true;
}

}  // namespace samplegen
