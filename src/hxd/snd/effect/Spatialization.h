// A channel placed in 3D relative to the listener: distance attenuation and an optional fade-out
// beyond the maximum distance.
#pragma once

#include <optional>

#include "hxd/snd/Effect.h"
#include "h3d/Vector.h"

namespace hxd::snd::effect {

class Spatialization : public Effect {
public:
    rt::Ref<h3d::Vector> position, velocity, direction;
    double referenceDistance = 0;
    std::optional<double> maxDistance;
    std::optional<double> fadeDistance;
    double rollOffFactor = 0;

    void construct();
    double applyAudibleGainModifier(double gain) override;
    double getVolumeModifier() override;

private:
    double listenerDistance() const;
};

}  // namespace hxd::snd::effect
