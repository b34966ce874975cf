// The present form of the ally summon: once the tint is in, the ally's sheet animation plays in the
// middle of the HUD's scene, freezes on its second frame, rises, and goes on to its later rows
// while an additive effect animation plays over the tint; the tint then fades out.
#include "ent/fx/Invocation.h"

#include <functional>
#include <utility>
#include <vector>

#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/BlendMode.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "ui/UI.h"

namespace ent::fx {

namespace invocation_present {
namespace {

using Frames = std::vector<rt::Ref<h2d::Tile>>;

// The sheet's tile; a plain one of the fallback size when the packs lack it, so that the summon
// still ends.
rt::Ref<h2d::Tile> sheet(const char* path, int w, int h) {
    auto* loader = hxd::Res::get_loader().get();
    auto img = loader ? loader->loadCacheIfExists<hxd::res::Image>(rt::String(path)) : nullptr;
    return img ? img->toTile() : h2d::Tile::fromColor(0xFFFFFF, w, h);
}

// Moves every frame's pivot left by half its width, so the animation is centred on its x.
Frames centred(Frames f) {
    for (auto& t : f) t->dx -= int(t->width) / 2;
    return f;
}

// The row (0, top, width, height) of a sheet cut into n frames side by side.
Frames row(const h2d::Tile& t, int top, int width, int height, int n) {
    return centred(t.sub(0, top, width, height)->split(n));
}

h2d::Scene& hud(Invocation& inv) { return *inv.game->ui->s2d; }

// The summon animation over its first row, once, at the ally's height share of the HUD.
rt::Ref<h2d::Anim> summonAnim(Invocation& inv, Frames frames, double speedFactor, double heightShare) {
    auto& s = hud(inv);
    auto a = rt::create<h2d::Anim>(std::move(frames));
    a->loop = false;
    a->speed *= speedFactor;
    a->x = s.width / 2;
    a->y = heightShare * s.height;
    a->posChanged = true;
    s.addChildAt(a, 1);
    inv.summon = a;
    return a;
}

// The summon goes: off the scene and out of its holder.
void dropSummon(Invocation& inv) {
    if (!inv.summon) return;
    inv.summon->onAnimEnd = nullptr;
    inv.summon->remove();
    inv.summon = nullptr;
}

// An effect animation centred on the HUD, additive, half as fast again, removed at its end (then
// `then` runs).
void playEffect(Invocation& inv, Frames frames, rt::Callback<void()> then = nullptr) {
    auto& s = hud(inv);
    int h = frames.empty() ? 0 : int(frames.front()->height);
    auto a = rt::create<h2d::Anim>(std::move(frames));
    a->loop = false;
    a->blendMode = h2d::BlendMode::Add;
    a->speed *= 1.5;
    a->x = s.width / 2;
    a->y = s.height / 2 - h / 2;
    a->posChanged = true;
    s.addChildAt(a, 0);
    inv.effects.push_back(a);
    rt::Ref<Invocation> self(&inv);
    h2d::Anim* raw = a.get();
    a->onAnimEnd = [self, raw, then] {
        rt::Ref<h2d::Anim> keep(raw);
        raw->onAnimEnd = nullptr;
        raw->remove();
        auto& list = self->effects;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == raw) {
                list.erase(it);
                break;
            }
        if (then) then();
    };
}

// The freeze: on the first step on which the summon reaches its second frame, it holds there with
// its speed kept aside; `after(keptSpeed)` runs then.
void freeze(Invocation& inv, std::function<void(double)> after) {
    rt::Ref<Invocation> self(&inv);
    inv.game->event->waitUntil([self, after](double) {
        auto& a = self->summon;
        if (!a) return true;
        if (a->get_currentFrame() < 1) return false;
        a->set_currentFrame(1);
        double kept = a->speed;
        a->speed = 0;
        self->frozen = true;
        after(kept);
        return true;
    });
}

// The rise: 0.4 pixels a step while `holds` says so.
void rise(Invocation& inv, std::function<bool(Invocation&)> holds) {
    rt::Ref<Invocation> self(&inv);
    inv.game->event->waitUntil([self, holds](double dt) {
        if (!holds(*self)) return true;
        self->summon->y -= 0.4 * dt;
        self->summon->posChanged = true;
        return false;
    });
}

bool whileNoEffect(Invocation& inv) { return !inv.effectStarted && inv.summon; }

// Deza's wind bolt n: its vertical frames with an empty frame after the first and another before
// the last (a black tile, which the additive blend does not show).
Frames bolt(int n) {
    auto t = sheet(n == 1 ? "present/fx/windbolt1.png" : "present/fx/windbolt2.png", 64, n == 1 ? 448 : 384);
    Frames f = t->split(n == 1 ? 7 : 6, true);
    f.insert(f.begin() + 1, h2d::Tile::fromColor(0, 1, 1));
    f.insert(f.end() - 1, h2d::Tile::fromColor(0, 1, 1));
    return centred(std::move(f));
}

// The first n rows of a sheet of `rows` equal rows, each cut into k frames, in one list.
Frames rowsOf(const h2d::Tile& t, int rows, int n, int k) {
    int h = int(t.height) / rows;
    Frames all;
    for (int r = 0; r < n; r++) {
        auto f = row(t, r * h, int(t.width), h, k);
        all.insert(all.end(), f.begin(), f.end());
    }
    return all;
}

}  // namespace
}  // namespace invocation_present

void Invocation::playDezaPresent() {
    namespace ip = invocation_present;
    auto t = ip::sheet("present/fx/windSum.png", 288, 96);
    int h = int(t->height) / 2, w = int(t->width);
    auto a = ip::summonAnim(*this, ip::row(*t, 0, w, h, 9), 1.3, 0.6);
    rt::Ref<Invocation> self(this);
    game->event->wait(0.05, [self] { ip::playEffect(*self, ip::bolt(1)); });
    ip::freeze(*this, [self](double kept) {
        self->game->event->wait(0.2, [self, kept] {
            if (self->summon) self->summon->speed = kept;
            self->game->event->wait(0.2, [self] { ip::playEffect(*self, ip::bolt(2)); });
        });
    });
    ip::rise(*this, [](Invocation& inv) { return bool(inv.summon); });
    a->onAnimEnd = [self, t, w, h] {
        self->game->event->wait(0.2, [self, t, w, h] {
            auto& s = self->summon;
            if (!s) return;
            s->play(ip::row(*t, h, w * 5 / 9, h, 5));
            s->loop = false;
            s->speed *= 1.3;
            s->onAnimEnd = [self] {
                ip::dropSummon(*self);
                self->fadeOut();
            };
        });
    };
}

void Invocation::playVadidPresent() {
    namespace ip = invocation_present;
    auto t = ip::sheet("present/fx/fireSum.png", 160, 144);
    int h = int(t->height) / 3, w = int(t->width);
    auto a = ip::summonAnim(*this, ip::row(*t, 0, w, h, 5), 1, 0.5);
    rt::Ref<Invocation> self(this);
    // When the fire has burnt out, the summon plays its last row, then goes.
    auto last = [self, t, w, h] {
        auto& s = self->summon;
        if (!s) {
            self->fadeOut();
            return;
        }
        s->play(ip::row(*t, 2 * h, w, h, 5));
        s->loop = false;
        s->speed *= 1.5;
        s->onAnimEnd = [self] {
            ip::dropSummon(*self);
            self->fadeOut();
        };
    };
    ip::freeze(*this, [self, last](double kept) {
        self->game->event->wait(0.3, [self] {
            if (self->summon) self->summon->set_currentFrame(self->summon->get_currentFrame() + 1);
        });
        self->game->event->wait(0.38, [self, kept, last] {
            if (self->summon) self->summon->speed = kept;
            self->effectStarted = true;
            self->game->event->wait(0.05, [self, last] {
                auto fx = ip::sheet("present/fx/fireFX.png", 256, 192);
                ip::playEffect(*self, ip::rowsOf(*fx, 3, 3, 4), last);
            });
        });
    });
    ip::rise(*this, ip::whileNoEffect);
    a->onAnimEnd = [self, t, w, h] {
        auto& s = self->summon;
        s->onAnimEnd = nullptr;
        s->play(ip::row(*t, h, w * 2 / 5, h, 2));
        s->loop = true;
        s->speed *= 1.5;
    };
}

void Invocation::playRarizaPresent() {
    namespace ip = invocation_present;
    auto t = ip::sheet("present/fx/iceSum.png", 256, 96);
    int h = int(t->height) / 2, w = int(t->width);
    auto a = ip::summonAnim(*this, ip::row(*t, 0, w, h, 8), 1.5, 0.5);
    rt::Ref<Invocation> self(this);
    ip::freeze(*this, [self](double kept) {
        self->game->event->wait(0.3, [self] {
            if (self->summon) self->summon->set_currentFrame(self->summon->get_currentFrame() + 1);
        });
        self->game->event->wait(0.38, [self, kept] {
            if (self->summon) self->summon->speed = kept;
            self->effectStarted = true;
            self->game->event->wait(0.2, [self] {
                auto fx = ip::sheet("present/fx/iceFX.png", 320, 384);
                ip::playEffect(*self, ip::rowsOf(*fx, 6, 5, 5), [self] { self->fadeOut(); });
            });
        });
    });
    ip::rise(*this, ip::whileNoEffect);
    a->onAnimEnd = [self, t, w, h] {
        auto& s = self->summon;
        s->play(ip::row(*t, h, w * 5 / 8, h, 5));
        s->loop = true;
        s->speed *= 1.5;
        // Looping, but removed at the end of its first pass.
        s->onAnimEnd = [self] { ip::dropSummon(*self); };
    };
}

}  // namespace ent::fx
