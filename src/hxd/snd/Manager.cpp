// The sound manager's per-frame update, channel lifetimes, buffer cache and streaming.
#include "hxd/snd/Manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "hxd/impl/Tmp.h"
#include "hxd/res/LoadFailure.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Clock.h"
#include "hxd/snd/DecodeFailure.h"
#include "hxd/snd/openal/Driver.h"
#include "rt/Error.h"
#include "rt/Log.h"
#include "rt/StaticInit.h"

namespace hxd::snd {

// Sounds lasting up to this many seconds are loaded whole and cached; longer ones are streamed in
// parts. The static-init block below assigns the same numbers again, so change both together.
double Manager::STREAM_DURATION = 5.0;
// Frames in one stream part: one second at 44100 Hz, two seconds at 22050 Hz.
int Manager::STREAM_BUFFER_SAMPLE_COUNT = 44100;
// update() adds a buffer to a playing source while fewer than this many are queued.
int Manager::BUFFER_QUEUE_LENGTH = 2;
// Also the number of channels that can be audible at once; the rest become virtual.
int Manager::MAX_SOURCES = 16;
// Reaching this count starts a purge. It is no hard limit, as the purge spares buffers that are in
// use or were used recently.
int Manager::SOUND_BUFFER_CACHE_SIZE = 256;
// The next stream part is decoded over this many updates, to spread the cost: (44100 + 15) / 16 =
// 2757 frames at a time.
int Manager::BUFFER_STREAM_SPLIT = 16;
rt::Ref<Manager> Manager::instance;
// Can be replaced before the manager is created; an empty function or a null result leaves the
// manager without output.
std::function<rt::Ref<Driver>()> Manager::createDriver = [] { return rt::Ref<Driver>(rt::create<openal::Driver>()); };

QV_STATIC_INIT("hxd.snd.Manager") {
    Manager::STREAM_DURATION = 5.0;
    Manager::STREAM_BUFFER_SAMPLE_COUNT = 44100;
    Manager::BUFFER_QUEUE_LENGTH = 2;
    Manager::MAX_SOURCES = 16;
    Manager::SOUND_BUFFER_CACHE_SIZE = 256;
    Manager::BUFFER_STREAM_SPLIT = 16;
}

namespace {
// A decoded buffer larger than this is refused: sample counts and rates come from the file.
constexpr int64_t kMaxDecodedBytes = int64_t(1) << 28;

// The limit is 268435456 bytes, or 67108864 frames of 16-bit stereo. Callers compute sizes in 64
// bits and check them here before any int arithmetic, which could overflow.
void checkDecodedSize(int64_t bytes, const res::Sound& sound) {
    if (bytes < 0 || bytes > kMaxDecodedBytes) DecodeFailure::raise("Sound too large to decode: " + sound.toString());
}

// A step that decodes the sound's file: what fails there is the file's fault.
template <class F>
auto decoding(const res::Sound& sound, F&& step) -> decltype(step()) {
    return DecodeFailure::reading(sound.toString(), step);
}
}  // namespace

// Call this from inside a catch block: it rethrows the exception being handled in order to look at
// its type. On false the caller's own throw still passes on the original exception, since the
// handlers in here have ended by then.
bool Manager::silenced(res::Sound& sound) {
    try {
        throw;
    } catch (const rt::Error& e) {
        if (!e.as<DecodeFailure>()) return false;
        // From now on play() returns a stopped channel for this sound without decoding it or
        // warning again.
        sound.failed = true;
        rt::log::warning(e.message().utf8() + "; the sound plays silent");
        return true;
    } catch (...) {
        return false;
    }
}

rt::Ref<Manager> Manager::get() {
    if (!instance) {
        instance = rt::create<Manager>();
        Manager* m = instance.get();
        // The callback holds a plain pointer, which stays valid because shutdown() stops the event
        // before it drops the instance.
        instance->updateEvent = rt::MainLoop::add([m] { m->update(); });
        instance->updateEvent->isBlocking = false;
    }
    return instance;
}

void Manager::shutdown() {
    if (!instance) return;
    // Keeps the manager alive until the end of this method, after instance has been cleared. A
    // later get() builds a new one.
    rt::Ref<Manager> m = instance;
    // Comes first, so that sources give back their queued buffers before those are destroyed, and
    // all of it happens while the driver still exists.
    m->stopAll();
    if (m->updateEvent) m->updateEvent->stop();
    m->updateEvent = nullptr;
    if (m->driver) {
        for (auto& [key, b] : m->soundBufferMap) b->dispose(*m->driver);
        for (auto& b : m->freeStreamBuffers) b->dispose(*m->driver);
        m->driver->dispose();
    }
    m->soundBufferMap.clear();
    m->soundBufferCount = 0;
    m->freeStreamBuffers.clear();
    m->sources.clear();
    m->driver = nullptr;
    instance = nullptr;
}

void Manager::construct() {
    try {
        driver = createDriver ? createDriver() : nullptr;
    } catch (const rt::Error& e) {
        // A failure given as text counts as having no device; other errors go on to the caller.
        if (!e.value().isString()) throw;
        driver = nullptr;
        // Without a device every channel plays virtually: said once a run, and the game goes on.
        static bool told = false;
        if (!told) rt::log::warning("no sound device: the game plays silent");
        told = true;
    }
    masterVolume = 1.0;
    masterSoundGroup = rt::create<SoundGroup>("master");
    masterChannelGroup = rt::create<ChannelGroup>("master");
    listener = rt::create<Listener>();
    soundBufferCount = 0;
    if (driver) {
        for (int i = 0; i < MAX_SOURCES; i++) sources.push_back(rt::create<Source>(*driver));
    }
    // Starting sizes; getTmpBytes() and getResampleBytes() replace these blocks with larger ones
    // on demand.
    cachedBytes = rt::Bytes::alloc(24);
    resampleBytes = rt::Bytes::alloc(size_t(STREAM_BUFFER_SAMPLE_COUNT) * 2);
}

// Creates the channel and puts it at the head of the list, but starts no output: the next update()
// decides whether it is audible and binds a source. A sound that cannot be decoded gives a channel
// without a manager, on which stop() does nothing.
rt::Ref<Channel> Manager::play(const rt::Ref<res::Sound>& sound, rt::Ref<ChannelGroup> channelGroup,
                               rt::Ref<SoundGroup> soundGroup) {
    if (!soundGroup) soundGroup = masterSoundGroup;
    if (!channelGroup) channelGroup = masterChannelGroup;
    // A sound that failed to decode was named then: a stopped channel, which plays and ends nothing.
    auto silent = [&] {
        auto c = rt::create<Channel>();
        c->sound = sound;
        c->soundGroup = soundGroup;
        c->channelGroup = channelGroup;
        return c;
    };
    if (sound->failed) return silent();
    rt::Ref<Data> data;
    try {
        data = sound->getData();
        // Zero frames would mean a duration of 0, with which a channel has nothing to play or loop
        // over.
        if (data->samples == 0) DecodeFailure::raise(sound->toString() + " has no samples");
    } catch (...) {
        if (!silenced(*sound)) throw;
        return silent();
    }
    auto c = rt::create<Channel>();
    c->sound = sound;
    c->duration = data->get_duration();
    c->manager = this;
    c->soundGroup = soundGroup;
    c->channelGroup = channelGroup;
    // Without a driver update() skips the audibility pass, so the channel has to be virtual from
    // the start to advance at all.
    c->isVirtual = !driver;
    c->next = channels;
    channels = c;
    return c;
}

void Manager::stopAll() {
    while (channels) releaseChannel(*channels);
}

// Drops every cached buffer that no source has queued, however recently it was used; purgeCache()
// goes by age as well.
void Manager::cleanCache() {
    for (auto it = soundBufferMap.begin(); it != soundBufferMap.end();) {
        if (it->second->refs == 0) {
            if (driver) it->second->dispose(*driver);
            it = soundBufferMap.erase(it);
            soundBufferCount--;
        } else {
            ++it;
        }
    }
}

// Takes the channel off the list, frees its source and detaches it from the manager. onEnd is not
// called. Because next is cleared, a loop over the list must fetch the following channel before it
// calls anything that may end up here.
void Manager::releaseChannel(Channel& c) {
    // Makes a second release do nothing, for instance when a callback has already stopped the
    // channel.
    if (!c.manager) return;
    // The list may hold the last reference to the channel.
    rt::Ref<Channel> keep(&c);
    if (channels.get() == &c) {
        channels = c.next;
    } else {
        for (Channel* p = channels.get(); p; p = p->next.get()) {
            if (p->next.get() == &c) {
                p->next = c.next;
                break;
            }
        }
    }
    c.effects.clear();
    // Must come before bindedEffects is cleared, since releaseSource() uses that list to unbind
    // the effects from the source.
    if (c.source) releaseSource(*c.source);
    c.currentFade.reset();
    c.bindedEffects.clear();
    c.next = nullptr;
    c.manager = nullptr;
    // The sound may have been given another channel meanwhile, which must stay.
    if (c.sound && c.sound->channel.get() == &c) c.sound->channel = nullptr;
}

void Manager::releaseSource(Source& s) {
    rt::Ref<Source> keep(&s);
    if (rt::Ref<Channel> c = s.channel) {
        // A copy, because unbindEffect() erases from the channel's own list.
        auto bound = c->bindedEffects;
        for (auto& e : bound) unbindEffect(*c, s, e);
        c->bindedEffects.clear();
        c->source = nullptr;
        s.channel = nullptr;
    }
    if (s.playing) {
        s.playing = false;
        // Stopped before the queue is emptied: OpenAL gives back only buffers that a source has
        // finished, and stopping marks all of them as finished.
        driver->stopSource(*s.handle);
        // No real gain is negative, so the next channel on this source has its volume sent even if
        // it equals the old one.
        s.volume = -1.0;
    }
    while (!s.buffers.empty()) unqueueBuffer(s);
    // A free source keeps nothing of its last stream: which source a sound gets depends on when
    // the device finished the others, so a kept decode buffer or sound would outlive its use for
    // as long as chance leaves that source idle.
    s.streamSound = nullptr;
    s.streamBuffer = nullptr;
    s.streamStart = 0;
    s.streamPos = 0;
}

// Runs in a fixed order: follow the sources, choose the audible channels, free and bind sources,
// send the output, then advance the virtual channels. Callbacks run along the way and may stop
// channels, so channels are held by reference and checked again after such calls.
void Manager::update() {
    // Kept in the member, because unbindEffect() and updateEffects() measure effect ages by it.
    now = Clock::now();
    if (!driver) {
        updateVirtualChannels(now);
        return;
    }

    // Sources: take finished buffers off, follow positions, top up queues.
    for (auto& sp : sources) {
        rt::Ref<Source> s = sp;
        rt::Ref<Channel> c = s->channel;
        if (!c) continue;
        // The position was set from outside. The source is freed here, and the binding pass below
        // starts the channel again at the new place if it is audible.
        if (c->positionChanged) {
            releaseSource(*s);
            continue;
        }
        int processed = driver->getProcessedBuffers(*s->handle);
        rt::Ref<Buffer> last;
        bool lost = false;
        for (int k = 0; k < processed; k++) {
            last = unqueueBuffer(*s);
            if (!last->isEnd) continue;
            c->sound = last->sound;
            // The finished buffer may belong to a sound queued after the channel's present one, so
            // sound and duration are taken from it. onEnd then sees the position at the end.
            c->duration = last->sound->getData()->get_duration();
            c->set_position(c->duration);
            // set_position() raised the flag; left up, it would restart the source at the next
            // update.
            c->positionChanged = false;
            c->onEnd();
            // Whatever follows in the queue begins at frame 0, so the offset of the first start no
            // longer applies.
            s->start = 0;
            // The callback may have stopped the channel or moved it elsewhere.
            if (s->channel != c) {
                lost = true;
                break;
            }
        }
        if (lost) continue;
        if (!s->buffers.empty()) {
            Buffer& oldest = *s->buffers.front();
            c->sound = oldest.sound;
            c->duration = oldest.sound->getData()->get_duration();
            int played = std::max(0, driver->getPlayedSampleCount(*s->handle));
            // The start offset plus the frames played, in seconds: (22050 + 11025) / 44100 = 0.75.
            c->set_position(double(s->start + played) / oldest.sampleRate);
            c->positionChanged = false;
            if (int(s->buffers.size()) < BUFFER_QUEUE_LENGTH) {
                rt::Ref<Buffer> b = s->buffers.back();
                // Chosen in the same order as the branches below, so that a failure is charged to
                // the sound that was being queued.
                rt::Ref<res::Sound> next = !b->isEnd ? b->sound : !c->queue.empty() ? c->queue.front() : b->sound;
                try {
                    if (!b->isEnd) {
                        // Goes on where the newest part ends: a part from 0 with 44100 frames is
                        // followed by one from frame 44100.
                        queueBuffer(*s, b->sound, b->start + b->samples);
                    } else if (!c->queue.empty()) {
                        // The sound leaves the waiting list only once it is queued. A false result
                        // means its first part is still being decoded, and the next update tries
                        // again.
                        if (queueBuffer(*s, c->queue.front(), 0)) c->queue.erase(c->queue.begin());
                    } else if (c->loop) {
                        queueBuffer(*s, b->sound, 0);
                    }
                } catch (...) {
                    // A stream that cannot be decoded further is stopped, and named once.
                    releaseChannel(*c);
                    if (!silenced(*next)) throw;
                }
            }
            continue;
        }
        // The source has run out of buffers. The channel ends, goes on to its next sound, loops,
        // or resumes a stream, and in the last three cases it is bound afresh below.
        double pos = c->position;
        if (last && last->isEnd) {
            if (c->queue.empty() && !c->loop) {
                releaseChannel(*c);
                continue;
            }
            if (!c->queue.empty()) {
                c->sound = c->queue.front();
                c->queue.erase(c->queue.begin());
                c->duration = c->sound->getData()->get_duration();
            }
            pos = 0;
        } else if (last) {
            // A stream ran dry before its next part was ready, so it resumes after the last frame
            // played: (44100 + 44100) / 44100 = 2 seconds.
            pos = double(last->start + last->samples) / last->sampleRate;
        }
        c->set_position(pos);
        releaseSource(*s);
    }

    // Audibility, order and limits.
    // A fade that ends here may stop (release) its channel: each is held while it is worked on.
    for (rt::Ref<Channel> c = channels; c;) {
        // Fetched before the gain is computed, since a fade callback may release c and so clear
        // its next.
        rt::Ref<Channel> next = c->next;
        c->calcAudibleGain(now);
        // Paused, muted or practically inaudible channels need no source.
        c->isVirtual = c->pause || c->mute || c->channelGroup->mute || c->audibleGain < 1e-5;
        c = next;
    }
    sortChannels();
    {
        int audible = 0;
        std::unordered_map<SoundGroup*, int> perGroup;
        // The sort puts virtual channels last, so the walk can stop at the first one. As the list
        // is in order of importance, the limits fall on the least important channels.
        for (Channel* c = channels.get(); c && !c->isVirtual; c = c->next.get()) {
            if (audible >= int(sources.size())) {
                c->isVirtual = true;
                continue;
            }
            if (c->soundGroup->maxAudible >= 0) {
                // Counted before comparing: with a limit of 2 the third channel reaches 3 and
                // becomes virtual. It is not added to audible, so it takes no source from the
                // others.
                if (++perGroup[c->soundGroup.get()] > c->soundGroup->maxAudible) {
                    c->isVirtual = true;
                    continue;
                }
            }
            audible++;
        }
    }
    // Sources are given back before the binding pass, which relies on finding a free one for each
    // audible channel.
    for (Channel* c = channels.get(); c; c = c->next.get()) {
        if (c->isVirtual && c->source) releaseSource(*c->source);
    }

    // Binding: every audible channel without a source takes the first free one.
    for (rt::Ref<Channel> c = channels, after; c; c = after) {
        after = c->next;
        if (c->source || c->isVirtual) continue;
        rt::Ref<Source> s;
        for (auto& cand : sources) {
            if (!cand->channel) {
                s = cand;
                break;
            }
        }
        if (!s) rt::throwError("could not get a source");
        c->source = s;
        s->channel = c;
        // Called for its side effect of setting targetRate, which the next line uses; the result
        // is not needed.
        checkTargetFormat(*c->sound->getData(), c->soundGroup->mono);
        double first = std::floor(c->position * targetRate);
        // Seconds become frames, as in 0.75 * 44100 = 33075. Negative and NaN values give 0, and
        // large ones are limited, because an out-of-range conversion to int is undefined.
        s->start = first > 0 ? (first < 2147483647.0 ? int(first) : 2147483647) : 0;
        try {
            queueBuffer(*s, c->sound, s->start);
        } catch (...) {
            // Stopped, so that a failure is not met again at every update; a sound that cannot
            // be decoded is named once and plays silent from then on.
            rt::Ref<res::Sound> sound = c->sound;
            releaseChannel(*c);
            if (!silenced(*sound)) throw;
            continue;
        }
        c->positionChanged = false;
    }

    // Output: gains, play, effect bindings.
    for (auto& s : sources) {
        rt::Ref<Channel> c = s->channel;
        if (!c) continue;
        double v = c->currentVolume;
        // The gain goes to the driver only when it changes, and before a new source starts to
        // play.
        if (v != s->volume) {
            s->volume = v;
            driver->setSourceVolume(*s->handle, v);
            if (v > 1) std::printf("%s\n", ("Could not set volume " + rt::Value(v).toString() + " on " + c->sound->toString()).utf8().c_str());
        }
        if (!s->playing) {
            driver->playSource(*s->handle);
            s->playing = true;
        }
        auto bound = c->bindedEffects;
        for (auto it = bound.rbegin(); it != bound.rend(); ++it) {
            auto& e = *it;
            // An effect stays bound while the channel or its group still lists it.
            bool wanted = std::find(c->effects.begin(), c->effects.end(), e) != c->effects.end() ||
                          std::find(c->channelGroup->effects.begin(), c->channelGroup->effects.end(), e) !=
                              c->channelGroup->effects.end();
            if (!wanted) unbindEffect(*c, *s, e);
        }
        auto bindMissing = [&](const std::vector<rt::Ref<Effect>>& list) {
            auto copy = list;
            for (auto& e : copy) {
                // Looks at what is bound already, so an effect listed by both the group and the
                // channel is bound once.
                if (std::find(c->bindedEffects.begin(), c->bindedEffects.end(), e) == c->bindedEffects.end())
                    bindEffect(*c, *s, e);
            }
        };
        bindMissing(c->channelGroup->effects);
        bindMissing(c->effects);
    }

    updateEffects();
    updateVirtualChannels(now);

    listener->direction->normalize();
    listener->up->normalize();
    driver->setMasterVolume(masterVolume);
    driver->setListenerParams(*listener->position, *listener->direction, *listener->up, listener->velocity.get());
    driver->update();

    if (soundBufferCount >= SOUND_BUFFER_CACHE_SIZE) purgeCache();
}

// Uses the driver without a test, so call it only while there is one. The count can stay above the
// threshold when too few buffers have been idle for 60 seconds.
void Manager::purgeCache() {
    double t = Clock::now();
    for (auto it = soundBufferMap.begin(); it != soundBufferMap.end();) {
        Buffer& b = *it->second;
        if (b.refs == 0 && t - b.lastStop >= 60) {
            b.dispose(*driver);
            it = soundBufferMap.erase(it);
            soundBufferCount--;
        } else {
            ++it;
        }
    }
}

// Copies the list into a vector, sorts it and links it again. Audible channels come first, then
// higher group priority, higher channel priority, louder gain and newer id.
void Manager::sortChannels() {
    std::vector<rt::Ref<Channel>> list;
    for (rt::Ref<Channel> c = channels; c; c = c->next) list.push_back(c);
    std::stable_sort(list.begin(), list.end(), [](const rt::Ref<Channel>& a, const rt::Ref<Channel>& b) {
        if (a->isVirtual != b->isVirtual) return !a->isVirtual;
        if (a->channelGroup->priority != b->channelGroup->priority) return a->channelGroup->priority > b->channelGroup->priority;
        if (a->priority != b->priority) return a->priority > b->priority;
        if (a->audibleGain != b->audibleGain) return a->audibleGain > b->audibleGain;
        return a->id > b->id;
    });
    channels = nullptr;
    // Linked from the back, so that the first entry ends up as the head.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        (*it)->next = channels;
        channels = *it;
    }
}

void Manager::updateVirtualChannels(double t) {
    rt::Ref<Channel> c = channels;
    while (c) {
        rt::Ref<Channel> next = c->next;
        if (c->isVirtual && !c->pause) {
            // A channel stamped after t was taken would give a negative step; it is held at 0.
            c->set_position(c->position + std::max(0.0, t - c->lastStamp));
            // set_position() stamped the present clock. Going back to t keeps the time since the
            // start of this update for the next step.
            c->lastStamp = t;
            // A long step can cross several ends: position 7.5 in a looping sound of 3 seconds
            // calls onEnd twice and leaves 1.5.
            while (c->position >= c->duration) {
                // A zero-length sound would loop here for ever.
                if (c->duration <= 0) {
                    releaseChannel(*c);
                    break;
                }
                c->set_position(c->position - c->duration);
                c->onEnd();
                // A released channel no longer links to the rest of the list. Virtual channels
                // skipped this way keep their old stamp and catch up at the next update.
                if (next && !next->manager) next = nullptr;  // the walk ends after this channel
                // The callback stopped this channel, so neither its queue nor its loop flag counts
                // any more.
                if (!c->manager) break;
                if (!c->queue.empty()) {
                    c->sound = c->queue.front();
                    c->queue.erase(c->queue.begin());
                    c->duration = c->sound->getData()->get_duration();
                } else if (!c->loop) {
                    releaseChannel(*c);
                    break;
                }
            }
            if (next && !next->manager) next = nullptr;
        }
        c = next;
    }
}

void Manager::bindEffect(Channel& c, Source& s, const rt::Ref<Effect>& e) {
    // An effect waiting in effectGC still has its driver acquired, so it is just taken off that
    // list. Otherwise this first use acquires the driver, which keeps acquire and release in
    // pairs.
    if (e->refs == 0) {
        auto it = std::find(effectGC.begin(), effectGC.end(), e);
        if (it != effectGC.end())
            effectGC.erase(it);
        else if (e->driver)
            e->driver->acquire();
    }
    e->refs++;
    if (e->driver) e->driver->bind(*e, *s.handle);
    c.bindedEffects.push_back(e);
}

void Manager::unbindEffect(Channel& c, Source& s, const rt::Ref<Effect>& e) {
    // The entry erased below may hold the last reference.
    rt::Ref<Effect> keep = e;
    if (e->driver) e->driver->unbind(*e, *s.handle);
    auto it = std::find(c.bindedEffects.begin(), c.bindedEffects.end(), e);
    if (it != c.bindedEffects.end()) c.bindedEffects.erase(it);
    if (--e->refs == 0) {
        // The driver is not released yet: updateEffects() does that after retainTime, so a quick
        // rebind costs nothing.
        e->lastStamp = now;
        effectGC.push_back(e);
    }
}

void Manager::updateEffects() {
    std::vector<Effect*> chain;
    std::unordered_set<Effect*> seen;
    for (auto& s : sources) {
        if (!s->channel) continue;
        for (auto& e : s->channel->bindedEffects) {
            // An effect bound to several channels is updated once per pass, but applied below to
            // each of their sources.
            if (seen.insert(e.get()).second) chain.push_back(e.get());
        }
    }
    std::stable_sort(chain.begin(), chain.end(), [](Effect* a, Effect* b) { return a->priority > b->priority; });
    for (size_t k = 0; k < chain.size(); k++) chain[k]->next = k + 1 < chain.size() ? chain[k + 1] : nullptr;
    for (Effect* e : chain) {
        if (e->driver) e->driver->update(*e);
    }
    for (auto& s : sources) {
        if (!s->channel) continue;
        for (auto& e : s->channel->bindedEffects) {
            if (e->driver) e->driver->apply(*e, *s->handle);
        }
    }
    for (auto it = effectGC.begin(); it != effectGC.end(); ++it) {
        if (now - (*it)->lastStamp > (*it)->retainTime) {
            if ((*it)->driver) (*it)->driver->release();
            effectGC.erase(it);
            // At most one effect is released per update. The loop must end here, because erasing
            // made the iterator invalid.
            break;
        }
    }
}

// ---- Buffers, streaming and format conversion ----

bool Manager::checkTargetFormat(Data& data, bool mono) {
    // Sets the target fields that the callers read next, so they hold until the following call.
    // The result tells whether the data can be used as it is. Float stereo at 48000 Hz in a mono
    // group gives 16-bit, one channel, 48000 and false. The rate is always the data's own.
    targetRate = data.samplingRate;
    targetChannels = mono || data.channels == 1 ? 1 : 2;
    targetFormat = data.sampleFormat == SampleFormat::UI8 ? SampleFormat::UI8 : SampleFormat::I16;
    return targetChannels == data.channels && targetFormat == data.sampleFormat && targetRate == data.samplingRate;
}

rt::Ref<Buffer> Manager::getSoundBuffer(const rt::Ref<res::Sound>& sound, SoundGroup& group) {
    auto data = sound->getData();
    rt::String key = sound->toString();
    // The mixed-down form is cached apart, so that mono and other groups can play the same sound.
    if (group.mono && data->channels > 1) key = key + "mono";
    auto it = soundBufferMap.find(key);
    rt::Ref<Buffer> b;
    if (it != soundBufferMap.end()) {
        b = it->second;
    } else {
        b = rt::create<Buffer>(*driver);
        b->isEnd = true;
        b->isStream = false;
        b->sound = sound;
        // Cached only once it holds decoded sound: a sound that fails to decode must not leave an
        // empty buffer behind for later plays.
        try {
            data->load([&] { fillSoundBuffer(*b, data, group.mono); });
        } catch (...) {
            b->dispose(*driver);
            throw;
        }
        soundBufferMap.emplace(key, b);
        soundBufferCount++;
    }
    // One count for each queue entry; unqueueBuffer() takes it back.
    b->refs++;
    return b;
}

void Manager::fillSoundBuffer(Buffer& buffer, rt::Ref<Data> data, bool mono) {
    int size = 0;
    rt::Ref<rt::Bytes> bytes;
    decoding(*buffer.sound, [&] {
        checkDecodedSize(int64_t(data->samples) * data->getBytesPerSample(), *buffer.sound);
        if (!checkTargetFormat(*data, mono)) {
            checkDecodedSize(int64_t(data->samples) * targetChannels * Data::formatBytes(targetFormat), *buffer.sound);
            // From here on data is the converted sound, so the size below follows the target
            // format.
            data = data->resample(targetRate, targetFormat, targetChannels);
        }
        size = data->samples * data->getBytesPerSample();
        bytes = getTmpBytes(size);
        data->decode(*bytes, 0, 0, data->samples);
    });
    // Outside the decoding step, so that a driver failure is not blamed on the file. The size is
    // passed along because the shared block may be longer than the sound.
    driver->setBufferData(*buffer.handle, *bytes, size, targetFormat, targetChannels, targetRate);
    buffer.sampleRate = targetRate;
    buffer.samples = data->samples;
}

// Fills one part of a stream from frame start, in a recycled buffer if there is one. The last part
// is shorter and marked as the end: with 100000 frames, start 88200 leaves 11800.
rt::Ref<Buffer> Manager::getStreamBuffer(Source& s, const rt::Ref<res::Sound>& sound, SoundGroup& group, int start) {
    rt::Ref<Buffer> b;
    if (!freeStreamBuffers.empty()) {
        b = freeStreamBuffers.front();
        freeStreamBuffers.erase(freeStreamBuffers.begin());
    } else {
        b = rt::create<Buffer>(*driver);
        b->isStream = true;
    }
    auto data = sound->getData();
    // A position set past the end starts at the end (nothing left to play) rather than before frame 0.
    start = std::clamp(start, 0, data->samples);
    int count = STREAM_BUFFER_SAMPLE_COUNT;
    if (int64_t(start) + count >= data->samples) {
        count = data->samples - start;
        b->isEnd = true;
    } else {
        b->isEnd = false;
    }
    b->sound = sound;
    b->start = start;
    b->samples = count;
    int bpp = data->getBytesPerSample();
    rt::Ref<rt::Bytes> bytes;
    decoding(*sound, [&] {
        checkDecodedSize(int64_t(STREAM_BUFFER_SAMPLE_COUNT) * bpp, *sound);
        // The source has begun to decode this very part, so the remaining slices are finished here
        // and not decoded twice.
        if (s.streamSound == sound && s.streamStart == start) {
            while (!progressiveDecodeBuffer(s, sound, start)) {
            }
            bytes = s.streamBuffer;
        } else {
            bytes = getTmpBytes(count * bpp);
            data->decode(*bytes, 0, start, count);
        }
        if (!checkTargetFormat(*data, group.mono)) {
            auto out = getResampleBytes(count * targetChannels * Data::formatBytes(targetFormat));
            data->resampleBuffer(*out, 0, *bytes, 0, targetRate, targetFormat, targetChannels, count);
            bytes = out;
        }
    });
    driver->setBufferData(*b->handle, *bytes, count * targetChannels * Data::formatBytes(targetFormat), targetFormat,
                          targetChannels, targetRate);
    b->sampleRate = targetRate;
    return b;
}

// Decodes one slice of the part beginning at start and returns true once the part is complete.
// With the default sizes that takes 16 calls: 15 of 2757 frames and a last one of 2745. Frames
// past the end of the sound come out as zeros from Data::decode().
bool Manager::progressiveDecodeBuffer(Source& s, const rt::Ref<res::Sound>& sound, int start) {
    int split = std::max(1, BUFFER_STREAM_SPLIT);
    int slice = (STREAM_BUFFER_SAMPLE_COUNT + split - 1) / split;
    // Another sound or start drops the progress made so far.
    if (s.streamSound != sound || s.streamStart != start) {
        s.streamSound = sound;
        s.streamStart = start;
        s.streamPos = start;
    }
    int end = start + STREAM_BUFFER_SAMPLE_COUNT;
    if (s.streamPos == end) return true;
    auto data = sound->getData();
    int bpp = data->getBytesPerSample();
    int need = STREAM_BUFFER_SAMPLE_COUNT * bpp;
    if (!s.streamBuffer || s.streamBuffer->length() < need) {
        s.streamBuffer = impl::Tmp::getBytes(need);
        // The new block holds none of the earlier slices, so decoding begins again.
        s.streamPos = start;
    }
    int n = std::min(slice, end - s.streamPos);
    decoding(*sound, [&] { data->decode(*s.streamBuffer, (s.streamPos - start) * bpp, s.streamPos, n); });
    s.streamPos += n;
    return s.streamPos == end;
}

// Adds a whole cached sound or one stream part to the source's queue. False means that a stream
// part is not fully decoded yet and nothing was queued; call again with the same arguments at a
// later update. The source must have its channel set, as the sound group is read from there.
bool Manager::queueBuffer(Source& s, const rt::Ref<res::Sound>& sound, int start) {
    // A sound that does not decode, at its start or further on in a stream, names its file.
    return res::namingFile(sound->entry->get_path(), [&] {
        auto data = sound->getData();
        rt::Ref<Buffer> b;
        if (data->get_duration() <= STREAM_DURATION) {
            b = getSoundBuffer(sound, *s.channel->soundGroup);
            driver->queueBuffer(*s.handle, *b->handle, start, true);
        } else {
            // Decoding is spread over updates only while another buffer is still queued. An empty
            // source needs data at once, so its part is decoded in one go.
            if (!s.buffers.empty() && BUFFER_STREAM_SPLIT > 1 && !progressiveDecodeBuffer(s, sound, start)) return false;
            b = getStreamBuffer(s, sound, *s.channel->soundGroup, start);
            // A stream part already begins at the wanted frame, so its offset is 0; a cached sound
            // passes start to the driver instead.
            driver->queueBuffer(*s.handle, *b->handle, 0, b->isEnd);
        }
        s.buffers.push_back(b);
        return true;
    });
}

// Takes off the oldest buffer, so s.buffers must keep the same order as the driver's queue. A
// stream part goes back to the free list, while a cached sound loses one reference.
rt::Ref<Buffer> Manager::unqueueBuffer(Source& s) {
    // An empty queue gives a buffer with no driver handle, so that nothing leaks in the driver.
    if (s.buffers.empty()) return rt::createEmpty<Buffer>();
    rt::Ref<Buffer> b = s.buffers.front();
    s.buffers.erase(s.buffers.begin());
    driver->unqueueBuffer(*s.handle, *b->handle);
    if (b->isStream) {
        freeStreamBuffers.insert(freeStreamBuffers.begin(), b);
    } else if (--b->refs == 0) {
        // Starts the idle time that purgeCache() measures.
        b->lastStop = Clock::now();
    }
    return b;
}

// The block is shared: it may be longer than asked, and its content lasts until the next user
// overwrites it.
rt::Ref<rt::Bytes> Manager::getTmpBytes(int size) {
    if (cachedBytes->length() < size) cachedBytes = rt::Bytes::alloc(size_t(size));
    return cachedBytes;
}

// Kept apart from getTmpBytes(), because a conversion reads from that block while it writes to
// this one.
rt::Ref<rt::Bytes> Manager::getResampleBytes(int size) {
    if (resampleBytes->length() < size) resampleBytes = rt::Bytes::alloc(size_t(size));
    return resampleBytes;
}

}  // namespace hxd::snd
