// Registration and bodies of the small holders: Sound, Vector2 and DeviceInfo.
#include <algorithm>

#include "game/DeviceInfo.h"
#include "game/Sound.h"
#include "game/Vector2.h"
#include "hxd/System.h"
#include "mobile/Utils.h"
#include "rt/Reflect.h"

QV_REFLECT(Sound, "Sound") {
    b.constructor<rt::Ref<hxd::res::Sound>>();
    b.field("sfx", &Sound::sfx);
}

QV_REFLECT(Vector2, "Vector2") {
    b.constructor<double, double>();
    b.field("x", &Vector2::x);
    b.field("y", &Vector2::y);
}

// Long side over short side, so turning the device changes nothing: 1920 by 1080 and 1080 by 1920
// both give about 1.78.
double DeviceInfo::getDeviceRatio() {
    double w = hxd::System::get_width(), h = hxd::System::get_height();
    double lo = std::min(w, h), hi = std::max(w, h);
    // A short side of 0 cannot divide; the ratio of a square is given instead.
    return lo > 0 ? hi / lo : 1.0;
}

bool DeviceInfo::isNotchOnLeft() { return mobile::Utils::isLandscapeLeft(); }
