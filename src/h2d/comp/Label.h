// Styled widgets that show a text: a label (wrapping at the room it is given, aligned by its style)
// and a push button with a caption.
#pragma once

#include "h2d/comp/Interactive.h"

namespace h2d {
class Text;
}

namespace h2d::comp {

class Label : public Component {
    QV_CLASS(Label, Component)
public:
    Label();
    ~Label() override;
    rt::Ref<h2d::Text> tf;
    rt::String text;

    void construct(const rt::String& text, const rt::Ref<h2d::Sprite>& parent = nullptr);
    rt::String set_text(const rt::String& t);
    void resize(Context& ctx) override;
};

class Button : public Interactive {
    QV_CLASS(Button, Interactive)
public:
    Button();
    ~Button() override;
    rt::Ref<h2d::Text> tf;
    rt::String text;

    void construct(const rt::String& text, const rt::Ref<h2d::Sprite>& parent = nullptr);
    rt::String set_text(const rt::String& t);
    void resize(Context& ctx) override;
};

// The text settings a widget's text node takes from the style before it is measured; the
// content size becomes the text's.
void setupWidgetText(Component& c, h2d::Text& tf, const rt::String& text);

}  // namespace h2d::comp
