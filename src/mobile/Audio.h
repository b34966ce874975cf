// The audio category and the hint that other audio should silence the game's music.
#pragma once

#include "rt/Class.h"

namespace mobile {

class Audio : public rt::Object {
    QV_CLASS(Audio, rt::Object)
public:
    static bool silenceAudio();
    static void setAmbientAudio();
};

}  // namespace mobile
