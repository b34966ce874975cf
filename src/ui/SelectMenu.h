// The choice list (`ui.SelectMenu`): a box of lines, each with its own callback, a bouncing
// pointer on the highlighted line, keyboard and touch navigation. The taken line's callback runs
// once, after the list has left the HUD's window list; a line without callback is greyed. It can
// be restyled as a speech bubble above an entity or slid in as the laboratory's action menu.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "ui/Icon.h"
#include "ui/Window.h"

namespace ent {
class Entity;
}
namespace h2d {
class Bitmap;
class HtmlText;
class ScaleGrid;
}  // namespace h2d
namespace logic {
class LaboModeIA;
}

namespace ui {

class Cursor;

// One line of a choice list.
struct Choice {
    rt::String text;
    std::optional<int32_t> count;  // shown right-aligned (a price, a quantity)
    std::optional<Icon> ico;
    bool isCancel = false;  // the line the cancel key takes
    rt::Callback<void()> callb;  // null: greyed, cannot be taken
};

class SelectMenu : public Window {
    QV_CLASS(SelectMenu, Window)
public:
    static constexpr int LINE = 14;
    static constexpr int GREY = 0x808080, TEXT = 0x4B3129;

    SelectMenu();
    ~SelectMenu() override;

    rt::Ref<Cursor> cursor;
    rt::Ref<h2d::Sprite> bg;  // the box behind the lines
    rt::Ref<h2d::Bitmap> tail;  // a speech bubble's tail
    int32_t curChoice = -1;
    double coolDown = 0;  // seconds during which confirm, cancel and touch taking are ignored
    std::vector<Choice> choices;
    int32_t paddingUp = 2;
    bool forceValid = false;
    std::vector<rt::Ref<h2d::HtmlText>> texts;
    bool inLaboMode = false;
    bool isHidding = false;
    bool allowSelectOff = false;
    rt::Callback<void()> onChange;  // after every keyboard move of the highlight

    // The list always takes its touch layout: its size is `touchSize`; width and height stay for
    // callers written for a keyboard-only layout.
    void construct(int32_t width, int32_t height, std::pair<int32_t, int32_t> touchSize, std::vector<Choice> choices,
                   std::optional<int32_t> paddingUp = std::nullopt);
    void update(double dt) override;
    void updateChoice(int32_t index, Choice c);
    // A speech bubble above `who`, kept 5 pixels inside the HUD.
    void setDialogMode(ent::Entity* who, int32_t dx = 0, int32_t dy = 0);
    // The bubble below its speaker instead, its top at `y` and its tail turned up to him.
    void turnBelow(double y);
    void setLaboMode(logic::LaboModeIA* ia);
    void show();
    void hide();
    // The index the keyboard reaches from `from` going down (+1) or up (-1); `from` itself when
    // no line can take the highlight.
    static int32_t step(const std::vector<Choice>& choices, int32_t from, int dir, bool allowSelectOff);

private:
    void initTouch();
    void initChoice(const Choice& c, size_t index, h2d::HtmlText& text);
    void replaceBg();
};

}  // namespace ui
