// OpenAL 1.1 calls of the sound output.
#include "hxd/snd/openal/Driver.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cfloat>
#include <cstdarg>
#include <cstdlib>

// ALSA's error handler alone (its error header needs va_list, and its global header first).
#include <alsa/global.h>
#include <alsa/error.h>

#include "hxd/snd/effect/Pitch.h"
#include "hxd/snd/effect/Spatialization.h"
#include "rt/Error.h"
#include "rt/Log.h"

namespace hxd::snd::openal {

namespace {
// Plays sound through one OpenAL device and context, which construct opens and makes current
// before other calls can work. Buffers are filled, queued on a source and unqueued once processed;
// queueBuffer and unqueueBuffer keep the source's sampleOffset in step with the queue, and
// getPlayedSampleCount adds it to OpenAL's own offset. Effect drivers write source properties in
// apply and put neutral ones back in unbind. World x is negated for the listener and the sources
// alike, so both stay in one mirrored space.
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// The sound libraries' own messages (the sound server's and device's complaints on a machine without
// one) stay off the console unless it is verbose: the sound library reads its log level once, at
// its first call, and the device library under it reports through the handler set here. A log
// level the user set is kept.
void quietSoundLibraries() {
    if (rt::log::console().info) return;
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    snd_lib_error_set_handler(dropAlsaMessage);
}
}  // namespace

void Driver::construct() {
    tmpBytes = rt::Bytes::alloc(24);
    // Has to come before alcOpenDevice, which would already read the log level.
    quietSoundLibraries();
    device = alcOpenDevice(nullptr);
    if (!device) rt::throwError("could not init openAL Driver");
    context = alcCreateContext(device, nullptr);
    if (!context) {
        alcCloseDevice(device);
        // Cleared so that a later dispose does not close the device a second time.
        device = nullptr;
        rt::throwError("could not init openAL Driver");
    }
    // The al* calls act on the current context, so the error check below and the other methods
    // depend on this.
    alcMakeContextCurrent(context);
    // Stays 0 when the device does not know the query, meaning no auxiliary sends.
    ALCint sends = 0;
    alcGetIntegerv(device, 0x20003 /* ALC_MAX_AUXILIARY_SENDS */, 1, &sends);
    alcGetError(device);  // the query is an extension's: without it the device reports an error, not a failure
    maxAuxiliarySends = sends;
    if (alGetError() != AL_NO_ERROR) rt::throwError("could not init openAL Driver");
}

// Hands out one shared scratch block that grows but does not shrink: from 24 bytes, a request for
// 100 allocates 100, and a later one for 50 gets the same 100. Growing drops the old contents, and
// the next user overwrites what is there.
rt::Ref<rt::Bytes> Driver::getTmpBytes(int size) {
    if (tmpBytes->length() < size) tmpBytes = rt::Bytes::alloc(size_t(size));
    return tmpBytes;
}

rt::Ref<SourceHandle> Driver::createSource() {
    auto s = rt::create<SourceHandle>();
    ALuint name = 0;
    alGenSources(1, &name);
    if (alGetError() != AL_NO_ERROR) rt::throwError("could not create source");
    s->inst = name;
    // A relative source at its default position sits on the listener, so it plays without distance
    // attenuation until a SpatializationDriver binds to it.
    alSourcei(name, AL_SOURCE_RELATIVE, AL_TRUE);
    return s;
}

void Driver::playSource(SourceHandle& s) {
    alSourcePlay(s.inst);
    // Records that the source is meant to play, even after it runs out of buffers; queueBuffer
    // reads this to restart it.
    s.playing = true;
}

void Driver::stopSource(SourceHandle& s) {
    alSourceStop(s.inst);
    // Keeps queueBuffer from restarting a source that was stopped on purpose.
    s.playing = false;
}

void Driver::setSourceVolume(SourceHandle& s, double v) { alSourcef(s.inst, AL_GAIN, float(v)); }

rt::Ref<BufferHandle> Driver::createBuffer() {
    auto b = rt::create<BufferHandle>();
    ALuint name = 0;
    alGenBuffers(1, &name);
    b->inst = name;
    return b;
}

// OpenAL refuses to delete a buffer still queued on a source, so unqueue it first.
void Driver::destroyBuffer(BufferHandle& b) {
    ALuint name = b.inst;
    alDeleteBuffers(1, &name);
}

void Driver::setBufferData(BufferHandle& b, const rt::Bytes& data, int size, SampleFormat format, int channels,
                           int rate) {
    ALenum f;
    if (format == SampleFormat::UI8)
        f = channels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
    else
        f = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    // alBufferData reads size bytes from a bare pointer, so the range is checked here. It copies
    // them, and the caller may reuse data afterwards.
    if (size < 0 || size > data.length()) rt::throwOutsideBounds();
    alBufferData(b.inst, f, data.data.data(), size, rate);
}

void Driver::queueBuffer(SourceHandle& s, BufferHandle& b, int sampleStart, bool endOfStream) {
    ALuint name = b.inst;
    alSourceQueueBuffers(s.inst, 1, &name);
    // OpenAL wants the buffers of one queue to share format and rate, hence the message.
    if (alGetError() != AL_NO_ERROR) rt::throwError("Failed to queue buffers : format differs");
    ALint state = 0;
    alGetSourcei(s.inst, AL_SOURCE_STATE, &state);
    // A playing source just runs on into the new buffer; a stopped one needs its position set and
    // perhaps a restart.
    if (state == AL_STOPPED) {
        if (sampleStart > 0) {
            alSourcei(s.inst, AL_SAMPLE_OFFSET, sampleStart);
            // Cancels the skipped frames so that counting starts at 0: with sampleStart 1000,
            // OpenAL's offset 1500 reads as 500 played.
            s.sampleOffset = -sampleStart;
        } else {
            s.sampleOffset = 0;
        }
        // A source that ran dry restarts by itself.
        if (s.playing) alSourcePlay(s.inst);
    }
    // Read by unqueueBuffer when this buffer leaves the queue.
    b.isEnd = endOfStream;
}

// OpenAL removes from the front of the queue and writes the removed name back into name, so b has
// to be the oldest buffer and already processed.
void Driver::unqueueBuffer(SourceHandle& s, BufferHandle& b) {
    ALuint name = b.inst;
    alSourceUnqueueBuffers(s.inst, 1, &name);
    ALint size = 0, bits = 0, channels = 0;
    alGetBufferi(name, AL_SIZE, &size);
    alGetBufferi(name, AL_BITS, &bits);
    alGetBufferi(name, AL_CHANNELS, &channels);
    // OpenAL's offset counts from the start of the remaining queue, so the removed frames move
    // into sampleOffset. For 8820 bytes of 16-bit stereo that is 8820 / (2 * 16 * 0.125) = 2205
    // frames. After an end buffer the count starts again for the next sound.
    if (b.isEnd)
        s.sampleOffset = 0;
    else if (channels > 0 && bits > 0)
        s.sampleOffset += int(size / (channels * bits * 0.125));
}

int Driver::getProcessedBuffers(SourceHandle& s) {
    ALint n = 0;
    alGetSourcei(s.inst, AL_BUFFERS_PROCESSED, &n);
    return n;
}

int Driver::getPlayedSampleCount(SourceHandle& s) {
    ALint offset = 0;
    alGetSourcei(s.inst, AL_SAMPLE_OFFSET, &offset);
    int v = s.sampleOffset + offset;
    // The sum is negative while a source queued with a start offset has not reached it, for
    // example -1000 + 0.
    return v < 0 ? 0 : v;
}

void Driver::setMasterVolume(double v) { alListenerf(AL_GAIN, float(v)); }

void Driver::setListenerParams(const h3d::Vector& pos, const h3d::Vector& dir, h3d::Vector& up, const h3d::Vector* vel) {
    alListener3f(AL_POSITION, float(-pos.x), float(pos.y), float(pos.z));
    // Normalizes the caller's vector in place.
    up.normalize();
    // OpenAL takes the forward vector first, then up.
    ALfloat o[6] = {float(-dir.x), float(dir.y), float(dir.z), float(-up.x), float(up.y), float(up.z)};
    alListenerfv(AL_ORIENTATION, o);
    // Without a velocity the listener keeps the last one set.
    if (vel) alListener3f(AL_VELOCITY, float(-vel->x), float(vel->y), float(vel->z));
}

rt::Ref<EffectDriver> Driver::getEffectDriver(const rt::String& type) {
    if (type == "pitch") return rt::create<PitchDriver>();
    if (type == "spatialization") {
        auto d = rt::create<SpatializationDriver>();
        d->driver = this;
        return d;
    }
    // Other effect types get the base driver, so callers need no null check.
    return rt::create<EffectDriver>();
}

void Driver::dispose() {
    // A context has to be released before it is destroyed, and a device closed after its contexts.
    // The pointers are then nulled, so a second call skips both steps.
    alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
}

void PitchDriver::apply(Effect& e, SourceHandle& s) {
    // The cast is unchecked: it relies on this driver being paired with effects of type "pitch".
    alSourcef(s.inst, AL_PITCH, float(static_cast<effect::Pitch&>(e).value));
}

void PitchDriver::unbind(Effect& e, SourceHandle& s) { alSourcef(s.inst, AL_PITCH, 1.0f); }

void SpatializationDriver::bind(Effect& e, SourceHandle& s) { alSourcei(s.inst, AL_SOURCE_RELATIVE, AL_FALSE); }

// Mirrors x as setListenerParams does; changing one without the other would misplace sources
// relative to the listener. The fade distance is not sent, since getVolumeModifier accounts for
// it.
void SpatializationDriver::apply(Effect& e, SourceHandle& s) {
    auto& sp = static_cast<effect::Spatialization&>(e);
    alSource3f(s.inst, AL_POSITION, float(-sp.position->x), float(sp.position->y), float(sp.position->z));
    alSource3f(s.inst, AL_VELOCITY, float(-sp.velocity->x), float(sp.velocity->y), float(sp.velocity->z));
    alSource3f(s.inst, AL_DIRECTION, float(-sp.direction->x), float(sp.direction->y), float(sp.direction->z));
    alSourcef(s.inst, AL_REFERENCE_DISTANCE, float(sp.referenceDistance));
    alSourcef(s.inst, AL_ROLLOFF_FACTOR, float(sp.rollOffFactor));
    // The largest float stands for no maximum and also overwrites a limit left by an earlier
    // apply.
    alSourcef(s.inst, AL_MAX_DISTANCE, sp.maxDistance ? float(*sp.maxDistance) : FLT_MAX);
}

// Puts the source back on the listener, as createSource left it. The distance settings keep their
// last values until the next apply rewrites them.
void SpatializationDriver::unbind(Effect& e, SourceHandle& s) {
    alSourcei(s.inst, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s.inst, AL_POSITION, 0, 0, 0);
    alSource3f(s.inst, AL_VELOCITY, 0, 0, 0);
    alSource3f(s.inst, AL_DIRECTION, 0, 0, 0);
}

}  // namespace hxd::snd::openal
