/*
 * Lays out a container's children in two passes over the same code. With ctx.measure set, the box
 * starts from the size it is offered, passes each child the room that is left, and then shrinks to
 * what the children took. In the second pass it places itself and hands each child a position,
 * relying on the widths and heights of the first. Gaps and line breaks must therefore come out
 * alike in both passes. Scroll offsets enter the positions and never the sizes.
 */
#include "h2d/comp/Box.h"

#include <algorithm>
#include <cmath>

#include "h2d/Interactive.h"
#include "h2d/comp/Context.h"
#include "h2d/css/Fill.h"
#include "h2d/css/Style.h"
#include "hxd/Cursor.h"
#include "rt/Reflect.h"

namespace h2d::comp {

Box::Box() = default;
Box::~Box() = default;

namespace {

const char* boxLayoutClass(css::Layout l) {
    switch (l) {
        case css::Layout::Horizontal: return ":horizontal";
        case css::Layout::Vertical: return ":vertical";
        case css::Layout::Absolute: return ":absolute";
        case css::Layout::Dock: return ":dock";
        case css::Layout::Inline: return ":inline";
    }
    // Reached for a value outside the enumerators.
    return ":inline";
}

double boxOr0(const std::optional<double>& v) { return v ? *v : 0.0; }

}  // namespace

void Box::construct(std::optional<css::Layout> layout, const rt::Ref<h2d::Sprite>& parent) {
    // The layout argument only selects a class here; resizeRec goes by style->layout.
    scrollX = scrollY = 0;
    Super::construct(rt::String("box"), parent);
    addClass(rt::String(boxLayoutClass(layout.value_or(css::Layout::Inline))));
}

void Box::resizeRec(Context& ctx) {
    Context c2(0, 0);
    c2.measure = ctx.measure;
    const double le = leftExtent(), re = rightExtent(), te = topExtent(), be = bottomExtent();
    if (ctx.measure) {
        // Starts from the full offer: 200 wide with extents of 10 on both sides leaves 180 for
        // content. A style width of 100 replaces the 180, and the box ends up 120 wide.
        width = ctx.maxWidth;
        height = ctx.maxHeight;
        contentWidth = width - (le + re);
        contentHeight = height - (te + be);
        if (style->width) contentWidth = *style->width;
        if (style->height) contentHeight = *style->height;
    } else {
        // An absent position, as the absolute layout hands down, counts as 0.
        c2.xPos = ctx.xPos.value_or(0);
        c2.yPos = ctx.yPos.value_or(0);
        resize(c2);
    }
    const double hs = boxOr0(style->horizontalSpacing), vs = boxOr0(style->verticalSpacing);
    // A docked box keeps the room it was offered instead of shrinking to its content.
    const bool mayShrink = !style->dock;
    // A copy: a child's pass may change this list (a select opening its pop-up).
    auto list = components;
    switch (style->layout.value_or(css::Layout::Inline)) {
        case css::Layout::Horizontal: {
            double x = 0, rowH = 0;
            bool first = true;
            for (auto& c : list) {
                if (!c->visible) continue;
                if (ctx.measure) {
                    // The gap goes before each visible child but the first, so x ends as the exact
                    // row width: three children of 20 with a gap of 5 give 70. The placing pass
                    // adds it after each child instead, which puts them at 0, 25 and 50.
                    if (!first) x += hs;
                    first = false;
                    // Children that overflow the row leave 0 for the next one, not a negative
                    // width.
                    c2.maxWidth = std::max(0.0, contentWidth - x);
                    c2.maxHeight = contentHeight;
                    c->resizeRec(c2);
                    x += c->width;
                    rowH = std::max(rowH, c->height);
                } else {
                    c2.xPos = x + scrollX;
                    c2.yPos = scrollY;
                    c->resizeRec(c2);
                    x += c->width + hs;
                }
            }
            if (ctx.measure && mayShrink) {
                // The box shrinks but never grows here: wider children stick out, and a size fixed
                // by the style stays.
                if (x < contentWidth && !style->width) contentWidth = x;
                if (rowH < contentHeight && !style->height) contentHeight = rowH;
            }
            break;
        }
        // The same scheme as the row with the axes exchanged and the vertical spacing as the gap.
        case css::Layout::Vertical: {
            double y = 0, colW = 0;
            bool first = true;
            for (auto& c : list) {
                if (!c->visible) continue;
                if (ctx.measure) {
                    if (!first) y += vs;
                    first = false;
                    c2.maxWidth = contentWidth;
                    c2.maxHeight = std::max(0.0, contentHeight - y);
                    c->resizeRec(c2);
                    y += c->height;
                    colW = std::max(colW, c->width);
                } else {
                    c2.xPos = scrollX;
                    c2.yPos = y + scrollY;
                    c->resizeRec(c2);
                    y += c->height + vs;
                }
            }
            if (ctx.measure && mayShrink) {
                if (colW < contentWidth && !style->width) contentWidth = colW;
                if (y < contentHeight && !style->height) contentHeight = y;
            }
            break;
        }
        case css::Layout::Absolute: {
            // Children get no position from the box, so the scroll offsets do not reach them
            // either. The content size is not shrunk to them.
            c2.xPos.reset();
            c2.yPos.reset();
            if (ctx.measure) {
                c2.maxWidth = contentWidth;
                c2.maxHeight = contentHeight;
            }
            for (auto& c : list) c->resizeRec(c2);
            break;
        }
        case css::Layout::Dock: {
            // Each docked child takes a strip off the remaining area, so list order matters. In
            // 200 by 100, a top child 20 high and then a left child 50 wide leave 150 by 80 at
            // (50, 20).
            double remW = contentWidth, remH = contentHeight, usedL = 0, usedT = 0;
            if (!ctx.measure) c2.xPos = c2.yPos = 0.0;
            for (auto& c : list) {
                auto side = c->style->dock.value_or(css::DockStyle::Full);
                c2.maxWidth = remW;
                c2.maxHeight = remH;
                if (!ctx.measure) {
                    double x = usedL + scrollX, y = usedT + scrollY;
                    // Measured from the far edge of what remains: after a left child of 50 in 200,
                    // a right child of 30 lands at 50 + 150 - 30 = 170.
                    if (side == css::DockStyle::Right) x += remW - c->width;
                    if (side == css::DockStyle::Bottom) y += remH - c->height;
                    if (side == css::DockStyle::Full) {
                        // A filling child smaller than the area is centred on whole pixels.
                        x += std::trunc((remW - c->width) / 2);
                        y += std::trunc((remH - c->height) / 2);
                    }
                    c2.xPos = x;
                    c2.yPos = y;
                }
                c->resizeRec(c2);
                switch (side) {
                    case css::DockStyle::Top:
                        remH -= c->height;
                        if (!ctx.measure) usedT += c->height;
                        break;
                    case css::DockStyle::Left:
                        remW -= c->width;
                        if (!ctx.measure) usedL += c->width;
                        break;
                    case css::DockStyle::Right: remW -= c->width; break;
                    case css::DockStyle::Bottom: remH -= c->height; break;
                    // Takes nothing off, so children after it are offered the same area.
                    case css::DockStyle::Full: break;
                }
                remW = std::max(0.0, remW);
                remH = std::max(0.0, remH);
            }
            break;
        }
        case css::Layout::Inline: {
            double x = 0, y = 0, lineH = 0, widest = 0;
            bool first = true;
            for (auto& c : list) {
                if (!c->visible) continue;
                if (ctx.measure) {
                    c2.maxWidth = contentWidth;
                    // The height offered is what stays below the current line, as if the child
                    // were to wrap.
                    c2.maxHeight = contentHeight - (lineH + y + vs);
                    c->resizeRec(c2);
                    double next = x + c->width + (first ? 0 : hs);
                    first = false;
                    // With width 100 and gap 5, children of 60, 30 and 20 reach 60, then 95, then
                    // 120, so the third starts a new line. The test x > 0 keeps a child wider than
                    // the box from wrapping off an empty line.
                    if (x > 0 && next > contentWidth) {
                        y += lineH + vs;
                        x = c->width;
                        lineH = c->height;
                    } else {
                        x = next;
                        lineH = std::max(lineH, c->height);
                    }
                    widest = std::max(widest, x);
                } else {
                    // x already includes the gap after the previous child, so this breaks where
                    // measuring did: 65 + 30 fits into 100, 100 + 20 does not.
                    if (x > 0 && x + c->width > contentWidth) {
                        x = 0;
                        y += lineH + vs;
                        lineH = c->height;
                    } else {
                        lineH = std::max(lineH, c->height);
                    }
                    c2.xPos = x + scrollX;
                    c2.yPos = y + scrollY;
                    c->resizeRec(c2);
                    x += c->width + hs;
                }
            }
            if (ctx.measure && mayShrink) {
                if (widest < contentWidth && !style->width) contentWidth = widest;
                if (y + lineH < contentHeight && !style->height) contentHeight = y + lineH;
            }
            break;
        }
    }
    if (ctx.measure) {
        // The extents left out of the content size at the start are added back. Pointer input
        // waits for the placing pass.
        width = le + contentWidth + re;
        height = te + contentHeight + be;
        return;
    }
    // Only an explicitly transparent background lets the pointer through; with none set the box
    // still gets an input area.
    if (style->backgroundColor && style->backgroundColor->kind == css::FillStyle::Kind::Transparent) {
        if (input) {
            input->remove();
            input = nullptr;
        }
        return;
    }
    if (!input) {
        input = rt::create<h2d::Interactive>(0, 0);
        input->set_cursor(hxd::Cursor::get(hxd::Cursor::Default));
        // Index 0 puts the area before bg's other children.
        bg->addChildAt(input, 0);
    }
    // Margins lie outside the area that catches input.
    input->width = width - (marginLeft() + marginRight());
    input->height = height - (marginTop() + marginBottom());
}

}  // namespace h2d::comp

QV_REFLECT(h2d::comp::Box, "h2d.comp.Box") {
    b.field("scrollX", &h2d::comp::Box::scrollX);
    b.field("scrollY", &h2d::comp::Box::scrollY);
}
