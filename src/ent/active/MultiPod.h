// The recording pod (`ent.active.MultiPod`): while on, the level script records the hero's moves
// (one sample per update), hangs callbacks on moments of a recording and saves it as a ghost of
// the hero that walks the recorded path again, in step with the other ghosts, running the
// callbacks as it passes them.
#pragma once

#include <memory>
#include <vector>

#include "ent/active/Active.h"

namespace ent {
class Npc;
}

namespace ent::active {

class Particles;

class MultiPod : public Active {
    QV_CLASS(MultiPod, Active)
public:
    struct Sample {
        double x = 0, y = 0, r = 0, t = 0;
        bool wp = false;
        rt::String anim;
        std::vector<rt::Value> ev;  // script callbacks run when a replay passes this sample
    };
    using Recording = std::shared_ptr<std::vector<Sample>>;
    struct Playback {
        double t = 0;
        rt::Ref<Npc> e;
        size_t cur = 0;
        Recording r;
    };

    double recordTime = 0;
    Recording record;  // null when not recording
    std::vector<Playback> playing;
    rt::Ref<Particles> parts;

    MultiPod();
    ~MultiPod() override;
    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void activate(bool a) override;

protected:
    void releaseCallbacks() override;

private:
    void replay(Playback& p, double dt);
};

}  // namespace ent::active
