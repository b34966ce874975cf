/*
 * Implements three small form controls on top of the pointer area and the two layout passes.
 * Pointer and key handlers change the value and then report through onChange, while the setters
 * store without reporting, so a program can set a value without hearing its own change. The
 * measuring pass takes the text field's content size from its text, and the placing pass sizes the
 * pointer areas and draws what depends on the final box: the text cursor, the tick and the colour
 * swatch. Each construct must run before the widget is used, since it creates the child nodes that
 * the other methods work on.
 */
#include "h2d/comp/Input.h"

#include <algorithm>

#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h2d/comp/Box.h"
#include "h2d/comp/ColorPicker.h"
#include "h2d/comp/Context.h"
#include "h2d/comp/Label.h"
#include "h2d/css/Fill.h"
#include "h2d/css/Style.h"
#include "hxd/Cursor.h"
#include "hxd/Event.h"
#include "rt/Reflect.h"

namespace h2d::comp {

// The constructors and destructors are defined here, where the node types that the header only
// forward-declares are complete.
Color::Color() = default;
Color::~Color() = default;

Checkbox::Checkbox() = default;
Checkbox::~Checkbox() = default;

Input::Input() = default;
Input::~Input() = default;

// ---- Input

void Input::construct(const rt::Ref<h2d::Sprite>& parent) {
    // Empty callbacks become no-ops so that the code below can call them without a test; one set
    // before construct is kept.
    if (!onChange) onChange = [](rt::String) {};
    if (!onFocus) onFocus = [] {};
    if (!onBlur) onBlur = [] {};
    smooth = true;
    // Must come before the lines below, which use the input area and the bg fill that it sets up.
    Super::construct(rt::String("input"), parent);
    tf = rt::create<h2d::Text>(nullptr, rt::Ref<h2d::Sprite>(this));
    input->set_cursor(hxd::Cursor::get(hxd::Cursor::TextInput));
    cursor = rt::create<h2d::Bitmap>(nullptr, rt::Ref<h2d::Sprite>(bg));
    cursor->set_visible(false);
    value = rt::String("");
    Input* self = this;
    // A push on the field gives it the keyboard focus.
    auto push = input->onPush;
    // The handler installed by Interactive::construct runs first; without it active would stay
    // false and a release would not count as a click. The focus test leaves the cursor in place on
    // a push into a field that already has focus, since focus() moves it to the end.
    input->onPush = [self, push](rt::Ref<hxd::Event> e) {
        rt::Ref<Input> keep(self);
        if (push) push(e);
        if (e->button == 0 && !self->input->hasFocus()) self->focus();
    };
    input->onFocus = [self](rt::Ref<hxd::Event>) { self->focusGained(); };
    input->onFocusLost = [self](rt::Ref<hxd::Event>) { self->focusLost(); };
    input->onKeyDown = [self](rt::Ref<hxd::Event> e) { self->keyDown(*e); };
    input->onKeyUp = [self](rt::Ref<hxd::Event> e) { self->keyUp(*e); };
    set_needRebuild(true);
}

// Leaves cursorPos alone, even when the new text is shorter; the next measuring pass and keyDown
// clamp it.
rt::String Input::set_value(const rt::String& v) {
    value = v;
    set_needRebuild(true);
    return v;
}

void Input::focus() {
    input->focus();
    set_cursorPos(value.length());
}

// Places the cursor after the first i characters and shifts the text left when the cursor would
// pass 4 pixels before the right edge. With width 88, padding 3, border 1, no margin, tf->x at 0
// and 90 pixels of text before the cursor, cx is 94 and the limit 84, so the text moves 10 left
// and the cursor lands on 84. The index is stored as given, so callers clamp it.
int Input::set_cursorPos(int i) {
    textAlign(*tf);
    double b = borderSize();
    double cx = tf->x + tf->calcTextWidth(value.substr(0, std::max(0, i))) + paddingLeft() + marginLeft() + b;
    if (cx > width - 4) {
        double d = cx - (width - 4);
        tf->set_x(tf->x - d);
        cx -= d;
    }
    cursor->set_x(cx);
    cursorPos = i;
    return i;
}

void Input::resize(Context& ctx) {
    if (ctx.measure) {
        tf->set_font(getFont());
        tf->set_textColor(int(style->color.value_or(0)));
        tf->set_text(value);
        tf->smooth = smooth;
        textAlign(*tf);
        contentWidth = tf->get_textWidth();
        contentHeight = tf->get_textHeight();
        // The text may have become shorter since the cursor was set: position 5 in "abc" becomes
        // 3.
        set_cursorPos(std::clamp(cursorPos, 0, value.length()));
    }
    Super::resize(ctx);
    if (!ctx.measure) {
        cursor->set_y(paddingTop() + marginTop() + borderSize() - 1);
        // The top byte is the alpha and the low 24 bits the colour: 0x80FF0000 gives 0xFF0000 at
        // 128/255. An unset cursor-color gives alpha 0, an invisible cursor.
        uint32_t cc = style->cursorColor.value_or(0);
        // The content height plus 2: with the y above, the cursor sticks out one pixel over and
        // under the content, so 14 pixels of content give a cursor of 16.
        int h = int(height - (topExtent() + bottomExtent()) + 2);
        cursor->tile = h2d::Tile::fromColor(int(cc & 0xFFFFFF), 1, h, (cc >> 24) / 255.0);
        // The cursor position depends on the width just measured.
        set_cursorPos(cursorPos);
    }
}

// Control may have been released while another node had the focus, and that keyUp would not arrive
// here; a stale flag would block typing.
void Input::focusGained() {
    ctrlDown = false;
    addClass(rt::String(":focus"));
    cursor->set_visible(true);
    onFocus();
}

void Input::focusLost() {
    removeClass(rt::String(":focus"));
    cursor->set_visible(false);
    onBlur();
}

void Input::keyUp(const hxd::Event& e) {
    if (e.keyCode == 17) ctrlDown = false;
}

// Editing keys return from the switch, so a character code that comes with them is not inserted;
// the other keys go on to the insertion test below. The reference held here keeps the field alive
// if onChange or the blur handler removes it.
void Input::keyDown(const hxd::Event& e) {
    if (!input->hasFocus()) return;
    rt::Ref<Input> keep(this);
    int len = value.length();
    int pos = std::clamp(cursorPos, 0, len);
    switch (e.keyCode) {
        case 8:
            // At the start nothing changes and nothing is reported (delete at the end reports).
            if (pos > 0) {
                // The text is stored before the cursor moves, because set_cursorPos measures the
                // current value.
                set_value(value.substr(0, pos - 1) + value.substr(pos));
                set_cursorPos(pos - 1);
                onChange(value);
            }
            return;
        case 13: input->blur(); return;
        case 46:
            if (pos < len) set_value(value.substr(0, pos) + value.substr(pos + 1));
            onChange(value);
            return;
        case 17: ctrlDown = true; break;
        case 35: set_cursorPos(len); break;
        case 36: set_cursorPos(0); break;
        case 37:
            if (pos > 0) set_cursorPos(pos - 1);
            break;
        case 39:
            if (pos < len) set_cursorPos(pos + 1);
            break;
        default: break;
    }
    if (ctrlDown || e.charCode == 0) return;
    // Typing x in "abc" at position 1 gives "axbc" with the cursor at 2.
    pos = std::clamp(cursorPos, 0, value.length());
    set_value(value.substr(0, pos) + rt::String::fromCharCode(e.charCode) + value.substr(pos));
    set_cursorPos(pos + 1);
    onChange(value);
}

// ---- Checkbox

void Checkbox::construct(const rt::Ref<h2d::Sprite>& parent) {
    if (!onChange) onChange = [](bool) {};
    Checkbox* self = this;
    // Must run before Super::construct, which fills an empty onClick with a no-op; after that this
    // test would fail and a click would no longer toggle the box. An onClick set beforehand
    // replaces the toggling.
    if (!onClick)
        onClick = [self] {
            self->set_checked(!self->checked);
            self->onChange(self->checked);
        };
    Super::construct(rt::String("checkbox"), parent);
    checked = false;
}

bool Checkbox::set_checked(bool b) {
    toggleClass(rt::String(":checked"), b);
    checked = b;
    return b;
}

void Checkbox::resize(Context& ctx) {
    Super::resize(ctx);
    if (ctx.measure) return;
    double w = width - (marginLeft() + marginRight()), h = height - (marginTop() + marginBottom());
    input->width = w;
    input->height = h;
    if (checked) {
        // The tick is inset by the border and the tick spacing on each side. With the default
        // sheet, a 9 pixel content and a border of 1 give w = 11, the inset is 1 + 2 = 3, and the
        // tick is 5 pixels wide.
        double inset = borderSize() + style->tickSpacing.value_or(0);
        bg->fillRect(style->tickColor.value_or(css::FillStyle::transparent()), inset, inset, w - 2 * inset,
                     h - 2 * inset);
    }
}

// ---- Color

void Color::construct(const rt::Ref<h2d::Sprite>& parent) {
    if (!onChange) onChange = [](int) {};
    Super::construct(rt::String("color"), parent);
    // This class derives from Component, not from the widget Interactive, so it makes its own
    // pointer area and hover handling.
    input = rt::create<h2d::Interactive>(0, 0, rt::Ref<h2d::Sprite>(bg));
    value = 0;
    pressed = false;
    Color* self = this;
    input->onOver = [self](rt::Ref<hxd::Event>) { self->addClass(rt::String(":hover")); };
    // Leaving the area cancels the press, so a release after dragging out and back in does not
    // open the picker.
    input->onOut = [self](rt::Ref<hxd::Event>) {
        self->pressed = false;
        self->removeClass(rt::String(":hover"));
    };
    input->onPush = [self](rt::Ref<hxd::Event>) { self->pressed = true; };
    input->onRelease = [self](rt::Ref<hxd::Event>) {
        if (self->pressed) self->selectColor();
    };
}

int Color::set_value(int v) {
    value = v;
    set_needRebuild(true);
    return v;
}

void Color::resize(Context& ctx) {
    Super::resize(ctx);
    if (ctx.measure) return;
    input->width = width - (marginLeft() + marginRight());
    input->height = height - (marginTop() + marginBottom());
    // The value carries no alpha, so the swatch is forced opaque: 0x336699 is drawn as 0xFF336699.
    uint32_t c = uint32_t(value) | 0xFF000000u;
    bg->fillRect(css::FillStyle::color(c), paddingLeft() + borderSize(), paddingTop() + borderSize(), contentWidth,
                 contentHeight);
}

void Color::selectColor() {
    rt::Ref<Color> keep(this);
    Component* r = topComponent();
    auto b = rt::create<Box>(std::nullopt, rt::Ref<h2d::Sprite>(r));
    b->toggleClass(rt::String("modal"), true);
    auto p = rt::create<ColorPicker>(rt::Ref<h2d::Sprite>(b));
    // Set before onChange is assigned below, so loading the starting colour cannot be reported as
    // a change.
    p->setColor(value);
    p->addStyleString(rt::String("dock:full"));
    Color* self = this;
    p->onChange = [self](int c) {
        rt::Ref<Color> hold(self);
        self->set_value(c);
        self->onChange(c);
    };
    Box* box = b.get();
    // A plain pointer, because the box owns the picker and the picker owns this handler; a counted
    // reference would form a cycle that keeps the box alive.
    p->onClose = [box] { box->remove(); };
}

}  // namespace h2d::comp

QV_REFLECT(h2d::comp::Input, "h2d.comp.Input") {
    b.constructor<rt::Ref<h2d::Sprite>>();
    b.field("value", &h2d::comp::Input::value);
    b.field("cursorPos", &h2d::comp::Input::cursorPos);
}

QV_REFLECT(h2d::comp::Checkbox, "h2d.comp.Checkbox") {
    b.constructor<rt::Ref<h2d::Sprite>>();
    b.field("checked", &h2d::comp::Checkbox::checked);
}

QV_REFLECT(h2d::comp::Color, "h2d.comp.Color") {
    b.constructor<rt::Ref<h2d::Sprite>>();
    b.field("value", &h2d::comp::Color::value);
}
