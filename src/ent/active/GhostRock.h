// The ghost rock: a glowing rock of the 3D levels that fades out and back in on a timetable read
// from its level value ({t: shown seconds, t2: hidden seconds, delay: start offset}), adjusted by
// the difficulty; solid only while shown, and never around the hero. In 2D levels it is a plain
// solid block.
#pragma once

#include <optional>

#include "ent/active/Active.h"

namespace h3d::scene {
class PointLight;
}

namespace ent::active {

class GhostRock : public Active {
    QV_CLASS(GhostRock, Active)
public:
    // The timetable of a value at a difficulty, in sixtieths, after the start offset.
    struct Timetable {
        double time = 0;                // time spent in the current phase
        std::optional<double> maxRef;   // length of the current phase; none: the rock does not cycle
        std::optional<double> tmax, tmax2;
        double t1Ref = 0, t2Ref = 0;    // the phases in seconds after the adjustment
        bool hidden = false;            // the offset ended in the hidden phase
    };
    static Timetable timetable(const rt::Value& values, int32_t gameMode);

    double time = 0;
    std::optional<double> maxRef, tmax, tmax2;
    bool hidding = false;
    rt::Ref<h3d::scene::PointLight> pt;
    rt::Value values;
    double t1Ref = 0, t2Ref = 0;
    int32_t gameMode = 0;

    GhostRock();
    ~GhostRock() override;
    void construct(const rt::String& kind, const rt::Value& value, const rt::String& id, double x, double y);
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void remove() override;

    void setParams();
    void hide();
    void show();
    void fadeOut(double dt);
    // Whether the hero's box overlaps the rock's (a reappearing rock never traps the hero).
    bool overlapsHero();

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::active
