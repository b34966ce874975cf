// Form widgets of the styled toolkit: a one-line text field, a checkbox, and a colour swatch that
// opens the colour picker in a modal box.
#pragma once

#include "h2d/comp/Interactive.h"

namespace h2d {
class Bitmap;
class Text;
}  // namespace h2d
namespace hxd {
class Event;
}

namespace h2d::comp {

class Input : public Interactive {
    QV_CLASS(Input, Interactive)
public:
    Input();
    ~Input() override;
    rt::Ref<h2d::Text> tf;
    rt::Ref<h2d::Bitmap> cursor;  // the text cursor, shown while focused
    int cursorPos = 0;
    bool smooth = true;
    rt::String value;
    rt::Callback<void(rt::String)> onChange;
    rt::Callback<void()> onFocus, onBlur;
    bool ctrlDown = false;  // while set, typed characters are not inserted

    void construct(const rt::Ref<h2d::Sprite>& parent = nullptr);
    // Stores the text; reports nothing.
    rt::String set_value(const rt::String& v);
    void focus();
    int set_cursorPos(int i);
    void resize(Context& ctx) override;
    // The key handling of the focused field (key codes of the platform: 8 backspace, 13 enter,
    // 17 control, 35 end, 36 home, 37 left, 39 right, 46 delete).
    void keyDown(const hxd::Event& e);
    void keyUp(const hxd::Event& e);
    void focusGained();
    void focusLost();
};

class Checkbox : public Interactive {
    QV_CLASS(Checkbox, Interactive)
public:
    Checkbox();
    ~Checkbox() override;
    bool checked = false;
    rt::Callback<void(bool)> onChange;

    void construct(const rt::Ref<h2d::Sprite>& parent = nullptr);
    // Adds or removes ":checked"; reports nothing.
    bool set_checked(bool b);
    void resize(Context& ctx) override;
};

class Color : public Component {
    QV_CLASS(Color, Component)
public:
    Color();
    ~Color() override;
    rt::Ref<h2d::Interactive> input;
    int value = 0;  // 0xRRGGBB
    rt::Callback<void(int)> onChange;
    bool pressed = false;

    void construct(const rt::Ref<h2d::Sprite>& parent = nullptr);
    int set_value(int v);
    void resize(Context& ctx) override;
    // Opens a colour picker on this colour in a modal box under the topmost component.
    void selectColor();
};

}  // namespace h2d::comp
