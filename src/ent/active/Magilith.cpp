// The time stone: its bounds by era, the glow sprite and the sound rule of a change, and the 2D
// motes.
#include "ent/active/Magilith.h"

#include <cmath>

#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/Buffer.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "rt/MainLoop.h"
#include "rt/Reflect.h"

namespace ent::active {

std::function<double()> Magilith::clock = [] { return rt::stamp(); };

QV_REFLECT(ent::active::Magilith, "ent.active.Magilith") {
    b.field("t", &Magilith::t);
    b.field("alpha", &Magilith::alpha);
    b.field("cpt", &Magilith::cpt);
}

Magilith::Magilith() = default;
Magilith::~Magilith() = default;

void Magilith::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    alpha = 0;
    cpt = 0;
    t = clock();
    Active::construct(kind, x, y, id_, value);
    persist = false;
    RestrictTime e = era();
    if (e == RestrictTime::Futur) {
        initBounds(1, 1, 1, 1, true);
        sprite->set_y(sprite->y - 0.5);
        if (game && game->state && game->state->currentLevel == rt::String("Glitch")) persist = true;
    } else if (e == RestrictTime::Past) {
        initBounds(0.7, 0.7, 0.7, 0.7);
    }
}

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
        auto loader = hxd::Res::get_loader();
        if (loader && loader->exists(path)) {
            auto img = hxd::Res::load(path)->toTile().as<h2d::Tile>();
            auto frames = rt::create<rt::Array>();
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
        alpha = a ? 1 : 0;
        cpt = 0;
    }
    if (a != was && clock() - t > 1) {
        sounds++;
        auto loader = hxd::Res::get_loader();
        rt::String p("sfxBank/magilith.wav");
        if (loader && loader->exists(p)) Sfx::play(loader->loadCache<hxd::res::Sound>(p), this);
    }
}

void Magilith::update(double dt) {
    Active::update(dt);
    updateParts(dt);
}

void Magilith::updateParts(double dt) {
    if (is3D || !game || !game->level || !game->level->root2d) return;
    double cell = game->level->cellSize;
    bool antik = game->state && game->state->currentTime.value_or(0) == 3;
    bool present = era() == RestrictTime::Present;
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
        p->y = (B - e * hxd::Math::srand(1)) * cell;
        p->a = 0.9;
        if (!antik) p->r -= hxd::Math::random() * 0.3;
        double life = (hxd::Math::random() * 0.1 + 0.1) * 60 * (present ? 2 : 1);
        parts.push_back(Mote{p, hxd::Math::random() * 0.04 + 0.02, life});
    }
    for (size_t i = 0; i < parts.size();) {
        Mote& m = parts[i];
        m.p->y -= m.dy * cell * dt;
        m.lifetime -= dt;
        if (m.lifetime < 0) {
            m.p->a -= dt * 0.05;
            if (m.p->a <= 0) {
                m.p->remove();
                parts.erase(parts.begin() + i);
                continue;
            }
        }
        i++;
    }
}

void Magilith::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("noSound")) {
        t = clock();
        if (onEnd) onEnd();
        return;
    }
    Active::scriptSpecial(name, args, onEnd);
}

void Magilith::remove() {
    Active::remove();
    if (s) s->h2d::Sprite::remove();
}

}  // namespace ent::active
