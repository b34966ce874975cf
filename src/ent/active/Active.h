// The interactive level object (`ent.active.Active`): a scriptable entity with a kind name and an
// on/off state, stored by default in the progress record per level and cell, so that an object
// switched on stays on when the player comes back. The factory `Active.create` chooses the class
// by kind name; the kinds without a class of their own get their behaviour here (levers, lab doors
// and consoles, prison doors, battle markers, glitches, the volcano, the crater, smoke) and the
// level script drives them through named specials.
#pragma once

#include "ent/Actionable.h"
#include "rt/Map.h"

class Sprite;

namespace ent::active {

class Active : public Actionable {
    QV_CLASS(Active, Actionable)
public:
    bool persist = false;
    bool tempActiveFlag = false;
    int32_t uid = 0;  // the cell index trunc(x) + width * trunc(y) of the position constructed at
    rt::String akind;
    bool initDone = false;
    rt::Ref<Sprite> fx;  // an extra sprite a subclass shows with its state; removed on a change
    int32_t n = 0;
    rt::Ref<Active> sound;  // an ambient sound emitter owned by the object (glitches)
    double trot = 0;

    Active();
    ~Active() override;
    void construct(const rt::String& kind, double x, double y, const rt::String& id = rt::String(),
                   const rt::Value& value = rt::Value());

    // Builds the object of that kind at (x, y): the class and argument order of the kind's row.
    static rt::Ref<Active> create(const rt::String& kind, const rt::Value& value, double x, double y,
                                  const rt::String& id = rt::String());
    // The value's text (null for null) and flag (false for null), as the factory hands them over.
    static rt::String valueText(const rt::Value& v);
    static bool valueFlag(const rt::Value& v);

    // ---- overrides of the entity
    bool move(double dx, double dy) override;
    void update(double dt) override;
    void remove() override;
    bool collideWith(Entity* other) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;

    // ---- added, in slot order
    // Stores the state without showing it.
    virtual void setActive(bool a);
    // Changes the state and shows it; after construction a call that changes nothing does nothing.
    virtual void activate(bool a);

    bool isActive();
    // Whether the whole step to (x, y) is possible; the object stays where it was.
    bool canMoveTo(double x, double y);
    // The level's record of stored states (created when missing).
    rt::Ref<rt::IntMap> store();

    // The distance from the hero's centre to a glitch's disc centre (d: the disc's height offset).
    double glitchDistance(Entity* hero, double d) const;

protected:
    void releaseCallbacks() override;

private:
    void constructKind(const rt::Value& value);
    void activateKind(bool a);
    void specialGlow(const rt::Value& v, rt::Callback<void()> onEnd);
    void specialTurn(const rt::Value& v, rt::Callback<void()> onEnd);
    // The crater, the lava, the volcano's smoke and the boats (ActiveEffects.cpp).
    void constructCrater();
    void specialDisappear(rt::Callback<void()> onEnd);
    void specialExplode();
    void volcanoSmoke();
    // The past glitch's turning swirl (the antik picture or the world map's).
    void glitchSwirl(bool antik);
    void boatSteering();
    void boatUnderwater();
};

}  // namespace ent::active
