// The one sound manager: channels and groups, the fixed pool of output sources, the cache of
// decoded buffers, streaming, and the per-frame update that decides what is audible. Without an
// output device every channel is virtual and follows the clock.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

#include "hxd/snd/Channel.h"
#include "hxd/snd/Listener.h"
#include "hxd/snd/Source.h"
#include "rt/MainLoop.h"

namespace hxd::snd {

class Manager : public rt::Object {
public:
    static double STREAM_DURATION;
    static int STREAM_BUFFER_SAMPLE_COUNT;
    static int BUFFER_QUEUE_LENGTH;
    static int MAX_SOURCES;
    static int SOUND_BUFFER_CACHE_SIZE;
    static int BUFFER_STREAM_SPLIT;
    static rt::Ref<Manager> instance;
    // Makes the output driver; the default opens OpenAL. Tests put their own output here.
    static std::function<rt::Ref<Driver>()> createDriver;

    double masterVolume = 0;
    rt::Ref<SoundGroup> masterSoundGroup;
    rt::Ref<ChannelGroup> masterChannelGroup;
    rt::Ref<Listener> listener;
    rt::Ref<rt::MainEvent> updateEvent;
    rt::Ref<rt::Bytes> cachedBytes;
    rt::Ref<rt::Bytes> resampleBytes;
    rt::Ref<Driver> driver;
    rt::Ref<Channel> channels;
    std::vector<rt::Ref<Source>> sources;
    double now = 0;
    int soundBufferCount = 0;
    std::unordered_map<rt::String, rt::Ref<Buffer>> soundBufferMap;
    std::vector<rt::Ref<Buffer>> freeStreamBuffers;  // most recently freed first
    std::vector<rt::Ref<Effect>> effectGC;
    int targetRate = 0;
    SampleFormat targetFormat = SampleFormat::UI8;
    int targetChannels = 0;

    static rt::Ref<Manager> get();
    // Stops everything, frees the buffers, closes the output and forgets the instance (tests, tools).
    static void shutdown();

    void construct();
    rt::Ref<Channel> play(const rt::Ref<res::Sound>& sound, rt::Ref<ChannelGroup> channelGroup = nullptr,
                          rt::Ref<SoundGroup> soundGroup = nullptr);
    void stopAll();
    void cleanCache();
    void update();
    void releaseChannel(Channel& c);

    // Buffers, streaming and format conversion.
    bool checkTargetFormat(Data& data, bool mono = false);
    rt::Ref<Buffer> getSoundBuffer(const rt::Ref<res::Sound>& sound, SoundGroup& group);
    void fillSoundBuffer(Buffer& buffer, rt::Ref<Data> data, bool mono = false);
    rt::Ref<Buffer> getStreamBuffer(Source& s, const rt::Ref<res::Sound>& sound, SoundGroup& group, int start);
    bool progressiveDecodeBuffer(Source& s, const rt::Ref<res::Sound>& sound, int start);
    bool queueBuffer(Source& s, const rt::Ref<res::Sound>& sound, int start);
    rt::Ref<Buffer> unqueueBuffer(Source& s);
    rt::Ref<rt::Bytes> getTmpBytes(int size);
    rt::Ref<rt::Bytes> getResampleBytes(int size);

private:
    // Inside a handler: whether the failure being handled is the sound's file failing to decode;
    // then the sound is named once on the console and plays silent from then on.
    bool silenced(res::Sound& sound);

    void releaseSource(Source& s);
    void updateVirtualChannels(double now);
    void sortChannels();
    void bindEffect(Channel& c, Source& s, const rt::Ref<Effect>& e);
    void unbindEffect(Channel& c, Source& s, const rt::Ref<Effect>& e);
    void updateEffects();
    void purgeCache();
};

}  // namespace hxd::snd
