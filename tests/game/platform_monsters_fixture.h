// The platform monsters' tests: the entity game with a monster row for every key of the platform
// factory, the sounds they play, levels drawn as character maps and the hero and camera placed.
#pragma once

#include <gtest/gtest.h>

#include "entity_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "ent/p/MobFactory.h"
#include "ent/p/objects/Lift.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "h2d/Anim.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "map/PlatformLevel.h"

namespace pmfix {

// Every key of the factory with a row of the monster sheet; the king troll's is a boss row.
inline std::string platformRows() {
    std::string rows;
    for (auto& r : ent::p::MobFactory::table()) {
        bool boss = std::string(r.key) == "PKingTroll";
        rows += std::string("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"") +
                r.key + "\",\"name\":\"" + r.key + "\",\"life\":" + (boss ? "20" : "4") +
                ",\"attack\":1,\"defense\":0,\"xp\":3,\"flags\":" + (boss ? "2" : "0") + "},";
    }
    // The flying final boss's parts and amoeba, which its class makes without the factory.
    for (const char* k : {"SArmorCorpse", "SArmorHead", "SArmorChest", "SArmorMouth", "SHybridAmibe"})
        rows += std::string("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"") + k +
                "\",\"name\":\"" + k + "\",\"life\":4,\"attack\":1,\"defense\":0,\"xp\":3,\"flags\":0},";
    return rows;
}

inline std::vector<uint8_t> pngBytes(const std::string& dir, int w, int h, uint8_t v) {
    auto px = hxd::Pixels::alloc(w, h, hxd::PixelFormat::RGBA);
    std::fill(px->bytes->data.begin(), px->bytes->data.end(), v);
    std::string png = dir + "/sheet.png";
    h3d::impl::FrameCapture::writePng(*px, png);
    std::ifstream in(png, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PlatformMonstersTest : public entitytest::EntityTest {
protected:
    double deltaT = 0;
    void SetUp() override {
        entitytest::EntityTest::SetUp();
        deltaT = hxd::Timer::deltaT;
        std::string extra =
            gametest::writeFixturePack("platform_monsters.pak", root, [](hxd::fmt::pak::Writer& w, const std::string& scratch) {
                for (const char* p : {"sfxBank/fight/hit2.wav", "sfxBank/mobs/default_death.wav", "sfxBank/fight/hit_block.wav"})
                    w.add(p, gametest::wavBytes());
                w.add("platform/present/fx/eyebatBolt.png", pngBytes(scratch, 64, 32, 200));
                w.add("platform/present/monsters/pustule1.png", pngBytes(scratch, 64, 112, 180));
                w.add("platform/present/objects/eyelid.png", pngBytes(scratch, 192, 80, 180));
                w.add("platform/present/monsters/dragoon.png", pngBytes(scratch, 128, 128, 180));
            });
        auto* fs = dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get());
        fs->loadPak(rt::String(extra));
    }
    Game& begin(int time = 0) {
        Game& g = start("PWalls", time);
        std::string t = entityData();
        size_t at = t.find("{\"image\":{\"file\":\"past/monsters/fixture.png\",\"size\":16,\"x\":0,\"y\":0},\"id\":\"Bat\"");
        EXPECT_NE(at, std::string::npos);
        t.insert(at, platformRows());
        Data::load(rt::String(t));
        logic::Logic::mobPower = 1;
        hxd::Timer::deltaT = 1.0 / 60;  // the queues' waits count the frame clock
        g.dt = 1;
        return g;
    }
    void TearDown() override {
        hxd::Timer::deltaT = deltaT;
        logic::Logic::mobPower = 1;
        GameProps::resetProps();
        entitytest::EntityTest::TearDown();
    }
};

// '#' Full, '.' No, '^' Pike, 'G' Grid, '~' UnderWater.
inline map::PlatformLevel& draw(Game& g, const std::vector<std::string>& rows) {
    using map::CollideKind;
    auto& l = dynamic_cast<map::PlatformLevel&>(*g.level);
    l.height = int32_t(rows.size());
    l.width = int32_t(rows[0].size());
    l.collideTag = rt::create<map::CollideTags>(l.width * l.height, CollideKind::No);
    l.extraCollide = rt::create<map::CollideTags>(l.width * l.height, CollideKind::No);
    for (int y = 0; y < l.height; y++)
        for (int x = 0; x < l.width; x++) {
            CollideKind k = CollideKind::No;
            switch (rows[size_t(y)][size_t(x)]) {
                case '#': k = CollideKind::Full; break;
                case '^': k = CollideKind::Pike; break;
                case 'G': k = CollideKind::Grid; break;
                case '~': k = CollideKind::UnderWater; break;
                default: break;
            }
            l.collideTag->set(x + y * l.width, k);
        }
    l.triggers.clear();
    for (auto& x : l.lift)
        if (x) x->remove();
    l.lift.clear();
    return l;
}

// A room of w x h cells with walls all round.
inline std::vector<std::string> room(int w, int h) {
    std::vector<std::string> rows;
    for (int y = 0; y < h; y++) rows.push_back(y == 0 || y == h - 1 ? std::string(size_t(w), '#')
                                                                    : "#" + std::string(size_t(w - 2), '.') + "#");
    return rows;
}

inline ent::p::Hero& hero(Game& g, double x, double y) {
    if (g.hero) g.hero->remove();
    auto h = rt::create<ent::p::Hero>(x, y);
    g.hero = h, g.heroApi = h.get();
    return *h;
}

inline void camera(Game& g, double x, double y) {
    g.scroll->x = x;
    g.scroll->y = y;
}

template <class T>
rt::Ref<T> make(const char* key, double x, double y, const rt::Value& v = rt::Value()) {
    auto m = ent::p::Mob::create(rt::String(key), v, x, y);
    EXPECT_TRUE(m) << key;
    auto t = m.template cast<T>();
    EXPECT_TRUE(t) << key;
    return t;
}

// One frame for the entity: its update, the game's queue, and its animation a sixtieth on (the
// scene would play it).
inline void tick(Game& g, ent::Entity& e, int n = 1) {
    rt::Ref<ent::Entity> keep(&e);
    for (int i = 0; i < n && !e.isRemoved(); i++) {
        e.update(1);
        g.event->update(1);
        if (e.sprite && e.sprite->anim) e.sprite->anim->advance(1.0 / 60);
    }
}

// Live entities of a class in the game's list.
template <class T>
int count(Game& g) {
    int n = 0;
    for (auto& e : g.entities)
        if (e && !e->isRemoved() && dynamic_cast<T*>(e.get())) n++;
    return n;
}

}  // namespace pmfix
