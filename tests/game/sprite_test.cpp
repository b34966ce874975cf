// The entity sprite headless: `play` with its fallbacks, stages and the placeholder's cycle on a
// stepped clock, directions and rotation bounds, speeds and the freeze factor, the shadow table
// and its choice, layers, debug bounds, skins, the screen position, the errors raised to the code
// making a sprite, and what stays alive once sprites are removed.
#include <gtest/gtest.h>

#include "failure.h"
#include "frame_sheets.h"

#include <cmath>
#include <numbers>
#include <sstream>

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/SceneView.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Text.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "map/Level.h"
#include "logic/DDR.h"
#include "logic/LaboModeIA.h"
#include "logic/Logic.h"
#include "logic/OldGame.h"
#include "logic/Script.h"
#include "logic/TacticsIA.h"
#include "logic/Tween.h"
#include "map/fx/Env.h"
#include "h3d/Matrix.h"
#include "map/fx/Scene.h"
#include "rt/Array.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace sprite_test {

using framesheets::Sheet;
using test::failure;
using K = ent::EntityKind;
using rt::Ref;
using rt::String;

namespace {

// The shadow sheet: the seven ellipses as opaque boxes, rows wrapping at the width.
Sheet shadowSheet(int width) {
    Sheet s(width, 32);
    s.fill(0, 0, width, 32, 0x80000000);
    return s;
}

// A game with a level (cell 16, 2D root), a state in the period, a callback queue and an
// ambience, over a loader of its own sheets: every path serves an opaque 64 x 64 sheet unless set.
struct World : framesheets::Fixture {
    Ref<Game> g, oldInst;
    Ref<hxd::res::Loader> oldLoader;
    double oldDelta = hxd::Timer::deltaT;
    explicit World(std::optional<int> period = 1, int mode = 0) {
        oldLoader = hxd::Res::get_loader();
        hxd::Res::set_loader(ctx.loader);
        oldInst = Game::inst;
        g = rt::createEmpty<Game>();
        g->state = rt::createEmpty<State>();
        g->state->currentTime = period;
        g->level = rt::createEmpty<map::Level>();
        g->level->root2d = rt::create<h2d::Layers>();
        g->level->cellSize = 16;
        auto e = rt::create<rt::Anon>();
        e->set(String("id"), rt::Value(String("Test")));
        g->level->entry = rt::Value(e);
        g->event = rt::create<WaitEvent>();
        g->env = rt::create<map::fx::Env>();
        g->mode = mode;
        Game::inst = g;
        Sprite::SHADOWS.clear();
        Sheet any(64, 64);
        any.fill(0, 0, 64, 64);
        fs->anyPath = any.png();
        add("present/fx/shadows.png", shadowSheet(64));
    }
    ~World() {
        Sprite::SHADOWS.clear();
        Game::inst = oldInst;
        hxd::Res::set_loader(oldLoader);
        hxd::Timer::deltaT = oldDelta;
    }
    // Steps the game's queue by `seconds` in steps of 0.25 s.
    void step(double seconds) {
        hxd::Timer::deltaT = 0.25;
        for (double t = 0; t < seconds - 1e-9; t += 0.25) g->event->update(1);
    }
};

// Sets a sprite's animations from a list cut on a sheet whose rows hold 2 frames each.
void frames(Sprite& s, World& w, const char* list) {
    Sheet sh(64, 256);
    for (int y = 0; y < 256; y += 16) sh.row(y, 2, 16, 16);
    w.add("anims.png", sh);
    FrameSettings fs;
    fs.sheet = String("anims.png");
    fs.list = FrameCatalogue::parseList(list);
    s.animFrames.clear();
    for (auto& [k, v] : FrameCatalogue::cut(fs, w.ctx)) s.animFrames.set(k, std::make_shared<FrameAnim>(v));
    s.currentAnimObj = nullptr;
}

// The key whose record is playing, or "-".
std::string playing(Sprite& s) {
    for (auto& [k, v] : s.animFrames)
        if (v == s.currentAnimObj) return k.utf8();
    return s.currentAnimObj ? "(" + s.currentAnimObj->name.utf8() + ")" : "-";
}

Ref<Sprite> hero() { return rt::create<Sprite>(K::hero()); }

}  // namespace

TEST(SpritePlay, KeysAndFallbacks) {
    struct Row {
        const char* list;
        int dir;
        const char* before;  // played first ("" none)
        const char* name;
        const char* expect;  // the key playing, or "(name)" for the placeholder
        bool frozen;
    };
    const Row rows[] = {
        {"move/1,9", 4, "", "move", "(move)", true},           // nothing to fall back on: first key, frozen
        {"move/1,9", 4, "move", "move", "move_up", false},     // the playing variant goes on (set with dir 1 first)
        {"move/6; move", 6, "", "move", "move_right", false},  // the directional key first
        {"move/6; move", 4, "", "move", "move", false},        // then the plain name
        {"move; attack", 2, "", "move", "move", false},        // a direction without a name: the plain name
        {"stand; jump", 9, "", "fly", "(fly)", true},          // nothing playing: "move" missing, first key shown
        {"move", 9, "move", "attack", "(attack)", true},
    };
    for (const auto& r : rows) {
        World w;
        auto s = hero();
        frames(*s, w, r.list);
        if (*r.before) {
            s->dir = 1;
            s->play(String(r.before));
        }
        s->dir = r.dir;
        s->play(String(r.name));
        SCOPED_TRACE(std::string(r.list) + " / " + r.name);
        EXPECT_EQ(playing(*s), r.expect);
        EXPECT_EQ(s->anim->speed == 0, r.frozen);
        EXPECT_EQ(bool(s->dummyAnimText), r.frozen);
        if (r.frozen) {
            EXPECT_EQ(s->dummyAnimText->text.utf8(), r.name);
            EXPECT_FALSE(s->anim->frames.empty());  // the fallback's frame stays shown
            EXPECT_EQ(s->dummyAnimText->y, s->anim->getFrame()->dy - 2);
            EXPECT_EQ(s->dummyAnimText->scaleX, 0.5);
            EXPECT_FALSE(s->dummyAnimText->visible);  // no name drawn over the figure
        }
    }
}

TEST(SpritePlay, SameLoopingRecordOnlyChangesSpeed) {
    World w;
    auto s = hero();
    frames(*s, w, "move/9; attack");
    s->play(String("move"));
    s->anim->curFrame = 1.5;
    Sprite::PlayOptions fast;
    fast.speed = 2;
    s->play(String("move"), fast);
    EXPECT_EQ(s->anim->curFrame, 1.5);
    EXPECT_EQ(s->anim->speed, 16);
    EXPECT_EQ(s->get_currentSpeed(), 2);
    // With an end callback it starts again.
    Sprite::PlayOptions withEnd;
    withEnd.onEnd = [] {};
    s->play(String("move"), withEnd);
    EXPECT_EQ(s->anim->curFrame, 0);
    // Not looping: it starts again too.
    s->anim->curFrame = 1;
    Sprite::PlayOptions once;
    once.loop = false;
    s->play(String("move"), once);
    EXPECT_EQ(s->anim->curFrame, 0);
    EXPECT_FALSE(s->anim->loop);
}

TEST(SpritePlay, StartAndEndStagesRunBeforeTheAnimation) {
    World w;
    auto s = hero();
    frames(*s, w, "move; oldpower; start_oldpower; end_oldpower");
    s->play(String("move"));
    EXPECT_EQ(playing(*s), "move");
    int ends = 0;
    Sprite::PlayOptions o;
    o.onEnd = [&] { ends++; };
    s->play(String("oldpower"), o);
    // The start frames show first, then the animation with its own end callback.
    EXPECT_EQ(s->anim->frames, *s->animFrames.find(String("start_oldpower"))->get()->t);
    EXPECT_EQ(playing(*s), "oldpower");
    s->anim->advance(10);
    EXPECT_EQ(s->anim->frames, *s->animFrames.find(String("oldpower"))->get()->t);
    EXPECT_EQ(ends, 0);
    s->anim->advance(10);
    EXPECT_EQ(ends, 1);
    // Leaving it shows its end frames once, then "move".
    s->play(String("move"));
    EXPECT_EQ(s->anim->frames, *s->animFrames.find(String("end_oldpower"))->get()->t);
    s->anim->advance(10);
    EXPECT_EQ(s->anim->frames, *s->animFrames.find(String("move"))->get()->t);
    EXPECT_EQ(playing(*s), "move");
}

// The placeholder's cycle on the game's queue, stepped 0.25 s at a time (it fires once more than
// a second has gone by).
TEST(SpritePlay, PlaceholderCycleOnASteppedClock) {
    struct Row {
        bool loop;
        bool removed;
        double seconds;
        int calls;
        bool label;
    };
    const Row rows[] = {
        {false, false, 1.0, 0, true},  {false, false, 1.25, 1, false}, {false, false, 5, 1, false},
        {true, false, 1.25, 1, true},  {true, false, 2.5, 2, true},    {true, false, 5.25, 4, true},
        {true, true, 5.25, 0, false},  {false, true, 1.25, 0, false},
    };
    for (const auto& r : rows) {
        World w;
        auto s = hero();
        frames(*s, w, "move");
        s->play(String("move"));
        int calls = 0;
        Sprite::PlayOptions o;
        o.loop = r.loop;
        o.onEnd = [&] { calls++; };
        s->play(String("attack"), o);
        if (r.removed) s->remove();
        w.step(r.seconds);
        SCOPED_TRACE(std::to_string(r.loop) + " " + std::to_string(r.removed) + " " + std::to_string(r.seconds));
        EXPECT_EQ(calls, r.calls);
        EXPECT_EQ(bool(s->dummyAnimText), r.label);
        EXPECT_EQ(s->get_currentAnim().utf8(), "attack");
        // A removed sprite's cycle is over: nothing stays queued.
        if ((r.removed || !r.loop) && r.seconds > 1) {
            EXPECT_FALSE(w.g->event->hasEvents());
        }
    }
    // Another animation ends the cycle.
    World w;
    auto s = hero();
    frames(*s, w, "move");
    int calls = 0;
    Sprite::PlayOptions o;
    o.onEnd = [&] { calls++; };
    s->play(String("attack"), o);
    s->play(String("move"));
    EXPECT_FALSE(s->dummyAnimText);
    w.step(3);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(w.g->event->hasEvents());
}

TEST(SpriteDirections, SetDirKeepsFrameSpeedLoopAndEnd) {
    World w;
    auto s = hero();
    frames(*s, w, "move/4,6; attack/4,6");
    s->set_dir(4);
    int ends = 0;
    Sprite::PlayOptions o;
    o.speed = 0.5;
    o.loop = false;
    o.onEnd = [&] { ends++; };
    s->play(String("move"), o);
    s->anim->curFrame = 1.25;
    s->set_dir(6);
    EXPECT_EQ(playing(*s), "move_right");
    EXPECT_EQ(s->anim->curFrame, 1.25);
    EXPECT_EQ(s->get_currentSpeed(), 0.5);
    EXPECT_FALSE(s->anim->loop);
    s->anim->advance(10);
    EXPECT_EQ(ends, 1);
}

TEST(SpriteDirections, RotationBounds) {
    constexpr double pi = std::numbers::pi;
    const std::pair<double, int> rows[] = {
        {0, 6},           {pi / 4, 6},         {pi / 4 + 1e-9, 9}, {pi / 2, 9},       {3 * pi / 4, 9},
        {pi, 4},          {5 * pi / 4, 4},     {3 * pi / 2, 1},    {7 * pi / 4, 1},   {7 * pi / 4 + 1e-9, 6},
        {-pi / 2, 1},     {-pi / 8, 6},        {2 * pi + pi, 4},   {-3 * pi, 4},
    };
    for (auto [a, d] : rows) EXPECT_EQ(Sprite::dirOfAngle(a), d) << a;
    World w;
    auto s = hero();
    frames(*s, w, "move/1,9,4,6");
    s->set_rotation(-pi / 2);
    EXPECT_EQ(s->dir, 1);
    s->set_rotation(3 * pi / 4);
    EXPECT_EQ(s->dir, 9);
}

TEST(SpriteSpeed, FreezeFactorScalesAndZeroHoldsTheSpeed) {
    World w;
    auto s = hero();
    frames(*s, w, "move");
    Sprite::PlayOptions o;
    o.speed = 1.5;
    s->play(String("move"), o);
    EXPECT_EQ(s->anim->speed, 12);
    s->set_freezeFactor(0.5);
    EXPECT_EQ(s->anim->speed, 6);
    EXPECT_EQ(s->get_currentSpeed(), 1.5);
    // Mend: 0 holds the frame without dividing by 0 later; the next factor gives the speed back.
    s->set_freezeFactor(0);
    EXPECT_EQ(s->anim->speed, 0);
    EXPECT_EQ(s->get_currentSpeed(), 1.5);
    s->anim->curFrame = 0.5;
    s->anim->advance(3);
    EXPECT_EQ(s->anim->curFrame, 0.5);
    s->set_currentSpeed(2);  // while frozen: kept for later
    EXPECT_EQ(s->anim->speed, 0);
    s->set_freezeFactor(0);
    s->set_freezeFactor(1);
    EXPECT_EQ(s->anim->speed, 16);
    EXPECT_FALSE(std::isnan(s->get_currentSpeed()));
    EXPECT_EQ(s->get_currentSpeed(), 2);
    // The global speed keeps the current speed as read and scales the node's.
    s->set_globalSpeed(2);
    EXPECT_EQ(s->get_currentSpeed(), 2);
    EXPECT_EQ(s->anim->speed, 32);
    s->set_currentSpeed(1);
    EXPECT_EQ(s->anim->speed, 16);
}

TEST(SpriteShadow, TableChoiceOffsetsAndPlacement) {
    World w;
    Sprite::buildShadows();
    ASSERT_EQ(Sprite::SHADOWS.size(), 7u);
    // 64 pixels wide: five ellipses on the first row, 32 x 10 and 24 x 10 on the second (below
    // the tallest of the first, 7, and a pixel).
    std::ostringstream at;
    for (auto& e : Sprite::SHADOWS) at << e.w << "x" << e.h << "@" << e.t->x << "," << e.t->y << " ";
    EXPECT_EQ(at.str(), "14x7@0,0 12x7@15,0 10x5@28,0 6x5@39,0 4x3@46,0 32x10@0,8 24x10@33,8 ");
    EXPECT_EQ(Sprite::SHADOWS[0].t->dx, -7);
    EXPECT_EQ(Sprite::SHADOWS[0].t->dy, -4);
    EXPECT_EQ(Sprite::SHADOWS[4].t->dx, -2);
    EXPECT_EQ(Sprite::SHADOWS[4].t->dy, -2);
    struct Row {
        int w, h;
        const char* expect;
    };
    const Row rows[] = {{16, 4, "14x7"}, {30, 10, "24x10"}, {14, 7, "14x7"}, {8, 3, "4x3"}, {100, 40, "none"}, {32, 10, "32x10"}};
    for (auto& r : rows) {
        int i = Sprite::chooseShadow(r.w, r.h);
        std::string got = i < 0 ? "none" : std::to_string(Sprite::SHADOWS[size_t(i)].w) + "x" + std::to_string(Sprite::SHADOWS[size_t(i)].h);
        EXPECT_EQ(got, r.expect) << r.w << "," << r.h;
    }
    // On layer 3 of the level's root, outside the node, tinted by the ambience's shade.
    auto s = hero();
    w.g->env->shade->color = 0x336699;
    w.g->env->shade->power = 0.5;
    s->setShadow(16, 4);
    ASSERT_TRUE(s->shadow);
    EXPECT_EQ(s->shadow->tile, Sprite::SHADOWS[0].t);
    EXPECT_EQ(s->shadow->parent, w.g->level->root2d.get());
    auto& root = *w.g->level->root2d;
    EXPECT_LE(root.getChildIndex(s->shadow.get()), root.layersIndexes[3] - 1);
    EXPECT_GE(root.getChildIndex(s->shadow.get()), root.layersIndexes[2]);
    EXPECT_NEAR(s->shadow->color->x, 0x33 / 255.0, 1e-12);
    EXPECT_NEAR(s->shadow->color->z, 0x99 / 255.0, 1e-12);
    EXPECT_EQ(s->shadow->color->w, 0.5);
    s->set_alpha(0.5);
    EXPECT_EQ(s->shadow->color->w, 0.25);
    s->set_y(2);
    s->set_shadowY(3);
    EXPECT_EQ(s->shadow->y, 35);
    s->set_z(1);
    EXPECT_EQ(s->shadow->y, 35);  // the height lifts the node, not the shadow
    s->setShadow(100, 40);
    ASSERT_TRUE(s->shadow);
    EXPECT_FALSE(s->shadow->tile);
    s->set_visible(false);
    EXPECT_FALSE(s->shadow->visible);
    s->remove();
    EXPECT_TRUE(s->isRemoved());
    EXPECT_FALSE(s->shadow);
    s->setShadow(16, 4);
    EXPECT_FALSE(s->shadow);
}

TEST(SpriteShadow, PresentEraSizesItFromTheReferenceAnimation) {
    struct Row {
        std::optional<int> period;
        int mode;
        K kind;
        const char* expect;  // the shadow's size, "none" or "no node"
    };
    const Row rows[] = {
        {1, 0, K::hero(), "14x7"},                // stand_down 16 x 32: (16, 9)
        {0, 0, K::hero(), "none"},                // past: no shadow
        {1, 1, K::hero(), "none"},                // platform: no shadow
        {1, 0, K::mob("ZTurret"), "none"},
        {1, 0, K::of(ent::ProjectileKind{ent::ProjectileKind::PArrow, {}}), "none"},
        {2, 0, K::hero(), "no node"},             // futur: the model sprite's era
        {5, 0, K::hero(), "no node"},
    };
    for (const auto& r : rows) {
        World w(r.period, r.mode);
        Ref<Sprite> s;
        EXPECT_EQ(failure([&] { s = rt::create<Sprite>(r.kind); }), "(no failure)");
        if (!s) continue;
        std::string got = !s->anim ? "no node"
                          : !s->shadow || !s->shadow->tile
                              ? "none"
                              : std::to_string(s->shadow->tile->width) + "x" + std::to_string(s->shadow->tile->height);
        EXPECT_EQ(got, r.expect) << r.kind.toString().utf8() << " period " << r.period.value_or(-1) << " mode " << r.mode;
    }
}

TEST(SpriteLayers, MovesBetweenLayersAndFollows) {
    World w;
    auto& root = *w.g->level->root2d;
    auto s = hero();
    auto layerOf = [&](h2d::Sprite* n) {
        int i = root.getChildIndex(n);
        for (int l = 0; l < root.layerCount; l++)
            if (i < root.layersIndexes[size_t(l)]) return l;
        return -1;
    };
    EXPECT_EQ(layerOf(s->anim.get()), 4);
    s->set_isLevelOver(true);
    EXPECT_EQ(layerOf(s->anim.get()), 5);
    s->set_isLevelOver(true);
    EXPECT_EQ(layerOf(s->anim.get()), 5);
    s->set_isLevelOver(false);
    EXPECT_EQ(layerOf(s->anim.get()), 4);
    s->under();
    EXPECT_EQ(layerOf(s->anim.get()), 2);
    auto t = hero();
    s->follow(t.get());
    EXPECT_EQ(s->anim->parent, t->anim.get());
    s->follow(nullptr);
    EXPECT_EQ(layerOf(s->anim.get()), 4);
    // A null kind is not put in the scene but gets its frames.
    auto n = rt::create<Sprite>(K::plain(K::ENull));
    EXPECT_TRUE(n->isRemoved());
    EXPECT_FALSE(n->animFrames.empty());
    // Height and shake move the drawn node only.
    s->set_x(2);
    s->set_z(0.5);
    s->anim->shakeX = 3;
    s->anim->syncPos();
    EXPECT_EQ(s->anim->absX, 35);
    EXPECT_EQ(s->anim->absY, -8);
    EXPECT_EQ(s->get_z(), 0.5);
}

TEST(SpriteBounds, DebugRectangleAndScreenPosition) {
    World w;
    auto s = hero();
    auto b = rt::create<h2d::col::Bounds>();
    b->xMin = -0.5, b->yMin = -1, b->xMax = 0.5, b->yMax = 0;
    s->set_debugBounds(b);
    ASSERT_TRUE(s->currentBounds2D);
    EXPECT_EQ(s->currentBounds2D->parent, s->anim.get());
    EXPECT_EQ(s->currentBounds2D->tile->width, 1600);
    EXPECT_EQ(s->currentBounds2D->tile->height, 1600);
    EXPECT_EQ(s->currentBounds2D->x, -8);
    EXPECT_EQ(s->currentBounds2D->y, -16);
    EXPECT_EQ(s->currentBounds2D->scaleX, 0.01);
    auto old = s->currentBounds2D;
    s->set_rotation2D(std::numbers::pi / 2);  // rebuilt
    EXPECT_NE(s->currentBounds2D, old);
    EXPECT_EQ(old->parent, nullptr);
    s->set_debugBounds(nullptr);
    EXPECT_FALSE(s->currentBounds2D);
    // Screen position: (node + root) x world zoom / HUD zoom, truncated.
    s->set_x(1.53);
    s->set_y(2);
    w.g->level->root2d->x = -3.3;
    auto p = s->getScreenPos(0.5, 0, 4);
    EXPECT_EQ(p->x, std::trunc(16 * 1.53 + 0.5 - 3.3));
    EXPECT_EQ(p->y, 28);
    // The world scene at zoom 4 and the HUD's at zoom 2: two HUD pixels a world pixel.
    w.g->sfx = rt::create<map::fx::Scene>();
    w.g->sfx->set_zoom(4);
    w.g->ui = rt::createEmpty<ui::UI>();
    w.g->ui->s2d = rt::create<h2d::Scene>();
    w.g->ui->s2d->set_zoom(2);
    p = s->getScreenPos(0.5, 0, 4);
    EXPECT_EQ(p->x, std::trunc((16 * 1.53 + 0.5 - 3.3) * 2));
    EXPECT_EQ(p->y, 56);
    w.g->ui = nullptr;
    w.g->sfx->dispose();
    w.g->sfx = nullptr;
}

TEST(SpriteSkins, EveryFrameMovesToTheSkinSheet) {
    World w;
    Sheet skin(64, 64);
    skin.fill(0, 0, 64, 64, 0xff00ff00);
    w.add("present/chars/gold.png", skin);
    auto s = hero();
    ASSERT_FALSE(s->animFrames.empty());
    // Two keys share one list: both end on the skin.
    auto shared = s->animFrames.begin()->second;
    s->animFrames.set(String("alias"), std::make_shared<FrameAnim>(FrameAnim{String("alias"), shared->t}));
    s->setSkin(String("gold"));
    for (auto& [k, v] : s->animFrames)
        for (auto& t : *v->t) EXPECT_EQ(t->getTexture()->name.utf8(), "present/chars/gold.png") << k.utf8();
    w.fs->anyPath.clear();
    EXPECT_EQ(failure([&] { s->setSkin(String("none")); }), "Resource file not found 'present/chars/none.png'");
}

TEST(SpriteErrors, RaisedToTheCodeMakingTheSprite) {
    World w;
    w.fs->anyPath.clear();
    w.add("present/fx/shadows.png", shadowSheet(64));
    struct Row {
        K kind;
        std::optional<int> period;
        const char* expect;
    };
    const Row rows[] = {
        {K::hero(), 1, "Resource file not found 'present/chars/hero.png'"},
        {K::mob("NoRow"), 1, "Null access"},
        {K::npc("NoRow"), 0, "Null access"},
        {K::of(ent::DropKind{ent::DropKind::ShootUp, 0}), 1, "(no failure)"},
    };
    for (auto& r : rows) {
        w.g->state->currentTime = r.period;
        framesheets::DataScope db("[]", "[]", "[]");
        EXPECT_EQ(failure([&] { rt::create<Sprite>(r.kind); }), r.expect) << r.kind.toString().utf8();
    }
    // A shoot-em-up drop has no animations, and playing on it shows the placeholder.
    auto d = rt::create<Sprite>(K::of(ent::DropKind{ent::DropKind::ShootUp, 0}));
    EXPECT_TRUE(d->animFrames.empty());
    d->play(String("move"));
    EXPECT_EQ(d->get_currentAnim().utf8(), "move");
    EXPECT_TRUE(d->dummyAnimText);
}

// init is dispatched to the derived class from the base's construction.
class CountingSprite : public Sprite {
    QV_CLASS(CountingSprite, Sprite)
public:
    int inits = 0;
    void init() override { inits++; }
};

TEST(SpriteInterface, InitIsDispatchedVirtually) {
    World w;
    auto s = rt::create<CountingSprite>(K::hero());
    EXPECT_EQ(s->inits, 1);
    EXPECT_FALSE(s->anim);
}

TEST(SpriteLifetime, NothingStaysAliveOnceRemoved) {
    World w;
    // One round first: the sheets, the shadow table and the font stay cached.
    auto round = [&](int n) {
        std::vector<Ref<Sprite>> all;
        for (int i = 0; i < n; i++) {
            auto s = hero();
            frames(*s, w, "move; scare");
            s->setShadow(16, 4);
            s->play(String(i % 2 ? "missing" : "scare"));
            if (i % 3 == 0) {
                auto b = rt::create<h2d::col::Bounds>();
                b->xMin = 0, b->yMin = 0, b->xMax = 1, b->yMax = 1;
                s->set_debugBounds(b);
            }
            all.push_back(s);
        }
        w.step(1.5);
        for (auto& s : all) s->remove();
        w.step(1.5);  // the removed sprites' cycles end
    };
    round(2);
    long before = rt::Object::liveObjects();
    round(20);
    EXPECT_FALSE(w.g->event->hasEvents());
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

}  // namespace sprite_test

QV_REFLECT(sprite_test::CountingSprite, "sprite_test.CountingSprite") {}
