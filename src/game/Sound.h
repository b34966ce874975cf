// A holder of one sound resource (the rules service's sounds of entering and leaving a place).
#pragma once

#include "hxd/res/Sound.h"

class Sound : public rt::Object {
    QV_CLASS(Sound, rt::Object)
public:
    rt::Ref<hxd::res::Sound> sfx;
    void construct(rt::Ref<hxd::res::Sound> s) { sfx = std::move(s); }
};
