// The time stone: its bounds by era and its bridges in 3D, the glow sprite or the flare and the
// sound rule of a change, and the motes (2D points, 3D particles).
#include "ent/active/Magilith.h"

#include <cmath>

#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/Buffer.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Mesh.h"
#include "h3d/shader/BaseMesh.h"
#include "hxd/res/Image.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "rt/Array.h"
#include "rt/MainLoop.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::active {

// Static, so one clock serves the stones together: a replacement changes the silence rule of each
// stone that reads it afterwards.
std::function<double()> Magilith::clock = [] { return rt::stamp(); };

// These three numbers can be reached by name through reflection; the flare, the batch and the
// motes are not registered here.
QV_REFLECT(ent::active::Magilith, "ent.active.Magilith") {
    b.field("t", &Magilith::t);
    b.field("alpha", &Magilith::alpha);
    b.field("cpt", &Magilith::cpt);
}

Magilith::Magilith() = default;
Magilith::~Magilith() = default;

// The clock is read before Active::construct, so a state change made while the base is still
// building already falls inside the silent second. persist is cleared after the base call, so
// whatever the base set does not survive; only one case below turns it on again.
void Magilith::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    alpha = 0;
    cpt = 0;
    t = clock();
    Active::construct(kind, x, y, id_, value);
    persist = false;
    RestrictTime e = era();
    // Only Futur and Past set bounds here; in the Present era the stone keeps what
    // Active::construct gave it.
    if (e == RestrictTime::Futur) {
        initBounds(1, 1, 1, 1, true);
        // The shift must come before the cells are worked out below, since they use the shifted y:
        // a sprite at 7.2 goes to 6.7, truncates to row 6, and so bridges rows 5 to 7.
        sprite->set_y(sprite->y - 0.5);
        // The 3 x 3 cells around the stone are walked on at its height.
        if (auto* l3 = game ? dynamic_cast<map::ZLevel3d*>(game->level.get()) : nullptr) {
            int32_t cx = rt::clampToInt(std::trunc(sprite->x)), cy = rt::clampToInt(std::trunc(sprite->y));
            for (int dx = -1; dx <= 1; dx++)
                for (int dy = -1; dy <= 1; dy++) l3->setBridge(cx + dx, cy + dy, sprite->get_z() + 0.1);
        }
        if (game && game->state && game->state->currentLevel == rt::String("Glitch")) persist = true;
        setFlareAlpha(0);
    } else if (e == RestrictTime::Past) {
        initBounds(0.7, 0.7, 0.7, 0.7);
    }
}

// The old state is read before the base call, which may change it; the sound rule at the end needs
// both. A call that repeats the present state still rebuilds the glow or restarts the flare, but
// stays silent.
void Magilith::activate(bool a) {
    bool was = isActive();
    Active::activate(a);
    RestrictTime e = era();
    if (a && e != RestrictTime::Futur) {
        // A stone switched on again replaces its glow: one glow sprite at a time.
        if (fx) fx->remove();
        fx = nullptr;
        bool antik = game && game->state && game->state->currentTime.value_or(0) == 3;
        rt::String path(e == RestrictTime::Present ? "present/fx/timeStoneFX.png"
                        : antik                     ? "past/fx/timestonelight_antik.png"
                                                    : "past/fx/timestonelight.png");
        // Without the image the stone simply has no glow: fx stays null and nothing else here
        // depends on it.
        auto loader = hxd::Res::get_loader();
        if (loader && loader->exists(path)) {
            auto img = hxd::Res::load(path)->toTile().as<h2d::Tile>();
            auto frames = rt::create<rt::Array>();
            // The image holds four frames side by side. The division drops a remainder, so an
            // image 130 wide gives frames of 32 and leaves its last two columns unused.
            int w = img->width / 4;
            for (int i = 0; i < 4; i++) frames->items.push_back(rt::Value(img->sub(i * w, 0, w, img->height)));
            auto g = rt::create<Sprite>(EntityKind::withObject(EntityKind::ESprite, frames));
            g->play(rt::String("move"));
            g->set_isLevelOver(true);
            g->set_blendMode(Sprite::BlendMode::Add);
            g->set_x(sprite->x - 0.5);
            g->set_y(sprite->y - (e == RestrictTime::Present ? 5 : 3));
            g->set_alpha(0);
            fx = g;
            Sprite* gp = g.get();
            // Fades the glow in by 0.1 per unit of dt, about ten units from dark to full.
            // Returning true ends the wait, and the last step sets exactly 1 so that an overshoot
            // is never shown.
            event->waitUntil([gp](double dt) {
                double al = gp->get_alpha() + dt * 0.1;
                if (al >= 1) {
                    gp->set_alpha(1);
                    return true;
                }
                gp->set_alpha(al);
                return false;
            });
        }
    }
    if (e == RestrictTime::Futur) {
        // Switching on starts from a dark flare that brightens; off, from a full flash that dies away.
        auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
        // Looked up at each change of a Futur stone. A model without this part leaves flare null,
        // and then flareAlpha reads 0 and setFlareAlpha does nothing.
        auto o = s3 && s3->obj ? s3->obj->getObjectByName(rt::String("flare")) : nullptr;
        flare = o ? rt::Ref<h3d::scene::Mesh>(o->asMesh()) : nullptr;
        // The flare fades alone: its own colour, not the one the model's parts share.
        if (flare && flare->material && flare->material->mshader &&
            (!flare->material->mshader->color || flare->material->mshader->color == s3->globalColor))
            flare->material->mshader->color = rt::create<h3d::Vector>(1.0, 1.0, 1.0, 1.0);
        // The target and the starting opacity are opposites: on gives target 1 and opacity 0, off
        // gives target 0 and opacity 1. updateFlare then moves the opacity step by step from
        // there.
        alpha = a ? 1 : 0;
        setFlareAlpha(1 - alpha);
        cpt = 0;
    }
    // Needs a real change and more than a second since t: with t at 100, a change at 100.8 is
    // silent and one at 101.5 is heard. The counter goes up even when the sound file does not
    // exist.
    if (a != was && clock() - t > 1) {
        sounds++;
        auto loader = hxd::Res::get_loader();
        rt::String p("sfxBank/magilith.wav");
        if (loader && loader->exists(p)) Sfx::play(loader->loadCache<hxd::res::Sound>(p), this);
    }
}

// The motes are stepped whether the stone is on or off, so those already in the air finish rising
// and fading after it is switched off; only the making of new ones depends on the state.
void Magilith::update(double dt) {
    Active::update(dt);
    if (era() == RestrictTime::Futur) updateFlare(dt);
    updateParts(dt);
}

double Magilith::flareAlpha() const {
    return flare && flare->material && flare->material->mshader && flare->material->mshader->color
               ? flare->material->mshader->color->w
               : 0;
}

void Magilith::setFlareAlpha(double a) {
    if (flare && flare->material && flare->material->mshader && flare->material->mshader->color)
        flare->material->mshader->color->w = a;
}

// While on, the opacity closes a tenth of its gap to the target per unit of dt. From 0 with target
// 1 and dt 1 it becomes 0.1; the target is then 0.85, and the next step gives 0.175.
void Magilith::updateFlare(double dt) {
    double o = flareAlpha();
    if (isActive()) {
        setFlareAlpha(o + (alpha - o) * 0.1 * dt);
        // The sine term gives 0.85 to 1.05 and the cut at 1 holds the target at full for part of
        // each pulse. With cpt at 0 the pulse starts at its lowest point.
        alpha = std::min(1.0, std::abs(std::sin(cpt)) * 0.2 + 0.85);
        cpt += dt * 0.05;
    } else if (o != 0) {
        // The power keeps the fade independent of the step size: two steps of dt 1 and one step of
        // dt 2 both leave 0.9604 of the opacity.
        o *= std::pow(0.98, dt);
        // Multiplying alone would only creep towards zero. Snapping to 0 lets the test above skip
        // this branch from then on.
        if (o < 0.01)
            o = 0;
        else if (o > 0.3 && hxd::Math::random() / (game && game->dt > 0 ? game->dt : 1) < 0.02)
            o += 0.1;  // a flicker
        setFlareAlpha(o);
    }
}

void Magilith::updateParts3d(double dt) {
    using hxd::Math;
    if (!game || !game->level) return;
    // The emitter is made once, on the first step with a level, and kept until remove. If the
    // image is missing, it is created with a null texture.
    if (!P) {
        rt::Ref<h3d::mat::Texture> tex;
        auto loader = hxd::Res::get_loader();
        rt::String path("futur/objects/magilith/part.png");
        if (loader && loader->exists(path))
            if (auto img = loader->loadCache<hxd::res::Image>(path))
                tex = rt::Ref<h3d::mat::Texture>(dynamic_cast<h3d::mat::Texture*>(img->toTexture().get()));
        P = rt::create<h3d::parts::Particles>(tex, game->level->root3d);
        P->set_hasColor(true);
        P->sortMode = h3d::parts::SortMode::Sort;
        if (auto* l3 = dynamic_cast<map::ZLevel3d*>(game->level.get()); l3 && l3->deform)
            P->material->mainPass()->addShader(l3->deform);
        Sprite3d::initMaterial(*P->material, Sprite::BlendMode::Alpha);
    }
    // The chance of a new mote scales with the step: at dt 0.5 the random number must be under
    // 0.15. At most one is made per update.
    if (isActive() && Math::random() / (game->dt > 0 ? game->dt : 1) < 0.3) {
        auto* p = P->alloc();
        p->x = sprite->x + Math::srand(1) * 0.25;
        p->y = sprite->y + Math::srand(1) * 0.25;
        p->z = sprite->get_z() + 2;
        p->fz = Math::random() * 0.04 + 0.02;
        // Here dz is a countdown, not a speed: 15 to 30 units of dt before the fade starts. The
        // upward speed is in fz.
        p->dz = (Math::random() * 0.25 + 0.25) * 60;
        // dx serves as the phase of the size wobble in the loop below; a random start keeps the
        // motes from swelling in step.
        p->dx = Math::srand(M_PI);
        p->size = Math::random() * 0.1 + 0.1;
        p->a = 0.9;
        p->r -= Math::random() * 0.1;
    }
    for (auto* p = P->head; p;) {
        // Taken before the body runs, because remove may unlink p from the list.
        auto* next = p->next;
        p->z += p->fz * dt;
        p->size += std::sin(p->dx) * 0.005 * dt;
        p->dx += dt * 0.1;
        p->dz -= dt;
        if (p->dz < 0) {
            // From 0.9 the fade lasts about 45 units of dt, during which the mote goes on rising.
            p->a -= dt * 0.02;
            if (p->a <= 0) p->remove();
        }
        p = next;
    }
}

void Magilith::updateParts(double dt) {
    if (is3D) return updateParts3d(dt);
    if (!game || !game->level || !game->level->root2d) return;
    double cell = game->level->cellSize;
    bool antik = game->state && game->state->currentTime.value_or(0) == 3;
    bool present = era() == RestrictTime::Present;
    // The batch is placed on the stone once, at the first step, and the motes' positions are
    // offsets from it in cells times cellSize.
    if (!s) {
        tile = h2d::Tile::fromColor(antik ? 0x9CBA3F : 0xDCF3FA);
        s = rt::create<h2d::SpriteBatch>(tile);
        s->set_x(sprite->x * cell);
        s->set_y(sprite->y * cell + 0.01);
        game->level->root2d->add(s, Const::LAYER_HERO);
    }
    if (isActive() && hxd::Math::random() / (game->dt > 0 ? game->dt : 1) < 0.2) {
        double e = present ? 0.25 : 0.15, B = present ? -2.4 : -1.4;
        auto p = s->alloc(tile);
        p->x = e * hxd::Math::srand(1) * cell;
        // Motes start around 2.4 cells above the batch's origin in the Present era and 1.4 in the
        // others, spread by e either way.
        p->y = (B - e * hxd::Math::srand(1)) * cell;
        p->a = 0.9;
        if (!antik) p->r -= hxd::Math::random() * 0.3;
        // 6 to 12 units of dt before fading, or 12 to 24 in the Present era.
        double life = (hxd::Math::random() * 0.1 + 0.1) * 60 * (present ? 2 : 1);
        parts.push_back(Mote{p, hxd::Math::random() * 0.04 + 0.02, life});
    }
    // i moves on only when the mote stays: after an erase the next mote has slid into the same
    // slot and would be skipped.
    for (size_t i = 0; i < parts.size();) {
        Mote& m = parts[i];
        m.p->y -= m.dy * cell * dt;
        m.lifetime -= dt;
        if (m.lifetime < 0) {
            m.p->a -= dt * 0.05;
            if (m.p->a <= 0) {
                // Taken out of the batch before the entry is erased; after the erase, m no longer
                // refers to this mote.
                m.p->remove();
                parts.erase(parts.begin() + i);
                continue;
            }
        }
        i++;
    }
}

void Magilith::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    // Restarts the silent second, so a script calls this just before a change it wants unheard.
    // The name is fully handled here, so onEnd must be called here too; other names pass it on to
    // the base.
    if (name == rt::String("noSound")) {
        t = clock();
        if (onEnd) onEnd();
        return;
    }
    Active::scriptSpecial(name, args, onEnd);
}

void Magilith::remove() {
    Active::remove();
    // The batch and the emitter hang on the level's roots, not on the stone's sprite, so they are
    // removed separately. Either may be null if no step ever made it.
    if (s) s->h2d::Sprite::remove();
    if (P) P->remove();
}

}  // namespace ent::active
