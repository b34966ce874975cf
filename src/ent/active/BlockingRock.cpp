// The rock's burst: each mesh of the model flies off from the rock's centre, spins, falls and ends
// in a splash on water (not on a bridge) or a puff on the ground.
#include "ent/active/BlockingRock.h"

#include <algorithm>
#include <cmath>

#include "ent/fx/Puff.h"
#include "ent/fx/SpriteFx.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h3d/Vector.h"
#include "h3d/scene/Mesh.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Resource.h"
#include "map/ZLevel3d.h"
#include "rt/Reflect.h"

namespace ent::active {

namespace rock_impl {
namespace {

// Here a is the horizontal direction, sp the speed along it and dz the vertical speed. The flag
// end marks a piece that has splashed and no longer tests for landing; gone marks one whose mesh
// is removed and which waits to be erased from the list.
struct Piece {
    rt::Ref<h3d::scene::Object> m;
    double a = 0, dz = 0, sp = 0, rx = 0, ry = 0;
    bool end = false;
    bool gone = false;
};

// The burst's pieces, held by the rock and by its callback.
class Flight : public rt::Object {
    QV_CLASS(Flight, rt::Object)
public:
    std::vector<Piece> pieces;
};

void splash(double x, double y, double z, double scale) {
    auto s = rt::create<Sprite3d>(::ent::fx::modelKind("futur/fx/plouf/Model.FBX"));
    s->set_x(x);
    s->set_y(y);
    s->set_z(z);
    s->setScale(scale * 2);
    Sprite::PlayOptions o;
    o.loop = false;
    Sprite* raw = s.get();
    o.onEnd = [raw] { raw->remove(); };
    s->play(rt::String(""), o);
}

}  // namespace
}  // namespace rock_impl

QV_REFLECT(ent::active::rock_impl::Flight, "ent.active.BlockingRockFlight") {}
QV_REFLECT(ent::active::BlockingRock, "ent.active.BlockingRock") {}

void BlockingRock::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    Active::construct(kind, x, y, id_, value);
}

// Gives 0 before the first burst and again after it ends, because flight is null at both times.
size_t BlockingRock::piecesLeft() const {
    auto* f = dynamic_cast<rock_impl::Flight*>(flight.get());
    return f ? f->pieces.size() : 0;
}

void BlockingRock::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("explode")) return burst(onEnd);
    Active::scriptSpecial(name, args, onEnd);
}

void BlockingRock::burst(rt::Callback<void()> onEnd) {
    using namespace rock_impl;
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    // A 2D rock has no pieces to throw: the burst ends at once.
    if (!s3) {
        if (onEnd) onEnd();
        return;
    }
    if (game && game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 0.4, 0.5);
    auto f = rt::create<Flight>();
    flight = f;
    double x = sprite->x, y = sprite->y, z0 = sprite->get_z();
    // Multiplies the starting upward speed, so the chest's pieces are thrown four times as fast as
    // the rock's.
    double lift = akind == rt::String("MagiChest") ? 4 : 1;
    for (auto* mesh : s3->getMeshes()) {
        Piece p;
        p.m = rt::Ref<h3d::scene::Object>(mesh);
        auto g = mesh->localToGlobal();
        // The centre used lies 1.5 before the sprite in x and 1 before it in y, so a mesh exactly
        // at the sprite flies off at about 0.59 radian.
        p.a = std::atan2(g->y - y + 1, g->x - x + 1.5);
        // Higher pieces fly up faster: one that is 2 above the base starts at 0.28, or at 1.12 for
        // the chest.
        p.dz = (g->z - z0) * 0.14 * lift;
        p.sp = 0.1 + 0.2 * hxd::Math::random();
        p.rx = 0.01 * hxd::Math::srand(M_PI);
        p.ry = 0.01 * hxd::Math::srand(M_PI);
        f->pieces.push_back(p);
    }
    // The callback holds both the rock and the list, so neither can vanish while pieces are still
    // flying.
    rt::Ref<BlockingRock> self(this);
    event->waitUntil([self, f, onEnd](double k) {
        auto& l = f->pieces;
        // Erasing waits until the start of the next step, so the loop below never changes the list
        // it walks, and onEnd runs one step after the last piece has gone.
        l.erase(std::remove_if(l.begin(), l.end(), [](const Piece& p) { return p.gone; }), l.end());
        if (l.empty()) {
            self->flight = nullptr;
            if (onEnd) onEnd();
            return true;
        }
        auto* lv = self->game ? dynamic_cast<map::ZLevel3d*>(self->game->level.get()) : nullptr;
        for (auto& p : l) {
            if (p.gone) continue;
            auto& m = *p.m;
            m.setPosition(m.x + p.sp * std::cos(p.a) * k, m.y + p.sp * std::sin(p.a) * k, m.z + p.dz * k);
            m.rotate(p.rx * k, p.ry * k, 0);
            p.dz -= 0.015 * k;
            p.sp *= std::pow(0.99, k);
            // Shrinks a falling piece by 2 percent per call, whatever the step length.
            if (p.dz < -0.1) {
                m.set_scaleX(m.scaleX * 0.98);
                m.set_scaleY(m.scaleY * 0.98);
                m.set_scaleZ(m.scaleZ * 0.98);
            }
            if (p.end) continue;
            // The mesh position is relative to the sprite, while the height, water and collision
            // tests need level coordinates.
            double px = self->sprite->x + m.x, py = self->sprite->y + m.y, pz = self->sprite->get_z() + m.z;
            double g = self->game && self->game->level ? self->game->level->getHeight(px, py, pz) : 0;
            double w = lv ? lv->getWaterLevel() : 0;
            bool bridge = lv && lv->getCollide(int32_t(px), int32_t(py), true) == rt::String("Bridge");
            // Water is met at its surface, g + w, above the bed. Over a bridge this branch is
            // skipped, and the piece lands through the ground test instead.
            if (lv && pz < g + w && lv->isWater(px, py) && !bridge) {
                splash(px, py, g + w, m.scaleX);
                p.dz *= 0.3;
                p.sp *= 0.5;
                // Limits the piece to one splash; it goes on sinking, slowed, until the delayed
                // removal.
                p.end = true;
                rt::Ref<h3d::scene::Object> mesh = p.m;
                // Finds the piece again by its mesh, because the list may have been compacted
                // meanwhile and a stored index or address would be stale.
                self->event->wait(1, [f, mesh] {
                    mesh->remove();
                    for (auto& q : f->pieces)
                        if (q.m == mesh) q.gone = true;
                });
            } else if (pz < g) {
                // On the ground the mesh goes at once, its puff taking over the size it had shrunk
                // to.
                rt::create<ent::fx::Puff>(false, m.scaleX, false, px, py, g - 0.2);
                m.remove();
                p.gone = true;
            }
        }
        return false;
    });
}

}  // namespace ent::active
