/*
 * Holds the drawing state of a 2D node and turns its colour effects into extra shaders. Each
 * effect lives only in the shader list: a getter searches the list, and a setter changes, adds or
 * removes the shader found there. The colour key is also kept in a field of its own. Nothing is
 * drawn until emitTile or a subclass hands the node to the render context, which reads this state.
 */
#include "h2d/Drawable.h"

#include <cstdint>

#include "h2d/RenderContext.h"
#include "h2d/Tile.h"
#include "h3d/Matrix.h"
#include "h3d/shader/ColorAdd.h"
#include "h3d/shader/ColorKey.h"
#include "h3d/shader/ColorMatrix.h"
#include "hxsl/ShaderList.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h2d {

// Replaces the field default None with alpha blending and starts from opaque white, the multiplier
// that changes nothing.
void Drawable::construct(const rt::Ref<Sprite>& parent) {
    Super::construct(parent);
    blendMode = BlendMode::Alpha;
    color = rt::create<h3d::Vector>(1, 1, 1, 1);
}

rt::Ref<hxsl::Shader> Drawable::addShader(const rt::Ref<hxsl::Shader>& s) {
    if (!s) rt::throwError("Can't add null shader");
    // The sorted insert returns the list's head, which may be the new entry, so the result must be
    // stored back.
    shaders = hxsl::ShaderList::addSort(s, shaders);
    return s;
}

bool Drawable::removeShader(const hxsl::Shader* s) { return hxsl::ShaderList::remove(shaders, s); }

rt::Ref<h3d::Vector> Drawable::get_colorAdd() const {
    auto* s = getShader<h3d::shader::ColorAdd>();
    // This is the shader's own vector, so writing into it changes the effect without another set.
    return s ? s->color : nullptr;
}

rt::Ref<h3d::Vector> Drawable::set_colorAdd(const rt::Ref<h3d::Vector>& c) {
    auto* s = getShader<h3d::shader::ColorAdd>();
    if (s) {
        if (c)
            s->color = c;
        else
            removeShader(s);
    } else if (c) {
        auto n = rt::create<h3d::shader::ColorAdd>();
        n->color = c;
        addShader(n);
    }
    return c;
}

rt::Ref<h3d::Matrix> Drawable::get_colorMatrix() const {
    auto* s = getShader<h3d::shader::ColorMatrix>();
    return s ? s->matrix : nullptr;
}

rt::Ref<h3d::Matrix> Drawable::set_colorMatrix(const rt::Ref<h3d::Matrix>& m) {
    auto* s = getShader<h3d::shader::ColorMatrix>();
    if (s) {
        if (m)
            s->matrix = m;
        else
            removeShader(s);
    } else if (m) {
        auto n = rt::create<h3d::shader::ColorMatrix>();
        n->matrix = m;
        addShader(n);
    }
    return m;
}

// An existing shader has its key vector rewritten in place: 0x3366FF becomes 0.2, 0.4, 1.0 with
// alpha 1.
std::optional<int> Drawable::set_colorKey(std::optional<int> c) {
    auto* s = getShader<h3d::shader::ColorKey>();
    if (s) {
        if (c) {
            uint32_t v = uint32_t(*c);
            s->colorKey->set(((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, 1);
        } else {
            removeShader(s);
        }
    } else if (c) {
        // Forces the alpha byte to 255, as the branch above does with its 1, so alpha bits in the
        // argument make no difference to the shader.
        addShader(rt::create<h3d::shader::ColorKey>(int(uint32_t(*c) | 0xFF000000u)));
    }
    colorKey = c;
    return c;
}

rt::Value Drawable::set_colorKeyValue(const rt::Value& c) {
    set_colorKey(c.isNull() ? std::nullopt : std::optional<int>(c.toInt()));
    return c;
}

void Drawable::emitTile(RenderContext& ctx, Tile* tile) {
    if (!tile) {
        // The local reference keeps the temporary tile alive during the call, which gets only a
        // raw pointer.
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
    b.property("colorAdd", &D::get_colorAdd, &D::set_colorAdd);
    b.property("colorMatrix", &D::get_colorMatrix, &D::set_colorMatrix);
    // Scripts get the variant taking a Value, because they clear the key by passing null.
    b.method("set_colorKey", &D::set_colorKeyValue);
}
