/*
 * Gives scripts a handle on one level object: properties, movement, animation, talk and hooks,
 * each reached by name through a table that reflection registers. A call enters through invoke,
 * which picks the member function. Arguments are read with the script_api helpers, and entityOf,
 * spriteOf and fighterOf turn a missing part into a script error. Waiting operations take their
 * continuation as the first argument, put a per-frame callback on the object's own queue or the
 * game's, and call the continuation when the callback finishes. Talking operations check the
 * runner's resume mode first, so that a skipped scene goes on without windows.
 */
#include "logic/ScriptEntity.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "ent/Actionable.h"
#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/Active.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/InputData.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "ent/MonsterSlot.h"
#include "h3d/Vector.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "hxd/Res.h"
#include "hxd/fs/NotFound.h"
#include "h2d/Tile.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Script.h"
#include "logic/Logic.h"
#include "logic/ScriptApi.h"
#include "logic/ScriptInterp.h"
#include "map/Level.h"
#include "map/fx/Env.h"
#include "rt/Array.h"
#include "cdb/Index.h"
#include "rt/Map.h"
#include "ent/s/Mob.h"
#include "map/ShootLevel3d.h"
#include "rt/Reflect.h"
#include "ui/ChooseName.h"
#include "ui/Dialog.h"
#include "ui/MenuKit.h"
#include "ui/SelectMenu.h"

namespace logic {

using rt::String;
using rt::Value;
using Args = ScriptEntity::Args;


namespace script_entity {
namespace {

// Scripts give most angles in half turns while the engine uses radians, so a script's 0.5 becomes
// a quarter turn and 1 faces left. Code that reads an angle back divides by this factor again.
constexpr double kPi = std::numbers::pi;

// The names scripts call, with their member functions. A name that starts with "a_" takes its
// continuation as argument 0, and the others take their plain arguments from 0. The registration
// keeps pointers to these entries, so the table must stay static. "recal" and "collide" are two
// names for one property.
const ScriptEntity::Entry kOps[] = {
    {"get_kind", &ScriptEntity::get_kind},
    {"get_collide", &ScriptEntity::get_collide},
    {"set_collide", &ScriptEntity::set_collide},
    {"get_recal", &ScriptEntity::get_collide},
    {"set_recal", &ScriptEntity::set_collide},
    {"get_x", &ScriptEntity::get_x},
    {"set_x", &ScriptEntity::set_x},
    {"get_y", &ScriptEntity::get_y},
    {"set_y", &ScriptEntity::set_y},
    {"get_z", &ScriptEntity::get_z},
    {"set_z", &ScriptEntity::set_z},
    {"get_rot", &ScriptEntity::get_rot},
    {"set_rot", &ScriptEntity::set_rot},
    {"get_lock", &ScriptEntity::get_lock},
    {"set_lock", &ScriptEntity::set_lock},
    {"get_life", &ScriptEntity::get_life},
    {"set_life", &ScriptEntity::set_life},
    {"get_over", &ScriptEntity::get_over},
    {"set_over", &ScriptEntity::set_over},
    {"get_active", &ScriptEntity::get_active},
    {"set_active", &ScriptEntity::set_active},
    {"get_visible", &ScriptEntity::get_visible},
    {"set_visible", &ScriptEntity::set_visible},
    {"get_isCollide", &ScriptEntity::get_isCollide},
    {"set_isCollide", &ScriptEntity::set_isCollide},
    {"get_speed", &ScriptEntity::get_speed},
    {"set_speed", &ScriptEntity::set_speed},
    {"get_animSpeed", &ScriptEntity::get_animSpeed},
    {"set_animSpeed", &ScriptEntity::set_animSpeed},
    {"get_scale", &ScriptEntity::get_scale},
    {"set_scale", &ScriptEntity::set_scale},
    {"get_alpha", &ScriptEntity::get_alpha},
    {"set_alpha", &ScriptEntity::set_alpha},
    {"get_frameCount", &ScriptEntity::get_frameCount},
    {"get_currentFrame", &ScriptEntity::get_currentFrame},
    {"set_currentFrame", &ScriptEntity::set_currentFrame},
    {"get_weapon", &ScriptEntity::get_weapon},
    {"set_weapon", &ScriptEntity::set_weapon},
    {"get_forceAggro", &ScriptEntity::get_forceAggro},
    {"set_forceAggro", &ScriptEntity::set_forceAggro},
    {"get_onDie", &ScriptEntity::get_onDie},
    {"set_onDie", &ScriptEntity::set_onDie},
    {"get_id", &ScriptEntity::get_id},
    {"get_value", &ScriptEntity::get_value},
    {"set_value", &ScriptEntity::set_value},
    {"get_action", &ScriptEntity::get_action},
    {"set_action", &ScriptEntity::set_action},
    {"play", &ScriptEntity::play},
    {"add", &ScriptEntity::add},
    {"remove", &ScriptEntity::remove},
    {"same", &ScriptEntity::sameOp},
    {"toString", &ScriptEntity::toStringOp},
    {"moveBounds", &ScriptEntity::moveBounds},
    {"sfx", &ScriptEntity::sfx},
    {"a_collide", &ScriptEntity::a_collide},
    {"isRemoved", &ScriptEntity::isRemoved},
    {"die", &ScriptEntity::die},
    {"setZ", &ScriptEntity::setZ},
    {"recalNearest", &ScriptEntity::recalNearest},
    {"intoScreen", &ScriptEntity::intoScreen},
    {"canView", &ScriptEntity::canView},
    {"under", &ScriptEntity::under},
    {"moveHit", &ScriptEntity::moveHit},
    {"setBounds", &ScriptEntity::setBounds},
    {"a_special", &ScriptEntity::a_special},
    {"expr", &ScriptEntity::expr},
    {"setLight", &ScriptEntity::setLight},
    {"getRow", &ScriptEntity::getRow},
    {"moveDelta", &ScriptEntity::moveDelta},
    {"a_move", &ScriptEntity::a_move},
    {"a_moveTo", &ScriptEntity::a_moveTo},
    {"a_movePath", &ScriptEntity::a_movePath},
    {"a_strafe", &ScriptEntity::a_strafe},
    {"a_moveXY", &ScriptEntity::a_moveXY},
    {"a_moveZ", &ScriptEntity::a_moveZ},
    {"a_push", &ScriptEntity::a_push},
    {"a_jump", &ScriptEntity::a_jump},
    {"a_jumpForward", &ScriptEntity::a_jumpForward},
    {"a_jumpToPos", &ScriptEntity::a_jumpToPos},
    {"setRotation", &ScriptEntity::setRotation},
    {"lookAtPos", &ScriptEntity::lookAtPos},
    {"lookAt", &ScriptEntity::lookAt},
    {"lookDown", &ScriptEntity::lookDown},
    {"lookUp", &ScriptEntity::lookUp},
    {"lookLeft", &ScriptEntity::lookLeft},
    {"lookRight", &ScriptEntity::lookRight},
    {"turn", &ScriptEntity::turn},
    {"rotate", &ScriptEntity::rotate},
    {"a_angle", &ScriptEntity::a_angle},
    {"a_rotTo", &ScriptEntity::a_rotTo},
    {"a_lookFollow", &ScriptEntity::a_lookFollow},
    {"a_play", &ScriptEntity::a_play},
    {"a_aplay", &ScriptEntity::a_aplay},
    {"a_fade", &ScriptEntity::a_fade},
    {"a_scaleTo", &ScriptEntity::a_scaleTo},
    {"a_talk", &ScriptEntity::a_talk},
    {"a_think", &ScriptEntity::a_think},
    {"a_ask", &ScriptEntity::a_ask},
    {"a_select", &ScriptEntity::a_select},
    {"a_enigma", &ScriptEntity::a_enigma},
    {"a_quest", &ScriptEntity::a_quest},
    {"a_action", &ScriptEntity::a_action},
    {"setIcon", &ScriptEntity::setIcon},
    {"unlockName", &ScriptEntity::unlockName},
    {"a_chooseName", &ScriptEntity::a_chooseName},
};

// The second character is read only when the first is 'a', so an empty name or the name "a" stops
// at its terminator.
bool startsWithA(const char* n) { return n[0] == 'a' && n[1] == '_'; }

// What the registered thunks carry: the entry and whether this is the waiting form of a
// synchronous operation.
struct Bound {
    // Points into kOps, whose static storage outlives the registered methods.
    const ScriptEntity::Entry* entry;
    bool waiting;
};

// The single entry point of the registered operations: `state` is the Bound made at registration
// and `o` is the handle. A plain call passes the arguments on unchanged. The waiting form of a
// synchronous operation gives the continuation and the work to ScriptInterp::thenContinue.
Value invoke(const void* state, rt::Object* o, std::span<const Value> a) {
    const Bound& b = *static_cast<const Bound*>(state);
    auto* self = static_cast<ScriptEntity*>(o);
    if (!b.waiting) return (self->*(b.entry->m))(a);
    ScriptInterp* in = self->script ? self->script->i.get() : nullptr;
    // The operation must not see the continuation, so a_set_x(k, 5) runs set_x with (5). An empty
    // argument list is passed as it is, because subspan(1) of an empty span is out of range.
    return ScriptInterp::thenContinue(in, self, script_api::arg(a, 0),
                                      [&] { return (self->*(b.entry->m))(a.empty() ? a : a.subspan(1)); });
}

// The accessors below raise a script error for a missing part instead of following a null pointer.
// The script may have waited since it got the handle, so operations ask again at the time of use.
ent::Entity& entityOf(const ScriptEntity& h) {
    if (!h.e) rt::throwNullAccess();
    return *h.e;
}
Sprite& spriteOf(const ScriptEntity& h) {
    ent::Entity& e = entityOf(h);
    if (!e.sprite) rt::throwNullAccess();
    return *e.sprite;
}
ent::FighterBase& fighterOf(const ScriptEntity& h) {
    if (!h.fighter) rt::throwNullAccess();
    return *h.fighter;
}
// The queue that belongs to the object itself. Walks, pushes and height changes wait here, while
// fades, jumps and scaling wait on the game's queue (gameQueue), which does not depend on the
// entity having one.
WaitEvent& ownQueue(const ScriptEntity& h) {
    ent::Entity& e = entityOf(h);
    if (!e.event) rt::throwNullAccess();
    return *e.event;
}
WaitEvent& gameQueue(const ScriptEntity& h) {
    if (!h.game || !h.game->event) rt::throwError("The game's callback queue is needed");
    return *h.game->event;
}
bool platform(const ScriptEntity& h) { return h.game && h.game->mode == 1; }
// The state's time is optional, so it is tested before it is read: with no time set the answer is
// false. lookAtPos and setBounds behave differently when this holds.
bool futur(const ScriptEntity& h) {
    return h.game && h.game->state && h.game->state->currentTime && *h.game->state->currentTime == 2;
}
// The angle brought into (-pi, pi].
double wrap(double a) {
    // fmod keeps the sign and leaves a value strictly between -2 pi and 2 pi, so one correction is
    // enough. For example 1.5 pi becomes -0.5 pi, and exactly -pi becomes pi, so that facing left
    // has one value only.
    a = std::fmod(a, 2 * kPi);
    if (a > kPi) a -= 2 * kPi;
    if (a <= -kPi) a += 2 * kPi;
    return a;
}
// Looks for the sound as .ogg first and then as .wav under the same name. A name missing in both
// forms fails from the second load.
rt::Ref<hxd::res::Sound> loadSfx(const String& name) {
    String path = String("sfxBank/") + name + String(".ogg");
    try {
        return hxd::Res::get_loader()->loadCache<hxd::res::Sound>(path);
    } catch (const rt::Error& e) {
        // Only a missing file leads to the second try; a file that exists but fails to load for
        // another reason is still reported.
        if (!e.as<hxd::fs::NotFound>()) throw;
    }
    // Cutting three characters removes "ogg" but keeps the dot: "sfxBank/door.ogg" becomes
    // "sfxBank/door." and then "sfxBank/door.wav".
    return hxd::Res::get_loader()->loadCache<hxd::res::Sound>(path.substr(0, path.length() - 3) + String("wav"));
}
// A direction code from its horizontal (0 left, 1 none, 2 right) and vertical parts.
int dirFrom(int h, int v) { return h | (v << 2); }

}  // namespace
}  // namespace script_entity

// Registers the fields scripts and reflection may reach by name, then the operations of kOps. A
// new operation needs only its entry in the table and its member function.
QV_REFLECT(logic::ScriptEntity, "logic.ScriptEntity") {
    b.field("e", &logic::ScriptEntity::e);
    b.field("act", &logic::ScriptEntity::act);
    b.field("fighter", &logic::ScriptEntity::fighter);
    b.field("script", &logic::ScriptEntity::script);
    b.field("moveSpeed", &logic::ScriptEntity::moveSpeed);
    b.field("icon", &logic::ScriptEntity::icon);
    b.field("iconTime", &logic::ScriptEntity::iconTime);
    using logic::script_entity::Bound;
    // Every operation; a synchronous one also in its waiting form.
    for (auto& op : logic::script_entity::kOps) {
        // The loop variable is a reference, so &op is the address of the table's own entry and not
        // of a copy that would be gone after the loop.
        b.record().addMethod({String(op.name), {&logic::script_entity::invoke, Bound{&op, false}}, {}});
        if (!logic::script_entity::startsWithA(op.name))
            b.record().addMethod({String("a_") + String(op.name), {&logic::script_entity::invoke, Bound{&op, true}}, {}});
    }
}

std::span<const ScriptEntity::Entry> ScriptEntity::operations() { return script_entity::kOps; }

ScriptEntity::ScriptEntity() = default;
ScriptEntity::~ScriptEntity() = default;

// Ties the handle to its entity and runner. The two casts are views of the same entity as `e` and
// are null when it is not of that kind; operations that need one of them fail then through actOf
// or fighterOf.
void ScriptEntity::construct(rt::Ref<ent::Entity> ent, rt::Ref<Script> s) {
    iconTime = 0;
    moveSpeed = 1.0;
    // The game is taken once, here, and may be null. Code that can work without a game tests it
    // before use.
    game = Game::inst;
    script = std::move(s);
    e = std::move(ent);
    act = rt::Ref<ent::Actionable>(dynamic_cast<ent::Actionable*>(e.get()));
    fighter = rt::Ref<ent::FighterBase>(dynamic_cast<ent::FighterBase*>(e.get()));
    // Platform levels walk faster in the 2D periods.
    if (game && game->mode == 1 && game->state) {
        std::optional<int32_t> t = game->state->currentTime;
        // A state without a time counts as time 0. The factors are about 2.29 and 1.14, and time 2
        // keeps 1.0. The numerators are written as doubles because 16 / 7 in integers would give
        // 2.
        if (!t || *t == 0 || *t == 3) moveSpeed = 16.0 / 7;
        else if (*t == 1) moveSpeed = 8.0 / 7;
    }
}

String ScriptEntity::toString() const { return String("Script") + (e ? e->toString() : String("null")); }

using script_entity::entityOf;
using script_entity::fighterOf;
using script_entity::spriteOf;

// ---- properties ----

Value ScriptEntity::get_kind(Args) {
    ent::Entity& o = entityOf(*this);
    return Value(o.kind.toString());
}
// This flag decides whether moveBy lets the level correct a move, so a script that clears it can
// walk an object through obstacles. It is separate from isCollide further down.
Value ScriptEntity::get_collide(Args) { return Value(entityOf(*this).doRecal); }
Value ScriptEntity::set_collide(Args a) { return Value(entityOf(*this).doRecal = script_api::arg(a, 0).isTrue()); }
Value ScriptEntity::get_x(Args) { return Value(spriteOf(*this).x); }
// The number is checked before the sprite is touched, so a refused value leaves the place
// unchanged. The sprite is placed directly, without the level's correction that moveBy applies.
// The value is returned because an assignment in a script has the assigned value.
Value ScriptEntity::set_x(Args a) {
    double v = script_api::coord(a, 0, "x");
    spriteOf(*this).set_x(v);
    return Value(v);
}
Value ScriptEntity::get_y(Args) { return Value(spriteOf(*this).y); }
Value ScriptEntity::set_y(Args a) {
    double v = script_api::coord(a, 0, "y");
    spriteOf(*this).set_y(v);
    return Value(v);
}
Value ScriptEntity::get_z(Args) { return Value(spriteOf(*this).get_z()); }
Value ScriptEntity::set_z(Args a) {
    double v = script_api::coord(a, 0, "z");
    spriteOf(*this).set_z(v);
    return Value(v);
}
// Reads the rotation the object is turning to, not the one it shows now, in half turns within (-1,
// 1]. A script that sets 1.5 therefore reads -0.5 back.
Value ScriptEntity::get_rot(Args) { return Value(script_entity::wrap(entityOf(*this).targetRotation) / script_entity::kPi); }
// Sets only the target. setRotation sets the shown rotation as well, so that one turns the object
// at once.
Value ScriptEntity::set_rot(Args a) {
    entityOf(*this).targetRotation = script_entity::kPi * script_api::num(a, 0);
    return Value(script_api::num(a, 0));
}

// The hero's lock is the hero interface's; any other object has its own script lock.
Value ScriptEntity::get_lock(Args) {
    // The hero is recognized by identity of the entity. Without a hero interface the hero's own
    // script lock is used, and get_lock and set_lock must make the same choice, or a script would
    // read a lock it did not set.
    if (game && game->heroApi && e.get() == static_cast<ent::Entity*>(game->hero.get())) return Value(game->heroApi->isLocked());
    return Value(entityOf(*this).scriptLock);
}
Value ScriptEntity::set_lock(Args a) {
    bool v = script_api::arg(a, 0).isTrue();
    if (game && game->heroApi && e.get() == static_cast<ent::Entity*>(game->hero.get()))
        game->heroApi->setLock(v);
    else
        entityOf(*this).scriptLock = v;
    return Value(v);
}
Value ScriptEntity::get_life(Args) { return Value(fighterOf(*this).life); }
// Writes the number as it is; this method does not call die, which is an operation of its own.
Value ScriptEntity::set_life(Args a) { return Value(fighterOf(*this).life = script_api::arg(a, 0).toInt()); }
Value ScriptEntity::get_over(Args) { return Value(spriteOf(*this).get_isLevelOver()); }
Value ScriptEntity::set_over(Args a) { return Value(spriteOf(*this).set_isLevelOver(script_api::arg(a, 0).isTrue())); }
// No interactive objects exist yet: nothing is active, and activating does nothing.
// An interactive object's state; other entities have none.
Value ScriptEntity::get_active(Args) {
    auto* o = dynamic_cast<ent::active::Active*>(&entityOf(*this));
    return Value(o && o->isActive());
}
// An entity that is not an interactive object ignores the write, and the script still gets its
// value back. A handle without an entity fails.
Value ScriptEntity::set_active(Args a) {
    bool v = script_api::arg(a, 0).isTrue();
    if (auto* o = dynamic_cast<ent::active::Active*>(&entityOf(*this))) o->activate(v);
    return Value(v);
}
// A named action of the entity (`scriptSpecial`), waiting until it calls its continuation.
Value ScriptEntity::a_special(Args a) {
    Value k = script_api::arg(a, 0);
    // The continuation is copied into the callback, since the action may end long after this call
    // has returned. It receives null, so the action gives the script no result.
    entityOf(*this).scriptSpecial(script_api::str(a, 1), script_api::arg(a, 2), [k] { script_api::callK(k, Value()); });
    return Value();
}

// ---- plain operations ----

Value ScriptEntity::getRow(Args) {
    // Answers 0 rather than failing when the level has no rows, the entity is not a Mob or there
    // is no game. A script can therefore ask in any level, but it cannot tell row 0 from no row.
    auto* g = Game::inst.get();
    auto* l = g ? dynamic_cast<map::ShootLevel3d*>(g->level.get()) : nullptr;
    auto* m = dynamic_cast<ent::s::Mob*>(e.get());
    return Value(l && m ? l->getRow(m) : 0);
}

Value ScriptEntity::play(Args a) {
    entityOf(*this).play(script_api::str(a, 0));
    return Value();
}
// A spawn point that has spawned its monster hands the handle over to the monster.
Value ScriptEntity::add(Args) {
    entityOf(*this).add();
    if (auto* slot = dynamic_cast<ent::MonsterSlot*>(e.get()); slot && slot->monster) {
        // Assigning `e` may release the last reference to the spawn point, and the monster's
        // reference lives inside it. The local reference keeps the monster alive across the two
        // assignments.
        rt::Ref<ent::FighterBase> m = slot->monster;
        e = m;
        fighter = m;
    }
    return Value();
}
Value ScriptEntity::remove(Args) {
    entityOf(*this).remove();
    return Value();
}
Value ScriptEntity::sameOp(Args a) { return Value(same(script_api::arg(a, 0).as<ScriptEntity>())); }
Value ScriptEntity::toStringOp(Args) { return Value(toString()); }

// Both edges of each axis shift by the same amount, so the box keeps its size: with a first
// argument of 0.25 an x range from -0.5 to 0.5 becomes -0.25 to 0.75. The box moves relative to
// where it was, so repeated calls add up.
Value ScriptEntity::moveBounds(Args a) {
    ent::Entity& o = entityOf(*this);
    if (!o.collideBounds) rt::throwNullAccess();
    o.collideBounds->xMin += script_api::num(a, 0);
    o.collideBounds->xMax += script_api::num(a, 0);
    o.collideBounds->yMin += script_api::num(a, 1);
    o.collideBounds->yMax += script_api::num(a, 1);
    return Value();
}

Value ScriptEntity::sfx(Args a) {
    auto snd = script_entity::loadSfx(script_api::str(a, 0));
    // The sound is loaded before this test, so a wrong name is reported even while the scene is
    // skipped; only the playing is left out.
    if (script && script->hasResume) return Value();
    Sfx::play(snd, e.get());
    return Value();
}

Value ScriptEntity::a_collide(Args a) {
    auto other = script_api::arg(a, 1).as<ScriptEntity>();
    if (!other) rt::throwNullAccess();
    // The test is made at once and its result goes straight to the continuation, without a queue:
    // the script's next part runs inside this call.
    script_api::callK(script_api::arg(a, 0), Value(entityOf(*this).collideWith(other->e.get())));
    return Value();
}

// ---- movement ----

bool ScriptEntity::moveBy(double dx, double dy) {
    ent::Entity& o = entityOf(*this);
    Sprite& s = spriteOf(*this);
    // Remembers the start, so that the result tells whether the object really moved after the
    // level's correction. Callers take false as "blocked" and end their walk. Sliding along a wall
    // still counts as moving, and a step of zero length returns false. The small tolerance absorbs
    // rounding.
    double x0 = s.x, y0 = s.y;
    s.set_x(x0 + dx);
    s.set_y(y0 + dy);
    // The sprite is moved first and the level corrects it afterwards, given the step that led
    // there. Without a level, or with doRecal off, the full step stands.
    if (o.doRecal && game && game->level) game->level->recal(o, dx, dy);
    return std::fabs(s.x - x0) > 1e-9 || std::fabs(s.y - y0) > 1e-9;
}

// The sprite's own speed factor is 1 until sprites carry one.
double ScriptEntity::walkStep(double dt) const { return 0.03 * dt * moveSpeed; }

Value ScriptEntity::moveDelta(Args a) {
    moveBy(script_api::coord(a, 0, "moveDelta"), script_api::coord(a, 1, "moveDelta"));
    return Value();
}

// Walks a distance in the direction the object faces. The direction is read again each frame, so a
// script that turns the object during the walk bends its path. A blocked step ends the walk early,
// and the script continues either way.
Value ScriptEntity::a_move(Args a) {
    rt::Ref<ScriptEntity> self(this);
    Value k = script_api::arg(a, 0);
    // The callback changes this number between frames, so it lives in shared storage rather than
    // in a captured copy.
    auto remaining = std::make_shared<double>(script_api::coord(a, 1, "move"));
    entityOf(*this).play(String("move"));
    script_entity::ownQueue(*this).waitUntil([self, k, remaining](double dt) {
        // The last step is cut to what is left, so the subtraction ends at exactly 0 and the
        // comparison below can be exact. With 0.05 left and steps of 0.03 the walk goes 0.05,
        // 0.02, 0, and finishes on the following frame.
        double s = std::min(self->walkStep(dt), *remaining);
        bool done = *remaining == 0;
        if (!done) {
            double r = self->e->targetRotation;
            if (!self->moveBy(s * std::cos(r), s * std::sin(r))) done = true;
            else *remaining -= s;
        }
        if (!done) return false;
        // The standing animation starts before the continuation runs, because the script's next
        // part may start another animation that would otherwise be replaced at once.
        self->e->play(String("stand"));
        script_api::callK(k);
        return true;
    });
    return Value();
}

namespace script_entity {
namespace {
// One walk to (x, y) on the object's own queue; done is called once on arrival.
void walkTo(rt::Ref<ScriptEntity> self, double x, double y, bool stand, std::function<void()> done) {
    // Shared by a_moveTo and a_movePath. The direction and distance are worked out again each
    // frame from the current place, so the level's corrections along the way are made up for.
    ent::Entity& o = entityOf(*self);
    String anim = o.sprite ? o.sprite->get_currentAnim() : String();
    // An object without a current animation, or in "incart", keeps what it shows while it moves.
    if (!anim.isNull() && anim.length() > 0 && !(anim == String("incart"))) o.play(String("move"));
    ownQueue(*self).waitUntil([self, x, y, stand, done](double dt) {
        Sprite& s = spriteOf(*self);
        bool plat = platform(*self);
        // In platform mode the height on the screen is not the walk's business: the vertical part
        // is dropped here and the final snap leaves y alone.
        double dx = x - s.x, dy = plat ? 0 : y - s.y;
        self->e->targetRotation = std::atan2(dy, dx + (dx < 0 ? -0.00001 : 0.00001));
        double d = std::sqrt(dx * dx + dy * dy), st = self->walkStep(dt);
        // The distance is tested first, so a zero distance never reaches the division. The step is
        // the direction scaled to the walking pace: 3 across and 4 down with a step of 0.03 moves
        // by 0.018 and 0.024.
        if (d >= st && self->moveBy(dx * st / d, dy * st / d)) return false;
        // Closer than a step, or blocked: the walk ends on the target.
        s.set_x(x);
        if (!plat) s.set_y(y);
        if (stand) self->e->play(String("stand"));
        done();
        return true;
    });
}
}  // namespace
}  // namespace script_entity

Value ScriptEntity::a_moveTo(Args a) {
    Value k = script_api::arg(a, 0);
    script_entity::walkTo(rt::Ref<ScriptEntity>(this), script_api::coord(a, 1, "moveTo"), script_api::coord(a, 2, "moveTo"), script_api::flag(a, 3, true), [k] { script_api::callK(k); });
    return Value();
}

Value ScriptEntity::a_movePath(Args a) {
    rt::Ref<ScriptEntity> self(this);
    Value k = script_api::arg(a, 0);
    auto path = script_api::arg(a, 1).as<rt::Array>();
    // The function that starts each leg needs itself for the next one. It holds itself only
    // weakly, since a strong reference would be a cycle that is never freed. The strong one is
    // inside the running walk's callback, which keeps the function alive until that leg ends.
    auto step = std::make_shared<std::function<void()>>();
    *step = [self, k, path, weak = std::weak_ptr<std::function<void()>>(step)]() {
        // A null or empty path ends here at once, and so does a path whose last leg is done. The
        // legs are walked without standing in between, so the standing animation is set only at
        // this point.
        if (!path || path->length() == 0) {
            self->e->play(String("stand"));
            script_api::callK(k);
            return;
        }
        // Takes the point out of the script's own array, so the path is used up as it is walked.
        Value p = path->shift();
        auto next = weak.lock();
        // The points are cells, and the walk goes to a place inside the cell, centred across and
        // low down: cell (3, 7) is walked to as (3.5, 7.8).
        script_entity::walkTo(self, rt::getField(p, String("x")).toInt() + 0.5, rt::getField(p, String("y")).toInt() + 0.8,
                              false, [next] { (*next)(); });
    };
    (*step)();
    return Value();
}

// Moves by an offset without changing where the object faces. The direction is fixed at the call,
// unlike in a_move.
Value ScriptEntity::a_strafe(Args a) {
    rt::Ref<ScriptEntity> self(this);
    Value k = script_api::arg(a, 0);
    double dx = script_api::coord(a, 1, "strafe"), dy = script_api::coord(a, 2, "strafe"), len = std::sqrt(dx * dx + dy * dy);
    Sprite& s = spriteOf(*this);
    double tx = s.x + dx, ty = s.y + dy;
    auto remaining = std::make_shared<double>(len);
    entityOf(*this).play(String("move"));
    script_entity::ownQueue(*this).waitUntil([self, k, remaining, dx, dy, len, tx, ty](double dt) {
        double st = std::min(self->walkStep(dt), *remaining);
        // The remaining distance is tested first, so an offset of zero length ends before the
        // division by len. A blocked step ends the strafe where the object stands.
        if (*remaining != 0 && self->moveBy(st * dx / len, st * dy / len)) {
            *remaining -= st;
            return false;
        }
        Sprite& sp = spriteOf(*self);
        // Snaps to the exact target only when the object is practically there, to remove rounding
        // error. An object stopped by an obstacle is further away and must not jump to the other
        // side.
        if (std::hypot(sp.x - tx, sp.y - ty) < 0.01) {
            sp.set_x(tx);
            sp.set_y(ty);
        }
        self->e->play(String("stand"));
        script_api::callK(k);
        return true;
    });
    return Value();
}

// Slides the sprite to an offset without a walking animation, obstacles or the object's walking
// pace: the place is set directly and moveBy is not used. One frame at speed 1 covers 0.03, and
// the end is set to the exact target.
Value ScriptEntity::a_moveXY(Args a) {
    rt::Ref<ScriptEntity> self(this);
    Value k = script_api::arg(a, 0);
    double dx = script_api::coord(a, 1, "moveXY"), dy = script_api::coord(a, 2, "moveXY"), speed = script_api::coord(a, 3, "moveXY", 1), len = std::sqrt(dx * dx + dy * dy);
    // With no distance there is no direction and the division by len would give NaN, so the script
    // continues at once.
    if (len == 0) {
        script_api::callK(k);
        return Value();
    }
    Sprite& s = spriteOf(*this);
    double tx = s.x + dx, ty = s.y + dy;
    auto remaining = std::make_shared<double>(len);
    script_entity::gameQueue(*this).waitUntil([self, k, remaining, dx, dy, len, tx, ty, speed](double dt) {
        Sprite& sp = spriteOf(*self);
        double st = std::min(speed * 0.03 * dt, *remaining);
        sp.set_x(sp.x + st * dx / len);
        sp.set_y(sp.y + st * dy / len);
        *remaining -= st;
        if (*remaining > 0) return false;
        sp.set_x(tx);
        sp.set_y(ty);
        script_api::callK(k);
        return true;
    });
    return Value();
}

// The distance is signed, negative for down, while the speed is a pace that has to be positive for
// the move to arrive. The object's place on the ground does not change.
Value ScriptEntity::a_moveZ(Args a) {
    rt::Ref<ScriptEntity> self(this);
    Value k = script_api::arg(a, 0);
    double speed = script_api::coord(a, 2, "moveZ", 1);
    auto remaining = std::make_shared<double>(script_api::coord(a, 1, "moveZ"));
    script_entity::ownQueue(*this).waitUntil([self, k, remaining, speed](double dt) {
        double b = 0.03 * speed * dt;
        // Both branches stop at what is left, so the end is exactly 0. With -0.05 to go and a pace
        // of 0.03 the steps are -0.03 and -0.02.
        if (*remaining < 0) b = std::max(-b, *remaining);
        else b = std::min(b, *remaining);
        Sprite& sp = spriteOf(*self);
        sp.set_z(sp.get_z() + b);
        *remaining -= b;
        if (*remaining != 0) return false;
        script_api::callK(k);
        return true;
    });
    return Value();
}

// Pushes the object straight away from another one, with a speed that dies down until it is small
// or an obstacle stops it. The optional fourth argument turns the hurt animation off.
Value ScriptEntity::a_push(Args a) {
    rt::Ref<ScriptEntity> self(this);
    Value k = script_api::arg(a, 0);
    auto from = script_api::arg(a, 1).as<ScriptEntity>();
    if (!from) rt::throwNullAccess();
    double force = script_api::coord(a, 2, "push");
    bool hurt = script_api::flag(a, 3, true);
    Sprite& s = spriteOf(*this);
    Sprite& f = spriteOf(*from);
    double vx = s.x - f.x, vy = s.y - f.y, len = std::sqrt(vx * vx + vy * vy);
    if (hurt) entityOf(*this).play(String("hurt"));
    // From the same point there is no direction to push in: the push ends at once.
    if (len == 0) {
        if (hurt) entityOf(*this).play(String("stand"));
        script_api::callK(k);
        return Value();
    }
    // The offset is made unit length before it is scaled, so the force alone sets the starting
    // speed and not how far apart the two objects are.
    auto v = std::make_shared<std::pair<double, double>>(vx / len * force * 0.1, vy / len * force * 0.1);
    script_entity::ownQueue(*this).waitUntil([self, k, v, hurt](double dt) {
        if (std::hypot(v->first, v->second) >= 0.02 && self->moveBy(v->first * dt, v->second * dt)) {
            // Raising 0.8 to dt makes the slowdown the same at any frame rate. A force of 1 starts
            // at 0.1 per frame, then 0.08 and 0.064, and falls below 0.02 after eight full frames,
            // having moved about 0.42.
            double f = std::pow(0.8, dt);
            v->first *= f;
            v->second *= f;
            return false;
        }
        if (hurt) self->e->play(String("stand"));
        script_api::callK(k);
        return true;
    });
    return Value();
}

Value ScriptEntity::a_jump(Args a) {
    rt::Ref<ScriptEntity> self(this);
    Value k = script_api::arg(a, 0);
    double gravity = script_api::coord(a, 2, "jump", 1);
    auto vz = std::make_shared<double>(script_api::coord(a, 1, "jump", 1));
    // The starting height is the ground of this jump, so an object that stands on something lands
    // back on it.
    double z0 = spriteOf(*this).get_z();
    script_entity::gameQueue(*this).waitUntil([self, k, vz, gravity, z0](double dt) {
        Sprite& s = spriteOf(*self);
        // The height changes before the speed drops, so an upward jump is above its start on the
        // first frame and does not end at once. With both defaults and full frames it peaks near
        // 0.39 after seven frames and lands on the fifteenth.
        s.set_z(s.get_z() + *vz * 0.1 * dt);
        *vz -= gravity * 0.15 * dt;
        if (s.get_z() >= z0) return false;
        s.set_z(z0);
        script_api::callK(k);
        return true;
    });
    return Value();
}

// Non-player characters and platform fighters fly by their own gravity once they exist; every
// object the entity model has now is flown here.
Value ScriptEntity::a_jumpForward(Args a) {
    rt::Ref<ScriptEntity> self(this);
    Value k = script_api::arg(a, 0);
    double power = script_api::coord(a, 1, "jumpForward", 1), forward = script_api::coord(a, 2, "jumpForward", 1),
           ground = script_api::coord(a, 3, "jumpForward", 0);
    struct Flight {
        // zAcc is the vertical speed with its sign turned round: negative rises, positive falls.
        // `moved` sums the forward steps that were really made.
        double zAcc, z, moved = 0;
    };
    auto fl = std::make_shared<Flight>(Flight{-0.47 * power, spriteOf(*this).get_z()});
    script_entity::gameQueue(*this).waitUntil([self, k, fl, forward, ground](double dt) {
        double dx = forward * self->moveSpeed * dt * 0.045;
        // A blocked step does not count as distance, so a jump against a wall goes on until the
        // object falls below the ground height given.
        if (self->moveBy(dx, 0)) fl->moved += dx;
        fl->z -= fl->zAcc * dt;
        fl->zAcc += 0.025 * dt;
        Sprite& s = spriteOf(*self);
        // The flight ends when the forward distance is covered or when the object is falling below
        // `ground`. The landing then turns that height into a shift of y and puts z at 0, and z at
        // 0 is what the test below takes as landed.
        if (std::fabs(fl->moved) >= std::fabs(forward) || (fl->zAcc > 0 && fl->z < ground)) {
            s.set_y(s.y - ground);
            fl->z = 0;
        }
        s.set_z(fl->z);
        if (s.get_z() != 0) return false;
        script_api::callK(k);
        return true;
    });
    return Value();
}

Value ScriptEntity::setRotation(Args a) {
    ent::Entity& o = entityOf(*this);
    o.targetRotation = script_entity::kPi * script_api::num(a, 0);
    o.set_rotation(o.targetRotation);
    return Value();
}

Value ScriptEntity::lookAtPos(Args a) {
    ent::Entity& o = entityOf(*this);
    Sprite& s = spriteOf(*this);
    o.targetRotation = std::atan2(script_api::coord(a, 1, "lookAtPos") - s.y, script_api::coord(a, 0, "lookAtPos") - s.x);
    // In this period only the target rotation is set and the shown rotation stays as it was after
    // this call. In the others the object faces the point at once.
    if (!script_entity::futur(*this)) o.set_rotation(o.targetRotation);
    return Value();
}

Value ScriptEntity::lookAt(Args a) {
    auto other = script_api::arg(a, 0).as<ScriptEntity>();
    if (!other) rt::throwNullAccess();
    Sprite& s = spriteOf(*other);
    // Goes through lookAtPos so that both share one rule for turning. The array lives only for
    // this call, which is enough because lookAtPos reads the values before it returns.
    Value xy[] = {Value(s.x), Value(s.y)};
    return lookAtPos(xy);
}

namespace script_entity {
namespace {
// Sets the target angle and the sprite's direction code together, so that they agree. The codes
// follow dirFrom: right is 2 | (1 << 2) = 6, left is 0 | (1 << 2) = 4, up is 1 and down is 1 | (2
// << 2) = 9.
void face(ScriptEntity& h, double rot, int dir) {
    entityOf(h).targetRotation = rot;
    spriteOf(h).dir = dir;
}
}  // namespace
}  // namespace script_entity

Value ScriptEntity::lookDown(Args) {
    script_entity::face(*this, script_entity::kPi * 0.5, 9);
    return Value();
}
Value ScriptEntity::lookUp(Args) {
    script_entity::face(*this, script_entity::kPi * -0.5, 1);
    return Value();
}
Value ScriptEntity::lookLeft(Args) {
    script_entity::face(*this, script_entity::kPi, 4);
    return Value();
}
Value ScriptEntity::lookRight(Args) {
    script_entity::face(*this, 0, 6);
    return Value();
}

Value ScriptEntity::turn(Args) {
    ent::Entity& o = entityOf(*this);
    Sprite& s = spriteOf(*this);
    o.targetRotation = script_entity::kPi - o.targetRotation;
    // The low two bits hold the horizontal part and the rest the vertical one, each mirrored about
    // its middle value 1. An object facing right, angle 0 and code 6, comes out with angle pi and
    // code 4.
    s.dir = script_entity::dirFrom(2 - (s.dir & 3), 2 - (s.dir >> 2));
    return Value();
}

Value ScriptEntity::rotate(Args a) {
    rt::Ref<ScriptEntity> self(this);
    double speed = script_api::num(a, 0);
    // The callback never finishes, so the object turns for as long as its queue runs it. A second
    // call adds its speed to the first one's. The speed is in radians per frame, not in half
    // turns.
    script_entity::ownQueue(*this).waitUntil([self, speed](double dt) {
        self->e->set_rotation(self->e->get_rotation() + speed * dt);
        return false;
    });
    return Value();
}

Value ScriptEntity::a_angle(Args a) {
    rt::Ref<ScriptEntity> self(this);
    Value k = script_api::arg(a, 0);
    double target = script_entity::kPi * script_api::num(a, 1);
    // Sets the target at once and then only waits until the shown rotation has come within 0.01 of
    // it. Nothing here turns the object; a_rotTo is the one that moves the target gradually.
    entityOf(*this).targetRotation = target;
    script_entity::gameQueue(*this).waitUntil([self, k, target](double) {
        if (std::fabs(self->e->get_rotation() - target) >= 0.01) return false;
        script_api::callK(k);
        return true;
    });
    return Value();
}

Value ScriptEntity::a_rotTo(Args a) {
    rt::Ref<ScriptEntity> self(this);
    Value k = script_api::arg(a, 0);
    double target = script_entity::kPi * script_api::num(a, 1), speed = script_api::num(a, 2, 1);
    script_entity::gameQueue(*this).waitUntil([self, k, target, speed](double dt) {
        ent::Entity& o = *self->e;
        // The wrapped difference is the shorter way round. From -0.9 pi to 0.9 pi it is -0.2 pi,
        // so the object turns back across the left side instead of nearly a full turn.
        double diff = script_entity::wrap(target - o.targetRotation);
        double step = speed * 0.1 * dt;
        // Within one step of the goal the target is set exactly, so it cannot swing back and forth
        // round it. The wait then lasts until the shown rotation has caught up.
        if (-step < diff && diff < step) o.targetRotation = target;
        else o.targetRotation += diff > 0 ? step : -step;
        if (std::fabs(o.get_rotation() - target) >= 0.01) return false;
        script_api::callK(k);
        return true;
    });
    return Value();
}

Value ScriptEntity::a_lookFollow(Args a) {
    rt::Ref<ScriptEntity> self(this);
    Value k = script_api::arg(a, 0), other = script_api::arg(a, 1);
    // The time is in seconds: dt counts frames at 60 per second, so 2 lasts about 120 frames. The
    // object looks at the other at least once, even for a time of 0.
    auto time = std::make_shared<double>(script_api::num(a, 2));
    script_entity::ownQueue(*this).waitUntil([self, k, other, time](double dt) {
        self->lookAt(std::span<const Value>(&other, 1));
        *time -= dt / 60;
        if (*time >= 0) return false;
        script_api::callK(k);
        return true;
    });
    return Value();
}

// ---- talking ----

// In resume mode the scene is being skipped: no window opens and the answers come at once.
Value ScriptEntity::a_talk(Args a) {
    if (script && script->hasResume) {
        script_api::callK(script_api::arg(a, 0));
        return Value();
    }
    Value k = script_api::arg(a, 0);
    game->logic->dialog(script_api::str(a, 1), [k] { script_api::callK(k); }, e.get());
    return Value();
}
Value ScriptEntity::a_ask(Args a) {
    if (script && script->hasResume) {
        // A skipped question is answered yes and a skipped selection takes the first choice, so a
        // script must expect to go on along those branches when its scene is skipped.
        script_api::callK(script_api::arg(a, 0), Value(true));
        return Value();
    }
    Value k = script_api::arg(a, 0);
    game->logic->ask(script_api::str(a, 1), [k](bool yes) { script_api::callK(k, Value(yes)); }, e.get());
    return Value();
}
Value ScriptEntity::a_select(Args a) {
    if (script && script->hasResume) {
        script_api::callK(script_api::arg(a, 0), Value(int32_t(0)));
        return Value();
    }
    Value k = script_api::arg(a, 0);
    rt::String question = script_api::str(a, 1), list = script_api::str(a, 2);
    Game* g = game.get();
    // The dialog's callback needs the window that the dialog call returns, which is not known
    // while the callback is being made. The cell is shared by both and filled after the call.
    auto box = rt::create<rt::Cell<rt::Ref<rt::Object>>>();
    box->value = g->logic->dialog(question, [g, box, k, list] {
        auto* w = dynamic_cast<ui::Window*>(box->value.get());
        if (!w || !g->logic) return;
        rt::Ref<ui::Window> question(w);
        question->add();  // the question stays on screen
        ui::kit::sound("sfxBank/ui/question.wav");
        std::vector<ui::Choice> cs;
        std::string all = list.isNull() ? std::string() : list.utf8();
        // Splits the list at '|' and trims each part, so " Yes | No " gives "Yes" with index 0 and
        // "No" with index 1. An empty part stays a choice with empty text and keeps its index, and
        // an empty list gives one empty choice.
        size_t start = 0;
        for (int32_t i = 0;; i++) {
            size_t bar = all.find('|', start);
            std::string part = all.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            size_t b = part.find_first_not_of(" \t\r\n"), e2 = part.find_last_not_of(" \t\r\n");
            ui::Choice c;
            c.text = rt::String(b == std::string::npos ? "" : part.substr(b, e2 - b + 1).c_str());
            c.callb = [question, box, k, i] {
                // The window's end callback is cleared before the window is removed, so that
                // closing the question cannot open the choices a second time. Emptying the cell
                // then drops its reference to the window.
                question->onEnd = nullptr;
                question->remove();
                box->value = nullptr;
                script_api::callK(k, Value(i));
            };
            cs.push_back(std::move(c));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        g->logic->select(std::move(cs));
    }, e.get());
    return Value();
}

// A character still without a chosen name is named in the name entry; the name is kept in the
// state and the script goes on with it.
Value ScriptEntity::a_chooseName(Args a) {
    Value k = script_api::arg(a, 0);
    ui::Speaker info = ui::Dialog::getNpcInfos(e.get(), false);
    if (!info.portrait) rt::throwError(Value(e->kind.toValue().toString() + rt::String(" has no portrait")));
    Game* g = game.get();
    rt::String kind = info.kind;
    // Used both when the player has entered a name and when no entry is needed, so the name is
    // stored and passed to the script in the same way on both paths.
    auto named = [g, kind, k](rt::String name) {
        if (Game::TOUCH && g->input) g->input->setInputState(InputState::EXPLORATION);
        State& s = *g->state;
        if (!s.playerCharNames) s.playerCharNames = rt::Ref<rt::StringMap>(new rt::StringMap());
        s.playerCharNames->set(kind, Value(name));
        script_api::callK(k, Value(name));
    };
    State& s = *g->state;
    // A character that has a name already, or a scene being skipped, takes the name its speaker
    // information gives and opens no entry.
    bool hasName = s.playerCharNames && s.playerCharNames->has(kind);
    if (!hasName && !(script && script->hasResume)) {
        // The name entry needs the whole screen for touch. `named` switches back to exploration
        // when the name is chosen, so the two must stay paired.
        if (Game::TOUCH && g->input) g->input->setInputState(InputState::FULLTOUCH);
        rt::create<ui::ChooseName>(info.portrait->toTile(), kind, info.name, named);
        return Value();
    }
    named(info.name);
    return Value();
}

// ---- the sprite's state ----

namespace script_entity {
namespace {

// Animation options of a script record: speed, loop, smooth, smoothSpeed (absent ones unset).
Sprite::PlayOptions playOptions(const Value& opts) {
    // Options stay unset rather than getting a default here, because a_play and a_aplay fill in
    // different ones: the first loops, the second does not.
    Sprite::PlayOptions o;
    if (opts.isNull()) return o;
    auto f = [&](const char* n) { return rt::getField(opts, String(n)); };
    if (Value v = f("speed"); !v.isNull()) o.speed = v.toFloat();
    if (Value v = f("loop"); !v.isNull()) o.loop = v.isTrue();
    if (Value v = f("smooth"); !v.isNull()) o.smooth = v.isTrue();
    if (Value v = f("smoothSpeed"); !v.isNull()) o.smoothSpeed = v.toFloat();
    return o;
}

}  // namespace
}  // namespace script_entity

Value ScriptEntity::get_visible(Args) { return Value(spriteOf(*this).get_visible()); }
Value ScriptEntity::set_visible(Args a) { return Value(spriteOf(*this).set_visible(script_api::arg(a, 0).isTrue())); }
Value ScriptEntity::get_isCollide(Args) { return Value(entityOf(*this).isCollide); }
Value ScriptEntity::set_isCollide(Args a) { return Value(entityOf(*this).set_isCollide(script_api::arg(a, 0).isTrue())); }
// `speed` is the sprite's overall factor, which a_play and a_aplay multiply into the speed they
// start with. `animSpeed` is the speed of the animation running now.
Value ScriptEntity::get_speed(Args) { return Value(spriteOf(*this).globalSpeed); }
Value ScriptEntity::set_speed(Args a) { return Value(spriteOf(*this).set_globalSpeed(script_api::num(a, 0))); }
Value ScriptEntity::get_animSpeed(Args) { return Value(spriteOf(*this).get_currentSpeed()); }
Value ScriptEntity::set_animSpeed(Args a) { return Value(spriteOf(*this).set_currentSpeed(script_api::num(a, 0))); }
Value ScriptEntity::get_scale(Args) { return Value(spriteOf(*this).get_scaleX()); }
Value ScriptEntity::set_scale(Args a) {
    spriteOf(*this).setScale(script_api::num(a, 0));
    return Value(script_api::num(a, 0));
}
Value ScriptEntity::get_alpha(Args) { return Value(spriteOf(*this).get_alpha()); }
Value ScriptEntity::set_alpha(Args a) { return Value(spriteOf(*this).set_alpha(script_api::num(a, 0))); }
Value ScriptEntity::get_frameCount(Args) { return Value(spriteOf(*this).get_frameCount()); }
Value ScriptEntity::get_currentFrame(Args) { return Value(spriteOf(*this).get_currentFrame()); }
Value ScriptEntity::set_currentFrame(Args a) { return Value(spriteOf(*this).set_currentFrame(script_api::num(a, 0))); }
Value ScriptEntity::get_forceAggro(Args) { return Value(fighterOf(*this).forceAggro); }
Value ScriptEntity::set_forceAggro(Args a) { return Value(fighterOf(*this).forceAggro = script_api::arg(a, 0).isTrue()); }
Value ScriptEntity::isRemoved(Args) { return Value(entityOf(*this).isRemoved()); }
Value ScriptEntity::die(Args) {
    fighterOf(*this).die();
    return Value();
}
Value ScriptEntity::setZ(Args) {
    entityOf(*this).setZ();
    return Value();
}
// The model's weapon; 2D sprites have none.
Value ScriptEntity::get_weapon(Args) {
    auto* s3 = dynamic_cast<Sprite3d*>(&spriteOf(*this));
    if (!s3) rt::throwNullAccess();
    return Value(s3->enableWeapon);
}
Value ScriptEntity::set_weapon(Args a) {
    auto* s3 = dynamic_cast<Sprite3d*>(&spriteOf(*this));
    if (!s3) rt::throwNullAccess();
    return Value(s3->set_enableWeapon(script_api::arg(a, 0).isTrue()));
}
// A face: the sprite takes the mouth first (2D sprites ignore it).
Value ScriptEntity::expr(Args a) {
    spriteOf(*this).expr(script_api::str(a, 1), script_api::str(a, 0), String());
    return Value();
}
Value ScriptEntity::setLight(Args a) {
    Sprite& sp = spriteOf(*this);
    auto c = sp.get_color();
    if (!c) rt::throwNullAccess();
    double l = script_api::num(a, 0);
    // Gives the three colour channels the same value, so the sprite gets lighter or darker without
    // a tint. The fourth one is set from the sprite's alpha, so that a faded sprite stays faded.
    c->x = c->y = c->z = l;
    c->w = sp.get_alpha();
    return Value();
}

// An arc jump: take-off on the jump's third frame, the height follows a half sine over the
// distance, the landing animation within 3 tiles. The sprite lands as soon as the next step would
// reach or pass the target, so that a fast pace cannot circle round it.
Value ScriptEntity::a_jumpToPos(Args a) {
    Value k = script_api::arg(a, 0);
    double x = script_api::coord(a, 1, "jumpToPos"), y = script_api::coord(a, 2, "jumpToPos"), height = script_api::coord(a, 3, "jumpToPos");
    double pace = script_api::coord(a, 4, "jumpToPos", 1);
    ent::Entity& ent = entityOf(*this);
    Sprite& sp = spriteOf(*this);
    // The jump faces only left or right, by the side its target is on, even when most of the way
    // is up or down.
    ent.targetRotation = sp.x < x ? 0 : script_entity::kPi;
    ent.set_rotation(ent.targetRotation);
    Sprite::PlayOptions in;
    in.speed = 2;
    in.loop = false;
    ent.play(String("jumpin"), in);
    rt::Ref<ent::Entity> self = e;
    // The queue runs its own callbacks: they need not hold it.
    WaitEvent* q = &script_entity::gameQueue(*this);
    q->waitUntil([self, q, x, y, height, pace, k](double) {
        // An animation without a third frame takes off at once rather than never.
        if (!self->sprite) return false;
        if (self->sprite->get_currentFrame() < 2 && self->sprite->get_frameCount() > 2) return false;
        // The distance is measured at take-off and not at the call, since the sprite may have
        // moved while the jumpin animation played. The flight is a second wait on the same queue,
        // and the first one ends as it begins.
        double d0 = std::hypot(x - self->sprite->x, y - self->sprite->y);
        auto landed = std::make_shared<bool>(false);
        q->waitUntil([self, x, y, height, pace, k, d0, landed](double dt) {
            Sprite& sp = *self->sprite;
            double dx = x - sp.x, dy = y - sp.y, d = std::sqrt(dx * dx + dy * dy);
            if (d < 3 && sp.get_z() < 1 && !*landed) {
                *landed = true;
                Sprite::PlayOptions out;
                out.speed = 1;
                out.loop = false;
                self->play(String("jumpout"), out);
            }
            // The arc depends on the distance left, not on time. With 6 to cover and a height of
            // 2, z is 0 at the start, 2 with 3 left and 1 with 1 left. A jump to the place it
            // starts from stays on the ground and avoids the division.
            sp.set_z(d0 > 0 ? std::abs(std::sin(d * script_entity::kPi / d0)) * height : 0);
            double step = pace * dt / 5;
            // This test also catches a distance of 0 before the division by d below. At pace 1 a
            // full frame covers 0.2.
            if (d < 0.2 * dt || step >= d) {
                sp.set_x(x);
                sp.set_y(y);
                sp.set_z(0);
                Sprite::PlayOptions end;
                end.speed = 0.5;
                end.loop = false;
                self->play(String("jumpend"), end);
                script_api::callK(k);
                return true;
            }
            sp.set_x(sp.x + step * dx / d);
            sp.set_y(sp.y + step * dy / d);
            return false;
        });
        return true;
    });
    return Value();
}

// Plays the animation and resumes at the end of its first pass, once.
Value ScriptEntity::a_play(Args a) {
    Value k = script_api::arg(a, 0);
    Sprite& sp = spriteOf(*this);
    Sprite::PlayOptions o = script_entity::playOptions(script_api::arg(a, 2));
    // The defaults must be in place before the multiplication below, which reads the optional
    // speed. A script speed of 2 on a sprite whose overall speed is 0.5 plays at 1.
    if (!o.speed) o.speed = 1;
    if (!o.loop) o.loop = true;
    *o.speed *= sp.globalSpeed;
    // A looping animation can reach its end many times while the script may continue only once.
    // The flag is shared, so copies of the callback see the same value.
    auto once = std::make_shared<bool>(false);
    o.onEnd = [k, once] {
        if (*once) return;
        *once = true;
        script_api::callK(k);
    };
    entityOf(*this).play(script_api::str(a, 1), o);
    return Value();
}

// Plays the animation once, back to standing at its end; the script goes on after 0.7 s.
Value ScriptEntity::a_aplay(Args a) {
    Value k = script_api::arg(a, 0);
    Sprite& sp = spriteOf(*this);
    Sprite::PlayOptions o = script_entity::playOptions(script_api::arg(a, 2));
    if (!o.speed) o.speed = 1;
    if (!o.loop) o.loop = false;
    String cur = sp.get_currentAnim();
    // An object that stood in a variant whose name begins with "stand" returns to that variant;
    // after any other animation it returns to plain "stand".
    String back = !cur.isNull() && cur.startsWith(String("stand")) ? cur : String("stand");
    rt::Ref<ent::Entity> self = e;
    o.onEnd = [self, back] { self->play(back); };
    *o.speed *= sp.globalSpeed;
    entityOf(*this).play(script_api::str(a, 1), o);
    // The script's wait does not depend on the animation: a longer one is still playing when the
    // script goes on, and its end still brings the object back to standing.
    script_entity::gameQueue(*this).wait(0.7, [k] { script_api::callK(k); });
    return Value();
}

// The direction is chosen once, at the call.
Value ScriptEntity::a_fade(Args a) {
    Value k = script_api::arg(a, 0);
    double speed = script_api::num(a, 1, 1), target = script_api::num(a, 2, 0);
    // The callback holds the sprite itself, so the fade stays with the sprite it began on even if
    // the handle is passed to another entity by add.
    rt::Ref<Sprite> sp(&spriteOf(*this));
    bool up = sp->get_alpha() < target;
    script_entity::gameQueue(*this).waitUntil([sp, speed, target, up, k](double dt) {
        double al = sp->get_alpha() + (up ? 1 : -1) * 0.03 * speed * dt;
        // The direction decides which side counts as arrived, and the last step is set to the
        // exact target. From 1 to 0 at speed 1 takes 34 full frames of 0.03. A sprite already at
        // its target ends on the first frame.
        bool done = up ? al >= target : al <= target;
        sp->set_alpha(done ? target : al);
        if (done) script_api::callK(k);
        return done;
    });
    return Value();
}

Value ScriptEntity::a_scaleTo(Args a) {
    Value k = script_api::arg(a, 0);
    double target = script_api::num(a, 1);
    double step = script_api::num(a, 2, 1.02);
    // The step is a factor per frame, brought to above 1, so 0.5 and 2 give the same pace and the
    // target alone decides between growing and shrinking. It has to differ from 1 for the scale to
    // change.
    double factor = step < 1 ? 1 / step : step;
    rt::Ref<Sprite> sp(&spriteOf(*this));
    script_entity::gameQueue(*this).waitUntil([sp, target, factor, k](double dt) {
        double s = sp->get_scaleX();
        // The power of dt keeps the pace the same at any frame rate, and the limit gives exactly
        // the target, so the comparison below can be exact. At the default 1.02 doubling takes
        // about 35 frames.
        if (target < s) s = std::max(target, s * std::pow(1 / factor, dt));
        else s = std::min(target, s * std::pow(factor, dt));
        sp->set_scaleX(s);
        sp->set_scaleY(s);
        if (auto* s3 = dynamic_cast<Sprite3d*>(sp.get())) s3->set_scaleZ(s);
        if (s != target) return false;
        script_api::callK(k);
        return true;
    });
    return Value();
}

// ---- hooks, boxes and sight ----

namespace script_entity {
namespace {

ent::Actionable& actOf(const ScriptEntity& h) {
    if (!h.act) rt::throwNullAccess();
    return *h.act;
}
// The script's function f(k) as a death handler: nothing while the hero lies dead (unless this is
// the hero), else f runs as the current event of the rules service with "this" bound to the handle.
ent::FighterBase::DieHandler dieWrapper(rt::Ref<ScriptEntity> self, Value f) {
    return [self, f](rt::Callback<void()> k) {
        Game* g = self->game.get();
        if (!self->e) return;
        if (self->e->kind.tag != ent::EntityKind::EHero && g && g->heroApi && g->heroApi->isDead()) return;
        rt::Ref<Script> s = self->script;
        Value oldEvent;
        if (g && g->logic) {
            // The event that was current is kept, so that the continuation can put it back when
            // the script's handler has ended.
            oldEvent = g->logic->event;
            g->logic->event = Value(s);
        }
        rt::Ref<Game> game = self->game;
        // The script calls this when its handler is done, perhaps many frames later. The old event
        // is put back only if this runner is still the current one, so an event that began
        // meanwhile is not overwritten. Resume mode ends here too, before the game's own
        // continuation runs.
        Value c(rt::fn([game, s, oldEvent, k](Value) {
            if (game && game->logic && game->logic->event.as<Script>() == s) game->logic->event = oldEvent;
            if (s) s->hasResume = false;
            if (k) k();
        }));
        Value oldThis = s ? s->getVar(String("this")) : Value();
        if (s) s->setVar(String("this"), Value(self));
        // Restores "this" when the call returns, and also when it throws. A handler that waits
        // therefore sees the handle as "this" only up to its first wait.
        struct Back {
            Script* s;
            Value v;
            ~Back() {
                if (s) s->setVar(String("this"), v);
            }
        } back{s.get(), oldThis};
        script_api::callK(f, c);
    };
}

}  // namespace
}  // namespace script_entity

Value ScriptEntity::get_onDie(Args) { return rt::toValue(fighterOf(*this).onDieEvent); }
Value ScriptEntity::set_onDie(Args a) {
    Value f = script_api::arg(a, 0);
    auto w = script_entity::dieWrapper(rt::Ref<ScriptEntity>(this), f);
    // A spawn point whose monster has not come yet is no fighter, so it keeps the handler itself.
    // After add the handle has the monster as its fighter, and the handler goes there directly.
    if (fighter)
        fighter->onDieEvent = w;
    else if (auto* slot = dynamic_cast<ent::MonsterSlot*>(e.get()))
        slot->onDieEvent = w;
    else
        rt::throwNullAccess();
    return f;
}
Value ScriptEntity::get_id(Args) { return Value(script_entity::actOf(*this).id); }
Value ScriptEntity::get_value(Args) { return script_entity::actOf(*this).scriptValue; }
Value ScriptEntity::set_value(Args a) { return script_entity::actOf(*this).scriptValue = script_api::arg(a, 0); }
Value ScriptEntity::get_action(Args) { return rt::toValue(script_entity::actOf(*this).script); }
// The hero's action on the object runs the script's function with "this" bound to the handle.
Value ScriptEntity::set_action(Args a) {
    ent::Actionable& o = script_entity::actOf(*this);
    Value f = script_api::arg(a, 0);
    // Null takes the action away. It also drops the closure, which holds this handle and through
    // it the object.
    if (f.isNull()) {
        o.script = nullptr;
        return f;
    }
    rt::Ref<ScriptEntity> self(this);
    o.script = [self, f](ent::Actionable::Continuation k0) {
        if (self->script) self->script->setVar(String("this"), Value(self));
        // The game's continuation is wrapped as a script function so that the script can call it
        // when the action ends. It may be empty, and is tested for that.
        script_api::callK(f, Value(rt::fn([k0](Value) {
                              if (k0) k0();
                          })));
    };
    return f;
}

Value ScriptEntity::recalNearest(Args) {
    entityOf(*this).recalNearest();
    return Value();
}
Value ScriptEntity::intoScreen(Args a) { return Value(entityOf(*this).intoScreen(script_api::flag(a, 0))); }
Value ScriptEntity::canView(Args a) {
    Sprite& sp = spriteOf(*this);
    if (!game || !game->level) rt::throwNullAccess();
    double z0 = sp.get_z();
    // Without a third argument the line of sight is level: it ends at the height of the object's
    // own sprite.
    double z = script_api::num(a, 2, z0);
    return Value(game->level->hasSight(e.get(), sp.x, sp.y, z0, script_api::num(a, 0), script_api::num(a, 1), z));
}
Value ScriptEntity::under(Args) {
    spriteOf(*this).under();
    return Value();
}
Value ScriptEntity::moveHit(Args a) {
    ent::Entity& o = entityOf(*this);
    if (!o.hitBounds) rt::throwNullAccess();
    double dx = script_api::num(a, 0), dy = script_api::num(a, 1);
    o.hitBounds->xMin += dx;
    o.hitBounds->xMax += dx;
    o.hitBounds->yMin += dy;
    o.hitBounds->yMax += dy;
    return Value();
}
Value ScriptEntity::setBounds(Args a) {
    // The third and fourth arguments fall back to the first two, so setBounds(1, 2) gives
    // initBounds the sizes 1, 2, 1, 2.
    double w = script_api::num(a, 0), h = script_api::num(a, 1);
    entityOf(*this).initBounds(w, h, script_api::num(a, 2, w), script_api::num(a, 3, h), script_entity::futur(*this));
    return Value();
}

// ---- thoughts, riddles, the hero's action, icons and names ----

// A thought: the scene darkens for half a second (unless the ambience is bright), the speech box
// shows without background, and the ambience goes back to the level's own when it closes.
Value ScriptEntity::a_think(Args a) {
    Value k = script_api::arg(a, 0);
    if (script && script->hasResume) {
        script_api::callK(k);
        return Value();
    }
    String text = script_api::str(a, 1);
    rt::Ref<Game> g = game;
    if (!g || !g->logic) rt::throwNullAccess();
    rt::Ref<ent::Entity> who = e;
    // Decided once at the start and used again at the end, so an ambience that was not darkened is
    // not brought back either, even if it changed in between.
    bool bright = g->env && g->env->targetName == String("bright");
    auto timer = ent::makeCell(0.5);
    script_entity::gameQueue(*this).waitUntil([g, who, text, k, bright, timer](double dt) {
        if (!bright && g->env) {
            // Over the half second, about 30 frames, brightness and contrast each fall by about
            // 0.15. The timer counts in seconds and dt in frames, hence the division by 60.
            g->env->brightness -= 0.005 * dt;
            g->env->contrast -= 0.005 * dt;
        }
        timer->value -= dt / 60;
        if (timer->value >= 0) return false;
        ui::DialogOptions o;
        o.noBG = true;
        g->logic->openDialog(text, [g, k, bright] {
            // With nothing to restore the script continues as soon as the box closes. Otherwise
            // the continuation goes to the ambience change as its callback, so the script waits
            // for that change too.
            if (bright || !g->env) {
                script_api::callK(k);
                return;
            }
            g->env->goto_(String(), 0.5, [k] { script_api::callK(k); });
        }, who.get(), o);
        return true;
    });
    return Value();
}

Value ScriptEntity::a_enigma(Args a) {
    Value k = script_api::arg(a, 0);
    Value id = script_api::arg(a, 1);
    if (!Data::enigma) rt::throwError("Enigma rows need the game database (data.cdb), which is not loaded");
    // The script's id is looked up as a database row first, so an unknown riddle fails here and
    // not when its window opens. The rules service gets the row's own id as text.
    Value row = Data::enigma->resolve(id);
    if (row.isNull()) rt::throwNullAccess();
    if (!game || !game->logic) rt::throwNullAccess();
    game->logic->enigma(e.get(), rt::getField(row, String("id")).toString(), [k](bool b) { script_api::callK(k, Value(b)); });
    return Value();
}

Value ScriptEntity::a_quest(Args a) {
    Value k = script_api::arg(a, 0);
    int32_t opponent = script_api::intArg(a, 1);
    if (!game || !game->logic) rt::throwNullAccess();
    game->logic->quest(opponent, script_api::arg(a, 2), [k](bool won) { script_api::callK(k, Value(won)); });
    return Value();
}

Value ScriptEntity::a_action(Args a) {
    Value k = script_api::arg(a, 0);
    // When the object accepts the action, the continuation gets true from the action's callback.
    // When it refuses, or is not an object the hero can act on, the script gets false at once.
    if (act && act->heroAction([] {}, [k] { script_api::callK(k, Value(true)); })) return Value();
    script_api::callK(k, Value(false));
    return Value();
}

// The status icon: a 16-pixel cell of the period's effect sheet, bobbing above the object.
Value ScriptEntity::setIcon(Args a) {
    Value name = script_api::arg(a, 0);
    // A null name only takes the icon away. The wait started for that icon notices that its sprite
    // is gone and ends by itself.
    if (name.isNull()) {
        if (icon) icon->remove();
        icon = nullptr;
        return Value();
    }
    Sprite& owner = spriteOf(*this);
    if (!game) rt::throwNullAccess();
    int32_t frame = script_api::intArg(a, 1);
    // The new sheet is loaded before the old icon is removed, so a wrong name fails with the old
    // icon still in place.
    auto sheet = hxd::Res::load(game->getTimeString() + String("/fx/") + name.toString() + String(".png"))->toTile().as<h2d::Tile>();
    auto frames = rt::create<rt::Array>();
    // Frame 2 starts at pixel 32 of the sheet. The offsets centre the cell across and lift it, so
    // that its lower edge is 16 pixels above the sprite's origin.
    frames->items.push_back(Value(sheet->sub(frame * 16, 0, 16, 16, -8, -32)));
    if (icon) icon->remove();
    auto sp = rt::create<Sprite>(ent::EntityKind::withObject(ent::EntityKind::ESprite, frames));
    sp->follow(&owner);
    sp->play(String("move"));
    icon = sp;
    rt::Ref<ScriptEntity> self(this);
    rt::Ref<ent::Entity> obj = e;
    // The callback holds its own icon and object, not the handle's current ones. When another icon
    // replaces this one, this wait stops, so only the new one goes on moving iconTime.
    script_entity::gameQueue(*this).waitUntil([self, sp, obj](double dt) {
        if (sp->isRemoved() || !obj || obj->isRemoved()) return true;
        self->iconTime += 0.1 * dt;
        // The negative absolute value lets the icon rise by at most 0.15 and come back, never
        // going below its resting height.
        sp->set_y(-std::fabs(0.15 * std::sin(self->iconTime)));
        return false;
    });
    return Value();
}

// A character's name becomes known: its row's name, or the hero's chosen name for Deza once
// she has her second form.
Value ScriptEntity::unlockName(Args) {
    ent::Entity& o = entityOf(*this);
    // Only non-player characters have a name to unlock; for other objects the call does nothing
    // and is no error.
    if (o.kind.tag != ent::EntityKind::ENpc) return Value();
    String key = o.kind.name;
    if (!Data::npc) rt::throwNullAccess();
    Value row = Data::npc->resolve(Value(key), true);
    if (row.isNull()) rt::throwNullAccess();
    Value name = rt::getField(row, String("name"));
    if (!game || !game->state) rt::throwNullAccess();
    State& st = *game->state;
    if (!st.playerCharNames) st.playerCharNames = rt::Ref<rt::StringMap>(new rt::StringMap());
    // Without a chosen name for her second form she keeps her row's name rather than none.
    if (key == String("Deza") && (st.heroFlags.value_or(0) & 32) && st.playerCharNames->has(String("Deza2")))
        name = st.playerCharNames->get(String("Deza2"));
    // This is the same map that a_chooseName looks in, so a name unlocked here counts as already
    // chosen for that key and no name entry opens for it.
    st.playerCharNames->set(key, name);
    return Value();
}

}  // namespace logic
