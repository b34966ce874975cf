// A small form of styled widgets (label, text field, checkbox, slider, button) drawn with the
// default style sheet and the default font on the GL ES context (Mesa), read back at chosen
// pixels. With QV_PICTURES naming a folder, the pictures are written there to look at
// ("widgets_form.png", "widgets_picker.png").
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "gpu_fixture.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/col/Point.h"
#include "h2d/Tile.h"
#include "h2d/comp/Box.h"
#include "h2d/comp/ColorPicker.h"
#include "h2d/comp/Context.h"
#include "h2d/comp/Input.h"
#include "h2d/comp/Label.h"
#include "h2d/comp/Slider.h"
#include "h2d/css/Style.h"
#include "h3d/impl/FrameCapture.h"
#include "h3d/mat/Texture.h"
#include "hxd/Pixels.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace widgets_draw_test {

using gputest::GpuTest;
using rt::Ref;
using namespace h2d::comp;

namespace {

constexpr int kW = 160, kH = 120;

struct FormShot {
    Ref<hxd::Pixels> px;
    uint32_t at(int x, int y) const { return uint32_t(px->getPixel(x, y)) | 0xFF000000u; }
    // Pixels of the rectangle whose colour is within tolerance of rgb.
    int count(int x0, int y0, int w, int h, uint32_t rgb, int tol = 8) const {
        int n = 0;
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++) {
                uint32_t c = at(x, y);
                bool ok = true;
                for (int s = 0; s < 24; s += 8)
                    if (std::abs(int((c >> s) & 255) - int((rgb >> s) & 255)) > tol) ok = false;
                n += ok;
            }
        return n;
    }
};

bool formNear(uint32_t a, uint32_t b, int tol = 6) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tol) return false;
    return true;
}

#define EXPECT_FORM_PIXEL(shot, x, y, rgb) \
    EXPECT_TRUE(formNear((shot).at(x, y), 0xFF000000u | (rgb))) << "at " << (x) << "," << (y) << ": " << std::hex << (shot).at(x, y)

// The top-left corner of a component's border box, in scene pixels.
std::pair<int, int> borderCorner(Component& c) {
    auto p = c.localToGlobal();
    return {int(std::lround(p->x - c.paddingLeft() - c.borderSize())), int(std::lround(p->y - c.paddingTop() - c.borderSize()))};
}

}  // namespace

TEST_F(GpuTest, WidgetsFormWithTheDefaultSheet) {
    engine->resize(kW, kH);
    auto scene = rt::create<h2d::Scene>();
    scene->setFixedSize(kW, kH);
    scene->stage = nullptr;
    auto form = rt::create<Box>(h2d::css::Layout::Vertical, scene);
    form->addClass(rt::String("panel"));
    form->addStyleString(rt::String("padding: 6px; width: 140px; height: 100px"));
    form->setPos(0, 0);
    auto label = rt::create<Label>(rt::String("Name:"), form);
    auto input = rt::create<Input>(form);
    input->set_value(rt::String("Ada"));
    auto row = rt::create<Box>(h2d::css::Layout::Horizontal, form);
    auto check = rt::create<Checkbox>(row);
    check->set_checked(true);
    auto slider = rt::create<Slider>(row);
    slider->set_value(0.5);
    auto button = rt::create<Button>(rt::String("OK"), form);

    auto target = rt::create<h3d::mat::Texture>(kW, kH, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
    engine->pushTarget(target);
    engine->clear(int(0xFF000000));
    scene->render(*engine);
    engine->popTarget();
    FormShot shot{target->capturePixels()};
    target->dispose();
    if (const char* dir = std::getenv("QV_PICTURES"))
        h3d::impl::FrameCapture::writePng(*shot.px, std::string(dir) + "/widgets_form.png");

    // The panel's gradient fills the form's corner; the black clear shows outside it.
    EXPECT_FORM_PIXEL(shot, 1, 1, 0x303030);
    EXPECT_FORM_PIXEL(shot, kW - 2, kH - 2, 0x000000);
    // The label's white letters, within its content box.
    auto [lx, ly] = borderCorner(*label);
    EXPECT_GT(shot.count(lx, ly, int(label->contentWidth), int(label->contentHeight), 0xFFFFFF), 20);
    EXPECT_EQ(label->contentWidth, 5 * 6);
    // The text field: its light border at the corner, a dark inside, the white text of "Ada".
    auto [ix, iy] = borderCorner(*input);
    EXPECT_FORM_PIXEL(shot, ix, iy, 0xA0A0A0);
    EXPECT_FORM_PIXEL(shot, ix + int(input->width) - 2, iy + int(input->height) - 2, 0x252525);
    EXPECT_GT(shot.count(ix + 3, iy + 2, 20, 10, 0xFFFFFF), 10);
    // The checked box shows its tick in the middle.
    auto [cx, cy] = borderCorner(*check);
    EXPECT_GT(shot.count(cx + 3, cy + 3, 5, 5, 0xB0B0B0, 24), 10);
    // The slider's track and its knob at the middle.
    auto [sx, sy] = borderCorner(*slider);
    EXPECT_FORM_PIXEL(shot, sx + 20, sy + 2, 0x252525);
    auto [kx, ky] = borderCorner(*slider->cursor);
    EXPECT_NEAR(kx, sx + 1 + 50 - 3, 1);
    EXPECT_GT(shot.count(kx, ky, 6, 6, 0x404040, 16), 6);
    // The button's gradient and its white caption.
    auto [bx, by] = borderCorner(*button);
    EXPECT_FORM_PIXEL(shot, bx + 1, by + 1, 0x434343);
    EXPECT_GT(shot.count(bx, by, int(button->width), int(button->height), 0xFFFFFF), 10);
    scene->dispose();
}

TEST_F(GpuTest, WidgetsColorPickerPanel) {
    engine->resize(210, 330);
    auto scene = rt::create<h2d::Scene>();
    scene->setFixedSize(210, 330);
    scene->stage = nullptr;
    auto picker = rt::create<ColorPicker>(scene);
    picker->setColor(0xFF3366CC);
    auto target = rt::create<h3d::mat::Texture>(210, 330, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
    engine->pushTarget(target);
    engine->clear(int(0xFF000000));
    scene->render(*engine);
    engine->popTarget();
    FormShot shot{target->capturePixels()};
    target->dispose();
    if (const char* dir = std::getenv("QV_PICTURES"))
        h3d::impl::FrameCapture::writePng(*shot.px, std::string(dir) + "/widgets_picker.png");
    // The panel's gradient at its content corner (its border lies just outside the picture).
    EXPECT_FORM_PIXEL(shot, 0, 0, 0x303030);
    // Hue strip: red at the top and the bottom, green a third of the way up from the bottom.
    EXPECT_TRUE(formNear(shot.at(16 + 10, 65 + 1), 0xFFFF0000, 16)) << std::hex << shot.at(26, 66);
    EXPECT_TRUE(formNear(shot.at(16 + 10, 65 + 138), 0xFFFF0000, 16)) << std::hex << shot.at(26, 203);
    EXPECT_FORM_PIXEL(shot, 16 + 10, 65 + 140 - 47, 0x00FF00);
    // Shades: the bottom edge black, the top right the pure hue of the colour, the top left white.
    EXPECT_FORM_PIXEL(shot, 50 + 70, 65 + 138, 0x000000);
    uint32_t pure = ColorPicker::HSLtoINT(ColorPicker::INTtoHSL(0x3366CC)[0], 1, 0.5) & 0xFFFFFF;
    EXPECT_TRUE(formNear(shot.at(50 + 138, 65 + 1), 0xFF000000u | pure, 12)) << std::hex << shot.at(50 + 138, 66);
    EXPECT_TRUE(formNear(shot.at(50 + 1, 65 + 1), 0xFFFFFFFF, 12)) << std::hex << shot.at(51, 66);
    // The red gauge runs from the colour without red to the colour with full red.
    EXPECT_TRUE(formNear(shot.at(50 + 1, 220 + 7), 0xFF0066CC, 8)) << std::hex << shot.at(51, 227);
    EXPECT_TRUE(formNear(shot.at(50 + 138, 220 + 7), 0xFFFF66CC, 8)) << std::hex << shot.at(188, 227);
    // The swatch's left half shows the chosen colour.
    EXPECT_FORM_PIXEL(shot, 15 + 20, 8 + 45 / 2 + 2 + 5, 0x3366CC);
    scene->dispose();
}

TEST_F(GpuTest, WidgetIconTilesAreMadeOncePerPixelBuffer) {
    auto px = hxd::Pixels::alloc(2, 2, hxd::PixelFormat::RGBA);
    auto t = Context::makeTileIcon(px);
    EXPECT_EQ(Context::makeTileIcon(px).get(), t.get());
    EXPECT_NE(Context::makeTileIcon(hxd::Pixels::alloc(2, 2, hxd::PixelFormat::RGBA)).get(), t.get());
    // A disposed texture is made again from the pixels.
    t->getTexture()->dispose();
    auto again = Context::makeTileIcon(px);
    EXPECT_NE(again.get(), t.get());
    EXPECT_FALSE(again->isDisposed());
    Context::cachedIcons.clear();
}

}  // namespace widgets_draw_test
#undef EXPECT_FORM_PIXEL
