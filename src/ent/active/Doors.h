// The doors: `AutoDoor` opens while the hero stands in front of it and may be locked by a key item
// (unlocked once through the item chooser, or by a level flag named after the item);
// `UnlockDoor` (grids, cave doors) blocks while inactive; `NaturalDoor` (brambles) grows out of the
// ground when activated; `MineDoor` opens in front of a hero riding a mine cart and closes behind.
#pragma once

#include "ent/active/Active.h"

namespace ent::active {

class AutoDoor : public Active {
    QV_CLASS(AutoDoor, Active)
public:
    bool open = false;
    double size = 0;  // half-width of the zone in front of the door that opens it
    rt::Value itemRow;  // the key's row when locked (null when the value names no item)

    void construct(const rt::String& kind, const rt::Value& value, const rt::String& id, double x, double y);
    void update(double dt) override;
    void play(const rt::String& name, std::optional<Sprite::PlayOptions> options = std::nullopt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;

    // Whether the hero's feet at (hx, hy) stand in the opening zone (depth by era).
    bool inFront(double hx, double hy) const;
    // The action on a locked door: the item chooser, the key used up, or a refusal text.
    void lockScript(Continuation next);

private:
    void openNow();
    void closeNow();
};

class UnlockDoor : public Active {
    QV_CLASS(UnlockDoor, Active)
public:
    void construct(const rt::String& kind, const rt::Value& value, const rt::String& id, double x, double y);
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    void activate(bool a) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void update(double dt) override;
    int32_t sounds = 0;  // grid sounds played (for tests: a missing file plays nothing)
};

class NaturalDoor : public Active {
    QV_CLASS(NaturalDoor, Active)
public:
    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void activate(bool a) override;
};

enum class StateDoorMine { Open, Close };

class MineDoor : public Active {
    QV_CLASS(MineDoor, Active)
public:
    rt::String val;  // "up", "down", "left1", "left2", "right1", "right2"; null without a value
    std::optional<StateDoorMine> state;

    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    bool closeDoor();
    // Whether a rider facing `dir` at distance `dist` opens a door at this position.
    static bool opensFor(const rt::String& val, int32_t dir, double dist);
};

}  // namespace ent::active
