// The entity the hero and the level script act on (`ent.Actionable`): a script name, a free script
// value and the action, ally-power and hit hooks, with the four operations through which the heroes
// offer the action button and report strikes, powers and pushes.
#pragma once

#include "ent/Entity.h"

namespace ent {

class Actionable : public Entity {
    QV_CLASS(Actionable, Entity)
public:
    using Continuation = rt::Callback<void()>;

    rt::String id;
    rt::Value scriptValue;
    rt::Callback<void(Continuation)> script;  // the action hook
    rt::Callback<void(rt::String, int32_t, Continuation)> powerScript;
    rt::Callback<void(Continuation)> onHitScript;

    void construct(const EntityKind& kind, double x, double y) { Entity::construct(kind, x, y); }

    // ---- virtual operations added, in slot order
    // The text the hero shows for its action button here; null: no action.
    virtual rt::String getActionTip() { return rt::String(); }
    virtual void heroHit();
    // The action button: false (nothing run) under a script lock or without a hook.
    virtual bool heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd);
    virtual bool powerAction(const rt::String& power, int32_t level, Continuation next);
    virtual bool pushAction(double) { return false; }

    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;

protected:
    void releaseCallbacks() override;
};

}  // namespace ent
