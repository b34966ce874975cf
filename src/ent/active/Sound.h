// The ambient sound emitter (`ent.active.Sound`): an invisible object whose looping sound fades in
// as the hero comes near and out as the hero leaves (15 tiles in the 2D eras, 30 in 3D, divided by
// its distance factor). The id names the sound under "sfxBank/env/".
#pragma once

#include "ent/active/Active.h"

namespace hxd::res {
class Sound;
}
namespace hxd::snd {
class Channel;
}

namespace ent::active {

class Sound : public Active {
    QV_CLASS(Sound, Active)
public:
    double dist = 0;
    rt::Ref<hxd::snd::Channel> chan;
    rt::Ref<hxd::res::Sound> sfx;

    Sound();
    ~Sound() override;
    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void update(double dt) override;
    void remove() override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;

    // The hearing distance u of the hero (doubled in the 2D eras) and the loop's target volume there.
    double heardDistance(bool doubled2d);
    static double targetVolume(double u);

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::active
