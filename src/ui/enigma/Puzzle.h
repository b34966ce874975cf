// What the window puzzles share (`ui.enigma.Puzzle`): a speech box that shows the enigma's text
// first, then a grid of cells over the enigma's picture with a cursor moved by keys or touch, the
// give-up question, and the report through `onResolved` (solved, or given up).
#pragma once

#include <cstdint>
#include <optional>

#include "ui/Dialog.h"
#include "ui/OldGame.h"

namespace ui::enigma {

class Puzzle : public Dialog {
    QV_CLASS(Puzzle, Dialog)
public:
    bool start = false;
    bool resolved = false;
    rt::Callback<void()> onResolved;
    int32_t ox = 0, oy = 0;
    int32_t tileSize = 0;
    int32_t cols = 0, rows = 0;
    rt::Ref<h2d::Bitmap> view;
    int32_t selected = 0;
    std::optional<int32_t> pressId;
    rt::Ref<h2d::Bitmap> cursor;
    int64_t currentTouch = 0;
    bool touched = false;  // a cell was pressed since the last step
    bool begun = false;    // the text was read: removing the window from now on ends the puzzle
    minigame::Alive alive;

    // The speech box with the text; `origin` is [ox, oy] (missing entries 0).
    void constructPuzzle(const rt::String& text, const rt::Value& origin, rt::Ref<h2d::Bitmap> view, rt::Ref<ent::Entity> who,
                         const DialogOptions& options, rt::Callback<void()> onEnd, rt::Callback<void()> onResolved);
    // What the rules service does when the text has been read: the box back on screen, input on.
    void begin();
    void update(double dt) override;
    void remove() override;
    void checkKeys();
    // Confirm or a touched cell, with the cursor on `selected`.
    virtual void confirm() {}
    // A cell's top-left corner in the picture.
    double cellX(int32_t c) const { return ox + tileSize * (c % cols); }
    double cellY(int32_t c) const { return oy + tileSize * (c / cols); }
    // One touch area per cell, and the hidden cursor (`cursorSize` square).
    void makeCells(int32_t cursorSize);
    // Solved: the cursor hidden, `flash` for each piece after its delay, the report 3 seconds later.
    void solved(const std::vector<rt::Callback<void()>>& flashes, double spread);
};

}  // namespace ui::enigma
