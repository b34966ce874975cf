// The shadow map pass: draws the depth of the shadow casters seen from the scene's shadow light
// into a square texture and publishes it, with the light's projection, as the shadow globals that
// the Shadow shader reads.
#pragma once

#include <functional>

#include "h3d/pass/Blur.h"
#include "h3d/pass/Border.h"
#include "h3d/pass/Default.h"

namespace h3d {
class Camera;
class Vector;
}
namespace h3d::mat {
class DepthBuffer;
class Texture;
}

namespace h3d::pass {

class ShadowMap : public Default {
    QV_CLASS(ShadowMap, Default)
public:
    ~ShadowMap() override;
    rt::Ref<Camera> lightCamera;
    int shadowMapId = 0, shadowProjId = 0, shadowColorId = 0, shadowPowerId = 0, shadowBiasId = 0;
    bool customDepth = false;
    rt::Ref<mat::DepthBuffer> depth;
    int size = 0;
    rt::Ref<Vector> color;
    // The map is blurred as depth (quality 2, 3 passes at first; quality or passes 0 turn it off)
    // and framed by a border that reads as unshadowed.
    rt::Ref<Blur> blur;
    rt::Ref<Border> border;
    double power = 0;
    double bias = 0;
    // Fits the light camera's box around the casters; replaceable.
    std::function<void(Camera&)> calcShadowBounds;

    void construct(int size = 1024);
    int set_size(int s);
    void dispose() override;
    std::vector<hxsl::Output> getOutputs() override;
    void setGlobals() override;
    pass::Object* draw(pass::Object* passes) override;
    // The default bounds: the casters' boxes seen from the light, cut to the scene camera's view.
    void defaultShadowBounds(Camera& camera);

private:
    // The shadow globals of the frame, with tex as the map.
    void publish(const rt::Ref<mat::Texture>& tex);
};

}  // namespace h3d::pass
