/*
 * Builds a grid of tiles that the player rearranges by picking two unlocked ones, and runs two
 * puzzles on it that differ in layout, tile class and winning test. init asks the virtual layout
 * for the numbers, cuts the strip into images, makes one tile object per cell and shuffles. From
 * then on confirm drives play: a first pick waits in pressId, a second exchanges the two, and
 * isResolved decides whether the closing flashes start. Tile objects keep their cell for good;
 * what travels between them is the id and its image.
 */
#include "ui/enigma/Engineer.h"

#include <cmath>

#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Tile.h"
#include "rt/Reflect.h"
#include "ui/MenuKit.h"
#include "ui/enigma/Enigma06.h"

namespace ui::enigma {

QV_REFLECT(ui::enigma::Pipe, "ui.enigma.Pipe") {
    b.field("id", &Pipe::id);
    b.field("lock", &Pipe::lock);
    b.field("bmp", &Pipe::bmp);
    b.field("selected", &Pipe::selected);
    b.property("x", &Pipe::get_x, &Pipe::set_x);
    b.property("y", &Pipe::get_y, &Pipe::set_y);
    b.method("click", &Pipe::click);
}
QV_REFLECT(ui::enigma::Piece, "ui.enigma.Piece") {}

QV_REFLECT(ui::enigma::Engineer, "ui.enigma.Engineer") {
    b.method("swap", &Engineer::swap);
    b.method("isResolved", &Engineer::isResolved);
}
QV_REFLECT(ui::enigma::Enigma06, "ui.enigma.Enigma06") {}

void Pipe::construct(int32_t i, rt::Ref<h2d::Tile> tile, bool l, rt::Ref<h2d::Sprite> p) {
    id = i, lock = l, parent = p;
    game = Game::inst.get();
    bmp = rt::create<h2d::Bitmap>(tile, parent);
}

double Pipe::get_x() const { return bmp->x; }
double Pipe::get_y() const { return bmp->y; }
// The lock mark and the highlight are separate bitmaps, so they must be moved along with the tile;
// either may be null.
double Pipe::set_x(double v) {
    bmp->set_x(v);
    if (square) square->set_x(v);
    if (light) light->set_x(v);
    return v;
}
double Pipe::set_y(double v) {
    bmp->set_y(v);
    if (square) square->set_y(v);
    if (light) light->set_y(v);
    return v;
}
int32_t Pipe::getWidth() const { return bmp->tile ? bmp->tile->width : 0; }
int32_t Pipe::getHeight() const { return bmp->tile ? bmp->tile->height : 0; }

// A locked tile ignores the request and returns its unchanged state. Dropping the highlight on
// deselection also ends the blink started in click.
bool Pipe::set_selected(bool on) {
    if (lock) return selected;
    selected = on;
    if (on) {
        if (!light) light = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFFFFFF, getWidth(), getHeight()), parent);
        light->alpha = 0.2;
        light->setPos(bmp->x, bmp->y);
    } else if (light) {
        light->remove();
        light = nullptr;
    }
    return on;
}

void Pipe::click() {
    if (lock) return;
    kit::sound("sfxBank/ui/confirm.wav");
    set_selected(!selected);
    if (!selected) return;
    rt::Ref<Pipe> self(this);
    auto v = std::make_shared<double>(0.2), count = std::make_shared<double>(0);
    // The callback holds its own reference to the tile and returns true to end. init assigns alive
    // after creation, hence the fallback flag for a tile that has none.
    minigame::every(game, alive ? alive : std::make_shared<bool>(true), [self, v, count](double dt) {
        if (!self->selected || !self->light) return true;
        self->light->alpha = *v;
        *count += dt;
        // Once more than 5 units of dt have added up, the alpha flips: 0.5 - 0.2 = 0.3, then 0.5 -
        // 0.3 = 0.2.
        if (*count > 5) *v = 0.5 - *v, *count = 0;
        return false;
    });
}

// Lays a white flash over the tile and fades it along half a sine wave: alpha climbs to 0.7 and
// falls back while t runs to pi at 0.1 per unit of dt, about 32 units in all.
void Pipe::win() {
    auto flash = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFFFFFF, getWidth(), getHeight()), parent);
    flash->alpha = 0;
    flash->setPos(bmp->x, bmp->y);
    auto t = std::make_shared<double>(0);
    minigame::every(game, alive ? alive : std::make_shared<bool>(true), [flash, t](double dt) {
        if (*t >= M_PI) {
            flash->remove();
            return true;
        }
        flash->alpha = 0.7 * std::sin(*t);
        *t += 0.1 * dt;
        return false;
    });
}

SwapLayout Engineer::pipesLayout() {
    SwapLayout l{"extra/enigma/pipes.png", 16, 7, 96, 1.0, 5, 5, 50, {}, {}};
    l.ids = {3, 5, 4, 0, 2, 4, 2, 3, 0, 5, 1, 4, 0, 5, 1, 1, 1, 4, 2, 1, 3, 2, 3, 0, 2};
    l.locked.assign(25, false);
    for (int c : {3, 6, 12, 19, 20, 22}) l.locked[size_t(c)] = true;
    return l;
}

SwapLayout Engineer::layout() const { return pipesLayout(); }

rt::Ref<Pipe> Engineer::makeTile(int32_t id, rt::Ref<h2d::Tile> tile, bool lock) { return rt::create<Pipe>(id, tile, lock, view); }

void Engineer::construct(const rt::String& text, const rt::Value& origin, rt::Ref<h2d::Bitmap> v, rt::Ref<ent::Entity> who,
                         const DialogOptions& options, rt::Callback<void()> onEnd, rt::Callback<void()> report) {
    constructPuzzle(text, origin, std::move(v), std::move(who), options, std::move(onEnd), std::move(report));
    init();
}

void Engineer::init() {
    SwapLayout l = layout();
    tileSize = l.cell, cols = l.cols, rows = l.rows;
    ids = l.ids;
    auto strip = minigame::image(l.strip);
    tiles.clear();
    for (int32_t i = 0; i < l.images; i++) tiles.push_back(strip->sub(i * l.cell, 0, l.cell, l.cell));
    auto mark = strip->sub(l.lockX, 0, l.cell, l.cell);
    pipes.clear();
    for (int32_t c = 0; c < cols * rows; c++) {
        // Ids index tiles, so a layout's ids must stay below its image count, and both ids and
        // locked need cols * rows entries.
        auto p = makeTile(ids[size_t(c)], tiles[size_t(ids[size_t(c)])], l.locked[size_t(c)]);
        p->alive = alive;
        if (p->lock) {
            // The mark has to exist before set_x and set_y below, which place it together with the
            // tile.
            p->square = rt::create<h2d::Bitmap>(mark, view);
            p->square->alpha = l.lockAlpha;
        }
        p->set_x(cellX(c)), p->set_y(cellY(c));
        pipes.push_back(p);
    }
    makeCells(tileSize);
    randomize(l.shuffles);
}

// Swaps unlocked cells at random, so locked cells keep their target image and the set of images
// never changes, which leaves the target reachable. Drawing the same cell twice makes that swap a
// no-op. At least one cell must be unlocked, or draw would not return.
void Engineer::randomize(int32_t n) {
    auto draw = [this] {
        for (;;) {
            int32_t c = minigame::randInt(int32_t(pipes.size()));
            if (!pipes[size_t(c)]->lock) return c;
        }
    };
    for (int32_t i = 0; i < n; i++) {
        int32_t a = draw(), b = draw();
        swap(a, b);
    }
}

// Does not test the lock itself: randomize and confirm pass unlocked cells.
void Engineer::swap(int32_t a, int32_t b) {
    auto& pa = *pipes[size_t(a)];
    auto& pb = *pipes[size_t(b)];
    std::swap(pa.id, pb.id);
    pa.bmp->tile = tiles[size_t(pa.id)];
    pb.bmp->tile = tiles[size_t(pb.id)];
}

// Compares images, not individual pieces: cells 1 and 9 of the pipes layout both want id 5, so
// either such tile fits either cell.
bool Engineer::isResolved() const {
    for (size_t c = 0; c < pipes.size(); c++)
        if (pipes[c]->id != ids[c]) return false;
    return true;
}

void Engineer::confirm() {
    auto& t = *pipes[size_t(selected)];
    t.click();
    // click has already toggled the tile, so its state tells the case: selected with a pick
    // pending means swap, selected alone means first pick, unselected and unlocked means the pick
    // was dropped. A locked tile matches no branch and leaves the pending pick as it is.
    if (t.selected && pressId) {
        int32_t other = *pressId;
        swap(selected, other);
        t.set_selected(false);
        pipes[size_t(other)]->set_selected(false);
        pressId.reset();
        if (isResolved()) {
            std::vector<rt::Callback<void()>> flashes;
            for (auto& p : pipes) flashes.push_back([p] { p->win(); });
            solved(flashes, 0.3);
        }
    } else if (t.selected) {
        pressId = selected;
    } else if (!t.lock) {
        pressId.reset();
    }
}

// ---- the mosaic

SwapLayout Enigma06::mosaicLayout() {
    SwapLayout l{"extra/enigma/mozaic.png", 24, 5, 120, 0.5, 4, 4, 20, {}, {}};
    // One valid arrangement, which also fixes the clues: locked cells 0, 5, 7, 10 and 15 hold
    // images 1, 0, 3, 2 and 4, each of the five once.
    l.ids = {1, 3, 4, 2, 2, 0, 1, 3, 3, 4, 2, 0, 0, 1, 3, 4};
    l.locked.assign(16, false);
    for (int c : {0, 5, 7, 10, 15}) l.locked[size_t(c)] = true;
    return l;
}

SwapLayout Enigma06::layout() const { return mosaicLayout(); }

rt::Ref<Pipe> Enigma06::makeTile(int32_t id, rt::Ref<h2d::Tile> tile, bool lock) { return rt::create<Piece>(id, tile, lock, view); }

// Looks at each pair of cells once. With cols 4, cells 1 and 9 share column 1, so equal images
// there fail; cells 1 and 6 share neither row nor column and may match.
bool Enigma06::latin(const std::vector<int32_t>& v, int32_t cols) {
    int32_t n = int32_t(v.size());
    for (int32_t c = 0; c < n; c++)
        for (int32_t o = c + 1; o < n; o++) {
            bool sameRow = o / cols == c / cols, sameCol = o % cols == c % cols;
            if ((sameRow || sameCol) && v[size_t(o)] == v[size_t(c)]) return false;
        }
    return true;
}

bool Enigma06::isResolved() const {
    std::vector<int32_t> v;
    for (auto& p : pipes) v.push_back(p->id);
    return latin(v, cols);
}

}  // namespace ui::enigma
