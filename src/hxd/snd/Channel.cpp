// Channels: position bookkeeping, volume through the groups and effects, audible gain.
#include "hxd/snd/Channel.h"

#include "hxd/res/Sound.h"
#include "hxd/snd/Clock.h"
#include "hxd/snd/Manager.h"
#include "rt/StaticInit.h"

namespace hxd::snd {

int Channel::ID = 0;

QV_STATIC_INIT("hxd.snd.Channel") { Channel::ID = 0; }

void Channel::construct() {
    ChannelBase::construct();
    // Ids rise with creation; the manager's sort uses them as its last tie-break, newer first.
    id = ID++;
    audibleGain = 1.0;
    onEnd = [] {};
    set_position(0);
}

// Restamps the clock, so that a virtual channel advances from this moment. The flag makes the
// manager restart a bound source, so the manager clears it after its own position updates.
void Channel::set_position(double v) {
    lastStamp = Clock::now();
    positionChanged = true;
    position = v;
}

void Channel::set_pause(bool v) {
    // Without a new stamp on resume, the paused time would be added to a virtual channel's
    // position.
    if (!v) lastStamp = Clock::now();
    pause = v;
}

void Channel::queueSound(rt::Ref<res::Sound> s) { queue.push_back(std::move(s)); }

void Channel::stop() {
    if (manager) manager->releaseChannel(*this);
}

void Channel::updateCurrentVolume(double now) {
    ChannelBase::updateCurrentVolume(now);
    channelGroup->updateCurrentVolume(now);
    currentVolume *= channelGroup->currentVolume * soundGroup->volume;
    // The fade callbacks run above may have stopped this channel, which clears manager; effects
    // then no longer count.
    if (manager) {
        for (auto& e : channelGroup->effects) currentVolume *= e->getVolumeModifier();
        for (auto& e : effects) currentVolume *= e->getVolumeModifier();
    }
}

void Channel::calcAudibleGain(double now) {
    updateCurrentVolume(now);
    audibleGain = currentVolume;
    if (manager) {
        for (auto& e : channelGroup->effects) audibleGain = e->applyAudibleGainModifier(audibleGain);
        for (auto& e : effects) audibleGain = e->applyAudibleGainModifier(audibleGain);
    }
}

}  // namespace hxd::snd
