/*
 * Runs a caller's screen shader over the input into a new target. The shader receives the picture
 * through a variable chosen by name, which is checked once at construction and then set through
 * reflection at each draw.
 */
#include "h2d/filter/Shader.h"

#include "h2d/RenderContext.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "h3d/impl/TextureCache.h"
#include "h3d/shader/ScreenShader.h"
#include "hxsl/SharedShader.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h2d::filter {

void Shader::construct(const rt::Ref<h3d::shader::ScreenShader>& shader, const rt::String& param) {
    Super::construct();
    nearest = false;
    // A null name selects "texture"; an empty string is not null and is looked up as given.
    textureParam = param.isNull() ? rt::String("texture") : param;
    bool found = false;
    // A null shader, or one without data, skips the search and so ends in the same error as a
    // missing variable.
    if (shader && shader->shader && shader->shader->data)
        for (auto& v : shader->shader->data->vars)
            if (v->name == textureParam) found = true;
    if (!found) rt::throwError(rt::String("Shader does not have '") + textureParam + "' variable");
    pass = rt::create<h3d::pass::ScreenFx>(rt::Ref<hxsl::Shader>(shader));
}

hxsl::Shader* Shader::get_shader() const { return pass->shader.get(); }

rt::Ref<Tile> Shader::draw(RenderContext& ctx, const rt::Ref<Tile>& input) {
    rt::Ref<h3d::mat::Texture> src(input->getTexture());
    auto out = ctx.textures->allocTarget(rt::String("shaderTmp"), input->width, input->height, false);
    ctx.engine->pushTarget(out);
    // Set anew at each draw, because the input may be a different texture each time; the name is
    // known to exist from the check in construct.
    rt::set(rt::Value(pass->shader), textureParam, rt::Value(src));
    // Changes the filter on the input texture itself, so it must come before render samples it;
    // when nearest is false, the texture's current filter stays.
    if (nearest) src->set_filter(h3d::mat::Filter::Nearest);
    pass->render();
    ctx.engine->popTarget();
    return Tile::fromTexture(out);
}

}  // namespace h2d::filter

QV_REFLECT(h2d::filter::Shader, "h2d.filter.Shader") {
    using S = h2d::filter::Shader;
    b.constructor<rt::Ref<h3d::shader::ScreenShader>, rt::String>();
    b.field("pass", &S::pass);
    b.field("nearest", &S::nearest);
    b.field("textureParam", &S::textureParam);
}
