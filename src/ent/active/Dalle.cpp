// The pressure plate: its boxes, and the press scan with god mode cleared for it.
#include "ent/active/Dalle.h"

#include <algorithm>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "h2d/col/Bounds.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "rt/Reflect.h"

namespace ent::active {

namespace dalle_impl {
namespace {

// A sound missing from the resources is skipped silently.
void playSound(Entity& e, const char* path) {
    auto loader = hxd::Res::get_loader();
    rt::String p(path);
    if (loader && loader->exists(p)) Sfx::play(loader->loadCache<hxd::res::Sound>(p), &e);
}

// Clears the settings' god mode for a scan and puts it back however the scan ends.
struct GodModeOff {
    rt::Value saved;
    GodModeOff() {
        if (!GameProps::Props) return;
        // The previous value is kept as it is, null included, and written back by the destructor.
        saved = GameProps::Props->get(rt::String("godMode"));
        GameProps::Props->set(rt::String("godMode"), rt::Value(false));
    }
    ~GodModeOff() {
        if (GameProps::Props) GameProps::Props->set(rt::String("godMode"), saved);
    }
};

}  // namespace
}  // namespace dalle_impl

QV_REFLECT(ent::active::Dalle, "ent.active.Dalle") {
    b.field("allow", &Dalle::allow);
}

void Dalle::construct(const rt::String& kind, double x, double y, const rt::String& id_) {
    // A test assigned before construct() is kept; otherwise every entity is accepted.
    if (!allow) allow = [](rt::Ref<Entity>) { return true; };
    Active::construct(kind, x, y, id_, rt::Value());
    if (kind == rt::String("GlitchDalle"))
        initBounds(1.8, 1.8, 1.8, 1.8, true);
    else
        boundsFromSprite();
    if (era() != RestrictTime::Futur) sprite->under();
    persist = false;
    set_isCollide(false);
}

// Both boxes are relative to their own sprites, so e's box is shifted by the distance between the
// sprites before the two are intersected. On a 2 by 2 plate, an overlap of 1.5 by 2 gives 3 / 4 =
// 0.75, enough to press an ordinary plate. Boxes that merely touch, or a plate without area, give
// 0.
double Dalle::coveredBy(Entity& e) {
    const h2d::col::Bounds& p = *hitBounds;
    const h2d::col::Bounds& h = *e.hitBounds;
    double dx = e.sprite->x - sprite->x, dy = e.sprite->y - sprite->y;
    double w = std::min(h.xMax + dx, p.xMax) - std::max(h.xMin + dx, p.xMin);
    double hh = std::min(h.yMax + dy, p.yMax) - std::max(h.yMin + dy, p.yMin);
    double area = (p.xMax - p.xMin) * (p.yMax - p.yMin);
    if (w <= 0 || hh <= 0 || area <= 0) return 0;
    return w * hh / area;
}

void Dalle::update(double dt) {
    using namespace dalle_impl;
    Active::update(dt);
    // While a script holds the lock the plate keeps its last state, whoever steps on or off.
    if (scriptLock || !game) return;
    bool glitch = akind == rt::String("GlitchDalle");
    double threshold = glitch ? 0 : 0.7;
    bool pressed = false;
    {
        // The block ends before any reaction, so god mode is back in place when activate() and the
        // script run, also after the early break.
        GodModeOff off;
        auto list = game->entities;
        for (auto& e : list) {
            if (e.get() == this) continue;
            if (e->hit(this) && allow(e) && coveredBy(*e) > threshold) {
                pressed = true;
                break;
            }
        }
    }
    // Only a change of state acts, so a body resting on the plate does not repeat the sound or
    // script. The same script runs for press and release.
    bool active = isActive();
    if (pressed && !active) {
        activate(true);
        playSound(*this, "sfxBank/dalle.wav");
        if (script) script([] {});
    } else if (!pressed && active) {
        activate(false);
        if (glitch) {
            Sprite::PlayOptions o;
            o.loop = false;
            play(rt::String("desactiv"), o);
        }
        // Only a "GlitchDalle" is silenced, and only while the hero is locked.
        if (!(glitch && game->heroApi && game->heroApi->isLocked())) playSound(*this, "sfxBank/glitch_dalle_off.wav");
        if (script) script([] {});
    }
}

void Dalle::releaseCallbacks() {
    Active::releaseCallbacks();
    // The test may have captured entities; dropping it releases whatever it holds.
    allow = nullptr;
}

}  // namespace ent::active
