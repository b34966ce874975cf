#include "h2d/filter/AbstractMask.h"

#include "h2d/RenderContext.h"
#include "h2d/Sprite.h"
#include "h3d/mat/Texture.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h2d::filter {

void AbstractMask::construct(const rt::Ref<Sprite>& m) {
    Super::construct();
    hide = rt::create<Hide>();
    set_mask(m);
    maskMatrix = rt::create<col::Matrix>();
    tmpMatrix = rt::create<col::Matrix>();
}

rt::Ref<Sprite> AbstractMask::set_mask(const rt::Ref<Sprite>& m) {
    if (mask && mask->filter == hide) mask->set_filter(nullptr);
    mask = m;
    if (m && bindCount > 0) {
        if (m->filter) {
            if (dynamic_cast<Hide*>(m->filter.get())) rt::throwError("Same mask can't be part of several filters");
            rt::throwError(rt::String("Can't set mask with filter ") + m->filter->toString());
        }
        m->set_filter(hide);
    }
    hide->input = nullptr;
    return m;
}

void AbstractMask::bind(Sprite&) {
    if (bindCount++ == 0) set_mask(mask);
}

void AbstractMask::unbind(Sprite&) {
    if (--bindCount == 0) set_mask(mask);
}

void AbstractMask::sync(RenderContext& ctx, Sprite& s) {
    obj = &s;
    // The mask was drawn earlier in this frame: its picture is ready.
    if (mask && hide->frame == ctx.frame) return;
    for (Sprite* p = &s; p; p = p->parent)
        if (p == mask.get()) rt::throwError("You can't mask with one of the sprite parents");
    hide->input = nullptr;
}

h3d::mat::Texture* AbstractMask::getMaskTexture(const Tile& t) {
    Tile* in = hide->input.get();
    h3d::mat::Texture* tex = in ? in->getTexture() : nullptr;
    if (!tex || !mask || !obj) return nullptr;
    // Mask texture pixels to scene, then inverted.
    col::Matrix& mm = *maskMatrix;
    mask->getMatrix(mm);
    mm.x += mm.a * in->dx + mm.c * in->dy;
    mm.y += mm.b * in->dx + mm.d * in->dy;
    mm.invert();
    // Masked texture pixels to scene.
    col::Matrix& tm = *tmpMatrix;
    obj->getMatrix(tm);
    tm.x += tm.a * t.dx + tm.c * t.dy;
    tm.y += tm.b * t.dx + tm.d * t.dy;
    mm.multiply(tm, mm);
    // From the masked texture's coordinates (0 to 1) to the mask texture's: each column is scaled
    // by the size of the masked texture along it, each row by the mask texture's, so that turned
    // pairs of sprites line up too.
    double tw = t.width, th = t.height, mw = tex->width, mh = tex->height;
    mm.a *= tw / mw, mm.c *= th / mw, mm.x /= mw;
    mm.b *= tw / mh, mm.d *= th / mh, mm.y /= mh;
    tex->set_filter(smooth ? h3d::mat::Filter::Linear : h3d::mat::Filter::Nearest);
    return tex;
}

}  // namespace h2d::filter

QV_REFLECT(h2d::filter::AbstractMask, "h2d.filter.AbstractMask") {
    using M = h2d::filter::AbstractMask;
    b.constructor<rt::Ref<h2d::Sprite>>();
    b.field("hide", &M::hide);
    b.field("maskMatrix", &M::maskMatrix);
    b.field("bindCount", &M::bindCount);
    b.property("mask", &M::get_mask, &M::set_mask);
}
