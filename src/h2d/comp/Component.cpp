/*
 * Keeps a tree of styled widgets inside the sprite tree and turns their styles into sizes,
 * positions and painted boxes. A change of style, class or parent sets needRebuild on the
 * component and its ancestors, and the next sync on a flagged component runs rebuild. That
 * evaluates styles from the top down, then walks the tree twice with one shared Context: first to
 * measure, then to place and paint. The component tree has its own links: a parent holds
 * references to its components, while parentComponent is a raw pointer, so attaching, detaching
 * and destruction must keep both sides in step.
 */
#include "h2d/comp/Component.h"

#include <algorithm>
#include <cmath>

#include "h2d/Bitmap.h"
#include "h2d/Font.h"
#include "h2d/RenderContext.h"
#include "h2d/Text.h"
#include "h2d/col/Point.h"
#include "h2d/comp/Context.h"
#include "h2d/css/Engine.h"
#include "h2d/css/Fill.h"
#include "h2d/css/Parser.h"
#include "h2d/css/Style.h"
#include "h3d/Engine.h"
#include "hxd/Pixels.h"
#include "rt/Reflect.h"

namespace h2d::comp {

Component::Component() = default;

namespace {

double compOr0(const std::optional<double>& v) { return v ? *v : 0.0; }

// The search begins with s itself, so callers pass a component's parent; passing the component
// would return that same component.
Component* firstComponentAbove(h2d::Sprite* s) {
    for (h2d::Sprite* p = s; p; p = p->parent)
        if (auto* c = dynamic_cast<Component*>(p)) return c;
    return nullptr;
}

// Quarter rings and discs of the rounded corners, written straight into the fill's content: a
// ring is a strip of quads between two radii, a disc a fan of triangles (quads with a repeated
// corner).
void compRing(css::Fill& f, uint32_t col, double cx, double cy, double R, double r, double a0, double a1) {
    // A quarter of the circumference gives roughly one segment per unit of length: R = 10 gives
    // 15.7, so 16 segments. The floor of 3 keeps tiny corners from collapsing into a single bevel.
    int n = std::max(3, int(std::ceil(R * 3.14 * 2 * 0.25)));
    double step = (a1 - a0) / n;
    double pox = 0, poy = 0, pix = 0, piy = 0;
    for (int i = 0; i <= n; i++) {
        // The last step takes a1 itself, so accumulated rounding can't leave a gap where the arc
        // meets the straight edge.
        double a = i == n ? a1 : a0 + step * i;
        double ox = cx + R * std::cos(a), oy = cy + R * std::sin(a);
        double ix = cx + r * std::cos(a), iy = cy + r * std::sin(a);
        // The first round only records the starting points; from then on a quad joins the previous
        // angle to the current one.
        if (i > 0) {
            f.addPoint(ox, oy, col);
            f.addPoint(pox, poy, col);
            f.addPoint(ix, iy, col);
            f.addPoint(pix, piy, col);
        }
        pox = ox, poy = oy, pix = ix, piy = iy;
    }
}

void compDisc(css::Fill& f, uint32_t col, double cx, double cy, double r, double a0, double a1) {
    int n = std::max(4, int(std::ceil(r * 3.14 * 2 * 0.25)));
    double step = (a1 - a0) / n;
    double px = 0, py = 0;
    for (int i = 0; i <= n; i++) {
        double a = i == n ? a1 : a0 + step * i;
        double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i > 0) {
            f.addPoint(cx, cy, col);
            f.addPoint(x, y, col);
            f.addPoint(px, py, col);
            f.addPoint(px, py, col);
        }
        px = x, py = y;
    }
}

}  // namespace

// The search for an enclosing component needs the sprite parent, so it follows the base construct.
// If that call has already led to an attachment, parentComponent is set and the search is skipped.
void Component::construct(const rt::String& nodeName, const rt::Ref<h2d::Sprite>& parent) {
    contentWidth = contentHeight = 0;
    style = rt::create<css::Style>();
    Super::construct(parent);
    name = nodeName;
    if (!parentComponent) {
        if (auto* p = firstComponentAbove(this->parent)) attachTo(p);
    }
    bg = rt::create<css::Fill>(rt::Ref<h2d::Sprite>(this));
    set_needRebuild(true);
}

// Children may outlive this object through other references, so their raw back pointer is cleared.
// The test spares a child that has since been attached elsewhere.
Component::~Component() {
    for (auto& c : components)
        if (c->parentComponent == this) c->parentComponent = nullptr;
}

// Leaving the old parent can drop the last reference to this object, so a caller that moves a
// component must hold one of its own, as onAdd does.
void Component::attachTo(Component* p) {
    if (parentComponent == p) return;
    detachFromParent();
    parentComponent = p;
    p->components.push_back(rt::Ref<Component>(this));
}

void Component::detachFromParent() {
    if (!parentComponent) return;
    auto& list = parentComponent->components;
    auto it = std::find_if(list.begin(), list.end(), [&](const rt::Ref<Component>& c) { return c.get() == this; });
    parentComponent = nullptr;
    if (it != list.end()) list.erase(it);  // may drop the last reference: nothing of this runs after
}

// The climb stops at the first ancestor already flagged, relying on the rule that a flagged
// component has flagged ancestors. Clearing the flag affects this component alone.
bool Component::set_needRebuild(bool v) {
    needRebuild = v;
    if (v)
        for (Component* p = parentComponent; p && !p->needRebuild; p = p->parentComponent) p->needRebuild = true;
    return v;
}

void Component::onAdd() {
    // Both attachTo and detachFromParent can release the list's reference, and the base call below
    // still needs the object.
    rt::Ref<Component> keep(this);
    if (auto* p = firstComponentAbove(parent)) {
        if (p != parentComponent) attachTo(p);
        set_needRebuild(true);
    } else {
        // With no component above, this one becomes the root of its own component tree.
        detachFromParent();
    }
    Super::onAdd();
}

void Component::onRemove() {
    rt::Ref<Component> keep(this);
    detachFromParent();
    Super::onRemove();
}

void Component::removeChild(const rt::Ref<h2d::Sprite>& s) {
    // Holds the child through the base call, even if s refers to a slot which that call empties.
    rt::Ref<h2d::Sprite> keep = s;
    Super::removeChild(s);
    // Components below that no longer hang under this one (removed outside a scene, where no
    // onRemove tells them) leave the list.
    for (size_t i = 0; i < components.size();) {
        Component* c = components[i].get();
        h2d::Sprite* p = c->parent;
        while (p && p != this) p = p->parent;
        // Reaching this by climbing the sprite parents means the component still belongs here; a
        // null means the chain ended elsewhere. The index stays put after an erase, because the
        // next entry has moved into its place.
        if (p) {
            i++;
            continue;
        }
        c->parentComponent = nullptr;
        components.erase(components.begin() + long(i));
    }
}

// Passing willWrite flags the rebuild before the caller has written anything. That works because
// layout waits for sync; a style kept and edited later needs a new request.
rt::Ref<css::Style> Component::getStyle(bool willWrite) {
    if (!customStyle) customStyle = rt::create<css::Style>();
    if (willWrite) set_needRebuild(true);
    return customStyle;
}

// The style object is shared, not copied, so a later addStyle or addStyleString writes into the
// caller's object. After a null, those methods and getStyle create a fresh one.
Component* Component::setStyle(rt::Ref<css::Style> s) {
    customStyle = std::move(s);
    set_needRebuild(true);
    return this;
}

Component* Component::addStyle(const rt::Ref<css::Style>& s) {
    if (!customStyle) customStyle = rt::create<css::Style>();
    customStyle->apply(*s);
    set_needRebuild(true);
    return this;
}

Component* Component::addStyleString(const rt::String& text) {
    if (!customStyle) customStyle = rt::create<css::Style>();
    css::Parser().parse(text, customStyle);
    set_needRebuild(true);
    return this;
}

bool Component::hasClass(const rt::String& n) const { return std::find(classes.begin(), classes.end(), n) != classes.end(); }

// Adding a name that is already present changes nothing and requests no rebuild.
Component* Component::addClass(const rt::String& n) {
    if (!hasClass(n)) {
        classes.push_back(n);
        set_needRebuild(true);
    }
    return this;
}

Component* Component::removeClass(const rt::String& n) {
    auto it = std::find(classes.begin(), classes.end(), n);
    if (it != classes.end()) {
        classes.erase(it);
        set_needRebuild(true);
    }
    return this;
}

Component* Component::toggleClass(const rt::String& n) {
    auto it = std::find(classes.begin(), classes.end(), n);
    if (it != classes.end())
        classes.erase(it);
    else
        classes.push_back(n);
    set_needRebuild(true);
    return this;
}

Component* Component::toggleClass(const rt::String& n, bool flag) { return flag ? addClass(n) : removeClass(n); }

rt::Ref<h2d::Font> Component::getFont() {
    return Context::callGetFont(style->fontName, style->fontSize ? int(*style->fontSize) : 0);
}

// A component with a parent takes over the parent's sheet, replacing its own; a root keeps the
// sheet it has or falls back to the default. If the parent has no sheet yet, it is evaluated
// first, which may climb several levels.
void Component::evalStyle() {
    if (parentComponent) {
        if (!parentComponent->styleSheet) parentComponent->evalStyle();
        styleSheet = parentComponent->styleSheet;
    } else if (!styleSheet) {
        styleSheet = Context::getDefaultCss();
    }
    styleSheet->applyClasses(*this);
}

void Component::evalStyleRec() {
    // Cleared before the evaluation, so a request raised on this component while its style is
    // applied survives for a later sync.
    needRebuild = false;
    evalStyle();
    if (style->display) set_visible(*style->display);
    // A copy: nothing here changes the list, but a handler elsewhere might.
    auto list = components;
    for (auto& c : list) c->evalStyleRec();
}

double Component::paddingLeft() const { return compOr0(style->paddingLeft); }
double Component::paddingRight() const { return compOr0(style->paddingRight); }
double Component::paddingTop() const { return compOr0(style->paddingTop); }
double Component::paddingBottom() const { return compOr0(style->paddingBottom); }
double Component::marginLeft() const { return compOr0(style->marginLeft); }
double Component::marginRight() const { return compOr0(style->marginRight); }
double Component::marginTop() const { return compOr0(style->marginTop); }
double Component::marginBottom() const { return compOr0(style->marginBottom); }
double Component::borderSize() const { return compOr0(style->borderSize); }

Component* Component::topComponent() {
    Component* r = this;
    while (r->parentComponent) r = r->parentComponent;
    return r;
}

// In the placing pass a component is positioned before its children, since an absolutely
// positioned child reads its parent's place in the scene.
void Component::resizeRec(Context& ctx) {
    resize(ctx);
    auto list = components;
    if (ctx.measure) {
        for (auto& c : list) c->resizeRec(ctx);
        return;
    }
    // The Context is shared by the whole walk, so the cursor is saved here and put back for this
    // component's siblings. Children start from 0, or from an unset cursor under Absolute layout,
    // where resize then leaves their x and y alone.
    auto oldX = ctx.xPos, oldY = ctx.yPos;
    if (style->layout == css::Layout::Absolute) {
        ctx.xPos.reset();
        ctx.yPos.reset();
    } else {
        ctx.xPos = 0.0;
        ctx.yPos = 0.0;
    }
    for (auto& c : list) c->resizeRec(ctx);
    ctx.xPos = oldX;
    ctx.yPos = oldY;
}

void Component::resize(Context& ctx) {
    if (ctx.measure) {
        // Without a styled width the content width keeps its present value.
        if (style->width) contentWidth = *style->width;
        if (style->height) contentHeight = *style->height;
        width = contentWidth + leftExtent() + rightExtent();
        height = contentHeight + topExtent() + bottomExtent();
        return;
    }
    // The offsets count from the scene's origin, while setPos is relative to the parent, so the
    // parent's origin is subtracted. Offset 50, left extent 8 and a parent at 200 give x = -142,
    // which is 58 in an unscaled scene.
    if (style->positionAbsolute.value_or(false)) {
        double px = 0, py = 0;
        if (parent) {
            auto p = parent->localToGlobal();
            px = p->x, py = p->y;
        }
        setPos(compOr0(style->offsetX) + leftExtent() - px, compOr0(style->offsetY) + topExtent() - py);
    } else {
        // The component's origin is the corner of its content, not of its outer box, hence the
        // added extent.
        if (ctx.xPos) set_x(*ctx.xPos + compOr0(style->offsetX) + leftExtent());
        if (ctx.yPos) set_y(*ctx.yPos + compOr0(style->offsetY) + topExtent());
    }
    drawBackground();
}

void Component::drawBackground() {
    auto& f = *bg;
    f.clear();
    double b = borderSize();
    // Moves the fill out to the corner of the border box: padding 4 and border 1 put it at -5. The
    // drawing below counts from that corner.
    f.setPos(-(paddingLeft() + b), -(paddingTop() + b));
    double W = width - marginLeft() - marginRight(), H = height - marginTop() - marginBottom();
    double iw = contentWidth + paddingLeft() + paddingRight(), ih = contentHeight + paddingTop() + paddingBottom();
    // The default sheet always gives both fills; without them nothing is drawn.
    css::FillStyle border = style->borderColor.value_or(css::FillStyle::transparent());
    css::FillStyle back = style->backgroundColor.value_or(css::FillStyle::transparent());
    double r = compOr0(style->borderRadius);
    if (style->borderRadius && r > 0) {
        f.lineRoundRect(border, 0, 0, W, H, b, r);
        struct Corner {
            double cx, cy, a0, a1;
        };
        const double pi = 3.14159265358979323846;
        // Centres and angles of the rounded corners, clockwise from the top left since y grows
        // downwards. With iw = 108, b = 1 and r = 10 the right centres lie at x = 99: the disc
        // ends at 109, the inner edge, and the ring at 110, the outer one.
        const Corner corners[4] = {{b + r, b + r, pi, 1.5 * pi},
                                   {iw + b - r, b + r, 1.5 * pi, 2 * pi},
                                   {iw + b - r, ih + b - r, 0, 0.5 * pi},
                                   {b + r, ih + b - r, 0.5 * pi, pi}};
        if (border.kind == css::FillStyle::Kind::Color && b + r >= b)
            for (auto& c : corners) compRing(f, border.a, c.cx, c.cy, b + r, r, c.a0, c.a1);
        if (back.kind == css::FillStyle::Kind::Color)
            for (auto& c : corners) compDisc(f, back.a, c.cx, c.cy, r, c.a0, c.a1);
        // Top, bottom, left and right bands, then the middle. They meet without overlapping, so a
        // translucent background isn't blended twice.
        f.fillRect(back, b + r, b, iw - 2 * r, r);
        f.fillRect(back, b + r, ih + b - r, iw - 2 * r, r);
        f.fillRect(back, b, b + r, r, ih - 2 * r);
        f.fillRect(back, iw + b - r, b + r, r, ih - 2 * r);
        f.fillRect(back, b + r, b + r, iw - 2 * r, ih - 2 * r);
    } else {
        f.lineRect(border, 0, 0, W, H, b);
        f.fillRect(back, b, b, iw, ih);
    }
    if (style->icon) {
        if (!iconBmp) iconBmp = rt::create<h2d::Bitmap>();
        f.addChildAt(iconBmp, 0);
        iconBmp->setPos(marginLeft() + b + compOr0(style->iconLeft), marginTop() + b + compOr0(style->iconTop));
        iconBmp->tile = Context::makeTileIcon(style->icon);
        iconBmp->colorKey = int(0xFFFF00FFu);
        // The packed colour becomes fractions in the order red, green, blue, alpha: 0x80FF0000
        // gives 1, 0, 0 and about 0.5. Unset means opaque white.
        uint32_t c = style->iconColor.value_or(0xFFFFFFFFu);
        iconBmp->color = rt::create<h3d::Vector>((c >> 16 & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                                 (c >> 24) / 255.0);
    } else if (iconBmp) {
        // The style no longer names an icon, so the bitmap left by an earlier pass is taken out.
        iconBmp->remove();
        iconBmp = nullptr;
    }
}

void Component::textAlign(h2d::Text& tf) {
    // Without a styled width there is no box to align within, so the text starts at 0.
    if (!style->width) {
        tf.set_x(0);
        return;
    }
    switch (style->textAlign.value_or(css::TextAlign::Left)) {
        // Cut to a whole number: width 100 and text 45 give 27, not 27.5. Text wider than the box
        // gets a negative x and sticks out on both sides.
        case css::TextAlign::Center: tf.set_x(std::trunc((*style->width - tf.get_textWidth()) * 0.5)); break;
        case css::TextAlign::Right: tf.set_x(*style->width - tf.get_textWidth()); break;
        case css::TextAlign::Left: tf.set_x(0); break;
    }
}

// Styles come first because measuring reads them, and the measuring pass is complete before
// placing starts, so sizes are known when positions are set and backgrounds painted.
void Component::rebuild(double maxWidth, double maxHeight) {
    rt::Ref<Component> keep(this);
    evalStyleRec();
    Context c(maxWidth, maxHeight);
    resizeRec(c);
    c.measure = false;
    resizeRec(c);
}

void Component::sync(h2d::RenderContext& ctx) {
    // Runs before the base sync, so that works with the new positions. The rebuild also clears the
    // flags of the components below, which spares them a second one.
    if (needRebuild) {
        double w = 0, h = 0;
        if (ctx.engine) w = ctx.engine->width, h = ctx.engine->height;
        rebuild(w, h);
    }
    Super::sync(ctx);
}

void Component::drawRec(h2d::RenderContext& ctx) {
    if (!style->overflowHidden.value_or(false)) {
        Super::drawRec(ctx);
        return;
    }
    // The border box in scene units, clipped by any zone already in force.
    if (posChanged) refreshAbsPos();
    double lx = -(paddingLeft() + borderSize()), ly = -(paddingTop() + borderSize());
    double W = width - marginLeft() - marginRight(), H = height - marginTop() - marginBottom();
    // Two opposite corners go through the absolute matrix. At absX 200 and scale 2, with lx = -5
    // and W = 110, x runs from 190 to 410. The min and max below put the corners in order when a
    // negative scale swaps them.
    double x0 = absX + lx * matA + ly * matC, y0 = absY + lx * matB + ly * matD;
    double x1 = absX + (lx + W) * matA + (ly + H) * matC, y1 = absY + (lx + W) * matB + (ly + H) * matD;
    double zx0 = std::min(x0, x1), zy0 = std::min(y0, y1), zx1 = std::max(x0, x1), zy1 = std::max(y0, y1);
    if (ctx.hasRenderZone) {
        // Copied before setRenderZone changes the zone, so the outer one can be restored after
        // drawing.
        const double ox = ctx.renderX, oy = ctx.renderY, ow = ctx.renderW, oh = ctx.renderH;
        double ix0 = std::max(zx0, ox), iy0 = std::max(zy0, oy);
        double ix1 = std::min(zx1, ox + ow), iy1 = std::min(zy1, oy + oh);
        // Boxes that don't meet give a negative extent, which is raised to 0: an outer zone ending
        // at 100 and a box starting at 150 leave a width of 0, not -50.
        ctx.setRenderZone(ix0, iy0, std::max(0.0, ix1 - ix0), std::max(0.0, iy1 - iy0));
        Super::drawRec(ctx);
        ctx.setRenderZone(ox, oy, ow, oh);
    } else {
        ctx.setRenderZone(zx0, zy0, zx1 - zx0, zy1 - zy0);
        Super::drawRec(ctx);
        ctx.clearRenderZone();
    }
}

}  // namespace h2d::comp

// Registers the class for lookup by name at run time. The strings are independent of the C++
// identifiers, so renaming a member need not change the name that lookups use.
QV_REFLECT(h2d::comp::Component, "h2d.comp.Component") {
    b.constructor<rt::String, rt::Ref<h2d::Sprite>>();
    b.field("id", &h2d::comp::Component::id);
    b.field("width", &h2d::comp::Component::width);
    b.field("height", &h2d::comp::Component::height);
    b.field("contentWidth", &h2d::comp::Component::contentWidth);
    b.field("contentHeight", &h2d::comp::Component::contentHeight);
    b.method("hasClass", &h2d::comp::Component::hasClass);
}
