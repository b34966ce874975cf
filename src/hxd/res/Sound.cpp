// Sound resources: format detection and playing through the sound manager.
#include "hxd/res/Sound.h"

#include "hxd/snd/Clock.h"
#include "hxd/snd/DecodeFailure.h"
#include "hxd/snd/Manager.h"
#include "hxd/snd/Mp3Data.h"
#include "hxd/snd/OggData.h"
#include "hxd/snd/WavData.h"
#include "rt/Reflect.h"
#include "rt/Error.h"

QV_ENUM_IMPL(hxd::res::SoundFormat, "hxd.res.SoundFormat", Wav, Mp3, OggVorbis);

namespace hxd::res {

rt::Ref<snd::Data> Sound::getData() {
    if (data) return data;
    // A damaged sound names its file, as a failure of the file rather than of the program.
    data = snd::DecodeFailure::reading(entry->get_path(), [&]() -> rt::Ref<snd::Data> {
        auto bytes = entry->getBytes();
        if (bytes->length() == 0) rt::throwError("Eof");
        switch (bytes->get(0)) {
            case 73:
            case 255: return rt::create<snd::Mp3Data>(bytes);
            case 79: return rt::create<snd::OggData>(bytes);
            case 82: return rt::create<snd::WavData>(bytes);
            default: rt::throwError(rt::Value("Unsupported sound format " + toString()));
        }
    });
    return data;
}

rt::Ref<snd::Channel> Sound::play(bool loop, double volume, rt::Ref<snd::ChannelGroup> channelGroup,
                                  rt::Ref<snd::SoundGroup> soundGroup) {
    lastPlay = snd::Clock::now();
    auto c = snd::Manager::get()->play(rt::Ref<Sound>(this), std::move(channelGroup), std::move(soundGroup));
    c->loop = loop;
    c->set_volume(volume);
    // The silent channel of a sound that failed is never live, so the manager never releases it:
    // kept here, it and the sound would hold each other.
    channel = c->manager ? c : nullptr;
    return c;
}

void Sound::stop() {
    if (channel) {
        rt::Ref<snd::Channel> c = channel;
        c->stop();
        channel = nullptr;
    }
}

void Sound::dispose() {
    stop();
    data = nullptr;
}

}  // namespace hxd::res

QV_REFLECT(hxd::res::Sound, "hxd.res.Sound") {
    b.constructor<rt::Ref<hxd::fs::FileEntry>>();
    b.field("lastPlay", &hxd::res::Sound::lastPlay);
}
