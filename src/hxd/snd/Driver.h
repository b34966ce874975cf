// The output interface the sound manager talks to: sources, buffers and their queues, played
// positions, gains, the listener and the per-effect drivers. OpenAL is its implementation.
#pragma once

#include "hxd/snd/Data.h"
#include "hxd/snd/Listener.h"

namespace hxd::snd {

namespace openal {
class SourceHandle;
class BufferHandle;
}  // namespace openal
using SourceHandle = openal::SourceHandle;
using BufferHandle = openal::BufferHandle;
class EffectDriver;

// An abstract class rather than an interface record, so the manager can hold it by Ref.
class Driver : public rt::Object {
public:
    virtual rt::Ref<SourceHandle> createSource() = 0;
    virtual void playSource(SourceHandle& source) = 0;
    virtual void stopSource(SourceHandle& source) = 0;
    virtual void setSourceVolume(SourceHandle& source, double value) = 0;
    virtual rt::Ref<BufferHandle> createBuffer() = 0;
    virtual void destroyBuffer(BufferHandle& buffer) = 0;
    virtual void setBufferData(BufferHandle& buffer, const rt::Bytes& data, int size, SampleFormat format,
                               int channels, int samplingRate) = 0;
    virtual void queueBuffer(SourceHandle& source, BufferHandle& buffer, int sampleStart, bool endOfStream) = 0;
    virtual void unqueueBuffer(SourceHandle& source, BufferHandle& buffer) = 0;
    virtual int getProcessedBuffers(SourceHandle& source) = 0;
    virtual int getPlayedSampleCount(SourceHandle& source) = 0;
    virtual void setMasterVolume(double value) = 0;
    // `up` is normalised in place.
    virtual void setListenerParams(const h3d::Vector& position, const h3d::Vector& direction, h3d::Vector& up,
                                   const h3d::Vector* velocity) = 0;
    virtual void update() = 0;
    virtual rt::Ref<EffectDriver> getEffectDriver(const rt::String& type) = 0;
    // Closes the output (tests and tools; the program's driver lives as long as it runs).
    virtual void dispose() {}
};

}  // namespace hxd::snd
