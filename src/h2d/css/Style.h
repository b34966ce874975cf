// The style of a styled widget: every property optional (unset until a rule or the component
// itself sets it), with the fills, layouts, docks and text alignments it names.
#pragma once

#include <cstdint>
#include <optional>

#include "rt/Object.h"

namespace hxd {
class Pixels;
}

namespace h2d::css {

// How a box or a border is filled: nothing, one colour, or a colour per corner (0xAARRGGBB).
struct FillStyle {
    enum class Kind : uint8_t { Transparent, Color, Gradient };
    Kind kind = Kind::Transparent;
    // Color: a. Gradient: top-left a, top-right b, bottom-left c, bottom-right d.
    uint32_t a = 0, b = 0, c = 0, d = 0;

    static FillStyle transparent() { return {}; }
    static FillStyle color(uint32_t c) { return {Kind::Color, c, 0, 0, 0}; }
    static FillStyle gradient(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return {Kind::Gradient, a, b, c, d}; }
    bool operator==(const FillStyle&) const = default;
};

enum class Layout { Horizontal, Vertical, Absolute, Dock, Inline };
enum class DockStyle { Top, Left, Right, Bottom, Full };
enum class TextAlign { Left, Right, Center };

class Style : public rt::Object {
public:
    Style();
    ~Style() override;

    rt::String fontName;  // null when unset
    std::optional<double> fontSize;
    std::optional<uint32_t> color;
    std::optional<FillStyle> backgroundColor;
    std::optional<double> borderRadius;
    std::optional<double> borderSize;
    std::optional<FillStyle> borderColor;
    std::optional<double> paddingTop, paddingLeft, paddingRight, paddingBottom;
    std::optional<double> width, height;
    std::optional<bool> autoWidth, autoHeight;
    std::optional<double> offsetX, offsetY;
    std::optional<Layout> layout;
    std::optional<double> horizontalSpacing, verticalSpacing;
    std::optional<double> marginTop, marginLeft, marginRight, marginBottom;
    std::optional<double> increment, maxIncrement;
    std::optional<FillStyle> tickColor;
    std::optional<double> tickSpacing;
    std::optional<DockStyle> dock;
    std::optional<uint32_t> cursorColor;
    std::optional<uint32_t> selectionColor;
    std::optional<bool> overflowHidden;
    std::optional<bool> positionAbsolute;
    rt::Ref<hxd::Pixels> icon;  // null when unset
    std::optional<uint32_t> iconColor;
    std::optional<double> iconLeft, iconTop;
    std::optional<TextAlign> textAlign;
    std::optional<bool> display;

    // Copies every property set in src over this style. An automatic width or height set in src
    // brings src's explicit one along (null there), so it clears a width set by an earlier rule.
    void apply(const Style& src);
    void padding(double v);
    void margin(double v);
};

}  // namespace h2d::css
