// Volumes and fades of channels and channel groups.
#include "hxd/snd/ChannelBase.h"

#include <algorithm>

#include "hxd/snd/Clock.h"

namespace hxd::snd {

void ChannelBase::construct() {
    priority = 0;
    mute = false;
    volume = 1.0;
}

void ChannelBase::set_volume(double v) {
    currentFade.reset();
    volume = v;
}

void ChannelBase::fadeTo(double target, double time, rt::Callback<void()> onEnd) {
    // Starts from the present volume and replaces a running fade, whose callback is then not
    // called.
    currentFade = Fade{Clock::now(), time, volume, target, std::move(onEnd)};
}

void ChannelBase::removeEffect(const rt::Ref<Effect>& e) {
    auto it = std::find(effects.begin(), effects.end(), e);
    if (it != effects.end()) effects.erase(it);
}

void ChannelBase::updateCurrentVolume(double now) {
    if (currentFade) {
        Fade& f = *currentFade;
        if (now - f.start >= f.duration) {
            // Copied first, because set_volume() destroys the fade that f refers to. The callback
            // runs last and may start a new fade.
            auto onEnd = f.onEnd;
            set_volume(f.targetVolume);
            if (onEnd) onEnd();
        } else {
            // Linear: from 1 to 0 over 2 seconds, 0.5 seconds in gives 1 + 0.25 * (0 - 1) = 0.75.
            volume = f.startVolume + (now - f.start) / f.duration * (f.targetVolume - f.startVolume);
        }
    }
    currentVolume = volume;
}

void ChannelGroup::construct(const rt::String& n) {
    ChannelBase::construct();
    name = n;
}

void SoundGroup::construct(const rt::String& n) {
    name = n;
    volume = 1.0;
    maxAudible = -1;
    mono = false;
}

}  // namespace hxd::snd
