// The floating plank: bridge cells, the water level, the sway and the slide.
#include "ent/active/Planch.h"

#include <cmath>

#include "ent/FighterBase.h"
#include "ent/active/ObjectSound.h"
#include "ent/active/Pushables.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "h3d/scene/Object.h"
#include "hxd/snd/Channel.h"
#include "map/ZLevel3d.h"
#include "rt/Class.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::active {

QV_REFLECT(ent::active::Planch, "ent.active.Planch") {
    b.field("rot", &Planch::rot);
    b.field("moveDist", &Planch::moveDist);
    b.field("prevH", &Planch::prevH);
}

void Planch::construct(const rt::String& kind, const rt::String& id_, double x, double y) {
    // The -1 differs from any normal water level, so the first `setZ` places the plank.
    moveDist = 0, prevH = -1, rot = 0;
    Active::construct(kind, x, y, id_);
    sprite->set_x(std::trunc(sprite->x));
    sprite->set_y(std::trunc(sprite->y));
    boundsFromSprite();
    sprite->setScale(0.8);
}

void Planch::setBridge(bool on) {
    auto* l3 = game ? dynamic_cast<map::ZLevel3d*>(game->level.get()) : nullptr;
    if (!l3) return;
    int32_t X = rt::clampToInt(std::trunc(sprite->x)), Y = rt::clampToInt(std::trunc(sprite->y));
    // At (10, 20) these are columns 9 and 10 and rows 19 and 20. They follow from the current
    // position, so a move must clear them before it starts and set them after it ends.
    for (int32_t c = X - 1; c <= X; c++)
        for (int32_t r = Y - 1; r <= Y; r++)
            if (on)
                l3->setBridge(c, r, sprite->get_z() + 0.4);
            else
                l3->clearBrige(c, r);
}

void Planch::add() {
    Active::add();
    setBridge(true);
}

void Planch::remove() {
    Active::remove();
    setBridge(false);
}

void Planch::setZ() {
    auto* l3 = game ? dynamic_cast<map::ZLevel3d*>(game->level.get()) : nullptr;
    if (!l3) {
        Active::setZ();
        return;
    }
    double h = l3->getWaterLevel();
    // A level change during a slide is not lost: `prevH` keeps the old value and the first call
    // after the slide catches up.
    if (h != prevH && !moving) {
        setBridge(false);
        sprite->set_z(h + l3->getHeight(sprite->x, sprite->y, 0) - 0.1);
        prevH = h;
        setBridge(true);
    }
    // In water lower than 1 the plank is an obstacle; from 1 upwards it lets bodies through.
    if (isCollide != (h < 1)) set_isCollide(h < 1);
}

void Planch::update(double dt) {
    Active::update(dt);
    rot += dt * 0.04;
    setZ();
    if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj)
        s3->obj->setRotate(std::cos(rot) * std::sin(rot) * 0.1, std::sin(rot * 0.5) * 0.05, std::cos(rot * 0.3) * 0.05);
    if (!moving) return;
    // The direction packs both axes, each stored plus one: 6 gives x = 2 - 1 = 1 and y = 1 - 1 =
    // 0, a slide to the right.
    int32_t d = *moving;
    double step = std::min(moveDist, dt * 0.05);
    moveDist -= step;
    Active::move(step * ((d & 3) - 1), step * ((d >> 2) - 1));
    if (moveDist <= 0) {
        // Rounds away the error of the summed steps before the cells are set, because `setBridge`
        // truncates: 11.9999 would mark column 11 instead of 12.
        sprite->set_x(std::floor(sprite->x + 0.5));
        sprite->set_y(std::floor(sprite->y + 0.5));
        moving.reset();
        setBridge(true);
    }
}

bool Planch::pushAction(double t) {
    if (moving || !game || !game->hero) return false;
    // A value here means the lean is not ready to become a move, and is passed on as the answer.
    if (auto lean = pushing::beforeMove(t, 0.5)) return *lean;
    int32_t d = game->hero->getDirTo(this);
    if (!canMoveTo(sprite->x + ((d & 3) - 1), sprite->y + ((d >> 2) - 1))) return false;
    playSound(this, "sfxBank/stone_open.wav");
    moving = d;
    moveDist = 1;
    setBridge(false);
    return false;
}

void Planch::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("bridge")) {
        setBridge(valueFlag(args));
        if (onEnd) onEnd();
        return;
    }
    Active::scriptSpecial(name, args, onEnd);
}

}  // namespace ent::active
