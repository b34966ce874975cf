// Volume, mute, priority, fades and effects shared by channels and channel groups; and the sound
// group, which limits and mixes down the channels that play its sounds.
#pragma once

#include <optional>
#include <vector>

#include "hxd/snd/Effect.h"
#include "rt/Function.h"

namespace hxd::snd {

struct Fade {
    double start = 0;
    double duration = 0;
    double startVolume = 0;
    double targetVolume = 0;
    rt::Callback<void()> onEnd;
};

class ChannelBase : public rt::Object {
public:
    double priority = 0;
    bool mute = false;
    std::vector<rt::Ref<Effect>> effects;
    std::vector<rt::Ref<Effect>> bindedEffects;  // bound to the channel's source
    double volume = 0;
    std::optional<Fade> currentFade;
    double currentVolume = 0;  // computed by the last update

    void construct();
    // Cancels a running fade.
    void set_volume(double v);
    void fadeTo(double volume, double time = 1.0, rt::Callback<void()> onEnd = nullptr);
    void addEffect(rt::Ref<Effect> e) { effects.push_back(std::move(e)); }
    void removeEffect(const rt::Ref<Effect>& e);
    virtual void updateCurrentVolume(double now);
};

class ChannelGroup : public ChannelBase {
public:
    rt::String name;
    void construct(const rt::String& name);
};

class SoundGroup : public rt::Object {
public:
    rt::String name;
    double volume = 0;
    int maxAudible = 0;  // -1: no limit
    bool mono = false;   // stereo data is mixed down to one channel
    void construct(const rt::String& name);
};

}  // namespace hxd::snd
