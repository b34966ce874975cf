// The mirrors puzzle (`ui.enigma.Enigma08`, enigma "optic"): a ray enters a 6 x 6 board at cell 18
// moving right and is turned by six two-sided mirrors (`ui.enigma.Mirror`) that the player moves;
// it is solved when the ray lights the six gems (`ui.enigma.Gem`) and leaves the board from cell 5.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ui/enigma/Puzzle.h"

namespace ui::enigma {

class Mirror : public rt::Object {
    QV_CLASS(Mirror, rt::Object)
public:
    int32_t kind = 0;  // 0: rising from bottom left to top right; 1: falling
    int32_t id = 0;    // its cell
    rt::Ref<h2d::Bitmap> bmp;
    Game* game = nullptr;
    rt::Ref<h2d::Sprite> parent;
    bool selected = false;
    minigame::Alive alive;

    void construct(int32_t kind, int32_t id, rt::Ref<h2d::Tile> image, rt::Ref<h2d::Sprite> parent);
    double get_x() const;
    double get_y() const;
    double set_x(double v);
    double set_y(double v);
    void click();
};

class Gem : public rt::Object {
    QV_CLASS(Gem, rt::Object)
public:
    rt::Ref<h2d::Bitmap> bmp;
    bool isOff = false;
    Game* game = nullptr;
    rt::Ref<h2d::Sprite> parent;
    std::vector<rt::Ref<h2d::Tile>> tiles;
    minigame::Alive alive;

    void construct(std::vector<rt::Ref<h2d::Tile>> tiles, rt::Ref<h2d::Sprite> parent);
    double get_x() const;
    double get_y() const;
    double set_x(double v);
    double set_y(double v);
    void on();
    void off();
    void win();
};

class Enigma08 : public Puzzle {
    QV_CLASS(Enigma08, Puzzle)
public:
    static constexpr int32_t GEM_CELLS[6] = {9, 11, 12, 20, 22, 32};
    std::vector<rt::Ref<h2d::Tile>> tiles;
    std::vector<rt::Ref<Mirror>> mirrors;
    std::vector<rt::Ref<h2d::Bitmap>> rays;
    std::vector<rt::Ref<Gem>> gems;
    int32_t rayStart = 0, rayEnd = 0;

    void construct(const rt::String& text, const rt::Value& origin, rt::Ref<h2d::Bitmap> view, rt::Ref<ent::Entity> who,
                   const DialogOptions& options, rt::Callback<void()> onEnd, rt::Callback<void()> onResolved);
    void init();
    void randomize(int32_t n);
    void updateRay();
    void swap(int32_t a, int32_t b);
    Mirror* getMirror(int32_t cell) const;
    bool isGem(int32_t cell) const;
    bool isResolved() const;
    void confirm() override;
    void moveMirror(Mirror& m, int32_t cell);

    // The ray's path from `start`: each cell it crosses with the strip image drawn there, in order.
    // `kindAt` answers a cell's mirror kind, or -1.
    static std::vector<std::pair<int32_t, int32_t>> trace(int32_t start, const std::function<int32_t(int32_t)>& kindAt);
    // The move a mirror of `kind` turns a ray arriving with move `d` into.
    static int32_t turn(int32_t kind, int32_t d);
    // The part of a strip image drawn in a cell: the whole 16 x 16, or clipped at the board's edge.
    static std::pair<int32_t, int32_t> drawnSize(int32_t cell, int32_t image);
};

}  // namespace ui::enigma
