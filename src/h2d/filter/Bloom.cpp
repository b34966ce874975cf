/*
 * Keeps a sharp copy of the input, blurs the input through the base class, then draws the blurred
 * picture through the bloom shader on top of the copy. The result is the copy's target, not the
 * input.
 */
#include "h2d/filter/Bloom.h"

#include "h2d/RenderContext.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "h3d/impl/TextureCache.h"
#include "h3d/pass/Copy.h"
#include "h3d/shader/Bloom.h"
#include "rt/Reflect.h"

namespace h2d::filter {

void Bloom::construct(double power, double amount, int quality, int passes, double sigma) {
    Super::construct(quality, passes, sigma);
    auto s = rt::create<h3d::shader::Bloom>();
    s->power = power;
    s->amount = amount;
    bloom = rt::create<h3d::pass::ScreenFx>(s);
    // One, One sums source and destination, so the pass can only brighten the sharp picture.
    bloom->pass->blend(h3d::mat::Blend::One, h3d::mat::Blend::One);
}

rt::Ref<Tile> Bloom::draw(RenderContext& ctx, const rt::Ref<Tile>& input) {
    auto dest = ctx.textures->allocTarget(rt::String("dest"), input->width, input->height, false);
    // Has to come before Blur::draw, which with reduceSize 0 overwrites the input's own texture.
    h3d::pass::Copy::run(rt::Ref<h3d::mat::Texture>(input->getTexture()), dest);
    rt::Ref<Tile> blurred = Blur::draw(ctx, input);
    auto& s = static_cast<h3d::shader::Bloom&>(*bloom->shader);
    s.texture = blurred->getTexture();
    ctx.engine->pushTarget(dest);
    bloom->render();
    ctx.engine->popTarget();
    // Drops the shader's reference, so the filter doesn't hold on to the blurred texture between
    // draws.
    s.texture = nullptr;
    return Tile::fromTexture(dest);
}

}  // namespace h2d::filter

QV_REFLECT(h2d::filter::Bloom, "h2d.filter.Bloom") {
    b.constructor<double, double, int, int, double>();
    b.field("bloom", &h2d::filter::Bloom::bloom);
}
