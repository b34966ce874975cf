// The chest (`ent.active.Chest`, kinds "Chest" and "FalseChest"): opened by the hero's action
// button, it hands its card or item to the rules service, fades out and stays opened for good. A
// "FalseChest" never opens nor stores a state.
#pragma once

#include "ent/active/Active.h"

namespace ent::active {

class Chest : public Active {
    QV_CLASS(Chest, Active)
public:
    rt::String item;
    rt::Value card;  // the card row; null when the chest holds no card

    void construct(const rt::String& kind, const rt::String& item, const rt::String& id, double x, double y);
    void setActive(bool a) override;
    void activate(bool a) override;
    void update(double dt) override;
    bool heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) override;

    // What opening gives, in the order the content is chosen.
    enum class Content { Card, Item, Something, Unknown, ScriptOnly, Empty };
    Content content() const;
    // The finishing step shared with the box: fade out, run the action script or end at once.
    static void finish(Active& a, rt::Callback<void()> onEnd);

private:
    bool isFalse() const { return akind == rt::String("FalseChest"); }
    void give(rt::Callback<void()> onEnd);
};

}  // namespace ent::active
