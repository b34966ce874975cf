/*
 * Lays a trail behind a bolt by dropping one short animation at a time where the bolt is. The
 * three construct methods pick only the image, the spacing and the look; start then registers a
 * per-step callback that counts down and calls addPart. Each piece takes itself out of parts at
 * its end, and the callback stops once that list is empty.
 */
#include "ent/fx/BoltTrail.h"

#include <memory>

#include "ent/EntityKind.h"
#include "ent/fx/SpriteFx.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "rt/Function.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::BoltTrail, "ent.fx.BoltTrail") { b.method("addPart", &BoltTrail::addPart); }
QV_REFLECT(ent::fx::CherryBolt, "ent.fx.CherryBolt") {}
QV_REFLECT(ent::fx::PlumBolt, "ent.fx.PlumBolt") {}
QV_REFLECT(ent::fx::RenoBolt, "ent.fx.RenoBolt") {}

void CherryBolt::construct(Entity* o) { start(o, "platform/present/fx/cherryBoltTrail.png", 5, false); }
void PlumBolt::construct(Entity* o) { start(o, "present/fx/plumBoltTrail.png", 5, false); }
void RenoBolt::construct(Entity* o) { start(o, "present/fx/renoBoltTrail.png", 3, true); }

void BoltTrail::start(Entity* o, const char* image, double spacing, bool reno) {
    game = Game::inst.get();
    owner = o;
    reno_ = reno;
    tile = squareFrames(image);
    if (!game) return;
    rt::Ref<BoltTrail> self(this);
    auto c = std::make_shared<double>(0);
    rt::Ref<map::Level> at = game->level;
    // The countdown starts at 0, so the first step adds a piece before the list is tested. With
    // spacing 5 and steps of 1, pieces come on steps 1, 6 and 11.
    game->event->waitUntil([self, c, spacing, at](double dt) {
        // Left behind by a level change, the pieces would never end.
        if (self->game->level != at) {
            // Walks a copy, because a piece's onEnd erases from parts.
            for (auto& p : std::vector<rt::Ref<Sprite>>(self->parts)) endOnce(*p);
            self->parts.clear();
            return true;
        }
        if (*c <= 0) {
            self->addPart();
            *c = spacing;
        }
        *c -= dt;
        // A spacing longer than a piece's animation would empty the list between two pieces and
        // end the trail early.
        return self->parts.empty();
    });
}

void BoltTrail::addPart() {
    // A bolt that has left the world (or stopped flying) leaves no more pieces.
    if (!owner || owner->isRemoved() || !owner->sprite) return;
    if (owner->sprite->get_currentAnim() != rt::String("move")) return;
    std::vector<rt::Value> vals;
    for (auto& f : tile) vals.push_back(rt::Value(f));
    auto s = rt::create<Sprite>(EntityKind::withObject(EntityKind::ESprite, rt::Array::of(std::move(vals))));
    if (reno_) s->set_blendMode(Sprite::BlendMode::Add);
    s->set_x(owner->sprite->x);
    s->set_y(owner->sprite->y + (reno_ ? owner->collideBounds->yMin : 0));
    rt::Ref<BoltTrail> self(this);
    Sprite* raw = s.get();
    Sprite::PlayOptions opts;
    opts.loop = false;
    // Captures the sprite as a raw pointer, since the sprite's own animation holds this callback.
    opts.onEnd = [self, raw] {
        auto& ps = self->parts;
        for (size_t i = 0; i < ps.size(); i++)
            if (ps[i].get() == raw) {
                // Keeps the piece alive past the erase, which may drop its last reference.
                rt::Ref<Sprite> keep = ps[i];
                ps.erase(ps.begin() + std::ptrdiff_t(i));
                endOnce(*keep);
                break;
            }
    };
    s->play(rt::String("move"), opts);
    parts.push_back(s);
}

}  // namespace ent::fx
