/*
 * Layers one style over another, property by property, so that styles applied later win where they
 * set something and leave the rest alone. An unset property is an empty optional, a null font name
 * or a null icon, and apply skips those. Styles must therefore be applied from the weakest to the
 * strongest.
 */
#include "h2d/css/Style.h"

#include "hxd/Pixels.h"

namespace h2d::css {

// Defined here, where hxd::Pixels is a complete type; the header only forward-declares it.
Style::Style() = default;
Style::~Style() = default;

void Style::apply(const Style& s) {
    // Tests whether the optional holds a value, not the value itself: a display of false or a
    // width of 0 still replaces what was there.
    auto take = [](auto& to, const auto& from) {
        if (from) to = from;
    };
    if (!s.fontName.isNull()) fontName = s.fontName;
    take(fontSize, s.fontSize);
    take(color, s.color);
    take(backgroundColor, s.backgroundColor);
    take(borderRadius, s.borderRadius);
    take(borderSize, s.borderSize);
    take(borderColor, s.borderColor);
    take(paddingLeft, s.paddingLeft);
    take(paddingRight, s.paddingRight);
    take(paddingTop, s.paddingTop);
    take(paddingBottom, s.paddingBottom);
    take(offsetX, s.offsetX);
    take(offsetY, s.offsetY);
    take(width, s.width);
    take(height, s.height);
    take(layout, s.layout);
    take(horizontalSpacing, s.horizontalSpacing);
    take(verticalSpacing, s.verticalSpacing);
    take(marginLeft, s.marginLeft);
    take(marginRight, s.marginRight);
    take(marginTop, s.marginTop);
    take(marginBottom, s.marginBottom);
    take(increment, s.increment);
    take(maxIncrement, s.maxIncrement);
    take(tickColor, s.tickColor);
    take(tickSpacing, s.tickSpacing);
    take(dock, s.dock);
    take(cursorColor, s.cursorColor);
    take(selectionColor, s.selectionColor);
    take(overflowHidden, s.overflowHidden);
    if (s.icon) icon = s.icon;
    take(iconColor, s.iconColor);
    take(iconLeft, s.iconLeft);
    take(iconTop, s.iconTop);
    take(positionAbsolute, s.positionAbsolute);
    // Must follow the plain copy of width above, which skips an unset one. With width 200 here and
    // only autoWidth in s, that copy keeps 200 and this assignment then empties it.
    if (s.autoWidth) {
        autoWidth = s.autoWidth;
        width = s.width;
    }
    if (s.autoHeight) {
        autoHeight = s.autoHeight;
        height = s.height;
    }
    take(textAlign, s.textAlign);
    take(display, s.display);
}

void Style::padding(double v) { paddingTop = paddingLeft = paddingRight = paddingBottom = v; }

void Style::margin(double v) { marginTop = marginLeft = marginRight = marginBottom = v; }

}  // namespace h2d::css
