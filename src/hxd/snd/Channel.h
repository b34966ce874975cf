// One playing sound: its position, loop flag, queue of sounds to follow, and end callback. The
// sound manager binds it to an output source while it is audible and advances it by the clock
// while it is virtual.
#pragma once

#include "hxd/snd/ChannelBase.h"

namespace hxd::res {
class Sound;
}

namespace hxd::snd {

class Manager;
class Source;

class Channel : public ChannelBase {
public:
    static int ID;

    rt::Ref<Channel> next;
    Manager* manager = nullptr;  // while live; null once released
    rt::Ref<Source> source;
    int id = 0;
    rt::Ref<res::Sound> sound;
    double duration = 0;
    rt::Ref<SoundGroup> soundGroup;
    rt::Ref<ChannelGroup> channelGroup;
    double position = 0;
    bool pause = false;
    bool loop = false;
    double audibleGain = 0;
    double lastStamp = 0;
    bool isVirtual = false;
    bool positionChanged = false;  // set from outside: the source must restart there
    std::vector<rt::Ref<res::Sound>> queue;
    rt::Callback<void()> onEnd;

    void construct();
    void set_position(double v);
    void set_pause(bool v);
    void queueSound(rt::Ref<res::Sound> sound);
    void stop();
    void calcAudibleGain(double now);
    void updateCurrentVolume(double now) override;
};

}  // namespace hxd::snd
