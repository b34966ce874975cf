#include "h2d/Drawable.h"

#include "h2d/RenderContext.h"
#include "h2d/Tile.h"
#include "hxsl/ShaderList.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h2d {

void Drawable::construct(const rt::Ref<Sprite>& parent) {
    Super::construct(parent);
    blendMode = BlendMode::Alpha;
    color = rt::create<h3d::Vector>(1, 1, 1, 1);
}

rt::Ref<hxsl::Shader> Drawable::addShader(const rt::Ref<hxsl::Shader>& s) {
    if (!s) rt::throwError("Can't add null shader");
    shaders = hxsl::ShaderList::addSort(s, shaders);
    return s;
}

bool Drawable::removeShader(const hxsl::Shader* s) { return hxsl::ShaderList::remove(shaders, s); }

void Drawable::emitTile(RenderContext& ctx, Tile* tile) {
    if (!tile) {
        auto t = rt::create<Tile>(nullptr, 0, 0, 5, 5);
        ctx.drawTile(*this, t.get());
        return;
    }
    ctx.drawTile(*this, tile);
}

}  // namespace h2d

QV_REFLECT(h2d::Drawable, "h2d.Drawable") {
    using D = h2d::Drawable;
    b.constructor<rt::Ref<h2d::Sprite>>();
    b.field("color", &D::color);
    b.field("tileWrap", &D::tileWrap);
    b.field("shaders", &D::shaders);
    b.method("addShader", &D::addShader);
}
