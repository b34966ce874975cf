// The base of the styled widgets: a 2D node with an element name, an id, classes, a computed style
// and a box model (margin, border, padding, content). It resolves its style from a style sheet,
// measures and places itself and its child components in two passes when something changed, and
// draws its background and border into its box fill.
#pragma once

#include <vector>

#include "h2d/Sprite.h"
#include "rt/ClassDecl.h"

namespace h2d {
class Bitmap;
class Font;
class Text;
namespace css {
class Engine;
class Fill;
class Style;
}  // namespace css
}  // namespace h2d

namespace h2d::comp {

class Context;

class Component : public h2d::Sprite {
    QV_CLASS(Component, h2d::Sprite)
public:
    Component();
    rt::String id;
    Component* parentComponent = nullptr;  // non-owning: the nearest component above in the tree
    // Classes, and pseudo-classes with their leading ":".
    std::vector<rt::String> classes;
    // The components whose parent component is this one, in the order they attached.
    std::vector<rt::Ref<Component>> components;
    rt::Ref<h2d::Bitmap> iconBmp;
    rt::Ref<h2d::css::Fill> bg;
    // Outer size: content, padding, border and margin on both sides.
    double width = 0, height = 0;
    double contentWidth = 0, contentHeight = 0;
    rt::Ref<h2d::css::Style> style;
    rt::Ref<h2d::css::Style> customStyle;
    rt::Ref<h2d::css::Engine> styleSheet;
    bool needRebuild = false;

    void construct(const rt::String& name, const rt::Ref<h2d::Sprite>& parent = nullptr);
    ~Component() override;

    // Stores v; true marks every ancestor component up to one already marked.
    bool set_needRebuild(bool v);
    void onAdd() override;
    void onRemove() override;
    // A child taken out of a tree that is not in a scene leaves the component lists too.
    void removeChild(const rt::Ref<h2d::Sprite>& s) override;

    rt::Ref<h2d::css::Style> getStyle(bool willWrite);
    Component* setStyle(rt::Ref<h2d::css::Style> s);
    Component* addStyle(const rt::Ref<h2d::css::Style>& s);
    // Parses a declaration list into the own style; the parser's errors reach the caller.
    Component* addStyleString(const rt::String& text);
    bool hasClass(const rt::String& name) const;
    Component* addClass(const rt::String& name);
    Component* removeClass(const rt::String& name);
    Component* toggleClass(const rt::String& name);
    Component* toggleClass(const rt::String& name, bool flag);

    rt::Ref<h2d::Font> getFont();
    void evalStyle();
    void evalStyleRec();
    // One pass of the component's own measuring or placing.
    virtual void resize(Context& ctx);
    // The component, then its children.
    virtual void resizeRec(Context& ctx);
    // Lays the tree out now, as the frame would: styles, then the measuring and placing passes over
    // a room of the given size.
    void rebuild(double maxWidth, double maxHeight);
    void textAlign(h2d::Text& tf);
    void sync(h2d::RenderContext& ctx) override;
    void drawRec(h2d::RenderContext& ctx) override;

    // Style sizes with unset ones as 0.
    double paddingLeft() const;
    double paddingRight() const;
    double paddingTop() const;
    double paddingBottom() const;
    double marginLeft() const;
    double marginRight() const;
    double marginTop() const;
    double marginBottom() const;
    double borderSize() const;
    double leftExtent() const { return paddingLeft() + marginLeft() + borderSize(); }
    double rightExtent() const { return paddingRight() + marginRight() + borderSize(); }
    double topExtent() const { return paddingTop() + marginTop() + borderSize(); }
    double bottomExtent() const { return paddingBottom() + marginBottom() + borderSize(); }
    // The topmost component above (this one when it has no parent component).
    Component* topComponent();

protected:
    void attachTo(Component* p);
    void detachFromParent();
    void drawBackground();
};

}  // namespace h2d::comp
