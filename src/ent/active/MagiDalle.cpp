// The light plate: its model's materials and picture cell, the bridge over its cells, the
// automatic shimmer and the script's "light".
#include "ent/active/MagiDalle.h"

#include <cmath>

#include "ent/active/ActiveKit.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/Object.h"
#include "h3d/shader/UVDelta.h"
#include "map/ZLevel3d.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::active {

namespace magi_impl {
namespace {

// c moved towards target by rate, not beyond it.
double towards(double c, double target, double rate) {
    // Clamping lands exactly on the target, which lets the callers test arrival with plain
    // equality: 1.98 towards 2 at rate 0.05 gives 2, not 2.03. The rate must not be negative.
    return c < target ? std::min(target, c + rate) : std::max(target, c - rate);
}

}  // namespace
}  // namespace magi_impl

QV_REFLECT(ent::active::MagiDalle, "ent.active.MagiDalle") {
    b.field("autoLight", &MagiDalle::autoLight);
    b.field("targetLight", &MagiDalle::targetLight);
}

void MagiDalle::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    using namespace magi_impl;
    autoLight = false;
    Active::construct(kind, x, y, id_, rt::Value());
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    if (s3 && s3->obj) {
        std::vector<rt::Ref<h3d::mat::Material>> mats;
        s3->obj->getMaterials(mats);
        for (auto& m : mats) {
            // Without the depth pass and shadow casting the plate leaves no shadow on its
            // surroundings.
            if (auto* depth = m->getPass(rt::String("depth"))) m->removePass(rt::Ref<h3d::mat::Pass>(depth));
            m->set_castShadows(false);
        }
        if (auto pz = s3->obj->getMaterialByName(rt::String("puzzle02")); pz && pz->mainPass()) {
            double ux = rt::getField(value, rt::String("x")).toFloat(), uy = rt::getField(value, rt::String("y")).toFloat();
            // Shifts the texture to this plate's piece of the picture: x = 2, y = 3 moves it by
            // 0.4 and 0.6.
            pz->mainPass()->addShader(rt::create<h3d::shader::UVDelta>(ux / 5, uy / 5));
        }
        if (game && game->level && game->level->id() == rt::String("Glitch")) {
            if (auto m = s3->obj->getMaterialByName(rt::String("puzzle02")))
                if (auto t = kit::texture("futur/objects/magiDalle/glitch02.jpg")) m->set_texture(t);
            if (auto m = s3->obj->getMaterialByName(rt::String("puzzle01")))
                if (auto t = kit::texture("futur/objects/magiDalle/glitch01.jpg")) m->set_texture(t);
        }
    }
    initBounds(2, 2, 2, 2, true);
    persist = false;
    set_isCollide(false);
    // Only a 3D level has bridges. The surface is laid once, here, slightly above the plate: a
    // plate at x = 5.5 covers columns 4, 5 and 6.
    if (auto* l3 = game ? dynamic_cast<map::ZLevel3d*>(game->level.get()) : nullptr)
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++)
                l3->setBridge(rt::clampToInt(std::trunc(x + dx)), rt::clampToInt(std::trunc(y + dy)), sprite->get_z() + 0.1);
}

double MagiDalle::brightness() {
    // Red stands for all three channels, which setBrightness keeps equal. A sprite without a
    // colour counts as 1.
    auto c = sprite->get_color();
    return c ? c->x : 1;
}

void MagiDalle::setBrightness(double c) {
    if (auto col = sprite->get_color()) col->x = col->y = col->z = c;
}

void MagiDalle::activate(bool a) {
    Active::activate(a);
    targetLight = a ? 2 : 1;
    // Deactivating leaves the flag on, because update still has to bring the brightness back down
    // to 1.
    if (a) autoLight = true;
}

void MagiDalle::update(double dt) {
    Active::update(dt);
    if (!autoLight) return;
    double c = brightness();
    // Lighting up is fast, but above 1.9 the step is five times smaller, so the shimmer between
    // 1.95 and 2 takes about 5 units of time each way.
    double rate = (c > 1.9 ? 0.01 : 0.05) * dt;
    c = magi_impl::towards(c, targetLight, rate);
    setBrightness(c);
    // Arrival flips the target only while active; an inactive plate settles at 1 and stays there.
    if (c == targetLight && isActive()) targetLight = targetLight == 2 ? 1.95 : 2;
}

// The argument of "light" is either a record with the brightness l and speed s, or the bare
// brightness. With no argument the plate returns to 1.
void MagiDalle::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name != rt::String("light")) return Active::scriptSpecial(name, args, onEnd);
    double target = 1, speed = 1;
    if (args.isObject()) {
        target = rt::getField(args, rt::String("l")).toFloat();
        rt::Value sv = rt::getField(args, rt::String("s"));
        // A record without a speed moves at the plain speed rather than never arriving.
        speed = sv.isNull() ? 1 : sv.toFloat();
    } else if (!args.isNull()) {
        target = args.toFloat();
    }
    // NaN equals nothing, itself included, so as a target it would keep the waiter below running
    // forever.
    if (args.isNull() || std::isnan(target)) target = 1;
    rt::Ref<MagiDalle> self(this);
    // At speed 1 the brightness moves 0.01 per unit of time, so going from 1 to 2 takes about 100
    // units. onEnd is called once, on arrival, and the captured reference keeps the plate alive
    // until then.
    event->waitUntil([self, target, speed, onEnd](double s) {
        double c = magi_impl::towards(self->brightness(), target, speed * 0.01 * s);
        self->setBrightness(c);
        if (c != target) return false;
        if (onEnd) onEnd();
        return true;
    });
}

}  // namespace ent::active
