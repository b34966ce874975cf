/*
 * Turns a facing letter into an angle when the unit is built and, on the script special "goDest",
 * walks it to its destination. The walk is a condition polled by the game's events: each poll aims
 * afresh from the current position, takes one step, and reports the end through onEnd. Other
 * specials go to Mob.
 */
#include "ent/z/monsters/TacticsMob.h"

#include <cmath>
#include <numbers>

#include "game/Game.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::TacticsMob, "ent.z.monsters.TacticsMob") { b.field("value", &TacticsMob::value); }

double TacticsMob::facing(const rt::String& v) {
    if (v == rt::String("l")) return std::numbers::pi;
    if (v == rt::String("r")) return 0;
    // Up is negative because y grows downwards.
    if (v == rt::String("u")) return -std::numbers::pi / 2;
    return std::numbers::pi / 2;
}

void TacticsMob::construct(const rt::String& kind, const rt::String& v, double x, double y) {
    // A null letter is replaced before facing() sees it, since whatever matches no letter there
    // ends as down.
    value = v.isNull() ? rt::String("r") : v;
    Mob::construct(kind, x, y);
    double a = facing(value);
    set_rotation(a);
    // Rotation and target start equal, so no turn is pending.
    targetRotation = a;
    play(rt::String("stand"));
}

// The march: straight at the destination at the unit's speed, collisions off; within 0.1 it
// stands exactly there and reports.
void TacticsMob::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (!(name == rt::String("goDest"))) {
        Mob::scriptSpecial(name, args, std::move(onEnd));
        return;
    }
    if (!game || !game->event) rt::throwError("goDest needs the game");
    sprite->set_dir(Sprite::dirOfAngle(std::atan2(destination.y - sprite->y, destination.x - sprite->x)));
    set_isCollide(false);
    play(rt::String("move"));
    // The counted reference keeps the unit alive for as long as the event holds the lambda.
    rt::Ref<TacticsMob> self(this);
    game->event->waitUntil([self, onEnd = std::move(onEnd)](double dt) {
        Sprite& s = *self->sprite;
        double dx = self->destination.x - s.x, dy = self->destination.y - s.y;
        if (std::sqrt(dx * dx + dy * dy) < 0.1) {
            s.set_x(self->destination.x);
            s.set_y(self->destination.y);
            self->play(rt::String("stand"));
            if (onEnd) onEnd();
            return true;
        }
        double a = std::atan2(dy, dx);
        self->move(self->speed * dt * std::cos(a), self->speed * dt * std::sin(a));
        return false;
    });
}

}  // namespace ent::z::monsters
