// The one-shot effects: the sprite explosion's pieces, velocities and end, the impact and death
// entities, the warp portal's rise and pixel swirl, the jail stream, the puffs and the ring.
#include <gtest/gtest.h>

#include "entity_fixture.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ent/Damage.h"
#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/z/Mob.h"
#include "ent/fx/BushCut.h"
#include "ent/fx/Death.h"
#include "ent/fx/Expand.h"
#include "ent/fx/Explode.h"
#include "ent/fx/GuardianPower.h"
#include "ent/fx/PazuPower.h"
#include "ent/fx/SkadiPower.h"
#include "ent/fx/Impact.h"
#include "ent/fx/Invocation.h"
#include "ent/fx/JailWaterFlow.h"
#include "ent/fx/Pace.h"
#include "ent/fx/Puff.h"
#include "ent/fx/SwordRunner.h"
#include "ent/fx/SwordTrail.h"
#include "ent/fx/Warp.h"
#include "ent/fx/WarpBoss.h"
#include "game/Data.h"
#include "game/Scroll.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/Scene.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/Camera.h"
#include "h3d/anim/Animation.h"
#include "h3d/impl/FrameCapture.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "hxd/Math.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "logic/Script.h"
#include "logic/ScriptEntity.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "ui/UI.h"

namespace fx_test {

using entitytest::EntityTest;

namespace {

// An entity at (x, y) whose sprite shows a w × h frame standing on its position.
rt::Ref<ent::Entity> shown(double x, double y, int w, int h) {
    auto frame = h2d::Tile::fromColor(0x20C040, w, h)->sub(0, 0, w, h, -w / 2, -h);
    auto kind = ent::EntityKind::withObject(ent::EntityKind::ESprite, rt::Array::of({rt::Value(frame)}));
    return rt::create<ent::Entity>(kind, x, y);
}

// The 2D animations of the level advance by dt sixtieths of a second (the scene would on a frame).
void advanceAnims(h2d::Sprite& s, double dt) {
    std::vector<rt::Ref<h2d::Sprite>> kids;
    for (int i = 0; i < s.numChildren(); i++) kids.push_back(s.getChildAt(i));
    for (auto& k : kids) {
        if (auto* a = dynamic_cast<h2d::Anim*>(k.get())) a->advance(dt / 60);
        advanceAnims(*k, dt);
    }
}

// The sprite batches on the level's layer above the heroes.
std::vector<h2d::SpriteBatch*> batches(Game& g) {
    std::vector<h2d::SpriteBatch*> out;
    for (int i = 0; i < g.level->root2d->numChildren(); i++)
        if (auto* b = dynamic_cast<h2d::SpriteBatch*>(g.level->root2d->getChildAt(i).get())) out.push_back(b);
    return out;
}

// The animations on the level's 2D root.
int anims(Game& g) {
    int n = 0;
    for (int i = 0; i < g.level->root2d->numChildren(); i++)
        if (dynamic_cast<h2d::Anim*>(g.level->root2d->getChildAt(i).get())) n++;
    return n;
}

int elements(const h2d::SpriteBatch& b) {
    int n = 0;
    for (auto* e = b.first.get(); e; e = e->next.get()) n++;
    return n;
}

class FxTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        hxd::fmt::pak::Writer w;
        for (auto [path, pw, ph] : {std::tuple{"present/fx/deadPuff.png", 64, 16}, std::tuple{"present/fx/deadPuff2.png", 96, 24},
                                    std::tuple{"present/fx/jailwaterFlow.png", 64, 48},
                                    std::tuple{"shoot/past/fx/expand.png", 64, 32}, std::tuple{"past/fx/skadiBolt.png", 64, 16},
                                    std::tuple{"past/fx/SkadiLight.png", 32, 32}, std::tuple{"present/fx/windsumFX.png", 208, 32},
                                    std::tuple{"present/fx/pazuLight.png", 16, 16}, std::tuple{"past/fx/sigma_3.png", 64, 16},
                                    std::tuple{"past/tactics/powerCharge.png", 48, 16},
                                    std::tuple{"platform/present/fx/swordRunner.png", 64, 64}}) {
            auto px = hxd::Pixels::alloc(pw, ph, hxd::PixelFormat::RGBA);
            std::fill(px->bytes->data.begin(), px->bytes->data.end(), uint8_t(180));
            std::string file = root + "/fx" + std::to_string(pw) + "x" + std::to_string(ph) + ".png";
            h3d::impl::FrameCapture::writePng(*px, file);
            std::ifstream in(file, std::ios::binary);
            w.add(path, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        for (const char* g : {"glace", "vent"})
            for (const char* what : {"boltAppear", "boltTurn", "disappear", "boltAbsorb"})
                w.add(std::string("sfxBank/powers/invoc_") + g + "_" + what + ".wav", gametest::wavBytes());
        w.add("sfxBank/powers/powerUp.ogg", gametest::wavBytes());
        w.add("sfxBank/powers/powers_light.wav", gametest::wavBytes());
        w.add("sfxBank/mobs/default_hurt.wav", gametest::wavBytes());  // a hurt monster cries
        std::string extra = root + "/fx.pak";
        w.writeFile(extra);
        auto* fs = dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get());
        fs->loadPak(rt::String(extra));
    }
    // One step of the entities, the game's queue and the level's animations.
    void tick(Game& g, int times = 1) {
        for (int i = 0; i < times; i++) {
            step(g);
            if (g.scroll) g.scroll->event->update(1);  // the camera shakes
            advanceAnims(*g.level->root2d, 1);
        }
    }
    // Steps until `done` holds (at most `limit` steps); the steps taken.
    int until(Game& g, const std::function<bool()>& done, int limit = 3000) {
        int n = 0;
        while (!done() && n < limit) {
            tick(g);
            n++;
        }
        return n;
    }
    // Steps until no sprite batch is left on the level (every burst and swirl over).
    int settle(Game& g, int limit = 3000) {
        return until(g, [&g] { return batches(g).empty(); }, limit);
    }
};

}  // namespace

TEST_F(FxTest, ExplosionMakesTheCeilingOfAreaTimesRatioPieces) {
    Game& g = start();
    struct Case {
        int frameW, frameH;
        std::optional<int32_t> w, h;
        double ratio;
        size_t pieces;
    };
    for (auto c : {Case{32, 32, 10, 10, 0.05, 5}, Case{32, 32, {}, {}, 0.3, 308}, Case{16, 16, {}, {}, 0.0, 0},
                   Case{16, 16, 3, 3, 0.5, 5}}) {
        auto e = shown(4, 4, c.frameW, c.frameH);
        int ends = 0;
        auto x = rt::create<ent::fx::Explode>(e.get(), c.w, c.h, [&ends] { ends++; }, c.ratio);
        ASSERT_TRUE(x->burst);
        EXPECT_EQ(x->burst->parts.size(), c.pieces) << c.frameW << " " << c.ratio;
        EXPECT_TRUE(e->sprite->isRemoved());  // the pieces replace the sprite
        // The region is centred in the frame and the pieces start where the sprite drew them.
        for (auto& p : x->burst->parts) {
            EXPECT_GE(p.pix->x, -c.frameW / 2 + (c.frameW - c.w.value_or(c.frameW)) / 2);
            EXPECT_LT(p.pix->y, 0);
        }
        int steps = until(g, [&ends] { return ends > 0; });
        EXPECT_EQ(ends, 1);
        EXPECT_LE(steps, 40);  // about 20 steps of life in the top-down mode
        if (c.pieces == 0) { EXPECT_EQ(steps, 1); }
        tick(g, 3);
        EXPECT_EQ(ends, 1);
        e->remove();
    }
    EXPECT_TRUE(batches(g).empty());
}

TEST_F(FxTest, ExplosionVelocitiesFollowTheModeFromAFixedSeed) {
    Game& g = start();
    using hxd::Math;
    // Each row replays the draws of the first piece: its pixel (two draws), then its velocity.
    struct Row {
        int mode;
        std::function<std::pair<double, double>()> draw;
    };
    auto skipPixel = [] {
        Math::random();
        Math::random();
    };
    std::vector<Row> rows = {
        {Game::TopDown, [&] { skipPixel(); double vx = Math::srand(1.4); return std::pair{vx, Math::srand(1.4)}; }},
        {Game::WorldMap, [&] { skipPixel(); double vx = Math::srand(1.4); return std::pair{vx, Math::srand(1.4)}; }},
        {Game::Shooter, [&] { skipPixel(); double vx = Math::srand(2); return std::pair{vx, Math::srand(2)}; }},
        {Game::Platform,
         [&] {
             skipPixel();
             double vx = Math::srand(0.8);
             if (Math::random() < 0.2) vx *= 3;
             double vy = -1.5 * Math::random();
             if (Math::random() < 0.2) vy *= 2;
             return std::pair{vx, vy};
         }},
        {Game::Brawler, [&] { skipPixel(); double vx = Math::srand(1); return std::pair{vx, -1.5 * Math::random()}; }},
    };
    for (auto& r : rows) {
        g.mode = r.mode;
        auto e = shown(4, 4, 8, 8);
        Math::seedRandom(77);
        auto want = r.draw();
        Math::seedRandom(77);
        auto x = rt::create<ent::fx::Explode>(e.get(), std::nullopt, std::nullopt, nullptr, 0.02);
        ASSERT_EQ(x->burst->parts.size(), 2u);
        EXPECT_DOUBLE_EQ(x->burst->parts[0].vx, want.first) << "mode " << r.mode;
        EXPECT_DOUBLE_EQ(x->burst->parts[0].vy, want.second) << "mode " << r.mode;
        settle(g);
    }
    // Another mode is refused.
    g.mode = 7;
    auto e = shown(4, 4, 8, 8);
    EXPECT_ANY_THROW(rt::create<ent::fx::Explode>(e.get(), std::nullopt, std::nullopt, nullptr, 0.3));
    g.mode = Game::TopDown;
}

TEST_F(FxTest, ExplosionDropsPiecesInWallsAtMostAThousandTimes) {
    Game& g = start();
    // Outside the level every point is blocked: the platform burst drops 1000 pieces, then keeps
    // the rest wherever they are. The top-down burst drops none.
    for (auto [mode, dropped] : {std::pair{int(Game::Platform), 1000}, std::pair{int(Game::TopDown), 0}}) {
        g.mode = mode;
        auto e = shown(-5, -5, 16, 16);
        auto x = rt::create<ent::fx::Explode>(e.get(), std::nullopt, std::nullopt, nullptr, 0.3);
        EXPECT_EQ(x->burst->dropped, dropped);
        EXPECT_EQ(x->burst->parts.size(), 77u);
        EXPECT_LT(settle(g, 20000), 20000);
    }
    g.mode = Game::TopDown;
}

TEST_F(FxTest, EffectsKeepTheirPaceWhileTimeIsStopped) {
    Game& g = start();
    auto src = shown(4, 4, 8, 8);
    g.stopTime = true;
    g.speed = 0.25;
    // The impact's model animation: 30 frames at 15 a second.
    rt::String key("futur/fx/impact01/Model.FBX#");
    Sprite3d::animations[key] = rt::create<h3d::anim::Animation>(rt::String("move"), 30, 15.0);
    auto fx = rt::create<ent::fx::Impact>(4.0, 4.0, src.get());
    Sprite3d::animations.erase(key);
    auto& model = *static_cast<Sprite3d&>(*fx->sprite).obj;
    ASSERT_TRUE(model.currentAnimation);
    auto& anim = *model.currentAnimation;
    double f0 = anim.frame;
    fx->update(1);
    // Three sixtieths of a second beyond the model's own progress.
    EXPECT_NEAR(anim.frame - f0, 3.0 / 60 * anim.speed * anim.sampling, 1e-9);
    EXPECT_DOUBLE_EQ(fx->realdt, g.dt);
    // A burst's pieces move four steps' worth in one.
    auto x = rt::create<ent::fx::Explode>(shown(4, 4, 8, 8).get(), std::nullopt, std::nullopt, nullptr, 0.05);
    auto& p = x->burst->parts[0];
    double x0 = p.pix->x, vx = p.vx;
    g.event->update(1);
    EXPECT_NEAR(p.pix->x - x0, vx * 4, 1e-12);
    EXPECT_NEAR(p.pix->a, 1 - 0.05 * 4, 1e-12);
    g.stopTime = false;
    g.speed = 1;
    settle(g);
}

TEST_F(FxTest, ImpactAndDeathStandOnTheGroundAndScaleByPeriodAndMode) {
    Game& g = start();
    auto& lv = heights(g);
    lv.height = [](double, double) { return 2.0; };
    auto src = shown(4, 4, 8, 8);
    auto imp = rt::create<ent::fx::Impact>(4.0, 4.0, src.get());
    EXPECT_DOUBLE_EQ(imp->sprite->get_z(), 2.7);
    EXPECT_EQ(imp->sprite->rotation, 0);
    auto d = rt::create<ent::fx::Death>(src.get());
    EXPECT_DOUBLE_EQ(d->sprite->get_z(), 2.0);
    EXPECT_EQ(d->sprite->blendMode, Sprite::BlendMode::Alpha);
    // Shoot-em-up: at the source's height, both scales doubled.
    g.mode = Game::Shooter;
    src->sprite->set_z(5);
    auto s = rt::create<ent::fx::Death>(src.get());
    EXPECT_DOUBLE_EQ(s->sprite->get_z(), 5);
    g.mode = Game::TopDown;
    // Futur: the burst grows with the source's box.
    for (auto [w, h, scale] : {std::tuple{2.0, 1.0, std::sqrt(2.4)}, std::tuple{0.2, 0.2, 0.8}, std::tuple{1.0, 3.0, 1.8974}})
        EXPECT_NEAR(ent::fx::Death::burstScale(w, h), scale, 1e-4);
    for (auto& e : {rt::Ref<ent::Entity>(imp), rt::Ref<ent::Entity>(d), rt::Ref<ent::Entity>(s)}) e->remove();
}

TEST_F(FxTest, PortalRisesHalfATileThenSwirlsItsCharactersAwayAndRemovesItself) {
    Game& g = start();
    // The second portal is measured: the first one fills the caches (frame catalogue, sheets).
    long before = 0;
    for (int round = 0; round < 2; round++) {
        ent::Entity::releaseRemoved();
        before = rt::Object::liveObjects();
        auto npc = shown(5, 6, 16, 24);
        auto portal = rt::create<ent::fx::Warp>(5.0, 10.0, std::vector<rt::Ref<ent::Entity>>{npc});
        EXPECT_EQ(portal->sprite->get_alpha(), 0);
        EXPECT_EQ(portal->effects.size(), 1u);  // the glow
        int steps = 0;
        while (portal->sprite->y != portal->toY && steps < 400) {
            step(g);
            steps++;
        }
        EXPECT_DOUBLE_EQ(portal->sprite->y, 9.5);
        EXPECT_NEAR(steps, 250, 1);
        EXPECT_DOUBLE_EQ(portal->sprite->get_alpha(), 1);
        EXPECT_EQ(portal->effects.size(), 2u);  // the core, on the update that reached the top
        // 8 seconds in, the character becomes one particle per pixel.
        until(g, [&npc] { return npc->isRemoved(); });
        auto b = batches(g);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(elements(*b[0]), 16 * 24);
        int n = 0;
        while (!portal->isRemoved() && n < 5000) {
            tick(g);
            n++;
        }
        EXPECT_TRUE(portal->isRemoved());
        EXPECT_TRUE(batches(g).empty());
        tick(g, 400);  // the camera shakes hold the portal until they fade
    }
    ent::Entity::releaseRemoved();
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

TEST_F(FxTest, BossWarpSwirlsAtOnceAndAnEmptyPortalFlashesAndGoes) {
    Game& g = start();
    auto npc = shown(5, 6, 4, 4);
    auto boss = rt::create<ent::fx::WarpBoss>(5.0, 6.0, std::vector<rt::Ref<ent::Entity>>{npc});
    EXPECT_TRUE(npc->isRemoved());
    EXPECT_FALSE(boss->sprite->get_visible());
    ASSERT_EQ(batches(g).size(), 1u);
    int n = 0;
    while (!boss->isRemoved() && n < 3000) tick(g), n++;
    EXPECT_TRUE(boss->isRemoved());
    // No character: 0.3 + 0.1 seconds after the capture would start.
    auto empty = rt::create<ent::fx::WarpBoss>(5.0, 6.0, std::vector<rt::Ref<ent::Entity>>{});
    n = 0;
    while (!empty->isRemoved() && n < 100) tick(g), n++;
    EXPECT_NEAR(n, 25, 2);
}

TEST_F(FxTest, JailStreamFollowsTheWaterLayer) {
    for (auto [wy, h] : {std::pair{24.0, 32}, std::pair{30.0, 32}, std::pair{0.0, 16}, std::pair{-24.0, 0}, std::pair{12.0, 24}})
        EXPECT_EQ(ent::fx::JailWaterFlow::streamHeight(wy), h) << wy;
    start();
    auto j = rt::create<ent::fx::JailWaterFlow>(3.0, 3.0);
    EXPECT_EQ(j->frames.size(), 4u);
    EXPECT_DOUBLE_EQ(j->bottom->y, 4.2);
    j->sprite->set_alpha(0.4);
    // The fixture level has no water layer.
    EXPECT_ANY_THROW(j->update(1));
    j->remove();
    EXPECT_TRUE(j->bottom->isRemoved());
}

TEST_F(FxTest, PuffsPlayOnceAndTheRingHurtsInsideHalfItsScale) {
    Game& g = start();
    // The second pair is measured: the first one fills the image cache.
    long before = 0;
    for (int round = 0; round < 2; round++) {
        before = rt::Object::liveObjects();
        int shownBefore = anims(g);
        rt::create<ent::fx::Puff>(std::nullopt, std::nullopt, std::nullopt, 3.0, 3.0, 0.0);
        rt::create<ent::fx::Puff>(true, 2.0, std::nullopt, 3.0, 3.0, 0.0);
        EXPECT_EQ(anims(g), shownBefore + 2);
        tick(g, 200);
        EXPECT_EQ(anims(g), shownBefore);
    }
    EXPECT_EQ(rt::Object::liveObjects(), before);

    auto near = rt::create<ent::FighterBase>(ent::EntityKind::mob(rt::String("Bat")), 6.0, 6.3);
    auto far = rt::create<ent::FighterBase>(ent::EntityKind::mob(rt::String("Bat")), 9.0, 6.0);
    near->life = far->life = 1000;
    size_t entries = g.event->updateList.size();
    rt::create<ent::fx::Expand>(6.0, 6.0);
    int steps = until(g, [&] { return g.event->updateList.size() == entries; });
    EXPECT_EQ(steps, 22);
    EXPECT_LT(near->life, 1000);
    EXPECT_EQ(far->life, 1000);
}

// The tactics summon's reach (its blow on a running battle is played in the tactics tests).
TEST_F(FxTest, TacticsScreenDamageReachesFive) {
    using ent::fx::Invocation;
    struct Case {
        double ax, ay, mx, my;
        int dist;
    };
    for (auto c : {Case{0, 0, 5, 0, 5}, Case{0, 0, 6, 0, 6}, Case{0.9, 0, 0, 0, 0}, Case{3.5, 2.2, 0.4, 0.1, 5},
                   Case{0, 0, -2.9, 2.9, 4}})
        EXPECT_EQ(Invocation::tacticsDistance(c.ax, c.ay, c.mx, c.my), c.dist) << c.mx << "," << c.my;
}

TEST_F(FxTest, ScreenDamageSkipsMonstersOffScreenAndWithoutLife) {
    Game& g = start();
    auto on = rt::create<ent::z::Mob>(rt::String("Bat"), g.hero->sprite->x + 1, g.hero->sprite->y);
    auto off = rt::create<ent::z::Mob>(rt::String("Bat"), g.hero->sprite->x + 200, g.hero->sprite->y);
    auto dead = rt::create<ent::z::Mob>(rt::String("Bat"), g.hero->sprite->x, g.hero->sprite->y + 1);
    auto plain = rt::create<ent::FighterBase>(ent::EntityKind::mob(rt::String("Bat")), g.hero->sprite->x, g.hero->sprite->y + 1);
    on->life = off->life = plain->life = 50;
    dead->life = 0;
    ASSERT_TRUE(on->intoScreen());
    ASSERT_FALSE(off->intoScreen());
    ent::fx::Invocation::screenDamage(g, rt::String("Deza"));
    EXPECT_LT(on->life, 50);
    EXPECT_EQ(off->life, 50);
    EXPECT_EQ(dead->life, 0);
    EXPECT_EQ(plain->life, 50);  // not a monster of the mode
    for (auto& e : {rt::Ref<ent::Entity>(on), rt::Ref<ent::Entity>(off), rt::Ref<ent::Entity>(dead), rt::Ref<ent::Entity>(plain)})
        e->remove();
}

// In the futur the damage shows as a red number on the HUD, centred on the monster's screen
// position, following it while it rises, then fading out.
TEST_F(FxTest, FuturScreenDamageShowsARedNumberThatFollowsItsMonster) {
    Game& g = start();
    g.state->currentTime = 2;
    auto mob = rt::create<ent::z::Mob>(rt::String("Bat"), g.hero->sprite->x + 1, g.hero->sprite->y);
    mob->life = 1000;
    ASSERT_TRUE(mob->is3D);
    // The camera looks at the monster from the south, above.
    auto* scene = dynamic_cast<h3d::scene::Scene*>(g.s3d.get());
    ASSERT_TRUE(scene);
    auto& cam = *scene->camera;
    cam.pos->x = mob->sprite->x, cam.pos->y = mob->sprite->y + 8, cam.pos->z = 6;
    cam.target->x = mob->sprite->x, cam.target->y = mob->sprite->y, cam.target->z = 0;
    cam.update();
    ASSERT_TRUE(mob->intoScreen());
    auto& hud = *g.ui->s2d;
    auto before = hud.children;
    ent::fx::Invocation::screenDamage(g, rt::String("Deza"));
    ASSERT_LT(mob->life, 1000);
    rt::Ref<h2d::Sprite> holder;
    for (auto& c : hud.children)
        if (std::find(before.begin(), before.end(), c) == before.end()) holder = c;
    ASSERT_TRUE(holder);
    ASSERT_EQ(holder->children.size(), 1u);
    auto* text = dynamic_cast<h2d::Text*>(holder->children[0].get());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text.utf8(), std::to_string(1000 - mob->life));
    EXPECT_DOUBLE_EQ(text->x, -text->get_textWidth() * 0.5);
    EXPECT_DOUBLE_EQ(text->y, -text->get_textHeight() * 0.5);
    auto add = text->get_colorAdd();
    EXPECT_EQ(std::vector<double>({add->x, add->y, add->z}), std::vector<double>({0, -1, -1}));
    auto p = mob->sprite->getScreenPos();
    EXPECT_DOUBLE_EQ(holder->x, p->x);
    EXPECT_DOUBLE_EQ(holder->y, p->y);
    // It rises above its monster, which moves; then it fades and goes.
    for (int i = 0; i < 10; i++) step(g);
    mob->sprite->set_x(mob->sprite->x + 0.5);
    step(g);
    p = mob->sprite->getScreenPos();
    EXPECT_DOUBLE_EQ(holder->x, p->x);
    EXPECT_LT(holder->y, p->y - 5);
    int steps = until(g, [&] { return !holder->parent; });
    EXPECT_GT(steps, 60);
    EXPECT_LT(steps, 600);
    mob->remove();
    g.state->currentTime = 0;
}

TEST_F(FxTest, CaptureWindowIsStrictAndNormalisedByTheRemainder) {
    using ent::fx::GuardianPower;
    const double pi = 3.14159265358979323846;
    struct Case {
        double ang;
        bool captured;
    };
    for (auto c : {Case{0.3 * pi, false}, Case{0.5 * pi, false}, Case{0.4 * pi, true}, Case{0.31 * pi, true},
                   Case{0.4 * pi + 2 * pi, true}, Case{0.4 * pi - 4 * pi, true}, Case{-1.6 * pi, true},
                   Case{-0.4 * pi, false}, Case{1.4 * pi, false}})
        EXPECT_EQ(GuardianPower::inWindow(GuardianPower::normalise(c.ang)), c.captured) << c.ang / pi;
    EXPECT_DOUBLE_EQ(GuardianPower::normalise(pi), pi);
    EXPECT_DOUBLE_EQ(GuardianPower::normalise(-pi), pi);
}

TEST_F(FxTest, GuardianSequencesCaptureEveryBoltThenEndOnce) {
    Game& g = start();
    // The wind guardian's figure has a character row of its own.
    std::string data = entityData();
    const std::string still = "{\"id\":\"Still\"";
    data.replace(data.find(still), 0, "{\"id\":\"WindGardian\",\"name\":\"WindGardian\"},");
    Data::load(rt::String(data));
    for (const char* allyName : {"Rariza", "Deza"}) {
        hxd::Math::seedRandom(5);
        auto ally = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String(allyName)), 4.0, 9.0);
        auto guardian = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("Still")), 8.0, 5.0);
        auto ah = rt::create<logic::ScriptEntity>(ally, nullptr);
        auto gh = rt::create<logic::ScriptEntity>(guardian, nullptr);
        int ends = 0;
        rt::Ref<ent::fx::GuardianPower> seq;
        if (std::string(allyName) == "Rariza")
            seq = rt::create<ent::fx::SkadiPower>(ah, gh, [&ends] { ends++; });
        else
            seq = rt::create<ent::fx::PazuPower>(ah, gh, [&ends] { ends++; });
        tick(g, 31);
        ASSERT_EQ(seq->parts.size(), 7u) << allyName;
        // The ring is evenly divided: seven distinct angles 2πk/7.
        std::set<long> angles;
        for (auto& b : seq->parts) angles.insert(std::lround(b->ang * 7 / (2 * 3.14159265358979323846)));
        EXPECT_EQ(angles.size(), 7u);
        // Each bolt is captured once, inside the window, in the order it reaches it.
        std::vector<const ent::fx::GuardianPower::PPart*> order;
        std::map<const ent::fx::GuardianPower::PPart*, int> phase;
        int n = 0;
        while (ends == 0 && n < 5000) {
            for (auto& b : seq->parts) phase[b.get()] = b->phase;
            tick(g);
            n++;
            for (auto& b : seq->parts)
                if (phase[b.get()] == 2 && b->phase >= 3) {
                    order.push_back(b.get());
                    EXPECT_EQ(b->lt, b->phase == 3 ? 100 - 1 : b->lt);  // converging from this step
                }
        }
        EXPECT_EQ(ends, 1) << allyName;
        EXPECT_EQ(order.size(), 7u) << allyName;
        EXPECT_TRUE(guardian->isRemoved());
        EXPECT_FALSE(seq->invoc);
        EXPECT_TRUE(seq->parts.empty());
        tick(g, 120);
        EXPECT_EQ(ends, 1);
        ally->remove();
    }
}

// The effect entities that remove themselves at the end of their own sprite's animation are freed
// then: their end callback, held by that animation, does not keep them (with their sprite, model
// and queue) alive until the level changes. The sword trail also leaves its owner's effects. Each
// case runs twice: the first run fills the caches (frames, model, materials), the second is counted.
TEST_F(FxTest, EffectsThatEndWithTheirAnimationAreFreedThen) {
    using Make = std::function<rt::Ref<ent::Entity>(ent::Entity& owner)>;
    struct Case {
        const char* what;
        const char* level;
        int time;
        const char* model;  // the 3D model whose own animation the effect plays, none for 2D
        Make make;
    };
    auto frames = [] {
        auto f = h2d::Tile::fromColor(0xC0C040, 8, 8);
        return ent::EntityKind::withObject(ent::EntityKind::ESprite, rt::Array::of({rt::Value(f), rt::Value(f), rt::Value(f)}));
    };
    const Case cases[] = {
        {"sword trail", "Castle", 2, "futur/fx/heroattack01/Model.FBX",
         [](ent::Entity& o) {
             rt::Ref<ent::Entity> t = rt::create<ent::fx::SwordTrail>(&o);
             o.addFx(t);
             return t;
         }},
        {"3D bush cut", "Castle", 2, "futur/fx/bushcut/Model.FBX",
         [](ent::Entity&) { return rt::Ref<ent::Entity>(rt::create<ent::fx::BushCut>(ent::EntityKind::of(ent::FxKind::FxBushCut), 4.0, 4.0)); }},
        {"2D bush cut", "Pyramid", 0, nullptr,
         [frames](ent::Entity&) { return rt::Ref<ent::Entity>(rt::create<ent::fx::BushCut>(frames(), 4.0, 4.0)); }},
        {"platform sword swing", "PWalls", 0, nullptr,
         [](ent::Entity& o) { return rt::Ref<ent::Entity>(rt::create<ent::fx::SwordRunner>(&o, 4.0, 4.0)); }},
    };
    for (const Case& c : cases) {
        Game& g = start(c.level, c.time);
        rt::String key = rt::String(c.model ? c.model : "") + rt::String("#");
        if (c.model) Sprite3d::animations[key] = rt::create<h3d::anim::Animation>(rt::String("move"), 30, 15.0);
        auto owner = shown(4, 4, 8, 8);
        long before = 0;
        for (int round = 0; round < 2; round++) {
            before = rt::Object::liveObjects();
            rt::Ref<ent::Entity> fx = c.make(*owner);
            ASSERT_FALSE(fx->isRemoved()) << c.what;
            int n = 0;
            while (!fx->isRemoved() && n < 300) {
                tick(g);
                if (c.model) ent::fx::advanceModelAnim(*fx->sprite, 1.0 / 60);
                n++;
            }
            EXPECT_TRUE(fx->isRemoved()) << c.what;
            EXPECT_TRUE(owner->fxs.empty()) << c.what;
            fx = nullptr;
        }
        EXPECT_EQ(rt::Object::liveObjects(), before) << c.what;
        Sprite3d::animations.erase(key);
        owner->remove();
    }
}

}  // namespace fx_test
