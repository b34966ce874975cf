// Distance attenuation by the inverse-distance clamped law, and the fade beyond the maximum.
#include "hxd/snd/effect/Spatialization.h"

#include <algorithm>

#include "hxd/snd/Manager.h"

namespace hxd::snd::effect {

void Spatialization::construct() {
    Effect::construct("spatialization");
    referenceDistance = 1.0;
    rollOffFactor = 1.0;
}

double Spatialization::listenerDistance() const {
    const Vec3& l = Manager::get()->listener->position;
    return Vec3{position.x - l.x, position.y - l.y, position.z - l.z}.length();
}

double Spatialization::getVolumeModifier() {
    if (!fadeDistance) return 1.0;
    double d = listenerDistance();
    double from = maxDistance ? *maxDistance : referenceDistance;
    return std::clamp(1 - (d - from) / *fadeDistance, 0.0, 1.0);
}

double Spatialization::applyAudibleGainModifier(double gain) {
    double d = std::max(listenerDistance(), referenceDistance);
    if (maxDistance) d = std::min(d, *maxDistance);
    return gain * referenceDistance / (referenceDistance + rollOffFactor * (d - referenceDistance));
}

}  // namespace hxd::snd::effect
