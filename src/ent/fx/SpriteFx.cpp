#include "ent/fx/SpriteFx.h"

#include <memory>

#include "ent/EntityKind.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Tile.h"
#include "h3d/anim/Animation.h"
#include "h3d/scene/Object.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Array.h"

namespace ent::fx {

void endOnce(Sprite& s) {
    rt::Ref<Sprite> self(&s);
    if (auto* s3 = dynamic_cast<Sprite3d*>(&s); s3 && s3->obj) {
        // The model's animation holds the end handler, which holds the sprite: a removed model
        // that kept it would never be freed. The running handler and animation are held by
        // their caller until it returns.
        s3->obj->stopAnimation(false);
        s.remove();
        return;
    }
    if (s.anim) {
        auto running = s.anim->onAnimEnd;  // the handler running now stays alive until it returns
        s.anim->onAnimEnd = nullptr;
        s.remove();
        return;
    }
    s.remove();
}

// An effect's hold on its sprite while its wait on the game's queue lasts; at its end the sprite's
// end handler, which holds the sprite, is dropped.
struct SpriteFxHold {
    rt::Ref<Sprite> s;
    SpriteFxHold() = default;
    SpriteFxHold(const SpriteFxHold&) = delete;
    SpriteFxHold& operator=(const SpriteFxHold&) = delete;
    ~SpriteFxHold() {
        if (!s) return;
        if (s->anim) s->anim->onAnimEnd = nullptr;
        if (auto* s3 = dynamic_cast<Sprite3d*>(s.get()); s3 && s3->obj) s3->obj->stopAnimation(false);
    }
};

void endWithLevel(const rt::Ref<Sprite>& s) {
    Game* g = Game::inst.get();
    if (!g || !g->level || !g->event) return;
    rt::Ref<map::Level> at = g->level;
    // When this wait goes, ended or dropped with the game's queue (the game over mid-effect), the
    // end handler goes too: it would hold the sprite for good.
    auto hold = std::make_shared<SpriteFxHold>();
    hold->s = s;
    g->event->waitUntil([g, at, hold](double) {
        Sprite& sp = *hold->s;
        if (sp.isRemoved()) return true;
        if (g->level == at) return false;
        endOnce(sp);
        return true;
    }, false);
}

EntityKind modelKind(const char* path) {
    auto* loader = hxd::Res::get_loader().get();
    rt::String p(path);
    rt::Ref<rt::Object> model;
    if (loader && loader->exists(p)) model = loader->load(p);
    return EntityKind::withObject(EntityKind::ESprite3D, model);
}

std::vector<rt::Ref<h2d::Tile>> squareFrames(const char* path, bool centre) {
    auto t = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String(path))->toTile();
    auto frames = t->split();
    if (centre)
        for (auto& f : frames) {
            f->dx = -(int(f->width) >> 1);
            f->dy = -(int(f->height) >> 1);
        }
    return frames;
}

rt::Ref<Sprite> playFrames(const std::vector<rt::Ref<h2d::Tile>>& frames, double x, double y, bool levelOver,
                           std::optional<double> speed, bool removeAtEnd) {
    std::vector<rt::Value> vals;
    for (auto& f : frames) vals.push_back(rt::Value(f));
    auto s = rt::create<Sprite>(EntityKind::withObject(EntityKind::ESprite, rt::Array::of(std::move(vals))));
    if (levelOver) s->set_isLevelOver(true);
    s->set_x(x);
    s->set_y(y);
    Sprite::PlayOptions o;
    o.speed = speed;
    if (removeAtEnd) {
        o.loop = false;
        // The sprite keeps itself through its end handler until the end, then lets go.
        rt::Ref<Sprite> keep = s;
        o.onEnd = [keep] { endOnce(*keep); };
        endWithLevel(s);
    }
    s->play(rt::String("move"), o);
    return s;
}

}  // namespace ent::fx
