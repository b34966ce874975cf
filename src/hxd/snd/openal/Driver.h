// The OpenAL 1.1 output: one device and context, sources with buffer queues and played-position
// bookkeeping, gains, the listener (x mirrored) and the pitch and spatialization effect drivers.
#pragma once

#include <map>
#include <vector>

#include "hxd/snd/Driver.h"
#include "hxd/snd/EffectDriver.h"

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

namespace hxd::snd::openal {

class SourceHandle : public rt::Object {
public:
    unsigned inst = 0;
    int sampleOffset = 0;  // added to the OpenAL offset: frames played since the queue's start
    bool playing = false;
    int nextAuxiliarySend = 0;
    std::vector<int> freeAuxiliarySends;
    std::map<Effect*, int> effectToAuxiliarySend;
};

class BufferHandle : public rt::Object {
public:
    unsigned inst = 0;
    bool isEnd = false;  // the last queued use of this buffer ends its sound
};

class Driver : public hxd::snd::Driver {
public:
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int maxAuxiliarySends = 0;
    rt::Ref<rt::Bytes> tmpBytes;

    // Fails with "could not init openAL Driver" when no device or context can be had.
    void construct();
    rt::Ref<rt::Bytes> getTmpBytes(int size);

    rt::Ref<SourceHandle> createSource() override;
    void playSource(SourceHandle& source) override;
    void stopSource(SourceHandle& source) override;
    void setSourceVolume(SourceHandle& source, double value) override;
    rt::Ref<BufferHandle> createBuffer() override;
    void destroyBuffer(BufferHandle& buffer) override;
    void setBufferData(BufferHandle& buffer, const rt::Bytes& data, int size, SampleFormat format, int channels,
                       int samplingRate) override;
    void queueBuffer(SourceHandle& source, BufferHandle& buffer, int sampleStart, bool endOfStream) override;
    void unqueueBuffer(SourceHandle& source, BufferHandle& buffer) override;
    int getProcessedBuffers(SourceHandle& source) override;
    int getPlayedSampleCount(SourceHandle& source) override;
    void setMasterVolume(double value) override;
    void setListenerParams(const h3d::Vector& position, const h3d::Vector& direction, h3d::Vector& up,
                           const h3d::Vector* velocity) override;
    void update() override {}
    rt::Ref<EffectDriver> getEffectDriver(const rt::String& type) override;
    void dispose() override;
};

class PitchDriver : public EffectDriver {
public:
    void apply(Effect& e, SourceHandle& source) override;
    void unbind(Effect& e, SourceHandle& source) override;
};

class SpatializationDriver : public EffectDriver {
public:
    Driver* driver = nullptr;  // the driver that made it, kept and not used
    void bind(Effect& e, SourceHandle& source) override;
    void apply(Effect& e, SourceHandle& source) override;
    void unbind(Effect& e, SourceHandle& source) override;
};

}  // namespace hxd::snd::openal
