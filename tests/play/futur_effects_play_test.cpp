// Play-test of the future's effect models in the real program: in the final hall (a 3D level of
// the future), a monster's death and its smoke, a cut bush's leaves, a burst's clouds, teleport
// streaks, a breath of flame, the boss's ray and the light rushing past the falling room are set
// off in front of the hero; each shows its own shape where it stands (pictures with QV_PICTURES).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/fx/BushCut.h"
#include "ent/fx/DeathShoot.h"
#include "ent/fx/Puff.h"
#include "ent/fx/SpriteFx.h"
#include "ent/z/monsters/Hybrid.h"
#include "ent/z/objects/Crystal.h"
#include "ent/z/projectiles/JabbaShots.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "play/harness.h"

namespace futur_effects_play_test {

namespace {

constexpr int W = 480, H = 270;

// Where each effect was set off: name to world point.
std::map<std::string, std::array<double, 3>>& placed() {
    static std::map<std::string, std::array<double, 3>> p;
    return p;
}

// "name x y;" for each placed effect, in pixels of a W x H picture.
std::string screenWatch() {
    auto* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    if (!scene || !scene->camera || !scene->camera->m) return "-";
    const h3d::Matrix& m = *scene->camera->m;
    std::string out;
    // The middle of the beam between the first two crystals, at the height of its streaks.
    for (auto& e : g->entities)
        if (auto* h = dynamic_cast<ent::z::monsters::Hybrid*>(e.get()); h && h->crystals.size() >= 2) {
            auto& a = *h->crystals[0]->sprite;
            auto& b = *h->crystals[1]->sprite;
            placed()["beam"] = {(a.x + b.x) / 2, (a.y + b.y) / 2, a.get_z() + 1.75};
        }
    for (auto& [name, p] : placed()) {
        double x = p[0], y = p[1], z = p[2];
        double cw = x * m._14 + y * m._24 + z * m._34 + m._44;
        if (cw <= 0) continue;
        double sx = (x * m._11 + y * m._21 + z * m._31 + m._41) / cw, sy = (x * m._12 + y * m._22 + z * m._32 + m._42) / cw;
        out += name + " " + std::to_string(int((sx + 1) / 2 * W)) + " " + std::to_string(int((1 - sy) / 2 * H)) + ";";
    }
    return out;
}

// The point of a placed effect in the watch's answer, or (-1, -1).
std::pair<int, int> pointOf(const std::string& watch, const std::string& name) {
    size_t at = watch.find(name + " ");
    int x = -1, y = -1;
    if (at != std::string::npos) std::sscanf(watch.c_str() + at + name.size(), "%d %d", &x, &y);
    return {x, y};
}

// Pixels of the window round (x, y), 25 wide and 40 high (mostly above: the effects rise), that
// differ between two pictures by more than 24 in some channel.
int changedAround(const play::Report::Picture& a, const play::Report::Picture& b, int x, int y) {
    int n = 0;
    for (int dy = -30; dy <= 9; dy++)
        for (int dx = -12; dx <= 12; dx++) {
            uint32_t p = a.at(x + dx, y + dy), q = b.at(x + dx, y + dy);
            for (int s : {24, 16, 8})
                if (std::abs(int((p >> s) & 255) - int((q >> s) & 255)) > 24) {
                    n++;
                    break;
                }
        }
    return n;
}

std::array<double, 3> heroAt(double dx, double dy, double dz) {
    auto& s = *Game::inst->hero->sprite;
    return {s.x + dx, s.y + dy, s.get_z() + dz};
}

// A 3D sprite entity of the model file at p.
rt::Ref<ent::Entity> modelAt(const char* path, const std::array<double, 3>& p) {
    auto e = rt::create<ent::Entity>(ent::fx::modelKind(path), p[0], p[1]);
    e->sprite->set_z(p[2]);
    return e;
}

}  // namespace

TEST(PlayTestFuturEffects, EachEffectShowsItsOwnShapeInTheFinalHall) {
    constexpr int FRAMES = 440;
    placed().clear();
    play::Scenario s;
    s.screen(W, H).atChapter(Step::ZBoss).frames(FRAMES);
    // The hero stands still in the hall's south, out of the field's reach.
    s.call(190, [] {
        auto& h = *Game::inst->hero->sprite;
        h.set_x(16.5), h.set_y(25.5);
    });
    s.screenshot(229, "before-death");
    s.call(230, [] {
        auto d = heroAt(-3, -1, 0), m = heroAt(3, -1, 0), b = heroAt(-3, -4.5, 0);
        rt::create<ent::fx::Puff>(std::nullopt, std::nullopt, std::nullopt, d[0], d[1], d[2]);
        rt::create<ent::fx::Puff>(std::nullopt, std::nullopt, false, m[0], m[1], m[2]);
        rt::create<ent::fx::BushCut>(ent::EntityKind::of(ent::FxKind::FxBushCut), b[0], b[1]);
        placed()["death"] = {d[0], d[1], d[2] + 0.6};
        placed()["smoke"] = {m[0], m[1], m[2] + 0.6};
        placed()["leaves"] = {b[0], b[1], b[2] + 1.0};
    });
    s.screenshot(242, "death-smoke-leaves");
    s.screenshot(289, "before-clouds");
    // The hero may be hurt by the breath: he is kept whole.
    s.call(290, [] {
        auto& hero = *Game::inst->hero;
        hero.life = 100;
        // The clouds burst from a bare anchor ahead of the hero.
        auto c = heroAt(-2, -4.5, 0.5);
        auto anchor = modelAt("futur/fx/particles/TpPart.FBX", c);
        anchor->sprite->setScale(0);
        rt::create<ent::fx::DeathShoot>(anchor.get());
        placed()["clouds"] = c;
        auto t = heroAt(3, -1.5, 0.5);
        for (int k = 0; k < 8; k++) {
            auto p = modelAt("futur/fx/particles/TpPart.FBX", {t[0] + 0.15 * (k - 4), t[1], t[2] + 0.1 * (k % 3)});
            if (auto* s3 = dynamic_cast<Sprite3d*>(p->sprite.get()); s3 && s3->obj) s3->obj->setRotate(M_PI / 2, 0, 0);
            p->sprite->set_scaleX(0.05);
            p->sprite->set_scaleY(1.2);
            p->sprite->set_colorAdd(rt::create<h3d::Vector>(1, 1, 1, 0));
            p->sprite->set_alpha(0.8);
        }
        placed()["streaks"] = t;
        auto b = heroAt(-3, -1.5, 1.0);
        rt::create<ent::z::projectiles::JabbaBreathe>(rt::create<h3d::Vector>(0, 0, 0), rt::Ref<ent::Entity>(&hero), b[0], b[1], b[2]);
        placed()["breath"] = b;
    });
    s.screenshot(296, "clouds-streaks-breath");
    s.screenshot(339, "before-ray");
    s.call(340, [] {
        auto r = heroAt(0, -4, 0);
        modelAt("futur/fx/ray/Model.FBX", r)->play(rt::String(""));
        placed()["ray"] = {r[0], r[1], r[2] + 2};
        for (int k = 0; k < 2; k++) {
            auto p = heroAt(k ? 3.5 : -3.5, -2, -2);
            auto e = modelAt(k ? "futur/fx/parallax01/Model02.FBX" : "futur/fx/parallax01/Model01.FBX", p);
            e->sprite->set_blendMode(Sprite::BlendMode::Add);
            placed()[k ? "shards" : "lines"] = {p[0], p[1], p[2] + 2.6};
        }
    });
    s.screenshot(342, "ray-and-falling-light");
    // The crystals' beams, seen from outside the field, beyond the middle of the first two.
    s.call(380, [] {
        for (auto& e : Game::inst->entities)
            if (auto* h = dynamic_cast<ent::z::monsters::Hybrid*>(e.get()); h && h->crystals.size() >= 2) {
                auto& a = *h->crystals[0]->sprite;
                auto& b = *h->crystals[1]->sprite;
                double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2, dx = mx - h->sprite->x, dy = my - h->sprite->y;
                double d = std::max(1e-6, std::hypot(dx, dy));
                auto& hero = *Game::inst->hero->sprite;
                hero.set_x(mx + 3 * dx / d), hero.set_y(my + 3 * dy / d);
            }
    });
    s.screenshot(435, "beams");
    s.watch("screen", screenWatch);
    auto r = play::play(s);
    auto& w = r.watches["screen"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    auto shot = [&](const std::string& label) -> const play::Report::Picture* {
        for (auto& p : r.pictures)
            if (p.label == label) return &p;
        return nullptr;
    };
    struct Row {
        const char* name;
        const char* before;
        const char* after;
        int frame;
    };
    for (Row row : {Row{"death", "before-death", "death-smoke-leaves", 242}, Row{"smoke", "before-death", "death-smoke-leaves", 242},
                    Row{"leaves", "before-death", "death-smoke-leaves", 242},
                    Row{"clouds", "before-clouds", "clouds-streaks-breath", 296},
                    Row{"streaks", "before-clouds", "clouds-streaks-breath", 296},
                    Row{"breath", "before-clouds", "clouds-streaks-breath", 296},
                    Row{"ray", "before-ray", "ray-and-falling-light", 342},
                    Row{"lines", "before-ray", "ray-and-falling-light", 342},
                    Row{"shards", "before-ray", "ray-and-falling-light", 342}}) {
        auto* a = shot(row.before);
        auto* b = shot(row.after);
        ASSERT_TRUE(a && b) << row.name;
        auto [x, y] = pointOf(w[size_t(row.frame)], row.name);
        ASSERT_TRUE(x >= 0 && y >= 0 && x < W && y < H) << row.name << ": " << w[size_t(row.frame)];
        int changed = changedAround(*a, *b, x, y);
        std::printf("%s at (%d, %d): %d of 1000 pixels changed\n", row.name, x, y, changed);
        EXPECT_GE(changed, 20) << row.name;
    }
    // The beam between two crystals shows its deep cyan streaks about its middle.
    auto* beams = shot("beams");
    ASSERT_TRUE(beams);
    auto [bx, by] = pointOf(w[435], "beam");
    int cyan = 0;
    for (int y = by - 20; y <= by + 20; y++)
        for (int x = bx - 20; x <= bx + 20; x++) {
            uint32_t c = beams->at(x, y);
            int red = int(c >> 24), green = int((c >> 16) & 255), blue = int((c >> 8) & 255);
            cyan += blue - red > 120 && green - red > 80;
        }
    std::printf("beam at (%d, %d): %d deep cyan pixels about it\n", bx, by, cyan);
    EXPECT_GE(cyan, 8);
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace futur_effects_play_test
