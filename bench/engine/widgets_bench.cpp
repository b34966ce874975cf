// Styling and laying out 500 styled widgets: 50 rows (a horizontal box holding two labels, a button,
// a text field, a checkbox, a slider with its knob, a select and a colour swatch) in a vertical
// box, with the default style sheet and the default font, over a driver that draws nothing. One
// iteration is what a frame does after a change at the top: every style evaluated, then the
// measuring and placing passes (text measured, backgrounds rebuilt).
//
// Figures on the shared 8-core machine under load: styling and laying out the 500 widgets about
// 610 us of thread time (1.2 us each; matching the default sheet's rules is the larger part), the
// two layout passes alone about 360 us.
#include <benchmark/benchmark.h>

#include <vector>

#include "h2d/comp/Box.h"
#include "h2d/comp/Context.h"
#include "h2d/comp/Input.h"
#include "h2d/comp/Label.h"
#include "h2d/comp/Select.h"
#include "h2d/comp/Slider.h"
#include "h2d/css/Engine.h"
#include "h2d/css/Style.h"
#include "h3d/Engine.h"
#include "h3d/impl/Driver.h"
#include "h3d/impl/MemoryManager.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace widgets_bench {

namespace {

void benchEngine() {
    static rt::Ref<h3d::Engine> engine;
    if (!engine) {
        engine = rt::create<h3d::Engine>(rt::create<h3d::impl::Driver>(), 800, 600);
        engine->mem = rt::create<h3d::impl::MemoryManager>(engine->driver);
        engine->mem->init();
    }
    h3d::Engine::CURRENT = engine;
}

// 50 rows of 10 components (the row's box, its 8 widgets and the slider's knob).
rt::Ref<h2d::comp::Box> benchForm() {
    using namespace h2d::comp;
    auto root = rt::create<Box>(h2d::css::Layout::Vertical);
    root->styleSheet = Context::getDefaultCss();
    for (int r = 0; r < 50; r++) {
        auto row = rt::create<Box>(h2d::css::Layout::Horizontal, root);
        rt::create<Label>(rt::String("Row label"), row);
        rt::create<Label>(rt::String("Value"), row);
        rt::create<Button>(rt::String("Apply"), row);
        auto in = rt::create<Input>(row);
        in->set_value(rt::String("text"));
        rt::create<Checkbox>(row)->set_checked(r % 2 == 0);
        rt::create<Slider>(row)->set_value(0.5);
        auto sel = rt::create<Select>(row);
        sel->addOption(rt::String("First"));
        sel->addOption(rt::String("Second"));
        rt::create<Color>(row)->set_value(0x336699);
    }
    return root;
}

int benchCount(h2d::comp::Component& c) {
    int n = 1;
    for (auto& k : c.components) n += benchCount(*k);
    return n;
}

}  // namespace

void StyleAndLayout500Widgets(benchmark::State& st) {
    benchEngine();
    auto root = benchForm();
    root->rebuild(800, 600);
    int count = benchCount(*root) - 1;
    for (auto _ : st) {
        root->rebuild(800, 600);
        benchmark::DoNotOptimize(root->height);
    }
    st.counters["components"] = count;
    st.SetItemsProcessed(st.iterations() * int64_t(count));
}
BENCHMARK(StyleAndLayout500Widgets)->Unit(benchmark::kMicrosecond);

// The layout passes alone (styles kept): what a value change inside a laid-out form costs.
void Layout500Widgets(benchmark::State& st) {
    benchEngine();
    auto root = benchForm();
    root->rebuild(800, 600);
    for (auto _ : st) {
        h2d::comp::Context c(800, 600);
        root->resizeRec(c);
        c.measure = false;
        root->resizeRec(c);
        benchmark::DoNotOptimize(root->height);
    }
    st.SetItemsProcessed(st.iterations() * 500);
}
BENCHMARK(Layout500Widgets)->Unit(benchmark::kMicrosecond);

}  // namespace widgets_bench
