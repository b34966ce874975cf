// The name entry (`ui.ChooseName`): the character's portrait on a name box, a prompt, a 16 x 3
// grid of characters and the done, erase and reset actions, driven by the direction keys and
// confirm or by touch. Names take at most 7 characters and each word starts with a capital; the
// reported name is never empty.
#pragma once

#include <vector>

#include "ui/Window.h"

namespace h2d {
class HtmlText;
class ScaleGrid;
class Tile;
}  // namespace h2d

namespace ui {

class Cursor;

class ChooseName : public Window {
    QV_CLASS(ChooseName, Window)
public:
    static constexpr int32_t MAX = 7;
    static const char* const GRID;  // 48 cells, row by row

    ChooseName();
    ~ChooseName() override;

    rt::Ref<Cursor> cursor;
    int32_t cx = 0, cy = 3;
    int32_t marginX = 0;
    int32_t ASPACE = 60;
    // The entry's working state.
    rt::String name, defaultName;
    rt::Callback<void(rt::String)> onName;
    bool touchValidate = false;
    bool capitals = false;
    bool stop = false;
    rt::Ref<h2d::HtmlText> nameText;
    rt::Ref<h2d::ScaleGrid> nameBox;
    std::vector<rt::Ref<h2d::HtmlText>> cells;

    void construct(rt::Ref<h2d::Tile> portrait, const rt::String& who, const rt::String& defaultName,
                   rt::Callback<void(rt::String)> onName);
    void onResize() override;
    void updateCursor();
    // The characters separated by single spaces ("Ab" gives "A b").
    static rt::String makeName(const rt::String& name);
    // One run of the per-frame step; false once the entry has ended.
    bool frame();
    // Takes the selected cell or action (confirm or a touch).
    void validate();
    // The name after typing grid cell `cell` into `name` (the default name is replaced).
    static rt::String type(const rt::String& name, const rt::String& def, int32_t cell);

private:
    void refresh();
};

}  // namespace ui
