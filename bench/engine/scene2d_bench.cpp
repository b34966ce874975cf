// The 2D scene graph's hot paths: a frame of 10,000 bitmaps of one texture through a sprite batch
// on the GL driver over a real (software) context, with the draw calls per frame as a counter; and
// the layout of 1,000 lines of bitmap-font text (wrapping, kerning, glyph quads).
#include <benchmark/benchmark.h>

#include <string>

#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Text.h"
#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene2d_bench {

namespace {

void SpriteBatch10k(benchmark::State& state) {
    sdl::GL::makeOffscreenContext();
    auto engine = rt::create<h3d::Engine>(rt::create<h3d::impl::GlDriver>(), 256, 256);
    engine->init();
    {
        auto scene = rt::create<h2d::Scene>();
        auto sheet = h2d::Tile::fromColor(0xFFFFFF, 64, 64);
        auto batch = rt::create<h2d::SpriteBatch>(sheet, scene);
        std::vector<rt::Ref<h2d::BatchElement>> elements;
        for (int i = 0; i < 10000; i++) {
            auto e = batch->alloc(sheet->sub((i % 8) * 8, (i / 8 % 8) * 8, 8, 8));
            e->x = i % 100 * 2.5;
            e->y = i / 100 * 2.5;
            elements.push_back(e);
        }
        int calls = 0;
        double t = 0;
        for (auto _ : state) {
            t += 0.01;
            for (auto& e : elements) e->x += t > 1 ? -0.01 : 0.01;  // every frame changes the quads
            engine->render([&](h3d::Engine& e) { scene->render(e); });
            calls = engine->drawCalls;
        }
        state.counters["drawCallsPerFrame"] = calls;
        state.counters["bitmaps"] = 10000;
        scene->dispose();
    }
    engine->dispose();
    h3d::Engine::CURRENT = nullptr;
}
BENCHMARK(SpriteBatch10k)->Unit(benchmark::kMillisecond);

void TextLayout1000Lines(benchmark::State& state) {
    auto font = rt::create<h2d::Font>(rt::String("bench"), 12);
    font->lineHeight = 12;
    for (int c = 32; c < 127; c++)
        font->glyphs[c] = rt::create<h2d::FontChar>(rt::create<h2d::Tile>(nullptr, 0, 0, 6, 10), c == 'i' ? 3 : 6);
    font->glyphs['V']->addKerning('A', -1);
    auto text = rt::create<h2d::Text>(font);
    text->set_maxWidth(300.0);
    std::string s;
    for (int i = 0; i < 1000; i++) s += "The quick brown fox jumps over the lazy dog AVA " + std::to_string(i) + "\n";
    text->set_text(rt::String(s.c_str()));
    int quads = 0;
    for (auto _ : state) {
        text->initGlyphs(text->text.view());
        quads = text->glyphs->count();
    }
    state.counters["lines"] = 1000;
    state.counters["quads"] = quads;
    state.counters["height"] = text->calcHeight;
}
BENCHMARK(TextLayout1000Lines)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace scene2d_bench
