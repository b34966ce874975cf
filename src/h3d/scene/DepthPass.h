// Draw passes that render their group into a screen-sized texture and publish it as a shader
// global: DepthPass the packed depth ("depthMap"), NormalPass the packed normal ("normalMap").
#pragma once

#include "h3d/pass/Default.h"

namespace h3d::scene {

class DepthPass : public pass::Default {
    QV_CLASS(DepthPass, pass::Default)
public:
    int depthMapId = 0;
    bool enableSky = false;
    int reduceSize = 0;

    void construct();
    std::vector<hxsl::Output> getOutputs() override;
    pass::Object* draw(pass::Object* passes) override;
};

class NormalPass : public pass::Default {
    QV_CLASS(NormalPass, pass::Default)
public:
    int normalMapId = 0;

    void construct();
    std::vector<hxsl::Output> getOutputs() override;
    pass::Object* draw(pass::Object* passes) override;
};

}  // namespace h3d::scene
