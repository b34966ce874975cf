// HTML text, the text input and the console drawn on the GL ES context (Mesa) into a 64 x 64
// target and read back at chosen pixels: coloured runs, an inline image, the drop shadow, the
// selection, the cursor and the clipping of a fixed-width input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "scene2d_shot.h"
#include "gpu_fixture.h"
#include "h2d/Bitmap.h"
#include "h2d/Console.h"
#include "h2d/HtmlText.h"
#include "h2d/Mask.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/TextInput.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/Pixels.h"
#include "hxd/fs/LocalFileSystem.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Loader.h"
#include "tool_run.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene2d_textdraw_test {

using gputest::GpuTest;
using rt::Ref;

namespace {

struct Shot {
    Ref<hxd::Pixels> px;
    uint32_t at(int x, int y) const { return uint32_t(px->getPixel(x, y)) | 0xFF000000u; }
};

Shot shoot(h3d::Engine& e, h2d::Scene& s, int w = 64, int h = 64) { return Shot{scene2dtest::renderPixels(e, s, w, h)}; }

bool near(uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > 3) return false;
    return true;
}

// Solid white glyphs 4 x 8 with an advance of 5 (6 with the letter spacing); line height and base
// line 8.
Ref<h2d::Font> blockFont() {
    auto pixels = hxd::Pixels::alloc(8, 8, hxd::PixelFormat::BGRA);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) pixels->setPixel(x, y, int(0xFFFFFFFF));
    auto sheet = h2d::Tile::fromPixels(*pixels);
    auto font = rt::create<h2d::Font>(rt::String("blocks"), 8);
    font->lineHeight = 8;
    font->baseLine = 8;
    font->tile = sheet;
    for (int c = 'a'; c <= 'z'; c++) font->glyphs[c] = rt::create<h2d::FontChar>(sheet->sub(0, 0, 4, 8), 5);
    return font;
}

}  // namespace

#define EXPECT_PIXEL(shot, x, y, rgb) EXPECT_TRUE(near((shot).at(x, y), 0xFF000000u | (rgb))) \
    << "at " << (x) << "," << (y) << ": " << std::hex << (shot).at(x, y)

TEST_F(GpuTest, Scene2dHtmlTextRunsImageAndShadow) {
    auto scene = rt::create<h2d::Scene>();
    scene->setFixedSize(64, 64);
    auto html = rt::create<h2d::HtmlText>(blockFont(), scene);
    auto green = hxd::Pixels::alloc(6, 6, hxd::PixelFormat::BGRA);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) green->setPixel(x, y, int(0xFF00FF00));
    auto icon = h2d::Tile::fromPixels(*green);
    html->loadImage = [icon](rt::String src) { return src == "g" ? icon : Ref<h2d::Tile>(); };
    html->set_text(rt::String("a<font color='#f00'>a</font><br/><img src='g'/>"));
    auto s = shoot(*engine, *scene);
    EXPECT_PIXEL(s, 1, 3, 0xFFFFFF);  // the first glyph in the text colour
    EXPECT_PIXEL(s, 8, 3, 0xFF0000);  // the red run, one advance on
    EXPECT_PIXEL(s, 5, 3, 0x000000);  // the gap between them
    EXPECT_PIXEL(s, 2, 12, 0x00FF00); // the image on the second line, its bottom on the base line
    EXPECT_PIXEL(s, 2, 9, 0x000000);

    html->dropShadow = h2d::Text::DropShadow{1, 1, 0x0000FF, 1};
    s = shoot(*engine, *scene);
    EXPECT_PIXEL(s, 1, 3, 0xFFFFFF);  // the glyph over its shadow
    EXPECT_PIXEL(s, 4, 4, 0x0000FF);  // the shadow one to the right and down
    EXPECT_PIXEL(s, 10, 8, 0x0000FF); // the red run's shadow is the shadow colour too
    EXPECT_PIXEL(s, 6, 12, 0x000000); // images draw without shadow
    scene->dispose();
}

TEST_F(GpuTest, Scene2dTextInputSelectionCursorAndClip) {
    auto scene = rt::create<h2d::Scene>();
    scene->setFixedSize(64, 64);
    auto input = rt::create<h2d::TextInput>(blockFont(), scene);
    input->setPos(0, 10);
    input->set_text(rt::String("abcdefghij"));  // 60 wide
    input->inputWidth = 30;
    auto s = shoot(*engine, *scene);  // not focused: no cursor, clipped at 30
    EXPECT_PIXEL(s, 25, 13, 0xFFFFFF);
    EXPECT_PIXEL(s, 31, 13, 0x000000);
    EXPECT_PIXEL(s, 37, 13, 0x000000);

    input->set_text(rt::String("ab"));
    input->cursorIndex = 2;
    input->selectionRange = h2d::TextInput::Selection{0, 2};
    input->cursorBlink = 0;
    s = shoot(*engine, *scene);
    EXPECT_PIXEL(s, 5, 13, 0x3399FF);   // the selection between the first two glyphs
    EXPECT_PIXEL(s, 1, 13, 0xFFFFFF);   // glyphs over it
    EXPECT_PIXEL(s, 12, 14, 0xFFFFFF);  // the cursor at x 12, 2 below the line top
    EXPECT_PIXEL(s, 13, 14, 0x000000);
    scene->dispose();
}

// Inside a mask narrower than its width, a text input stays inside the mask, and what the mask
// draws after it is still clipped.
TEST_F(GpuTest, Scene2dTextInputInsideAMask) {
    auto scene = rt::create<h2d::Scene>();
    scene->setFixedSize(64, 64);
    auto mask = rt::create<h2d::Mask>(20, 64, scene);
    auto input = rt::create<h2d::TextInput>(blockFont(), mask);
    input->set_text(rt::String("abcdefghij"));
    input->inputWidth = 30;
    auto after = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x00FF00, 40, 10), mask);
    after->setPos(0, 20);
    auto s = shoot(*engine, *scene);
    EXPECT_PIXEL(s, 13, 3, 0xFFFFFF);
    EXPECT_PIXEL(s, 25, 3, 0x000000);  // inside the input's width, outside the mask
    EXPECT_PIXEL(s, 10, 25, 0x00FF00);
    EXPECT_PIXEL(s, 25, 25, 0x000000);  // the mask's zone came back after the input
    scene->dispose();
}

// The small font of the tests' fixtures: an HTML text over a grey ground and the console open
// below it with a few log lines. With QV_PICTURES naming a folder, the frame is written there as
// "text2d.png" to look at.
TEST_F(GpuTest, Scene2dHtmlTextAndConsolePicture) {
    const char* src = std::getenv("QV_SOURCE");
    if (!src) FAIL() << test::kNeedsEnv;
    auto fs = rt::create<hxd::fs::LocalFileSystem>(rt::String(std::string(src) + "/tests/fixtures"));
    auto loader = rt::create<hxd::res::Loader>(fs);
    auto font = loader->loadCache<hxd::res::BitmapFont>(rt::String("extra/font/small.fnt"))->toFont();
    auto scene = rt::create<h2d::Scene>();
    scene->setFixedSize(160, 120);
    rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x808080, 160, 120), scene);
    auto html = rt::create<h2d::HtmlText>(font, scene);
    html->setPos(4, 4);
    html->set_maxWidth(150.0);
    html->loadImage = [](rt::String) { return h2d::Tile::fromColor(0xFFCC00, 7, 7); };
    html->dropShadow = h2d::Text::DropShadow{1, 1, 0, 0.6};
    // The sample font has capitals, the blank and "!" only.
    html->set_text(rt::String("<font color=\"#ff4040\">RED</font> AND <font color=\"#40ff40\">GREEN</font> WORDS<br/>"
                              "AN ICON <img src=\"coin\"/> GLUED AND A LONG LINE THAT WRAPS!"));
    auto console = rt::create<h2d::Console>(font, scene);
    console->log("WELCOME");
    console->addCommand("HI", nullptr, {}, rt::varargs([c = console.get()](std::span<const rt::Value>) {
                            c->log("HELLO THERE", 0x40C0FF);
                            return rt::Value();
                        }));
    console->handleCommand(rt::String("HI"));
    console->log("BAD THING", h2d::Console::kErrorColor);
    console->show();
    console->tf->set_text(rt::String("HI AGAIN"));
    console->tf->cursorIndex = 8;
    auto shot = shoot(*engine, *scene, 160, 120);
    const int lineY = 120 - console->height / 2;
    EXPECT_PIXEL(shot, 158, lineY, 0x404040);  // the input line's half-black ground
    EXPECT_PIXEL(shot, 158, 2, 0x808080);
    EXPECT_EQ(html->get_textHeight(), 3 * font->lineHeight);  // a break and one wrap
    if (const char* dir = std::getenv("QV_PICTURES"))
        h3d::impl::FrameCapture::writePng(*shot.px, std::string(dir) + "/text2d.png");
    scene->dispose();
    loader->dispose();
}

}  // namespace scene2d_textdraw_test

#undef EXPECT_PIXEL
