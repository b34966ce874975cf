// HTML text and the console's log: the layout of a 1,000-line markup (the two walks, wrapping,
// colour runs and glyph quads), and one console log line added to a log of 1,000 lines (the
// console lays its whole log out again for each line, as the log is never trimmed).
#include <benchmark/benchmark.h>

#include <string>

#include "h2d/Console.h"
#include "h2d/HtmlText.h"
#include "h2d/TileGroup.h"
#include "engine/scene2d_fixture.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace text2d_bench {

namespace {

rt::Ref<h2d::Font> benchFont() {
    auto font = rt::create<h2d::Font>(rt::String("bench"), 12);
    font->lineHeight = 12;
    font->baseLine = 9;
    for (int c = 32; c < 127; c++)
        font->glyphs[c] = rt::create<h2d::FontChar>(rt::create<h2d::Tile>(nullptr, 0, 0, 6, 10), c == 'i' ? 3 : 6);
    return font;
}

std::string markupLines(int n) {
    std::string s;
    for (int i = 0; i < n; i++)
        s += "<font color=\"#FFCC00\">Line " + std::to_string(i) + "</font> with <font opacity=\"0.5\">a few</font> "
             "words that wrap &lt;here&gt;<br/>";
    return s;
}

void HtmlLayout1000Lines(benchmark::State& state) {
    auto text = rt::create<h2d::HtmlText>(benchFont());
    text->set_maxWidth(200.0);
    text->set_text(rt::String(markupLines(1000)));
    int quads = 0;
    for (auto _ : state) {
        text->initGlyphs(text->text.view());
        quads = text->glyphs->count();
    }
    state.counters["lines"] = 1000;
    state.counters["quads"] = quads;
    state.counters["height"] = text->calcHeight;
}
BENCHMARK(HtmlLayout1000Lines)->Unit(benchmark::kMillisecond);

void ConsoleLogLineAfter1000(benchmark::State& state) {
    scene2dtest::nullEngine();  // for the console's colour tiles
    auto console = rt::create<h2d::Console>(benchFont());
    for (int i = 0; i < 1000; i++) console->log(rt::String("earlier line " + std::to_string(i)));
    const rt::String base = console->logTxt->text;
    for (auto _ : state) {
        console->log(rt::String("one more line & <more>"));
        state.PauseTiming();
        console->logTxt->set_text(base);
        state.ResumeTiming();
    }
}
BENCHMARK(ConsoleLogLineAfter1000)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace text2d_bench
