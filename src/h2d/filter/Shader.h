// A screen shader run over a sprite's picture: the picture goes into the shader's texture
// parameter (named by textureParam) and the shader's output is shown.
#pragma once

#include "h2d/filter/Filter.h"
#include "h3d/pass/ScreenFx.h"
#include "rt/String.h"

namespace h3d::shader {
class ScreenShader;
}

namespace h2d::filter {

class Shader : public Filter {
    QV_CLASS(Shader, Filter)
public:
    rt::Ref<h3d::pass::ScreenFx> pass;
    // Samples the picture without filtering.
    bool nearest = false;
    rt::String textureParam;

    // Fails with "Shader does not have '" + textureParam + "' variable".
    void construct(const rt::Ref<h3d::shader::ScreenShader>& shader, const rt::String& textureParam = rt::String());
    hxsl::Shader* get_shader() const;
    rt::Ref<Tile> draw(RenderContext& ctx, const rt::Ref<Tile>& input) override;
};

}  // namespace h2d::filter
