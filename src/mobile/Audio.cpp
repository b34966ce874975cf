/*
 * Passes audio session questions and requests to the platform backend, logging the outcome of each
 * mute check.
 */
#include "mobile/Audio.h"

#include "mobile/Backend.h"
#include "rt/Reflect.h"

namespace mobile {

QV_REFLECT(mobile::Audio, "mobile.Audio") {}

// Without a session the answer is true, so the caller is told to stay silent.
bool Audio::silenceAudio() {
    auto& b = backend();
    if (!b.hasAudioSession()) {
        platformLog("muted because nil ");
        return true;
    }
    bool hint = b.secondaryAudioHint();
    platformLog(hint ? "muted " : "unmuted ");
    return hint;
}

void Audio::setAmbientAudio() {
    auto& b = backend();
    if (!b.hasAudioSession()) {
        platformLog("nil AVAudioSession");
        return;
    }
    b.setAmbientAudio();
}

}  // namespace mobile
