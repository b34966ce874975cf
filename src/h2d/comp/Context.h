// Class-level resources of the styled widgets: the default style sheet and the engine built from
// it. (The layout pass context and the font and icon hooks join it with the drawn components.)
#pragma once

#include "rt/Object.h"

namespace h2d::css {
class Engine;
}

namespace h2d::comp {

class Context {
public:
    static const char* const DEFAULT_CSS;
    // A prepared engine; null unless a program sets one.
    static rt::Ref<h2d::css::Engine> DEF;
    // DEF when set, otherwise a new engine with the default sheet's rules (made on every call).
    static rt::Ref<h2d::css::Engine> getDefaultCss();
};

}  // namespace h2d::comp
