/*
 * Lets the player move mirrors on a square board and redraws the ray they bend after each move.
 * Cells are numbered row by row, so a step of 1 or -1 is right or left and 6 or -6 is down or up.
 * confirm picks a mirror and then swaps it or moves it to a free cell; updateRay follows the ray
 * with trace, rebuilds its bitmaps, relights the gems on its path and tests for the win. A
 * mirror's id and its position must agree, so both change together in moveMirror, and no mirror
 * may share a cell with another or with a gem.
 */
#include "ui/enigma/Enigma08.h"

#include <cmath>
#include <cstdlib>

#include "game/Game.h"
#include "h2d/Bitmap.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "rt/Reflect.h"
#include "ui/MenuKit.h"

namespace ui::enigma {

QV_REFLECT(ui::enigma::Mirror, "ui.enigma.Mirror") {
    b.field("kind", &Mirror::kind);
    b.field("id", &Mirror::id);
    b.field("bmp", &Mirror::bmp);
    b.field("selected", &Mirror::selected);
    b.property("x", &Mirror::get_x, &Mirror::set_x);
    b.property("y", &Mirror::get_y, &Mirror::set_y);
    b.method("click", &Mirror::click);
}
QV_REFLECT(ui::enigma::Gem, "ui.enigma.Gem") {
    b.field("bmp", &Gem::bmp);
    b.field("isOff", &Gem::isOff);
    b.property("x", &Gem::get_x, &Gem::set_x);
    b.property("y", &Gem::get_y, &Gem::set_y);
}
QV_REFLECT(ui::enigma::Enigma08, "ui.enigma.Enigma08") {
    b.field("rayStart", &Enigma08::rayStart);
    b.field("rayEnd", &Enigma08::rayEnd);
    b.method("updateRay", &Enigma08::updateRay);
    b.method("swap", &Enigma08::swap);
    b.method("isResolved", &Enigma08::isResolved);
}

namespace mirrors_puzzle {
namespace {
// Gives a piece without a flag a fresh one set to true; init hands the pieces the puzzle's own
// flag, which Puzzle::remove clears.
minigame::Alive orLive(const minigame::Alive& a) { return a ? a : std::make_shared<bool>(true); }
}  // namespace
}  // namespace mirrors_puzzle

void Mirror::construct(int32_t k, int32_t cell, rt::Ref<h2d::Tile> image, rt::Ref<h2d::Sprite> p) {
    kind = k, id = cell, parent = p;
    game = Game::inst.get();
    bmp = rt::create<h2d::Bitmap>(image, parent);
}
double Mirror::get_x() const { return bmp->x; }
double Mirror::get_y() const { return bmp->y; }
double Mirror::set_x(double v) { return bmp->set_x(v), v; }
double Mirror::set_y(double v) { return bmp->set_y(v), v; }

// Toggles the pick. While picked, a per-step callback blinks the mirror's colour, and on the first
// call after it is dropped it restores plain white and ends.
void Mirror::click() {
    selected = !selected;
    if (!selected) return;
    rt::Ref<Mirror> self(this);
    auto v = std::make_shared<double>(1), count = std::make_shared<double>(0);
    minigame::every(game, mirrors_puzzle::orLive(alive), [self, v, count](double dt) {
        if (!self->selected) {
            self->bmp->color = rt::create<h3d::Vector>(1, 1, 1, 1);
            return true;
        }
        self->bmp->color = rt::create<h3d::Vector>(*v, *v, *v, 1);
        *count += dt;
        // The brightness alternates between 1 and 2: 3 - 1 = 2, then 3 - 2 = 1.
        if (*count > 5) *v = 3 - *v, *count = 0;
        return false;
    });
}

// Needs two tiles: the first is shown while the gem is unlit, the second while the ray crosses it.
void Gem::construct(std::vector<rt::Ref<h2d::Tile>> t, rt::Ref<h2d::Sprite> p) {
    tiles = std::move(t), parent = p;
    game = Game::inst.get();
    isOff = true;
    bmp = rt::create<h2d::Bitmap>(tiles[0], parent);
}
double Gem::get_x() const { return bmp->x; }
double Gem::get_y() const { return bmp->y; }
double Gem::set_x(double v) { return bmp->set_x(v), v; }
double Gem::set_y(double v) { return bmp->set_y(v), v; }
void Gem::on() {
    bmp->tile = tiles[1];
    isOff = false;
}
void Gem::off() {
    bmp->tile = tiles[0];
    isOff = true;
}

// Brightens the gem from 1 to 2 and back as sin(t) + 1 while t runs to pi, about 16 units of dt,
// then resets the colour, since the last value drawn need not be exactly 1.
void Gem::win() {
    rt::Ref<Gem> self(this);
    auto t = std::make_shared<double>(0), v = std::make_shared<double>(1);
    minigame::every(game, mirrors_puzzle::orLive(alive), [self, t, v](double dt) {
        if (*t > M_PI) {
            self->bmp->color = rt::create<h3d::Vector>(1, 1, 1, 1);
            return true;
        }
        self->bmp->color = rt::create<h3d::Vector>(*v, *v, *v, 1);
        *v = std::sin(*t) + 1;
        *t += 0.2 * dt;
        return false;
    });
}

// ---- the board

int32_t Enigma08::turn(int32_t kind, int32_t d) {
    // Kind 0 sends a ray moving right (1) up (-6), and one moving down (6) to the left (-1); kind
    // 1 gives the opposite direction each time. The default case is a ray moving left.
    switch (d) {
        case 1: return kind == 0 ? -6 : 6;
        case 6: return kind == 0 ? -1 : 1;
        case -6: return kind == 0 ? 1 : -1;
        default: return kind == 0 ? 6 : -6;
    }
}

std::vector<std::pair<int32_t, int32_t>> Enigma08::trace(int32_t start, const std::function<int32_t(int32_t)>& kindAt) {
    std::vector<std::pair<int32_t, int32_t>> out;
    // Tells whether the ray's next cell is a direct neighbour on the board. The distance test
    // catches wrapping between rows: 11 to 12 is one step by number, but the column goes from 5 to
    // 0, so the ray leaves the board there.
    auto exists = [](int32_t from, int32_t to) {
        if (to < 0 || to > 35) return false;
        double dx = 16.0 * (to % 6 - from % 6), dy = 16.0 * (to / 6 - from / 6);
        return std::hypot(dx, dy) <= 16;
    };
    // The ray enters moving right, so the first cell is settled by its mirror alone. Its next cell
    // is not tested, so start needs neighbours above, below and to the right; 18, in column 0 of
    // row 3, has them.
    int32_t cur = start, prev = -1, d = 1, following;
    int32_t k = kindAt(cur);
    if (k == 1) out.push_back({cur, 9}), following = cur + 6;
    else if (k == 0) out.push_back({cur, 6}), following = cur - 6;
    else out.push_back({cur, 4}), following = cur + 1;
    // Two-sided mirrors and an entry from the edge make every path end; the bound is a guard.
    for (int guard = 0; guard < 36 * 4 + 2; guard++) {
        prev = cur, cur = following, d = cur - prev;
        k = kindAt(cur);
        following = cur + (k >= 0 ? turn(k, d) : d);
        if (!exists(cur, following)) {
            // The last cell, drawn from the move that brought the ray there and its mirror.
            int32_t img;
            if (k < 0) img = std::abs(d) == 1 ? 4 : 5;
            else if (k == 1) img = (d == 1 || d == -6) ? 9 : 7;
            else img = d < 1 ? 8 : 6;
            out.push_back({cur, img});
            break;
        }
        // The image follows from the two cells the ray joins, whichever way it runs: 4 is
        // horizontal, 5 vertical, and 6 to 9 are corners. At cell 20, coming from 19 and turned up
        // to 14, a = 14 = cur - 6 and b = 19 = cur - 1, giving image 6, which links left and up.
        int32_t a = std::min(prev, following), b = std::max(prev, following), img = 4;
        if (b - a == 2) img = 4;
        else if (b - a == 12) img = 5;
        else if (a == cur - 6 && b == cur - 1) img = 6;
        else if (a == cur - 6 && b == cur + 1) img = 7;
        else if (a == cur + 1 && b == cur + 6) img = 8;
        else if (a == cur - 1 && b == cur + 6) img = 9;
        out.push_back({cur, img});
    }
    return out;
}

std::pair<int32_t, int32_t> Enigma08::drawnSize(int32_t cell, int32_t image) {
    // In the right column, images that reach the right edge lose a pixel column: cell 11 with
    // image 4 is drawn 15 x 16.
    if (cell % 6 == 5 && (image == 4 || image == 7 || image == 8)) return {15, 16};
    if (cell >= 30 && (image == 5 || image == 6 || image == 9)) return {16, 15};
    return {16, 16};
}

void Enigma08::construct(const rt::String& text, const rt::Value& origin, rt::Ref<h2d::Bitmap> v, rt::Ref<ent::Entity> who,
                         const DialogOptions& options, rt::Callback<void()> onEnd, rt::Callback<void()> report) {
    // The base part comes first because init needs the view, the origin and the alive flag it
    // stores.
    constructPuzzle(text, origin, std::move(v), std::move(who), options, std::move(onEnd), std::move(report));
    rayStart = 18, rayEnd = 5;
    init();
}

void Enigma08::init() {
    tileSize = 16, cols = 6, rows = 6;
    auto strip = minigame::image("extra/enigma/mirrors.png");
    tiles.clear();
    for (int32_t i = 0; i < 10; i++) tiles.push_back(strip->sub(i * 16, 0, 16, 16));
    // The cursor is 15 pixels square although cells are 16 apart. It is created here, before the
    // pieces, which is why it is added again further down.
    makeCells(15);
    gems.clear();
    for (int32_t c : GEM_CELLS) {
        auto g = rt::create<Gem>(std::vector<rt::Ref<h2d::Tile>>{tiles[2], tiles[3]}, view);
        g->alive = alive;
        g->set_x(cellX(c)), g->set_y(cellY(c));
        gems.push_back(g);
    }
    mirrors.clear();
    for (int32_t i = 0; i < 6; i++) {
        // Starts with three mirrors of each kind in the top row, cells 0 to 5. The lowest gem cell
        // is 9, so nothing overlaps before the shuffle.
        auto m = rt::create<Mirror>(i / 3, i, tiles[size_t(i / 3)], view);
        m->alive = alive;
        m->set_x(cellX(i)), m->set_y(cellY(i));
        mirrors.push_back(m);
    }
    view->addChild(cursor);  // over the pieces
    randomize(20);
    updateRay();
}

// Returns a plain pointer into mirrors, or null when the cell holds none.
Mirror* Enigma08::getMirror(int32_t cell) const {
    for (auto& m : mirrors)
        if (m->id == cell) return m.get();
    return nullptr;
}

bool Enigma08::isGem(int32_t cell) const {
    // Exact comparison of doubles works here because both sides are whole numbers from the same
    // cellX and cellY.
    for (auto& g : gems)
        if (g->get_x() == cellX(cell) && g->get_y() == cellY(cell)) return true;
    return false;
}

bool Enigma08::isResolved() const {
    for (auto& g : gems)
        if (g->isOff) return false;
    return true;
}

void Enigma08::moveMirror(Mirror& m, int32_t cell) {
    m.id = cell;
    m.set_x(cellX(cell)), m.set_y(cellY(cell));
}

// Makes n attempts, not n moves: a draw that lands on a gem or on another mirror is skipped, which
// keeps one piece per cell. Drawing the mirror's own cell is accepted and changes nothing.
void Enigma08::randomize(int32_t n) {
    for (int32_t i = 0; i < n; i++) {
        auto& m = *mirrors[size_t(hxd::Math::random() * 6)];
        int32_t cell = int32_t(hxd::Math::random() * 36);
        Mirror* there = getMirror(cell);
        if ((there && there != &m) || isGem(cell)) continue;
        moveMirror(m, cell);
    }
}

void Enigma08::swap(int32_t a, int32_t b) {
    // Both mirrors are looked up before either moves; after the first move two of them carry cell
    // b, and a lookup by cell could find the wrong one.
    Mirror* ma = getMirror(a);
    Mirror* mb = getMirror(b);
    if (!ma || !mb) return;
    moveMirror(*ma, b);
    moveMirror(*mb, a);
}

void Enigma08::updateRay() {
    for (auto& r : rays) r->remove();
    rays.clear();
    // Gems are put out before tracing, so one stays lit only if the new path crosses it.
    for (auto& g : gems) g->off();
    auto path = trace(rayStart, [this](int32_t c) {
        Mirror* m = getMirror(c);
        return m ? m->kind : -1;
    });
    for (auto [cell, img] : path) {
        auto [w, h] = drawnSize(cell, img);
        auto t = w == 16 && h == 16 ? tiles[size_t(img)] : tiles[size_t(img)]->sub(0, 0, w, h);
        auto bmp = rt::create<h2d::Bitmap>(t);
        // Index 0 puts the ray under the mirrors, gems and cursor.
        view->addChildAt(bmp, 0);
        bmp->setPos(cellX(cell), cellY(cell));
        rays.push_back(bmp);
        for (auto& g : gems)
            if (g->get_x() == cellX(cell) && g->get_y() == cellY(cell)) g->on();
    }
    // Lighting the gems is not enough: the last cell of the path must also be rayEnd.
    if (!path.empty() && path.back().first == rayEnd && isResolved()) {
        std::vector<rt::Callback<void()>> flashes;
        for (auto& g : gems) flashes.push_back([g] { g->win(); });
        solved(flashes, 0.2);
    }
}

void Enigma08::confirm() {
    Mirror* m = getMirror(selected);
    if (m) {
        if (pressId) {
            Mirror* w = getMirror(*pressId);
            // Dropping the first pick comes before the swap, while pressId still names its cell.
            // Pressing the same mirror again therefore just cancels, and the second mirror is
            // never highlighted.
            if (w) w->click();
            if (w && w != m) {
                kit::sound("sfxBank/ui/confirm.wav");
                swap(*pressId, selected);
                updateRay();
            }
            pressId.reset();
        } else {
            kit::sound("sfxBank/ui/confirm.wav");
            m->click();
            pressId = selected;
        }
    } else if (pressId && !isGem(selected)) {
        Mirror* w = getMirror(*pressId);
        if (w) {
            w->click();
            moveMirror(*w, selected);
        }
        pressId.reset();
        updateRay();
        kit::sound("sfxBank/ui/confirm.wav");
    }
}

}  // namespace ui::enigma
