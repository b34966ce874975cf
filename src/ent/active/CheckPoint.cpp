// The checkpoint: its boxes by mode and era, the activation pose and effect, the light, the walk-in
// save with its first-save tip, and the particle streams (2D points, 3D particles).
#include "ent/active/CheckPoint.h"

#include <algorithm>
#include <cmath>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/Texts.h"
#include "game/WaitEvent.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/Buffer.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/AnimatedTexture.h"
#include "hxd/res/Image.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "rt/Array.h"
#include "rt/Map.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::active {

namespace checkpoint_impl {
namespace {

// Makes the odds follow the step length: with p = 0.05 and dt = 2 the draw must be below 0.1.
// Without a game, or with dt at 0, it counts as one step.
bool chance(Game* g, double p) { return hxd::Math::random() / (g && g->dt > 0 ? g->dt : 1) < p; }

// Checks that the picture exists before loading it, and gives null otherwise, so that callers can
// leave the effect out.
rt::Ref<h2d::Tile> loadTile(const char* path) {
    auto loader = hxd::Res::get_loader();
    rt::String p(path);
    if (!loader || !loader->exists(p)) return nullptr;
    return hxd::Res::load(p)->toTile().as<h2d::Tile>();
}

}  // namespace
}  // namespace checkpoint_impl

QV_REFLECT(ent::active::CheckPoint, "ent.active.CheckPoint") {
    b.field("light", &CheckPoint::light);
    b.field("cpt", &CheckPoint::cpt);
    b.field("wait", &CheckPoint::wait);
    b.method("checkPoint", &CheckPoint::checkPoint);
    b.method("setLight", &CheckPoint::setLight);
}

CheckPoint::CheckPoint() = default;
CheckPoint::~CheckPoint() = default;

void CheckPoint::construct(const rt::String& id_, double x, double y) {
    wait = 0;
    cpt = 0;
    Game* g = Game::inst.get();
    // Moves the checkpoint up by one pixel on this level. This has to happen before the base class
    // builds the sprite from y.
    if (g && g->level && g->level->id() == rt::String("BigThing")) y -= 1.0 / g->level->cellSize;
    Active::construct(rt::String("Checkpoint"), x, y, id_, rt::Value());
    int mode = game ? game->mode : 0;
    bool futur = era() == RestrictTime::Futur;
    if (mode == Game::Platform) {
        // A box 2 wide and 6 high, so that a hero jumping past in the side view still touches it.
        collideBounds->xMin = -1, collideBounds->xMax = 1, collideBounds->yMin = -6, collideBounds->yMax = 0;
    } else {
        initBounds(0.5, 0.5, 0.5, 0.5, futur);
        // Lifts the box by a quarter of a cell without changing its height.
        if (!futur) collideBounds->yMin -= 0.25, collideBounds->yMax -= 0.25;
    }
    // The hero must be able to walk in, because update saves when the two overlap.
    set_isCollide(false);
    if (is3D && mode == Game::TopDown) sprite->set_x(sprite->x - 0.5);
    if (!is3D && mode == Game::Platform) sprite->set_visible(false);
    if (is3D) {
        sprite->set_blendMode(Sprite::BlendMode::Alpha);
    } else {
        sprite->under();
        sprite->set_blendMode(Sprite::BlendMode::Add);
    }
    // Runs the particles 500 steps ahead, so that a 2D stream is already flowing when the level
    // appears.
    for (int i = 0; i < 500; i++) updateParts(1);
}

void CheckPoint::init() {
    Active::init();
    // The model keeps its own colours, whatever the sprites' shared colour says.
    if (auto* s3 = is3D ? dynamic_cast<Sprite3d*>(sprite.get()) : nullptr)
        for (auto* m : s3->getMeshes())
            if (m->material && m->material->mshader) m->material->mshader->color = rt::create<h3d::Vector>(1.0, 1.0, 1.0, 1.0);
}

// Tells apart a checkpoint built as already active, which takes its final pose at once, and one
// activated in play, which shows the effect. Switching off just refreshes the light.
void CheckPoint::activate(bool a) {
    using namespace checkpoint_impl;
    bool constructing = !initDone;
    // Has to be read before the base class call, which changes the state it compares with.
    bool changes = isActive() != a;
    Active::activate(a);
    // A repeated call with the same state stops here, so the effect does not start again.
    if (!constructing && !changes) return;
    if (constructing && a) {
        if (is3D) {
            Sprite::PlayOptions o;
            o.speed = 0.0;
            o.smooth = false;
            play(rt::String(""), o);
            sprite->set_blendMode(Sprite::BlendMode::Alpha);
        }
        sprite->set_loop(false);
        // Jumps to the last frame, the pose in which the activation animation would have ended.
        sprite->set_currentFrame(sprite->get_frameCount() - 1);
    } else if (!constructing && a) {
        if (is3D) {
            // Holds back new 3D particles for 60 units of time, while the flash plays; update
            // counts this down.
            wait = 60;
            impactFlash();
        } else {
            if (auto tile = loadTile("present/fx/checkpointFX.png")) {
                auto frames = rt::create<rt::Array>();
                int w = tile->width / 8;
                // Cuts the sheet into eight equal columns. One that is 384 wide gives 48-pixel
                // frames, which the offset of -24 centres.
                for (int i = 0; i < 8; i++) frames->items.push_back(rt::Value(tile->sub(i * w, 0, w, tile->height, -24, -32)));
                auto e = rt::create<Sprite>(EntityKind::withObject(EntityKind::ESprite, frames));
                Sprite::PlayOptions o;
                o.speed = 3.0;
                o.loop = false;
                Sprite* sp = e.get();
                o.onEnd = [sp] { sp->remove(); };
                e->play(rt::String("move"), o);
                e->under();
                e->set_blendMode(Sprite::BlendMode::Add);
                e->set_x(sprite->x);
                e->set_y(sprite->y);
                fx = e;
            }
            Sprite::PlayOptions o;
            o.speed = 3.0;
            o.loop = false;
            rt::Ref<CheckPoint> self(this);
            // Builds the light again when the pose ends. The counted reference keeps the
            // checkpoint alive until then.
            o.onEnd = [self] { self->setLight(); };
            play(rt::String("active"), o);
        }
    }
    setLight();
}

// Plays the flash on the model's "impact" material, and does nothing for a model that lacks it.
void CheckPoint::impactFlash() {
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    auto m = s3 && s3->obj ? s3->obj->getMaterialByName(rt::String("impact")) : nullptr;
    if (!m) return;
    // A later activation finds the shader added by the first one and reuses it, so shaders do not
    // pile up on the pass.
    rt::Ref<h3d::shader::AnimatedTexture> shader(m->mainPass()->getShader<h3d::shader::AnimatedTexture>());
    if (!shader) {
        shader = rt::create<h3d::shader::AnimatedTexture>(m->get_texture(), 4, 4, 16, 24);
        shader->set_loop(false);
        m->mainPass()->addShader(shader);
        m->set_texture(nullptr);  // the shader draws it
    }
    auto* scene = game ? dynamic_cast<h3d::scene::Scene*>(game->s3d.get()) : nullptr;
    // Restarts the flash by moving its start to the scene's present time; without a scene it
    // counts from 0.
    shader->startTime = scene && scene->ctx ? scene->ctx->time : 0;
}

void CheckPoint::setLight() {
    using namespace checkpoint_impl;
    if (is3D) return;
    int mode = game ? game->mode : 0;
    const char* path = nullptr;
    if (mode == Game::TopDown || mode == Game::Brawler) path = "present/fx/zelda_checkpoint.png";
    if (mode == Game::Platform) path = "present/fx/platformer_checkpoint.png";
    rt::Ref<h2d::Tile> image = path ? loadTile(path) : nullptr;
    // The sheet holds two 16-pixel columns, the left for an inactive checkpoint and the right for
    // an active one. Without a picture a transparent tile stands in, so the light sprite always
    // has a frame.
    rt::Ref<h2d::Tile> frame = image ? image->sub(isActive() ? 16 : 0, 0, 16, 48, -8, -48) : h2d::Tile::fromColor(0, 1, 1, 0);
    auto frames = rt::create<rt::Array>();
    frames->items.push_back(rt::Value(frame));
    // The old light has to go first, or additive lights would pile up and grow brighter at each
    // change.
    if (light) light->remove();
    light = rt::create<Sprite>(EntityKind::withObject(EntityKind::ESprite, frames));
    light->play(rt::String("move"));
    light->set_blendMode(Sprite::BlendMode::Add);
    light->set_x(sprite->x);
    light->set_y(sprite->y);
}

void CheckPoint::update(double dt) {
    Active::update(dt);
    updateParts(dt);
    wait -= dt;
    // Tested while inactive, so standing on the checkpoint saves once and not on every update.
    if (!isActive() && game && game->hero && collide(game->hero.get())) {
        // Switches off every other checkpoint first, so that a single one is active. The loop uses
        // a copy in case the game's list changes.
        auto list = game->entities;
        for (auto& e : list)
            if (auto* c = dynamic_cast<CheckPoint*>(e.get()); c && c != this) c->activate(false);
        activate(true);
        checkPoint();
    }
    if (light) {
        // The light pulses between 0.3 and 1. As cpt grows by 0.02 per unit of time, one pulse
        // takes about 157.
        light->set_alpha(std::abs(std::sin(cpt)) * 0.7 + 0.3);
        cpt += dt * 0.02;
    }
}

// Records this checkpoint in the level's state, shows the save tip the first time, and saves with
// the hero placed on the checkpoint.
void CheckPoint::checkPoint() {
    Game* g = game;
    if (!g || !g->state || !g->hero) return;
    auto rec = g->state->getLevel();
    int32_t w = g->level ? g->level->width : 0;
    // Numbers the cell by column plus row times width: column 12, row 5 on a level 40 wide gives
    // 212. The search below keeps the list free of duplicates.
    int32_t cell = rt::clampToInt(std::trunc(sprite->x)) + rt::clampToInt(std::trunc(sprite->y)) * w;
    if (std::find(rec->check.begin(), rec->check.end(), cell) == rec->check.end()) rec->check.push_back(cell);
    // The hero's real position is kept here and restored at the end, so the move to the checkpoint
    // lasts just for the save.
    double hx = g->hero->sprite->x, hy = g->hero->sprite->y;
    g->hero->sprite->set_x(sprite->x);
    g->hero->sprite->set_y(sprite->y);
    if (!g->state->globalFlags) g->state->globalFlags = rt::create<rt::StringMap>();
    if (!g->state->globalFlags->has(rt::String("saveTuto"))) {
        // Set before the save, so the tip does not return after loading.
        g->state->globalFlags->set(rt::String("saveTuto"), rt::Value(true));
        // The hero is locked until the delayed callback opens the tip, which must therefore unlock
        // him whatever texts it finds.
        if (g->heroApi) g->heroApi->setLock(true);
        g->event->wait(0.5, [g] {
            if (g->heroApi) g->heroApi->setLock(false);
            rt::Value grp = Texts::DATA ? Texts::DATA->get(rt::String("save_tuto")) : rt::Value();
            auto arr = grp.as<rt::Array>();
            // Missing texts give null strings, and the tip is still shown.
            rt::String title = arr && arr->items.size() > 0 ? arr->items[0].toString() : rt::String();
            rt::String text = arr && arr->items.size() > 1 ? arr->items[1].toString() : rt::String();
            if (g->logic) g->logic->tuto(title, text, nullptr);
        });
    }
    // The save sound only when the save was written: with saving off nothing is saved.
    bool saved = g->canSave;
    // Must run while the hero still stands on the checkpoint, so that this is the position in
    // force during the save.
    g->save();
    if (saved) {
        auto loader = hxd::Res::get_loader();
        rt::String p("sfxBank/save.wav");
        if (loader && loader->exists(p)) Sfx::play(loader->loadCache<hxd::res::Sound>(p), this);
    }
    g->hero->sprite->set_x(hx);
    g->hero->sprite->set_y(hy);
}

void CheckPoint::updateParts(double dt) {
    using namespace checkpoint_impl;
    if (is3D) return updateParts3d(dt);
    if (!game || !game->level || !game->level->root2d) return;
    double cell = game->level->cellSize;
    bool active = isActive();
    int mode = game->mode;
    // Built on first use, as the constructor already runs the particles. The batch sits one cell
    // above the sprite, and particle positions are relative to it.
    if (!s) {
        // One pixel wide and three high, so a particle can show 1, 2 or 3 rows of it.
        t = h2d::Tile::fromColor(0xDCF3FA, 1, 3);
        s = rt::create<h2d::SpriteBatch>(t);
        s->set_x(sprite->x * cell);
        s->set_y((sprite->y - 1) * cell);
        game->level->root2d->add(s, Const::LAYER_HERO);
    }
    // Always tops the stream up to ten points; beyond that, an inactive checkpoint emits four
    // times as often as an active one.
    if (chance(game, active ? 0.05 : 0.2) || parts.size() <= 9) {
        auto e = s->alloc(t->sub(0, 0, 1, 1));
        // Picks an angle and a radius up to 0.4 cell. An even radius gathers the points towards
        // the middle.
        double th = hxd::Math::random() * 2 * M_PI, rho = hxd::Math::random() * 0.4;
        e->x = mode == Game::Platform ? hxd::Math::srand(0.6) * cell : rho * std::cos(th) * cell;
        e->y = mode == Game::Platform ? 0.8 * cell : (rho * std::sin(th) + 0.5) * cell;
        e->r -= hxd::Math::random();
        e->a = active ? 0.7 : 1.0;
        // Starts at rest and speeds up. The random part is at most 0.0005, smaller than either
        // base value, so the acceleration stays positive and every point rises.
        parts.push_back(Part{e, 0, (active ? 0.001 : 0.003) + hxd::Math::srand(1) * 0.0005});
    }
    // Doubles the heights for growing, fading and removal in the side view.
    double J = mode == Game::Platform ? 2 : 1;
    for (size_t i = 0; i < parts.size();) {
        Part& p = parts[i];
        p.bmp->y += p.speed * cell * dt;
        p.speed -= p.dy * dt;
        // Past half the fading height, a point now and then grows by one row. The height test
        // stops it at 3, the full tile.
        if (p.bmp->y < -0.5 * J * cell && p.bmp->t && p.bmp->t->height <= 2 && chance(game, 0.05))
            p.bmp->t = t->sub(0, 0, 1, p.bmp->t->height + 1);
        if (p.bmp->y < -J * cell) p.bmp->a -= dt * 0.05;
        if (p.bmp->y < -3 * J * cell) {
            p.bmp->remove();
            // The next point moves into this index, so i must not advance here.
            parts.erase(parts.begin() + i);
            continue;
        }
        i++;
    }
}

void CheckPoint::updateParts3d(double dt) {
    using namespace checkpoint_impl;
    using hxd::Math;
    if (!game || !game->level) return;
    // Built once, on first use, and attached to the level's 3D root and not to the checkpoint's
    // model.
    if (!parts3d) {
        rt::Ref<h3d::mat::Texture> tex;
        auto loader = hxd::Res::get_loader();
        rt::String path("futur/fx/bluedrop01/texture[ALPHA].png");
        if (loader && loader->exists(path))
            if (auto img = loader->loadCache<hxd::res::Image>(path))
                tex = rt::Ref<h3d::mat::Texture>(dynamic_cast<h3d::mat::Texture*>(img->toTexture().get()));
        parts3d = rt::create<h3d::parts::Particles>(tex, game->level->root3d);
        parts3d->set_hasColor(true);
        parts3d->sortMode = h3d::parts::SortMode::Sort;
        // Shares the level's deform shader, so the particles bend with the scenery.
        if (auto* l3 = dynamic_cast<map::ZLevel3d*>(game->level.get()); l3 && l3->deform)
            parts3d->material->mainPass()->addShader(l3->deform);
        Sprite3d::initMaterial(*parts3d->material, Sprite::BlendMode::Alpha);
    }
    bool active = isActive(), side = game->mode == Game::Platform;
    double cx = sprite->x, cy = sprite->y, cz = sprite->get_z();
    // Emits nothing until the wait set by the activation flash has run out.
    if (wait < 0 && chance(game, active ? 0.05 : 0.15)) {
        auto* p = parts3d->alloc();
        double th = Math::random() * 2 * M_PI;
        double ox = Math::random() * 0.65 * std::cos(th), oy = Math::random() * 0.65 * std::sin(th);
        p->x = cx + ox;
        // The spread lies flat on the ground from above; in the side view its second axis becomes
        // height.
        p->y = side ? cy : cy + oy;
        p->z = side ? cz + oy : cz;
        p->size = Math::random() * 0.1 + 0.05;
        p->r -= Math::random();
        // The fields fx and fz serve as the current speed and its growth, in both views.
        p->fx = 0;
        p->fz = (active ? 0.0001 : 0.0003) + Math::srand(1) * 0.00005;
    }
    for (auto* p = parts3d->head; p;) {
        // The successor is read first, because remove may take the particle out of the list.
        auto* next = p->next;
        if (side) {
            p->y -= p->fx * dt;
            // Fades after 2.5 cells of travel in the side view, or above a height of 2 otherwise,
            // and goes once fully transparent.
            if (p->y < cy - 2.5) p->a -= dt * 0.04;
        } else {
            p->z += p->fx * dt;
            if (p->z > cz + 2) p->a -= dt * 0.05;
        }
        p->fx += p->fz * dt;
        if (p->a <= 0) p->remove();
        p = next;
    }
}

// The light, the point batch and the 3D particles are not part of the checkpoint's own sprite, so
// each has to be removed here or it would stay in the level.
void CheckPoint::remove() {
    Active::remove();
    if (light) light->remove();
    if (s) s->h2d::Sprite::remove();
    if (parts3d) parts3d->remove();
}

}  // namespace ent::active
