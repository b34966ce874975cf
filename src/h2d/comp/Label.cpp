/*
 * Gives a label and a button their caption by way of a child text node. Setting the text only
 * stores the string and asks for a rebuild; the node gets it in the measure pass of resize, which
 * also sets the content size before the base class resize runs. A label then aligns its node in
 * the arranging pass.
 */
#include "h2d/comp/Label.h"

#include "h2d/Font.h"
#include "h2d/Text.h"
#include "h2d/comp/Context.h"
#include "h2d/css/Style.h"
#include "rt/Reflect.h"

namespace h2d::comp {

// Defaulted here because the header only forward declares h2d::Text.
Button::Button() = default;
Button::~Button() = default;

Label::Label() = default;
Label::~Label() = default;

void setupWidgetText(Component& c, h2d::Text& tf, const rt::String& text) {
    tf.set_font(c.getFont());
    tf.set_textColor(int(c.style->color.value_or(0)));
    tf.set_text(text);
    tf.smooth = true;
    c.contentWidth = tf.get_textWidth();
    c.contentHeight = tf.get_textHeight();
}

void Label::construct(const rt::String& t, const rt::Ref<h2d::Sprite>& parent) {
    Super::construct(rt::String("label"), parent);
    tf = rt::create<h2d::Text>(nullptr, rt::Ref<h2d::Sprite>(this));
    set_text(t);
}

rt::String Label::set_text(const rt::String& t) {
    set_needRebuild(true);
    text = t;
    return t;
}

void Label::resize(Context& ctx) {
    if (ctx.measure) {
        // The wrap width must be set before the text is measured, or the content size would ignore
        // the line breaks.
        tf->set_maxWidth(ctx.maxWidth);
        setupWidgetText(*this, *tf, text);
    }
    Super::resize(ctx);
    if (!ctx.measure) textAlign(*tf);
}

void Button::construct(const rt::String& t, const rt::Ref<h2d::Sprite>& parent) {
    Super::construct(rt::String("button"), parent);
    tf = rt::create<h2d::Text>(nullptr, rt::Ref<h2d::Sprite>(this));
    set_text(t);
}

rt::String Button::set_text(const rt::String& t) {
    set_needRebuild(true);
    text = t;
    return t;
}

void Button::resize(Context& ctx) {
    if (ctx.measure) setupWidgetText(*this, *tf, text);
    Super::resize(ctx);
}

}  // namespace h2d::comp

QV_REFLECT(h2d::comp::Label, "h2d.comp.Label") {
    b.constructor<rt::String, rt::Ref<h2d::Sprite>>();
    b.field("text", &h2d::comp::Label::text);
}

QV_REFLECT(h2d::comp::Button, "h2d.comp.Button") {
    b.constructor<rt::String, rt::Ref<h2d::Sprite>>();
}
