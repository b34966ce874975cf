// A sound file resource: its decoded-stream source (chosen by the file's first byte) and the
// channel of its last play.
#pragma once

#include "hxd/res/Resource.h"
#include "hxd/snd/Channel.h"
#include "hxd/snd/Data.h"

namespace hxd::res {

enum class SoundFormat { Wav, Mp3, OggVorbis };

class Sound : public Resource {
    QV_CLASS(Sound, Resource)
public:
    rt::Ref<snd::Data> data;        // made on first use
    rt::Ref<snd::Channel> channel;  // of the last play
    // Its data could not be read or decoded: the failure was reported once, and every later play
    // is silent (a channel already stopped) rather than reporting it again.
    bool failed = false;
    double lastPlay = 0;            // clock seconds of the last play

    // MP3 (an ID3 tag or a frame sync), Ogg Vorbis or WAV by the first byte.
    rt::Ref<snd::Data> getData();
    rt::Ref<snd::Channel> play(bool loop = false, double volume = 1.0, rt::Ref<snd::ChannelGroup> channelGroup = nullptr,
                               rt::Ref<snd::SoundGroup> soundGroup = nullptr);
    void stop();
    void dispose();

    static bool supportedFormat(SoundFormat f) { return f != SoundFormat::Mp3; }
    // No decoding thread.
    static bool startWorker() { return false; }
};

}  // namespace hxd::res

QV_ENUM(hxd::res::SoundFormat)
