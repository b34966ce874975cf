// A script's handle on one world object: made anew for every binding and look-up, it holds the
// object and the script it belongs to. Scripts read and write the object's state as properties
// (get_/set_ pairs) and call its operations; every operation X is registered with its waiting form
// "a_" + X too, and the operations whose names begin with "a_" take the script's continuation
// first and call it once when done.
#pragma once

#include <span>

#include "rt/ClassDecl.h"
#include "rt/Value.h"

class Game;
class Sprite;
class WaitEvent;
namespace ent {
class Actionable;
class Entity;
class FighterBase;
}  // namespace ent

namespace logic {

class Script;

class ScriptEntity : public rt::Object {
    QV_CLASS(ScriptEntity, rt::Object)
public:
    using Args = std::span<const rt::Value>;

    rt::Ref<ent::Entity> e;
    rt::Ref<Game> game;
    rt::Ref<ent::Actionable> act;  // the object when it is an actionable one
    rt::Ref<ent::FighterBase> fighter;
    rt::Ref<Script> script;
    double moveSpeed = 0;
    rt::Ref<Sprite> icon;
    double iconTime = 0;

    ScriptEntity();
    ~ScriptEntity() override;
    void construct(rt::Ref<ent::Entity> e, rt::Ref<Script> script);
    // Whether both handles hold the same object.
    bool same(const rt::Ref<ScriptEntity>& o) const { return o && o->e == e; }
    rt::String toString() const override;

    // Properties.
    rt::Value get_kind(Args a);
    rt::Value get_collide(Args a);
    rt::Value set_collide(Args a);
    rt::Value get_x(Args a);
    rt::Value set_x(Args a);
    rt::Value get_y(Args a);
    rt::Value set_y(Args a);
    rt::Value get_z(Args a);
    rt::Value set_z(Args a);
    rt::Value get_rot(Args a);
    rt::Value set_rot(Args a);
    rt::Value get_lock(Args a);
    rt::Value set_lock(Args a);
    rt::Value get_life(Args a);
    rt::Value set_life(Args a);
    rt::Value get_over(Args a);
    rt::Value set_over(Args a);
    rt::Value get_active(Args a);
    rt::Value set_active(Args a);
    rt::Value get_onDie(Args a);
    rt::Value set_onDie(Args a);
    rt::Value get_id(Args a);
    rt::Value get_value(Args a);
    rt::Value set_value(Args a);
    rt::Value get_action(Args a);
    rt::Value set_action(Args a);

    // Plain operations.
    rt::Value play(Args a);
    rt::Value add(Args a);
    rt::Value remove(Args a);
    rt::Value sameOp(Args a);
    rt::Value toStringOp(Args a);
    rt::Value moveBounds(Args a);
    rt::Value sfx(Args a);
    rt::Value a_collide(Args a);
    rt::Value a_special(Args a);
    // The shooter row holding the monster (0 when none, or outside a shooter level).
    rt::Value getRow(Args a);
    rt::Value recalNearest(Args a);
    rt::Value intoScreen(Args a);
    rt::Value canView(Args a);
    rt::Value under(Args a);
    rt::Value moveHit(Args a);
    rt::Value setBounds(Args a);

    // Movement, orientation and animation.
    rt::Value moveDelta(Args a);
    rt::Value a_move(Args a);
    rt::Value a_moveTo(Args a);
    rt::Value a_movePath(Args a);
    rt::Value a_strafe(Args a);
    rt::Value a_moveXY(Args a);
    rt::Value a_moveZ(Args a);
    rt::Value a_push(Args a);
    rt::Value a_jump(Args a);
    rt::Value a_jumpForward(Args a);
    rt::Value setRotation(Args a);
    rt::Value lookAtPos(Args a);
    rt::Value lookAt(Args a);
    rt::Value lookDown(Args a);
    rt::Value lookUp(Args a);
    rt::Value lookLeft(Args a);
    rt::Value lookRight(Args a);
    rt::Value turn(Args a);
    rt::Value rotate(Args a);
    rt::Value a_angle(Args a);
    rt::Value a_rotTo(Args a);
    rt::Value a_lookFollow(Args a);

    // Talking: in resume mode the questions answer at once.
    rt::Value a_talk(Args a);
    rt::Value a_ask(Args a);
    rt::Value a_select(Args a);
    rt::Value a_think(Args a);
    rt::Value a_enigma(Args a);
    rt::Value a_quest(Args a);
    rt::Value a_action(Args a);
    rt::Value setIcon(Args a);
    rt::Value unlockName(Args a);
    rt::Value a_chooseName(Args a);

    // The sprite's state, fighters' aggression, and the operations on the sprite that wait.
    rt::Value get_visible(Args a);
    rt::Value set_visible(Args a);
    rt::Value get_isCollide(Args a);
    rt::Value set_isCollide(Args a);
    rt::Value get_speed(Args a);
    rt::Value set_speed(Args a);
    rt::Value get_animSpeed(Args a);
    rt::Value set_animSpeed(Args a);
    rt::Value get_scale(Args a);
    rt::Value set_scale(Args a);
    rt::Value get_alpha(Args a);
    rt::Value set_alpha(Args a);
    rt::Value get_frameCount(Args a);
    rt::Value get_currentFrame(Args a);
    rt::Value set_currentFrame(Args a);
    rt::Value get_weapon(Args a);
    rt::Value set_weapon(Args a);
    rt::Value expr(Args a);
    rt::Value get_forceAggro(Args a);
    rt::Value set_forceAggro(Args a);
    rt::Value isRemoved(Args a);
    rt::Value die(Args a);
    rt::Value setZ(Args a);
    rt::Value setLight(Args a);
    rt::Value a_jumpToPos(Args a);
    rt::Value a_play(Args a);
    rt::Value a_aplay(Args a);
    rt::Value a_fade(Args a);
    rt::Value a_scaleTo(Args a);

    // The walk step the entity model's `move` will take: the sprite moves by (dx, dy), then the
    // level corrects it when the object's moves are corrected. True when the sprite moved.
    bool moveBy(double dx, double dy);
    // The walking step of one update of dt.
    double walkStep(double dt) const;

    using Member = rt::Value (ScriptEntity::*)(Args);
    struct Entry {
        const char* name;
        Member m;
    };
    static std::span<const Entry> operations();
};

}  // namespace logic
