// Play-tests of how each level of the sample looks as it is entered: the picture of its start shows
// a ground drawn in tiles, not one flat colour, no pond or lava pit cut out of the ground, a side view its
// backdrop rather than an empty sky, the hero and the bosses in the view clear of the HUD (and in
// the side views redrawn clear of the touch pad), and every boss it holds has a figure that draws;
// a boss room of a side view frames the boss with the hero below his bar.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Program.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/mat/Texture.h"
#include "hxd/Math.h"
#include "hxd/Pixels.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "play/harness.h"
#include "play/hud_panels.h"
#include "play/scene_rects.h"
#include "play/screen_box.h"
#include "play/view3d.h"
#include "ui/Bar.h"
#include "ui/Title.h"
#include "ui/UI.h"

namespace level_looks_play_test {

using play::Scenario;

namespace {

// Frames per level: entered within the first few, then drawn for the picture on the last.
constexpr int SPAN = 16;

// Every level and period of the sample's level sources ("NAME:VARIANT", the variant being the
// period), in the order of their files. Left out: the brawler's rematch, where a game started
// resumes in the capital (the fights' cases play it from its chapter).
std::vector<std::string> sampleLevels() {
    std::vector<std::string> out;
    const char* src = std::getenv("QV_SOURCE");
    std::filesystem::path dir = std::filesystem::path(src ? src : "..") / "samples/content/levels";
    std::set<std::filesystem::path> files;
    for (auto& f : std::filesystem::directory_iterator(dir))
        if (f.path().extension() == ".level") files.insert(f.path());
    for (auto& f : files) {
        std::ifstream in(f);
        std::string line, name;
        while (std::getline(in, line)) {
            if (line.rfind("level ", 0) == 0) name = line.substr(6);
            else if (line.rfind("variant ", 0) == 0 && !name.empty() && name != "RebossDD")
                out.push_back(name + ":" + line.substr(8));
        }
    }
    return out;
}

// The share of the picture's blocks (the HUD's top band left out) that are one colour: blocks of
// 16 pixels on a screen 480 pixels wide, as many across on a larger one, whose zoom is larger.
double flatShare(const play::Report::Picture& p) {
    int flat = 0, all = 0;
    const int b = std::max(16, 16 * p.width / 480);
    for (int by = 3 * b; by + b <= p.height; by += b)
        for (int bx = 0; bx + b <= p.width; bx += b) {
            uint32_t c = p.at(bx, by);
            bool same = true;
            for (int y = by; y < by + b && same; y++)
                for (int x = bx; x < bx + b && same; x++) same = p.at(x, y) == c;
            flat += same;
            all++;
        }
    return all ? double(flat) / all : 1;
}

// The level shown and its bosses, "!" before one whose figure draws nothing: "<level> <class>[ [!]<boss>...]".
std::string levelAndBosses() {
    Game* g = Game::inst.get();
    if (!g || !g->level) return "-";
    std::string out = g->level->id().utf8() + " " + g->level->getClass()->name().utf8();
    for (auto& e : g->entities) {
        auto* f = dynamic_cast<ent::FighterBase*>(e.get());
        if (!f || e->isRemoved() || !f->isBoss() || !e->sprite) continue;
        bool draws;
        if (auto* s3 = dynamic_cast<Sprite3d*>(e->sprite.get())) draws = s3->obj != nullptr;
        else {
            auto t = e->sprite->getCurrentTile();
            draws = t && t->width > 0 && t->height > 0;
        }
        out += (draws ? " " : " !") + e->kind.name.utf8();
    }
    return out;
}

// The bosses of the level whose frame shown holds no opaque pixel in its sheet, "!<boss>" each,
// read from the sheets' textures (once per picture: a read-back costs).
std::string emptyBossFrames() {
    Game* g = Game::inst.get();
    std::string out;
    if (!g) return out;
    for (auto& e : g->entities) {
        auto* f = dynamic_cast<ent::FighterBase*>(e.get());
        if (!f || e->isRemoved() || !f->isBoss() || !e->sprite || dynamic_cast<Sprite3d*>(e->sprite.get())) continue;
        auto t = e->sprite->getCurrentTile();
        h3d::mat::Texture* tex = t ? t->getTexture() : nullptr;
        if (!tex) continue;  // the cheaper watch tells of it
        auto px = tex->capturePixels();
        bool opaque = false;
        for (int y = std::max(0, t->y); px && y < std::min(px->height, t->y + t->height) && !opaque; y++)
            for (int x = std::max(0, t->x); x < std::min(px->width, t->x + t->width) && !opaque; x++)
                opaque = (uint32_t(px->getPixel(x, y)) >> 24) != 0;
        if (!opaque) out += " !" + e->kind.name.utf8();
    }
    return out;
}

std::string emptyFrames;  // the last reading of emptyBossFrames, in the run's process

// The boss gauge's caption and skull, measured in the gauge's own coordinates: "-" without a
// shown gauge, "ok" when the name's letters lie inside the plate clear of its rim and the skull
// beside it, else the first fault.
std::string bossGauge() {
    Game* g = Game::inst.get();
    ui::Bar* bar = g && g->ui ? g->ui->bossBar.get() : nullptr;
    if (!bar || !bar->visible || !bar->bg) return "-";
    using scene_rects::Rect;
    Rect plate = scene_rects::bitmapRect(*bar->bg, bar, "the plate");
    Rect inner{plate.x0 + 1, plate.y0 + 1, plate.x1 - 1, plate.y1 - 1, "the plate's inside"};
    if (bar->bigText && bar->bigText->tf) {
        Rect name = scene_rects::ink(*bar->bigText->tf, bar);
        // A name with both capitals and descenders ("Troll king") is a row taller than the plate's
        // inside: it may touch the rims, never pass them.
        const Rect& room = name.y1 - name.y0 > inner.y1 - inner.y0 ? plate : inner;
        if (!scene_rects::inside(name, room)) return scene_rects::show(name) + " outside " + scene_rects::show(room);
    }
    if (bar->iconBmp && bar->iconBmp->bmp) {
        Rect skull = scene_rects::bitmapRect(*bar->iconBmp->bmp, bar, "the skull");
        if (scene_rects::overlap(skull, plate)) return scene_rects::show(skull) + " over " + scene_rects::show(plate);
    }
    return "ok";
}

using play::Box;

// Whether the level shown is seen from above in 2D (a top-down level or a world map, not of the
// futur): where its water meets grass, and where its hero and bosses stand, are read.
bool seenFromAbove2d() {
    Game* g = Game::inst.get();
    return g && g->level && (g->mode == Game::TopDown || g->mode == Game::WorldMap) && !(g->state && g->state->currentTime == 2);
}

// In a 2D level seen from above, where the hero and the bosses stand on the screen (hud_panels):
// empty when all are wholly in the view, clear of the HUD's panels and the boss bar.
std::string framing() { return seenFromAbove2d() ? hud_panels::framing() : std::string(); }

using Rgb = std::array<int, 3>;

// The colour channels of the picture's pixel.
Rgb rgbAt(const play::Report::Picture& p, int x, int y) {
    uint32_t c = p.at(x, y);
    return {int(c >> 24), int(c >> 16 & 255), int(c >> 8 & 255)};
}

// Straight runs of an edge where a liquid meets its shore with nothing between them, each at least
// `run` pixels long, along the picture's columns (the sides of a pool) and, unless only its sides
// are read (seen from the side, a pool's surface lies flat), its rows: a pond or a pit cut out of
// the ground as a rectangle.
int hardEdges(const play::Report::Picture& p, int run, bool (*liquid)(const Rgb&), bool (*shore)(const Rgb&), bool sidesOnly) {
    auto at = [&](int x0, int y0, int x1, int y1) {
        auto a = rgbAt(p, x0, y0), b = rgbAt(p, x1, y1);
        return (liquid(a) && shore(b)) || (shore(a) && liquid(b));
    };
    int runs = 0;
    for (int y = 0; y + 1 < p.height && !sidesOnly; y++)
        for (int x = 0, n = 0; x <= p.width; x++) {
            bool m = x < p.width && at(x, y, x, y + 1);
            n = m ? n + 1 : (runs += n >= run, 0);
        }
    for (int x = 0; x + 1 < p.width; x++)
        for (int y = 0, n = 0; y <= p.height; y++) {
            bool m = y < p.height && at(x, y, x + 1, y);
            n = m ? n + 1 : (runs += n >= run, 0);
        }
    return runs;
}

bool water(const Rgb& c) { return c[2] > c[0] + 40 && c[2] > c[1] + 10; }
bool grass(const Rgb& c) { return c[1] > c[0] + 25 && c[1] > c[2] + 25; }
bool lava(const Rgb& c) { return c[0] > 180 && c[0] > c[1] + 80 && c[1] > 50 && c[2] < 90; }
// Grey rock, lit or in shade: not the dark crust of a rim, whose red stands out.
bool stone(const Rgb& c) {
    auto [lo, hi] = std::minmax({c[0], c[1], c[2]});
    return hi - lo < 32 && hi > 50 && hi < 180;
}

// Straight runs of water's edge, whatever lies beside it: a river drawn as rectangles of water,
// even where a rim parts it from the grass.
int straightWater(const play::Report::Picture& p, int run) {
    return hardEdges(p, run, water, [](const Rgb& c) { return !water(c); }, false);
}

// The share of the grass's pixels (the HUD's top band left out) in its one commonest colour: a
// meadow of one speckled tile is about half one green, grass in tufts and patches far less; 0
// where the picture holds little grass.
double grassSameness(const play::Report::Picture& p) {
    std::map<uint32_t, int> counts;
    int all = 0, most = 0;
    for (int y = 3 * std::max(16, 16 * p.width / 480); y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            if (grass(rgbAt(p, x, y))) most = std::max(most, ++counts[p.at(x, y)]), all++;
    return all * 20 < p.width * p.height ? 0 : double(most) / all;
}

// The share of the picture's pixels (the HUD's top band left out) that repeat the pixel one tile
// of `tile` pixels to their right: a side view drawn in one tile of rock over one tile of back
// wall repeats nearly all of them; a backdrop behind the play and a rock of varied tiles few.
double tileRepeats(const play::Report::Picture& p, int tile) {
    if (tile <= 0 || tile >= p.width) return 1;
    long same = 0, all = 0;
    for (int y = 3 * std::max(16, 16 * p.width / 480); y < p.height; y++)
        for (int x = 0; x + tile < p.width; x++) same += p.at(x, y) == p.at(x + tile, y), all++;
    return all ? double(same) / double(all) : 1;
}

// The pixels on the picture's right and bottom edges that are a brick's red: a block of bricks
// the frame cuts as the level starts.
int redOnEdges(const play::Report::Picture& p) {
    auto red = [](const Rgb& c) { return c[0] > c[1] + 60 && c[0] > c[2] + 60; };
    int n = 0;
    for (int y = 0; y < p.height; y++) n += red(rgbAt(p, p.width - 1, y));
    for (int x = 0; x < p.width; x++) n += red(rgbAt(p, x, p.height - 1));
    return n;
}

// The share of the picture's rows of blocks (the HUD's top band left out) that are one colour
// across: three blocks in four each nearly all (85 %) of one same colour. An empty sky of dotted
// tiles or a wall of one tile reads so; a backdrop's hills and clouds, a ground of earth and
// stones, the village's paths and trees do not.
double plainRows(const play::Report::Picture& p) {
    const int b = std::max(16, 16 * p.width / 480);
    int rows = 0, plain = 0;
    for (int by = 3 * b; by + b <= p.height; by += b) {
        std::map<uint32_t, int> blocks;  // blocks of the row by their colour
        int n = 0;
        for (int bx = 0; bx + b <= p.width; bx += b, n++) {
            // The colour of more than half the block, if one is (the majority vote), then its count.
            uint32_t colour = 0;
            int votes = 0, count = 0;
            for (int y = by; y < by + b; y++)
                for (int x = bx; x < bx + b; x++) {
                    uint32_t c = p.at(x, y);
                    if (votes == 0) colour = c;
                    votes += c == colour ? 1 : -1;
                }
            for (int y = by; y < by + b; y++)
                for (int x = bx; x < bx + b; x++) count += p.at(x, y) == colour;
            if (count * 100 >= b * b * 85) blocks[colour]++;
        }
        int most = 0;
        for (auto& [c, count] : blocks) most = std::max(most, count);
        rows++;
        plain += most * 4 >= n * 3;
    }
    return rows ? double(plain) / rows : 1;
}

// Where an entity of a side view stands on the screen, in shares of its width and height: its
// collision box (its figure's body, not the cell it is drawn in) through the level's scroll.
std::optional<Box> bodyOnScreen(const ent::Entity& e) {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->level->root2d || !g->sfx || g->sfx->width <= 0 || !e.sprite || !e.collideBounds) return std::nullopt;
    const map::Level& l = *g->level;
    const double cs = l.cellSize, w = g->sfx->width, h = g->sfx->height;
    const auto& c = *e.collideBounds;
    auto sx = [&](double x) { return (l.root2d->x + x * cs) / w; };
    auto sy = [&](double y) { return (l.root2d->y + y * cs) / h; };
    return Box{sx(e.sprite->x + c.xMin), sy(e.sprite->y + c.yMin), sx(e.sprite->x + c.xMax), sy(e.sprite->y + c.yMax)};
}

// How the hero and the bosses of a side view stand in the picture: "hero" and "boss" each followed
// by what is wrong with it: "out" (not wholly inside the screen), "bar" (reaching up into the boss
// bar), "pad" (under a control of the touch pad), "hidden" (a boss not drawn); "-" outside a side
// view of 2D or without a hero.
std::string sideFraming() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->level || g->mode != Game::Platform || (g->state && g->state->currentTime == 2)) return "-";
    std::vector<Box> pads;
    if (g->input && g->input->s2d && g->input->s2d->width > 0) {
        double iw = g->input->s2d->width, ih = g->input->s2d->height;
        for (auto& b : g->input->shownControls()) pads.push_back({b.x / iw, b.y / ih, (b.x + b.w) / iw, (b.y + b.h) / ih});
    }
    double bar = 0;
    if (g->ui && g->ui->bossBar && g->ui->bossBar->visible && g->ui->height > 0)
        bar = g->ui->bossBar->getBounds()->yMax / g->ui->height;
    auto judge = [&](const ent::Entity& e, const char* name) {
        std::string out = std::string(" ") + name;
        auto b = bodyOnScreen(e);
        if (!b) return out + " ?";
        if (b->x0 < 0 || b->y0 < 0 || b->x1 > 1 || b->y1 > 1) out += " out";
        if (b->y0 < bar) out += " bar";
        for (auto& p : pads)
            if (b->meets(p)) {
                out += " pad";
                break;
            }
        return out;
    };
    std::string out = judge(*g->hero, "hero");
    for (auto& e : g->entities) {
        auto* f = dynamic_cast<ent::FighterBase*>(e.get());
        if (!f || e->isRemoved() || !f->isBoss() || !e->sprite) continue;
        out += judge(*e, "boss");
        if (!e->sprite->get_visible()) out += " hidden";
    }
    return out.substr(1);
}

}  // namespace

// The 3D top-down levels whose pictures show no sky nor white on their sides (below their top
// quarter) and bottom: the halls (the first four) nowhere, not at the top either. (The futur's
// water at a picture's edge has white crests, the light works' pillars are white.) Each is seen
// at its start and with the hero set at two corners of where he walks, south-west and north-east,
// the camera brought to him: the camera keeps to neither edge of a map's width, so a level closed
// only round its start showed the sky past its side walls there.
struct Closed {
    const char* level;
    double corners[2][2];
};
const Closed CLOSED[] = {{"Catacombs", {{12.5, 12.5}, {29.5, 1.5}}},    {"Library", {{11.5, 12.5}, {24.5, 4.5}}},
                         {"WeaponHearth", {{11.5, 10.5}, {24.5, 3.5}}}, {"Pyramid", {{30.5, 50.5}, {56.5, 42.5}}},
                         {"DarkArena", {{14.5, 16.5}, {32.5, 5.5}}},    {"Foreland", {{14.5, 11.5}, {30.5, 3.5}}},
                         {"Windvalley2", {{13.5, 11.5}, {26.5, 1.5}}},  {"SylvesForest", {{13.5, 14.3}, {32.5, 1.5}}}};
constexpr int HALLS = 4;
const char* const NOT_TOP_DOWN[] = {"Shooter", "WindvalleyClimb"};
// Frames the camera is given on a corner before its picture.
constexpr int CORNER = 3;

const Closed* closedLevel(const std::string& level) {
    if (level.size() < 2 || level.substr(level.size() - 2) != ":2") return nullptr;
    std::string name = level.substr(0, level.size() - 2);
    for (auto& c : CLOSED)
        if (name == c.level) return &c;
    return nullptr;
}

// The pale sky past a 3D level's map, or white.
bool skyOrWhite(int r, int g, int b) { return (b > 150 && b > r + 25 && b >= g) || (r > 235 && g > 235 && b > 235); }

// The points of a picture's sides (below its top quarter, or from its top in a hall), its bottom
// row and, in a hall, its top row that show the sky or white.
int skyPastTheGround(const play::Report::Picture& p, bool hall) {
    auto sky = [&](int x, int y) {
        uint32_t c = p.at(x, y);
        return int(skyOrWhite(int(c >> 24), int((c >> 16) & 255), int((c >> 8) & 255)));
    };
    int past = 0;
    for (int y = hall ? 0 : p.height / 4; y < p.height; y += 4) past += sky(1, y) + sky(p.width - 2, y);
    for (int x = 0; x < p.width; x += 4) past += sky(x, p.height - 2) + (hall ? sky(x, 1) : 0);
    return past;
}

// The hero's colours, his red cape and his blue tunic.
bool heroColour(int r, int g, int b) { return (r > g + 50 && r > b + 30) || (b > r + 40 && b > g + 10); }

// Each level of the sample, 2D and 3D, one after another in one run (the first from --level, each
// next from the state --level would start, handed to the title again): its start's picture has at
// most a quarter of its blocks of one flat colour (the mine drawn in the tile tests' flat colour
// codes had seven in ten, the tile yard was all of them, the present world map, whose ground its
// water layer hid, showed more of plain grass), and no boss of it lacks a frame to draw or shows one
// without an opaque pixel. In a 2D level seen from above: no straight shore where water meets the
// grass (the antik ponds were blue rectangles cut out of it), the hero wholly in the view, clear of
// the HUD's panels and the boss bar, and in the boss rooms mended for it the boss too (the north
// cavern's golem waited out of the view, under the bar, as the hero came in; the arena's Vadid
// under the bar, the laboratory's Reno out of the view above it). In a side view: at most three
// rows of blocks in ten one colour across (the ridge, the climb, the rooftops and the flight showed
// an empty dotted sky over a strip of ground), and no straight side of a pool where lava meets
// stone (the sewers' pit was a rectangle of lava cut into the rock; the surface lies flat, and the
// lava of the levels seen from above meets the fortresses' walls, which are built straight). A 3D top-down level closed so
// shows no pale sky past its ground on the picture's sides and bottom, nor anywhere in a hall, at
// its start and with the hero at two corners of where he walks (the weapon hearth was a plate
// floating in the sky, the wind valley showed it in a band along the bottom; the hearth, the
// library and the catacombs walled round their start only showed it past their side walls); its
// hero stands inside the start's picture with his colours on his body, no fir or ridge between him
// and the camera (the Foreland's start and the light works' hid him behind a fir, the wind
// valley's behind its ridge).
TEST(PlayTestLevelLooks, EveryLevelStartsOnDrawnGroundWithItsBossesDrawn) {
    const std::vector<std::string> levels = sampleLevels();
    // The boss rooms whose boss stands in the view with the hero as he comes in.
    const std::set<std::string> bossRooms = {"NorthCavern:0", "Colosseum:0", "LaboEntrance:1"};
    ASSERT_GT(levels.size(), 50u) << "the sample's level sources are read from QV_SOURCE";
    // Each level's first frame: its start's span, then its corners' for a closed level.
    std::vector<int> begin;
    int frames = 0;
    for (auto& l : levels) {
        begin.push_back(frames);
        frames += SPAN + (closedLevel(l) ? 2 * CORNER : 0);
    }
    Scenario s;
    // On half the desktop's size: the touch pad's pictures and margins keep their pixels, and on
    // 480 x 270 its action button covered a third of the screen's height and the figures under it.
    s.halfScreen().frames(frames).noPlaceholders().option("--level").option(levels[0]).watch("level", levelAndBosses);
    s.watch("empty", [] { return emptyFrames; });
    s.watch("framing", framing);
    s.watch("above", [] { return std::string(seenFromAbove2d() ? "2d" : "-"); });
    s.watch("side", sideFraming);
    s.watch("framing3d", [] { return play::framing3d(960, 540); });
    // A cell's side on the screen, in pixels.
    s.watch("tile", [] {
        Game* g = Game::inst.get();
        return g && g->level && g->sfx ? std::to_string(std::lround(g->level->cellSize * g->sfx->get_zoom())) : std::string("0");
    });
    for (size_t i = 0; i < levels.size(); i++) {
        if (i > 0) {
            std::string arg = levels[i];
            s.call(begin[i], [arg] {
                ui::Title::quickState = Program::levelStart(arg);
                Game::gotoTitle(true);
            });
        }
        std::string label = levels[i];
        for (char& c : label)
            if (c == ':') c = '-';
        s.screenshot(begin[i] + SPAN - 1, label);
        s.call(begin[i] + SPAN - 1, [] { emptyFrames = emptyBossFrames(); });
        if (const Closed* c = closedLevel(levels[i]))
            for (int k = 0; k < 2; k++) {
                int at = begin[i] + SPAN + k * CORNER;
                double x = c->corners[k][0], y = c->corners[k][1];
                s.call(at, [x, y] {
                    Game* g = Game::inst.get();
                    if (!g || !g->hero || !g->hero->sprite || !g->scroll) return;
                    g->hero->sprite->set_x(x), g->hero->sprite->set_y(y);
                    g->scroll->set(x, y, g->hero->sprite->get_z());
                });
                s.screenshot(at + CORNER - 1, label + (k ? "-northeast" : "-southwest"));
            }
    }
    auto r = play::play(s);
    auto& w = r.watches["level"];
    ASSERT_EQ(w.size(), size_t(frames)) << r.text();
    auto picture = [&](const std::string& label) -> const play::Report::Picture* {
        for (auto& p : r.pictures)
            if (p.label == label) return &p;
        return nullptr;
    };
    for (size_t i = 0; i < levels.size(); i++) {
        SCOPED_TRACE(levels[i]);
        std::string label = levels[i];
        for (char& c : label)
            if (c == ':') c = '-';
        const play::Report::Picture* shot = picture(label);
        ASSERT_TRUE(shot) << r.text();
        const size_t end = size_t(begin[i] + SPAN - 1);
        const std::string& seen = w[end];
        std::string name = levels[i].substr(0, levels[i].find(':'));
        EXPECT_EQ(seen.rfind(name + " ", 0), 0u) << seen;
        EXPECT_EQ(seen.find(" !"), std::string::npos) << "a boss without a frame: " << seen;
        EXPECT_EQ(r.watches["empty"][end], "") << "a boss whose frame is empty in its sheet";
        double flat = flatShare(*shot);
        EXPECT_LE(flat, 0.25) << "blocks of one flat colour: " << flat;
        bool above = r.watches["above"][end] == "2d";
        // A shore of three quarters of a tile's side at the past's zoom on this screen.
        int shores = above ? hardEdges(*shot, 48, water, grass, false) : 0;
        EXPECT_EQ(shores, 0) << "straight shores of water on grass";
        const std::string& framed = r.watches["framing"][end];
        EXPECT_EQ(framed.find(" hero "), std::string::npos) << "the hero in the view and clear of the HUD: " << framed;
        if (bossRooms.count(levels[i])) {
            EXPECT_EQ(framed, "") << "the boss in the view, clear of the bar";
        }
        // A side view shows its backdrop and its ground's depth: its dotted sky tiles or one tile's
        // wall took four rows in seven (the ridge, the climb, the rooftops, the flight).
        double plain = seen.find(" map.PlatformLevel") != std::string::npos ? plainRows(*shot) : 0;
        EXPECT_LE(plain, 0.3) << "rows of one colour: " << plain;
        // A lava pit's side of most of a platform cell of the past on this screen.
        int lavaEdges = seen.find(" map.PlatformLevel") != std::string::npos ? hardEdges(*shot, 24, lava, stone, true) : 0;
        EXPECT_EQ(lavaEdges, 0) << "straight sides of lava on stone";
        // The side views whose starts were redrawn show the hero whole and clear of the touch pad
        // (it stood under the stick on the strip of ground), and the troll king in sight below
        // his bar (he stood forty cells off).
        const std::string& side = r.watches["side"][end];
        if (std::set<std::string>{"AlliesRidge:0", "BigThing:1", "CapitalRunner:1", "WindvalleyClimb:0", "TrollHall:0",
                                  "SFinalBoss:1"}
                .count(levels[i])) {
            EXPECT_EQ(side.substr(0, side.find(" boss")), "hero") << side;
        }
        if (levels[i] == "TrollHall:0") {
            EXPECT_EQ(side, "hero boss");
        }
        // The levels dressed since: the antik yards' and the first village's grass in tufts and
        // patches (one speckled green took about half of it), the Foreland's river winding
        // between its rims (its rectangles of water ran straight for more than three tiles), the tile yard's roof
        // whole in the view (the frame cut its bricks), and the halls of the mountain behind
        // their backdrops in varied rock (one tile of rock over one of back wall repeated at every
        // cell).
        const auto& pic = *shot;
        const int tile = std::atoi(r.watches["tile"][end].c_str());
        double sameness = -1, repeats = -1;
        if (std::set<std::string>{"TileYard:3", "MagiMachines:3", "Foreland:3", "FirstVillage:1"}.count(levels[i])) {
            sameness = grassSameness(pic);
            EXPECT_LE(sameness, 0.35) << "the grass's share in its commonest colour";
        }
        if (levels[i] == "Foreland:3") {
            EXPECT_EQ(straightWater(pic, 3 * tile), 0) << "straight edges of water three tiles long";
        }
        if (levels[i] == "TileYard:3") {
            EXPECT_EQ(redOnEdges(pic), 0) << "bricks cut by the frame";
        }
        if (std::set<std::string>{"TrollHall:0", "PFinalBoss:0", "GhostForestCave:0"}.count(levels[i])) {
            repeats = tileRepeats(pic, tile);
            EXPECT_LE(repeats, 0.5) << "pixels repeating the one a tile to their right";
        }
        std::printf("%s: %.2f flat, %d shores, %d lava edges, %.2f plain rows, %.2f grass, %.2f repeats,%s %s; %s\n",
                    levels[i].c_str(), flat, shores, lavaEdges, plain, sameness, repeats, framed.c_str(), seen.c_str(), side.c_str());
        if (levels[i].substr(levels[i].find(':')) != ":2" || std::find(std::begin(NOT_TOP_DOWN), std::end(NOT_TOP_DOWN), name) != std::end(NOT_TOP_DOWN))
            continue;
        const auto& p = *shot;
        if (const Closed* c = closedLevel(levels[i])) {
            bool hall = c - std::begin(CLOSED) < HALLS;
            EXPECT_EQ(skyPastTheGround(p, hall), 0) << "sky or white past the ground on the start's picture's edges";
            for (const char* corner : {"southwest", "northeast"}) {
                const play::Report::Picture* q = picture(label + "-" + corner);
                ASSERT_TRUE(q);
                EXPECT_EQ(skyPastTheGround(*q, hall), 0) << "sky or white past the ground on the edges, the hero at the " << corner << " corner";
            }
        }
        const std::string& framing = r.watches["framing3d"][end];
        double fx, fy, hx, hy;
        if (framing == "locked") continue;  // a cutscene's camera (the final hall's boss introduces himself)
        if (std::sscanf(framing.c_str(), "%lf %lf %lf %lf", &fx, &fy, &hx, &hy) != 4) {
            ADD_FAILURE() << "no 3D camera on the hero: " << framing;
            continue;
        }
        EXPECT_TRUE(fx >= 0 && fy < p.height && hy >= 0 && hx < p.width) << "the hero outside the picture: " << framing;
        int cx = int((fx + hx) / 2), top = int(hy + (fy - hy) * 0.25), bottom = int(hy + (fy - hy) * 0.7);
        double own = p.share(cx - 10, top, cx + 10, bottom, heroColour);
        EXPECT_GT(own, 0.3) << "the hero's body hidden: " << own << " of it in his colours, " << framing;
    }
}

// The rooms whose tiles were the tile tests' flat colour codes, and the sewers and the cave, as the
// gallery shows them, at a screen of 960 x 540 once the spore hollow's mushroom has risen: each on
// drawn ground, with its boss (where it has one) standing drawn (a figure grown to its size, shown and opaque, with a frame to draw).
// Then the troll king's hall and the final boss's shaft: from the end of the boss's entrance on,
// boss and hero stand together in the frame below the bar (the king stood forty cells off; the
// hero dropped onto a ledge above the view's top and the boss stood sunk in the floor at its foot).
TEST(PlayTestLevelLooks, TheCavesAndHallsAsTheGalleryShowsThem) {
    constexpr int STAY = 260;  // the mushroom's summoning is over by 3.5 s
    const char* const levels[] = {"Mine:1",   "SporeHollow:1",     "Workings:1",  "LaboEntrance:1",
                                  "Sewers:0", "GhostForestCave:0", "TrollHall:0", "PFinalBoss:0"};
    const char* const bosses[] = {"ZPlum", "ZMushBoss", nullptr, "ZReno", nullptr, nullptr, "PKingTroll", "PHybrid"};
    // The side views' boss rooms: from the end of the boss's entrance on, the boss (while shown)
    // and the hero stand wholly in the frame below the boss's bar.
    const bool rooms[] = {false, false, false, false, false, false, true, true};
    // The frame of each picture in its level's span: at its end, but Reno's fight early (the hero
    // stands before him, not yet beaten), the cave at its entry (the hero at the mouth, before
    // its creatures close on him) and the side views' boss rooms mid-fight (a hero who presses
    // nothing falls there within seconds).
    const int shotAt[] = {STAY - 1, STAY - 1, STAY - 1, 150, STAY - 1, 40, 120, 120};
    const int n = int(std::size(levels));
    Scenario s;
    s.watch("gauge", bossGauge);
    s.watch("hero", [] {
        Game* g = Game::inst.get();
        return g && g->hero && g->hero->life > 0 && !(g->logic && g->logic->died) ? std::string("alive") : std::string("down");
    });
    s.halfScreen().frames(n * STAY).option("--level").option(levels[0]).watch("level", [] {
        std::string out = levelAndBosses();
        Game* g = Game::inst.get();
        if (!g) return out;
        for (auto& e : g->entities) {
            auto* f = dynamic_cast<ent::FighterBase*>(e.get());
            if (!f || e->isRemoved() || !f->isBoss() || !e->sprite) continue;
            Sprite& sp = *e->sprite;
            if (sp.get_scaleX() < 1 || sp.get_scaleY() < 1 || !sp.get_visible() || sp.get_alpha() < 1) out += " hidden";
        }
        return out;
    });
    s.watch("side", sideFraming);
    for (int i = 0; i < n; i++) {
        // Each level from the same random state, so that what one level draws leaves the others'
        // fights as they are.
        s.call(i * STAY + 1, [] { hxd::Math::seedRandom(1); });
        if (i > 0) {
            std::string arg = levels[i];
            s.call(i * STAY, [arg] {
                // Reno's fight from its chapter's state: a hero of a new game falls to his first bolts.
                ui::Title::quickState = arg.rfind("LaboEntrance", 0) == 0 ? std::function<rt::Ref<State>()>([] { return State::get(Step::Reno); })
                                                                          : Program::levelStart(arg);
                Game::gotoTitle(true);
            });
        }
        // In the mine, the hero walks into Plum's arena; in the laboratory's hall he walks up from
        // its south end into Reno's ring, where the fight starts.
        if (i == 0) s.call(STAY / 2, [] { play::placeHero(27.5, 6.5, 6); });
        if (std::string(levels[i]).rfind("LaboEntrance", 0) == 0) s.keyDown(i * STAY + 5, SDLK_UP).keyUp(i * STAY + 110, SDLK_UP);
        std::string label = levels[i];
        s.screenshot(i * STAY + shotAt[i], label.substr(0, label.find(':')));
    }
    auto r = play::play(s);
    auto& w = r.watches["level"];
    ASSERT_EQ(w.size(), size_t(n * STAY)) << r.text();
    ASSERT_EQ(r.pictures.size(), size_t(n)) << r.text();
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(levels[i]);
        const size_t shot = size_t(i * STAY + shotAt[i]);
        const std::string& seen = w[shot];
        std::string name = std::string(levels[i]).substr(0, std::string(levels[i]).find(':'));
        EXPECT_EQ(seen.rfind(name + " ", 0), 0u) << seen;
        if (bosses[i]) {
            EXPECT_NE(seen.find(std::string(" ") + bosses[i]), std::string::npos) << seen;
            // The boss's name on its gauge, within the plate, and the skull beside it.
            EXPECT_EQ(r.watches["gauge"][shot], "ok");
        }
        EXPECT_EQ(seen.find(" !"), std::string::npos) << seen;
        EXPECT_EQ(seen.find(" hidden"), std::string::npos) << seen;
        EXPECT_EQ(r.watches["hero"][shot], "alive") << "the picture shows the hero in play, not his fall";
        EXPECT_LE(flatShare(r.pictures[size_t(i)]), 0.1);
        for (int f = i * STAY + 100; rooms[i] && f < (i + 1) * STAY; f += 10) {
            const std::string& framed = r.watches["side"][size_t(f)];
            EXPECT_EQ(framed.find(" out"), std::string::npos) << "frame " << f - i * STAY << ": " << framed;
            EXPECT_EQ(framed.find(" bar"), std::string::npos) << "frame " << f - i * STAY << ": " << framed;
            EXPECT_NE(framed.find("boss"), std::string::npos) << framed;
        }
    }
}

}  // namespace level_looks_play_test
