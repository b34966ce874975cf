// The layout pass context of the styled widgets (measuring or placing, the room offered, where the
// parent puts the next child), and the class-level resources of the toolkit: the font hook, the
// icon tile cache and the default style sheet.
#pragma once

#include <optional>
#include <unordered_map>
#include <utility>

#include "rt/Function.h"
#include "rt/Object.h"
#include "rt/String.h"

namespace h2d {
class Font;
class Tile;
namespace css {
class Engine;
}
}  // namespace h2d

namespace hxd {
class Pixels;
}

namespace h2d::comp {

class Context {
public:
    bool measure = true;
    double maxWidth = 0, maxHeight = 0;
    // Placing pass: the child's content origin in its parent; none keeps the child's own position.
    std::optional<double> xPos, yPos;

    Context(double maxWidth, double maxHeight) : maxWidth(maxWidth), maxHeight(maxHeight) {}

    // (font name, size) to a font; replaceable. Unset, the engine's default font.
    static inline rt::Callback<rt::Ref<h2d::Font>(rt::String, int)> getFont;
    static rt::Ref<h2d::Font> defaultGetFont(const rt::String& name, int size);
    static rt::Ref<h2d::Font> callGetFont(const rt::String& name, int size);

    // One tile per pixel buffer, rebuilt when its texture was disposed.
    static rt::Ref<h2d::Tile> makeTileIcon(const rt::Ref<hxd::Pixels>& pixels);
    static std::unordered_map<const hxd::Pixels*, std::pair<rt::Ref<hxd::Pixels>, rt::Ref<h2d::Tile>>> cachedIcons;

    static const char* const DEFAULT_CSS;
    // A prepared engine; null unless a program sets one.
    static rt::Ref<h2d::css::Engine> DEF;
    // DEF when set, otherwise a new engine with the default sheet's rules (made on every call).
    static rt::Ref<h2d::css::Engine> getDefaultCss();
};

}  // namespace h2d::comp
