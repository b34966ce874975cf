// The interactive objects' 3D forms over the content generator's models. The rock burst: the
// rock's five stones fly off from its centre, fall and end in puffs on the ground; a magic chest
// throws the same stones four times as fast upwards. The checkpoint in a 3D level: its own colours,
// its "impact" flash, its rising particles and the first-save tip. The time stone: its bridges,
// its flare and its motes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cmath>
#include <string>

#include "ent/FighterBase.h"
#include "ent/active/Active.h"
#include "ent/active/CheckPoint.h"
#include "ent/active/Magilith.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/Texts.h"
#include "h3d/Vector.h"
#include "h3d/anim/Animation.h"
#include "h3d/anim/Transition.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/parts/Particles.h"
#include "h3d/prim/BigPrimitive.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/AnimatedTexture.h"
#include "h3d/shader/BaseMesh.h"
#include "map/CollideKind.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "rt/Array.h"
#include "sprite3d_fixture.h"
#include "ui/Banners.h"
#include "ui/UI.h"

namespace actives3d_test {

using sprite3dtest::Sprite3dTest;

TEST_F(Sprite3dTest, RockBurstThrowsItsStonesAndAMagicChestThrowsThemHigher) {
    Game& g = start();
    g.state->currentTime = 2;
    double firstRise[2] = {0, 0};
    const char* kinds[2] = {"BlockingRock", "MagiChest"};
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(kinds[k]);
        auto rock = ent::active::Active::create(rt::String(kinds[k]), rt::Value(), 5.5, 5.9999);
        auto* s3 = dynamic_cast<Sprite3d*>(rock->sprite.get());
        ASSERT_TRUE(s3 && s3->obj);
        ASSERT_EQ(s3->getMeshes().size(), 5u);
        auto top = s3->obj->getObjectByName(rt::String("stone05"));
        ASSERT_TRUE(top);
        double z0 = top->z;
        int ended = 0;
        rock->scriptSpecial(rt::String("explode"), rt::Value(), [&] { ended++; });
        rock->update(1);
        firstRise[k] = top->z - z0;
        EXPECT_GT(firstRise[k], 0);
        int steps = 1;
        while (!ended && steps < 600) rock->update(1), steps++;
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(s3->getMeshes().empty());
        EXPECT_FALSE(rock->isRemoved());
        for (int i = 0; i < 10; i++) rock->update(1);
        EXPECT_EQ(ended, 1);
        rock->remove();
    }
    EXPECT_NEAR(firstRise[1], 4 * firstRise[0], 1e-9);
}

namespace {

// A part of the model named `name`, in a material of that name over a small texture.
h3d::scene::Mesh* addPart(Sprite3d& s, const char* name) {
    auto m = rt::create<h3d::mat::Material>(h3d::mat::Texture::fromColor(0xFF8040));
    m->name = rt::String(name);
    auto mesh = rt::create<h3d::scene::Mesh>(rt::create<h3d::prim::BigPrimitive>(8), m, s.obj);
    mesh->name = rt::String(name);
    return mesh.get();
}

int live(const h3d::parts::Particles& p) { return p.count; }

std::set<const h3d::parts::Particle*> liveSet(const h3d::parts::Particles& ps) {
    std::set<const h3d::parts::Particle*> out;
    for (auto* p = ps.head; p; p = p->next) out.insert(p);
    return out;
}

// Particles born in one step of f: a new one is taken before any dies in that step, so it is
// never one that was live before.
template <class F>
int born(const h3d::parts::Particles& ps, F&& f) {
    auto before = liveSet(ps);
    f();
    int n = 0;
    for (auto* p = ps.head; p; p = p->next) n += before.count(p) ? 0 : 1;
    return n;
}

}  // namespace

class Actives3dLevel : public Sprite3dTest {
protected:
    Game& start3d() {
        Game& g = startGame(stateAt("Castle", 2));
        EXPECT_TRUE(dynamic_cast<map::ZLevel3d*>(g.level.get()));
        // The emitters' chances are per step of one frame; the frame time a start measured
        // (and what earlier cases left) would scale them.
        g.dt = 1;
        return g;
    }
};

// In a 3D level the checkpoint keeps its model's own colours, shows its stream as 3D particles
// rising from it (none for 60 steps after an activation, three times fewer while active), flashes
// its "impact" part on every activation and, the first time, explains saving through the tip.
TEST_F(Actives3dLevel, CheckpointIn3dFlashesRisesAndExplainsSavingOnce) {
    Game& g = start3d();
    g.canSave = true;
    if (!Texts::DATA) Texts::DATA = rt::create<rt::Anon>();
    auto tip = rt::create<rt::Array>();
    tip->items = {rt::Value(rt::String("Saving")), rt::Value(rt::String("Walk into a checkpoint."))};
    Texts::DATA->set(rt::String("save_tuto"), rt::Value(tip));
    auto base = ent::active::Active::create(rt::String("Checkpoint"), rt::Value(), 20.5, 15.9999);
    auto& cp = dynamic_cast<ent::active::CheckPoint&>(*base);
    ASSERT_FALSE(cp.isActive());
    auto* s3 = dynamic_cast<Sprite3d*>(cp.sprite.get());
    ASSERT_TRUE(s3 && s3->obj);
    // Its own colours: the sprite's fading does not reach the model.
    s3->set_alpha(0.5);
    ASSERT_FALSE(s3->getMeshes().empty());
    for (auto* m : s3->getMeshes()) {
        ASSERT_TRUE(m->material && m->material->mshader && m->material->mshader->color);
        EXPECT_EQ(m->material->mshader->color->w, 1.0);
    }
    // The particles live under the level's 3D root, bend with it and are drawn by depth.
    ASSERT_TRUE(cp.parts3d);
    EXPECT_EQ(cp.parts3d->parent, g.level->root3d.get());
    EXPECT_EQ(cp.parts3d->sortMode, h3d::parts::SortMode::Sort);
    auto* l3 = dynamic_cast<map::ZLevel3d*>(g.level.get());
    if (l3->deform) {
        EXPECT_TRUE(cp.parts3d->material->mainPass()->getShader<map::fx::DeformShader>());
    }
    double cz = cp.sprite->get_z();
    auto impact = addPart(*s3, "impact");
    // Inactive: particles rise from the checkpoint's height and fade out above two tiles.
    int births = 0, most = 0;
    for (int i = 0; i < 2000; i++) {
        births += born(*cp.parts3d, [&] { cp.update(1); });
        most = std::max(most, live(*cp.parts3d));
        for (auto* p = cp.parts3d->head; p; p = p->next) {
            ASSERT_GE(p->z, cz);
            ASSERT_LE(p->z, cz + 3);
            ASSERT_GT(p->a, 0);
        }
    }
    EXPECT_NEAR(births, 2000 * 0.15, 60);
    EXPECT_GT(most, 5);
    // The hero walks in: the flash starts at the scene's time, and the tip waits half a second.
    auto* scene = dynamic_cast<h3d::scene::Scene*>(g.s3d.get());
    ASSERT_TRUE(scene && scene->ctx);
    scene->ctx->time = 12.5;
    g.hero->sprite->set_x(cp.sprite->x);
    g.hero->sprite->set_y(cp.sprite->y);
    cp.update(1);
    ASSERT_TRUE(cp.isActive());
    EXPECT_EQ(cp.wait, 60);
    auto* flash = impact->material->mainPass()->getShader<h3d::shader::AnimatedTexture>();
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->startTime, 12.5);
    EXPECT_EQ(flash->totalFrames, 16);
    EXPECT_EQ(flash->speed, 24);
    EXPECT_FALSE(flash->loop);
    EXPECT_FALSE(impact->material->get_texture()) << "the shader draws the texture";
    // No new particle for 60 steps.
    for (int i = 0; i < 58; i++) ASSERT_EQ(born(*cp.parts3d, [&] { cp.update(1); }), 0) << "step " << i;
    births = 0;
    for (int i = 0; i < 2000; i++) births += born(*cp.parts3d, [&] { cp.update(1); });
    EXPECT_NEAR(births, 2000 * 0.05, 35);
    for (int i = 0; i < 40; i++) frame(1.0);
    std::string shown;
    for (auto& w : g.ui->windows)
        if (auto* a = dynamic_cast<ui::Announce*>(w.get())) shown = a->text.utf8();
    EXPECT_EQ(shown.rfind("<img src=\"res/ui/nextCursor.png\"/>", 0), 0u) << shown;
    EXPECT_NE(shown.find("Saving"), std::string::npos) << shown;
    // Switched off and on again, the same flash restarts.
    cp.activate(false);
    scene->ctx->time = 20;
    cp.activate(true);
    EXPECT_EQ(impact->material->mainPass()->getShader<h3d::shader::AnimatedTexture>(), flash);
    EXPECT_EQ(flash->startTime, 20);
    base->remove();
    EXPECT_FALSE(cp.parts3d->parent);
}

// An already active checkpoint built in a 3D level shows the last pose of its activation at once.
TEST_F(Actives3dLevel, ActiveCheckpointIn3dStandsInItsLastPose) {
    // A model with an animation of its own (the summon emblem's) stands in for the checkpoint's.
    files->files["futur/objects/checkpoint/Model.FBX"] = files->files.at("futur/fx/windEmblem/Model.FBX");
    files->files["futur/objects/checkpoint/emblem.png"] = files->files.at("futur/fx/windEmblem/emblem.png");
    Game& g = start3d();
    auto first = ent::active::Active::create(rt::String("Checkpoint"), rt::Value(), 4.5, 6.9999);
    first->activate(true);
    first->remove();
    auto again = ent::active::Active::create(rt::String("Checkpoint"), rt::Value(), 4.5, 6.9999);
    ASSERT_TRUE(again->isActive());
    auto* s3 = dynamic_cast<Sprite3d*>(again->sprite.get());
    ASSERT_TRUE(s3 && s3->obj && s3->obj->currentAnimation);
    EXPECT_EQ(s3->get_currentSpeed(), 0) << "the pose holds";
    EXPECT_FALSE(s3->obj->currentAnimation.cast<h3d::anim::SmoothTarget>()) << "at once";
    EXPECT_EQ(s3->get_currentFrame(), s3->get_frameCount() - 1);
    EXPECT_EQ(s3->blendMode, Sprite::BlendMode::Alpha);
    again->remove();
    (void)g;
}

// The time stone in a 3D level: the 3 x 3 cells around it become bridges at its height; its flare
// stays dark while it is off, brightens to a pulse between 0.85 and 1 when switched on, flashes and
// fades when switched off; its motes rise from two tiles above it only while it is on.
TEST_F(Actives3dLevel, TimeStoneIn3dBridgesFlaresAndRises) {
    Game& g = start3d();
    auto* l3 = dynamic_cast<map::ZLevel3d*>(g.level.get());
    ASSERT_TRUE(l3);
    auto base = ent::active::Active::create(rt::String("Magilith"), rt::Value(), 6.5, 8.9999);
    auto& stone = dynamic_cast<ent::active::Magilith&>(*base);
    double z = stone.sprite->get_z();
    int cx = int(std::trunc(stone.sprite->x)), cy = int(std::trunc(stone.sprite->y));
    for (int y = cy - 2; y <= cy + 2; y++)
        for (int x = cx - 2; x <= cx + 2; x++) {
            bool in = std::abs(x - cx) <= 1 && std::abs(y - cy) <= 1;
            int i = x + y * l3->width;
            EXPECT_EQ(l3->extraCollide->at(i) == map::CollideKind::Bridge, in) << x << "," << y;
            if (in) {
                EXPECT_DOUBLE_EQ(l3->bridgeAt(i), z + 0.1) << x << "," << y;
            }
        }
    // The flare: a part of the model, in a colour of its own.
    auto* s3 = dynamic_cast<Sprite3d*>(stone.sprite.get());
    ASSERT_TRUE(s3 && s3->obj);
    auto flare = addPart(*s3, "flare");
    flare->material->mshader->color = s3->globalColor;
    for (int i = 0; i < 200; i++) stone.update(1);
    ASSERT_TRUE(stone.P);
    EXPECT_EQ(stone.P->count, 0) << "no motes while off";
    EXPECT_EQ(stone.P->parent, g.level->root3d.get());
    stone.activate(true);
    ASSERT_EQ(stone.flare.get(), flare);
    EXPECT_NE(flare->material->mshader->color.get(), s3->globalColor.get());
    EXPECT_EQ(stone.flareAlpha(), 0) << "from dark";
    double lo = 1, hi = 0;
    int births = 0;
    for (int i = 0; i < 600; i++) {
        births += born(*stone.P, [&] { stone.update(1); });
        if (i >= 300) lo = std::min(lo, stone.flareAlpha()), hi = std::max(hi, stone.flareAlpha());
        for (auto* p = stone.P->head; p; p = p->next) ASSERT_GE(p->z, z + 2);
    }
    EXPECT_GT(lo, 0.8);
    EXPECT_LE(hi, 1.0);
    EXPECT_GT(hi - lo, 0.05) << "it pulses";
    EXPECT_NEAR(births, 600 * 0.3, 40);
    // Off: a full flash fading by 2 % a step, with a rare flicker of +0.1 above 0.3.
    int flickers = 0;
    for (int cycle = 0; cycle < 8; cycle++) {
        stone.activate(true);
        stone.activate(false);
        EXPECT_EQ(stone.flareAlpha(), 1) << "the flash";
        double prev = 1;
        for (int i = 0; i < 600 && stone.flareAlpha() > 0; i++) {
            stone.update(1);
            double a = stone.flareAlpha();
            if (a > prev) {
                flickers++;
                EXPECT_NEAR(a, prev * 0.98 + 0.1, 1e-9);
                EXPECT_GT(prev * 0.98, 0.3);
            } else if (a > 0) {
                EXPECT_NEAR(a, prev * 0.98, 1e-9);
            } else {
                EXPECT_LT(prev * 0.98, 0.01);
            }
            prev = a;
        }
        ASSERT_EQ(stone.flareAlpha(), 0);
    }
    EXPECT_GT(flickers, 0);
    EXPECT_EQ(stone.P->count, 0) << "the motes fade once it is off";
    base->remove();
    EXPECT_FALSE(stone.P->parent);
}

}  // namespace actives3d_test
