/*
 * Supplies the input loop and the life cycle on which the window puzzles build. constructPuzzle
 * stores the picture and its origin, the derived class sets the grid size and calls makeCells, and
 * begin opens input. Each update then runs checkKeys, which turns keys and recorded touches into a
 * cursor cell and calls the virtual confirm. Giving up and solving both end in onResolved; the
 * resolved flag tells them apart.
 */
#include "ui/enigma/Puzzle.h"

#include "game/Game.h"
#include "game/Keys.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h2d/Tile.h"
#include "hxd/Event.h"
#include "hxd/Math.h"
#include "logic/Logic.h"
#include "rt/Array.h"
#include "rt/Reflect.h"
#include "ui/MenuKit.h"

namespace ui::enigma {

QV_REFLECT(ui::enigma::Puzzle, "ui.enigma.Puzzle") {
    b.field("start", &Puzzle::start);
    b.field("resolved", &Puzzle::resolved);
    b.field("onResolved", &Puzzle::onResolved);
    b.field("ox", &Puzzle::ox);
    b.field("oy", &Puzzle::oy);
    b.field("tileSize", &Puzzle::tileSize);
    b.field("view", &Puzzle::view);
    b.field("selected", &Puzzle::selected);
    b.field("cursor", &Puzzle::cursor);
    b.method("checkKeys", &Puzzle::checkKeys);
}

void Puzzle::constructPuzzle(const rt::String& text, const rt::Value& origin, rt::Ref<h2d::Bitmap> v, rt::Ref<ent::Entity> who,
                             const DialogOptions& options, rt::Callback<void()> onEnd, rt::Callback<void()> report) {
    // Must be set before makeCells, whose touch handlers copy this pointer.
    alive = std::make_shared<bool>(true);
    currentTouch = hxd::kNoFinger;
    Dialog::construct(text, std::move(onEnd), std::move(who), options);
    onResolved = std::move(report);
    view = std::move(v);
    auto list = origin.as<rt::Array>();
    ox = list && list->items.size() > 0 ? list->items[0].toInt() : 0;
    oy = list && list->items.size() > 1 ? list->items[1].toInt() : 0;
}

void Puzzle::begin() {
    add();
    start = true;
    begun = true;
}

void Puzzle::remove() {
    // Before begin, a removal leaves the flag set, so the puzzle can still start; after it,
    // clearing the flag silences the touch handlers.
    if (begun && alive) *alive = false;
    Super::remove();
}

void Puzzle::update(double dt) {
    Dialog::update(dt);
    // Input is off until begin, while the exit question is open and after solving. The cursor is
    // shown below this test, so it stays hidden once solved has hidden it.
    if (!start || resolved) return;
    if (cursor) cursor->set_visible(true);
    checkKeys();
}

void Puzzle::checkKeys() {
    if (!game || !game->keys) return;
    auto& p = game->keys->pressed;
    auto tick = [] { kit::sound("sfxBank/ui/cursor.wav"); };
    // Moves stop at the borders instead of wrapping: with cols 5, cell 4 has 4 % 5 = 4 and cannot
    // go right.
    if (p.xAxis < 0 && selected % cols != 0) selected--, tick();
    if (p.xAxis > 0 && selected % cols != cols - 1) selected++, tick();
    if (p.yAxis > 0 && selected / cols < rows - 1) selected += cols, tick();
    if (p.yAxis < 0 && selected / cols > 0) selected -= cols, tick();
    if (cursor) cursor->setPos(cellX(selected), cellY(selected));
    if (p.cancel || backPressed) {
        backPressed = false;
        kit::sound("sfxBank/ui/cancel.wav");
        // Stops input while the question is open. Either answer turns it back on, and yes also
        // reports with resolved still false.
        start = false;
        rt::Ref<Puzzle> self(this);
        if (game->logic)
            game->logic->ask(kit::text(nullptr, "exit_enigma"), [self](bool yes) {
                self->start = true;
                if (yes && self->onResolved) self->onResolved();
            });
        return;
    }
    // A touch already stored its cell in selected, so it takes the same route as the confirm key.
    if (p.confirm || touched) {
        touched = false;
        confirm();
    }
}

void Puzzle::makeCells(int32_t cursorSize) {
    Puzzle* self = this;  // the areas live in the picture, which the rules service takes away with the puzzle
    for (int32_t c = 0; c < cols * rows; c++) {
        auto area = rt::create<h2d::Interactive>(tileSize, tileSize, view);
        area->setPos(cellX(c), cellY(c));
        // The handlers hold the flag itself, so they can test it before they touch self.
        auto a = alive;
        area->onPush = [self, a, c](rt::Ref<hxd::Event> e) {
            if (!*a) return;
            int64_t f = e ? e->fingerId : hxd::kNoFinger;
            // Events without a usable finger are ignored, as is a repeated push by the finger
            // already down, until a release clears it.
            if (f == hxd::kNoFinger || f == -1 || f == self->currentTouch) return;
            self->currentTouch = f;
            self->selected = c;
            self->touched = true;
        };
        area->onRelease = [self, a](rt::Ref<hxd::Event>) {
            if (*a) self->currentTouch = hxd::kNoFinger;
        };
    }
    cursor = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFFFFFF, cursorSize, cursorSize, 0.3), view);
    cursor->setPos(ox, oy);
    cursor->set_visible(false);
}

void Puzzle::solved(const std::vector<rt::Callback<void()>>& flashes, double spread) {
    resolved = true;
    if (cursor) cursor->set_visible(false);
    // Delays are spread at random so the pieces do not flash together: a spread of 0.3 gives 0.1
    // to 0.4.
    for (auto& f : flashes) minigame::after(game, alive, 0.1 + spread * hxd::Math::random(), f);
    rt::Ref<Puzzle> self(this);
    minigame::after(game, alive, 3, [self] {
        if (self->onResolved) self->onResolved();
    });
}

}  // namespace ui::enigma
