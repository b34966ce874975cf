// Engine-wide material defaults: the starting alpha-cut threshold of texture shaders, the colour
// the GL driver draws in place of a texture that is not available yet (a field the game changes:
// it sets it to 0, transparent, when a game starts), the shadow shader every material shares, and the
// shader that makes a model material a volume decal.
#pragma once

#include <functional>

#include "hxsl/Shader.h"

namespace h3d::col {
class Bounds;
}

namespace h3d::mat {

class Defaults {
public:
    static inline double defaultKillAlphaThreshold = 0.5;
    static inline int loadingTextureColor = -65281;  // 0xAARRGGBB: opaque magenta
    static inline rt::Ref<hxsl::Shader> shadowShader;

    // A shadow shader of priority -1, made on first use.
    static rt::Ref<hxsl::Shader> get_shadowShader();
    static rt::Ref<hxsl::Shader> set_shadowShader(rt::Ref<hxsl::Shader> s) { return shadowShader = std::move(s); }
    // The shader of a model material flagged as a volume decal: a new h3d.shader.VolumeDecal spanning
    // the bounds' width (x) and height (y). Replaceable.
    static rt::Ref<hxsl::Shader> defaultVolumeDecal(const col::Bounds& bounds);
    static inline std::function<rt::Ref<hxsl::Shader>(const col::Bounds&)> makeVolumeDecal = defaultVolumeDecal;
};

}  // namespace h3d::mat
