/*
 * Turns the input into a single-coloured blurred silhouette in place, then draws the saved
 * original back over it. Because the result lands in the input's texture, the input tile itself is
 * returned. The margin around the sprite comes from the base class's sync.
 */
#include "h2d/filter/Glow.h"

#include <cstdint>

#include "h2d/RenderContext.h"
#include "h2d/Tile.h"
#include "h3d/impl/TextureCache.h"
#include "h3d/pass/Copy.h"
#include "rt/Reflect.h"

namespace h2d::filter {

void Glow::construct(int color_, double alpha_, int quality, int passes, double sigma, bool smoothColor_) {
    Super::construct(quality, passes, sigma);
    color = color_;
    alpha = alpha_;
    knockout = false;
    smoothColor = smoothColor_;
    pass->blurShader().set_hasFixedColor(true);
}

void Glow::setParams() {
    auto& s = pass->blurShader();
    uint32_t c = uint32_t(color);
    // Splits the packed colour into channels from 0 to 1: 0xFF8000 gives 1, about 0.502 and 0.
    s.fixedColor->set(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha);
    s.set_smoothFixedColor(smoothColor);
}

rt::Ref<Tile> Glow::draw(RenderContext& ctx, const rt::Ref<Tile>& input) {
    // Repeated at each draw, so changes to the public fields show up in the next frame.
    setParams();
    rt::Ref<h3d::mat::Texture> tex(input->getTexture());
    auto save = ctx.textures->allocTarget(rt::String("glowSave"), input->width, input->height, false);
    // The blur below overwrites tex, so the original is kept first; blend None copies its pixels,
    // alpha included, without mixing in what the target held.
    h3d::pass::Copy::run(tex, save, BlendMode::None);
    auto tmp = ctx.textures->allocTarget(rt::String("glowTmp"), input->width, input->height, false);
    pass->apply(tex, tmp);
    // Alpha lays the sprite over its glow; Erase uses its shape to remove the glow beneath,
    // leaving only what reaches outside.
    h3d::pass::Copy::run(save, tex, knockout ? BlendMode::Erase : BlendMode::Alpha);
    return input;
}

}  // namespace h2d::filter

QV_REFLECT(h2d::filter::Glow, "h2d.filter.Glow") {
    using G = h2d::filter::Glow;
    b.constructor<int, double, int, int, double, bool>();
    b.field("color", &G::color);
    b.field("alpha", &G::alpha);
    b.field("knockout", &G::knockout);
    b.field("smoothColor", &G::smoothColor);
    b.method("setParams", &G::setParams);
}
