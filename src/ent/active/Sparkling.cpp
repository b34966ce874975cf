// The hidden sparkle: its twinkles and the item it gives.
#include "ent/active/Sparkling.h"

#include "cdb/Index.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "hxd/Math.h"
#include "logic/Logic.h"
#include "rt/Class.h"
#include "rt/Reflect.h"

namespace ent::active {

QV_REFLECT(ent::active::Sparkling, "ent.active.Sparkling") { b.field("item", &Sparkling::item); }

void Sparkling::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    Active::construct(kind, x, y, id_, value);
    item = valueText(value);
    if (isRemoved()) return;  // collected on an earlier visit
    sprite->under();
    sprite->set_visible(false);
    set_isCollide(false);
    item = valueText(value);
}

// Switching on counts as collected: the object goes without giving its item. Switching off is
// ignored.
void Sparkling::activate(bool a) {
    if (!a) return;
    setActive(true);
    remove();
}

void Sparkling::update(double dt) {
    Active::update(dt);
    if (sprite->get_visible() || !game) return;
    // Dividing by the frame's dt makes the chance grow with its length: 2 % at dt 1, 4 % at dt 2.
    // The visibility test above keeps a running twinkle from being restarted.
    if (hxd::Math::random() / game->dt < 0.02) {
        sprite->set_visible(true);
        Sprite::PlayOptions o;
        o.speed = 3.0;
        o.loop = false;
        // The reference keeps the object alive until the animation's end has hidden it again.
        rt::Ref<Sparkling> self(this);
        o.onEnd = [self] { self->sprite->set_visible(false); };
        play(rt::String("move"), o);
    }
}

// A script or a missing item leaves the action to the base class. Otherwise the object is marked
// and removed before the item is handed over, so it can't be picked up twice.
bool Sparkling::heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) {
    if (script || item.isNull()) return Active::heroAction(onStart, onEnd);
    setActive(true);
    remove();
    rt::Value row = Data::itemRow(item);
    if (onStart) onStart();
    rt::Callback<void()> end = onEnd ? onEnd : rt::Callback<void()>([] {});
    logic::Logic* lg = game ? game->logic.get() : nullptr;
    if (!lg) return true;
    // A row without a text id means the data doesn't know the item; its name is then announced,
    // and `end` is passed on either way.
    rt::Value rid = rt::getField(row, rt::String("id"));
    if (rid.isString())
        lg->getItem(rid.asString(), end);
    else
        lg->announce(rt::String("Unknown item '") + item + rt::String("'"), end);
    return true;
}

}  // namespace ent::active
