// Play-test of how the figures meet the ground, in one run over three levels entered as a player
// finds them: in the futur's pyramid hall and on Jabba's lake sand the hero stands on his shadow
// (the ground about his feet darker than where it lies without him: figures floated, shadowless
// at the default graphics, and their shadow faded out over their lower half); seen from the side
// his near foot is a shoe, lit over its top and darker under it, not one flat dark block; and in
// the past's forest every pixel of his frame is wholly his or clear (his edges were half-clear
// grey, magnified into a fringe as wide as a limb).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Program.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "h3d/mat/Texture.h"
#include "hxd/Pixels.h"
#include "map/Level.h"
#include "play/harness.h"
#include "ui/Title.h"
#include "ui/UI.h"

namespace figures_ground_play_test {

using play::Scenario;

namespace {

// Frames per level: entered within the first few; the hero's picture, then the same view without
// him (his figure hidden, so that it neither draws nor casts).
constexpr int SPAN = 36, SHOT = 30, BARE = 33;

// The hero's feet and the length of a unit there, on the screen (fractions of its width and
// height, the unit in pixels of a screen 1 wide): "<x> <y> <unit>"; "-" outside a 3D level.
std::string heroFeet() {
    Game* g = Game::inst.get();
    auto* s3 = g && g->hero ? dynamic_cast<Sprite3d*>(g->hero->sprite.get()) : nullptr;
    if (!s3 || !s3->obj || !g->ui || !g->ui->s2d || g->ui->s2d->width <= 0) return "-";
    auto feet = s3->getScreenPos(0, 0, 0), head = s3->getScreenPos(0, 0, 1);
    double w = g->ui->s2d->width, h = g->ui->s2d->height;
    char out[96];
    std::snprintf(out, sizeof out, "%.5f %.5f %.5f", feet->x / w, feet->y / h, std::hypot(feet->x - head->x, feet->y - head->y) / w);
    return out;
}

// The pixels of the hero's frame in its sheet: "<half-clear> <opaque>"; "-" without a 2D frame.
std::string heroFrameEdges() {
    Game* g = Game::inst.get();
    Sprite* s = g && g->hero ? g->hero->sprite.get() : nullptr;
    if (!s || dynamic_cast<Sprite3d*>(s)) return "-";
    auto t = s->getCurrentTile();
    h3d::mat::Texture* tex = t ? t->getTexture() : nullptr;
    auto px = tex ? tex->capturePixels() : nullptr;
    if (!px) return "-";
    int half = 0, opaque = 0;
    for (int y = std::max(0, t->y); y < std::min(px->height, t->y + t->height); y++)
        for (int x = std::max(0, t->x); x < std::min(px->width, t->x + t->width); x++) {
            uint32_t a = uint32_t(px->getPixel(x, y)) >> 24;
            half += a > 0 && a < 255;
            opaque += a == 255;
        }
    return std::to_string(half) + " " + std::to_string(opaque);
}

std::string frameEdges;  // heroFrameEdges read once, in the run's process

double lum(uint32_t c) { return 0.3 * double(c >> 24) + 0.59 * double(c >> 16 & 255) + 0.11 * double(c >> 8 & 255); }

// A pixel of the ground darkened without changing its colour: every channel scaled down by about
// the same factor (the shade's blue-grey keeps a little more blue).
bool shaded(uint32_t with, uint32_t without, double& darkening) {
    double k[3];
    for (int i = 0; i < 3; i++) {
        double a = double(with >> (24 - 8 * i) & 255), b = double(without >> (24 - 8 * i) & 255);
        if (b < 24 || a > b + 2) return false;
        k[i] = a / b;
    }
    if (std::max({k[0], k[1], k[2]}) - std::min({k[0], k[1], k[2]}) > 0.3) return false;
    darkening = 1 - lum(with) / lum(without);
    return darkening > 0.02;
}

struct Ground {
    double shadow = 0;  // the share of the ground within 0.3 units of the feet darkened by a fifth or more
    double flatFoot = 1;  // the share of the figure's lowest pixels (its near foot) within 2 of their median lightness
};

// The hero's picture against the same view without him, about his feet at (fx, fy) with a unit of
// u pixels.
Ground ground(const play::Report::Picture& with, const play::Report::Picture& without, double fx, double fy, double u) {
    Ground out;
    int near = 0, dark = 0;
    const double r = 0.3 * u;
    std::vector<double> foot;
    int lowest = -1;
    for (int y = int(fy - r); y <= int(fy + r); y++)
        for (int x = int(fx - r); x <= int(fx + r); x++) {
            uint32_t a = with.at(x, y), b = without.at(x, y);
            if (x < 0 || y < 0 || x >= with.width || y >= with.height) continue;
            double d = 0;
            bool same = std::fabs(lum(a) - lum(b)) < 2, shade = !same && shaded(a, b, d);
            if (std::hypot(x - fx, y - fy) <= r && (same || shade)) {
                near++;
                dark += shade && d >= 0.2;
            }
            if (!same && !shade && std::fabs(x - fx) <= 0.4 * u) lowest = std::max(lowest, y);
        }
    out.shadow = near ? double(dark) / near : 0;
    // The foot: the figure's pixels in the band of a shoe's height over its lowest row.
    for (int y = lowest - int(0.18 * u); lowest >= 0 && y <= lowest; y++)
        for (int x = int(fx - 0.4 * u); x <= int(fx + 0.4 * u); x++) {
            uint32_t a = with.at(x, y), b = without.at(x, y);
            double d = 0;
            if (std::fabs(lum(a) - lum(b)) >= 2 && !shaded(a, b, d)) foot.push_back(lum(a));
        }
    if (foot.size() >= 8) {
        std::vector<double> sorted = foot;
        std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
        double median = sorted[sorted.size() / 2];
        out.flatFoot = double(std::count_if(foot.begin(), foot.end(), [&](double l) { return std::fabs(l - median) <= 2; })) /
                       double(foot.size());
    }
    return out;
}

}  // namespace

TEST(PlayTestFiguresGround, TheHeroStandsOnTheGroundInEachPeriod) {
    const char* const levels[] = {"Pyramid:2", "JabbaLake:2", "Forest:0"};
    Scenario s;
    s.halfScreen().frames(3 * SPAN).option("--level").option(levels[0]).watch("feet", heroFeet);
    for (int i = 0; i < 3; i++) {
        int at = i * SPAN;
        if (i > 0) {
            std::string arg = levels[i];
            s.call(at, [arg] {
                ui::Title::quickState = Program::levelStart(arg);
                Game::gotoTitle(true);
            });
        }
        if (i < 2) {
            s.screenshot(at + SHOT, levels[i]);
            s.call(at + SHOT + 1, [] { Game::inst->hero->sprite->set_visible(false); });
            s.screenshot(at + BARE, std::string(levels[i]) + " without the hero");
        } else {
            s.call(at + SHOT, [] { frameEdges = heroFrameEdges(); });
            s.watch("edges", [] { return frameEdges; });
        }
    }
    auto r = play::play(s);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 4u) << r.text();
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(levels[i]);
        const std::string& feet = r.watches["feet"][size_t(i * SPAN + SHOT)];
        double fx = 0, fy = 0, u = 0;
        ASSERT_EQ(std::sscanf(feet.c_str(), "%lf %lf %lf", &fx, &fy, &u), 3) << feet;
        const auto &with = r.pictures[size_t(2 * i)], &without = r.pictures[size_t(2 * i + 1)];
        Ground g = ground(with, without, fx * with.width, fy * with.height, u * with.width);
        std::printf("%s: feet %s, %.2f of the ground about them in shadow, foot %.2f of one shade\n", levels[i], feet.c_str(), g.shadow,
                    g.flatFoot);
        // Shadowless, none; with the shade's first power a tenth on the lake's sand.
        EXPECT_GE(g.shadow, 0.18) << "no shadow at the hero's feet";
        // Seen from the side in the pyramid's hall.
        if (i == 0) {
            EXPECT_LE(g.flatFoot, 0.85) << "the hero's foot is one flat block";
        }
    }
    const std::string& edges = r.watches["edges"][size_t(2 * SPAN + SHOT)];
    int half = -1, opaque = 0;
    ASSERT_EQ(std::sscanf(edges.c_str(), "%d %d", &half, &opaque), 2) << edges;
    EXPECT_GT(opaque, 20) << edges;
    EXPECT_EQ(half, 0) << "half-clear pixels in the past hero's frame: " << edges;
}

}  // namespace figures_ground_play_test
