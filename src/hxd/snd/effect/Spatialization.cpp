// Distance attenuation by the inverse-distance clamped law, and the fade beyond the maximum.
#include "hxd/snd/effect/Spatialization.h"

#include <algorithm>
#include <cmath>

#include "hxd/snd/Manager.h"

namespace hxd::snd::effect {

// Turns the distance between a channel and the manager's listener into two separate factors, an
// inverse-distance gain and a linear fade. Without the optional distances there is no upper clamp
// and no fade.
void Spatialization::construct() {
    Effect::construct("spatialization");
    position = rt::create<h3d::Vector>(0, 0, 0);
    velocity = rt::create<h3d::Vector>(0, 0, 0);
    direction = rt::create<h3d::Vector>(0, 0, 0);
    referenceDistance = 1.0;
    rollOffFactor = 1.0;
}

double Spatialization::listenerDistance() const {
    const h3d::Vector& l = *Manager::get()->listener->position;
    double x = position->x - l.x, y = position->y - l.y, z = position->z - l.z;
    return std::sqrt(x * x + y * y + z * z);
}

// With a maximum of 10 and a fade of 5, distance 12 gives 1 - 2/5 = 0.6.
double Spatialization::getVolumeModifier() {
    if (!fadeDistance) return 1.0;
    double d = listenerDistance();
    double from = maxDistance ? *maxDistance : referenceDistance;
    return std::clamp(1 - (d - from) / *fadeDistance, 0.0, 1.0);
}

double Spatialization::applyAudibleGainModifier(double gain) {
    // Distances below the reference count as the reference; with reference and roll-off 1,
    // distance 4 gives gain / 4.
    double d = std::max(listenerDistance(), referenceDistance);
    if (maxDistance) d = std::min(d, *maxDistance);
    return gain * referenceDistance / (referenceDistance + rollOffFactor * (d - referenceDistance));
}

}  // namespace hxd::snd::effect
