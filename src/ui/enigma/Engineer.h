// The pipes puzzle (`ui.enigma.Engineer`, enigma "engineer"): a 5 x 5 grid of pipe pieces
// (`ui.enigma.Pipe`) shuffled by swaps; selecting two unlocked tiles exchanges their images, and the
// puzzle is solved when every cell shows its image of the target layout.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/enigma/Puzzle.h"

namespace ui::enigma {

class Pipe : public rt::Object {
    QV_CLASS(Pipe, rt::Object)
public:
    int32_t id = 0;
    bool lock = false;
    rt::Ref<h2d::Bitmap> bmp;
    bool selected = false;
    Game* game = nullptr;
    rt::Ref<h2d::Bitmap> square;
    rt::Ref<h2d::Bitmap> light;
    rt::Ref<h2d::Sprite> parent;
    minigame::Alive alive;

    void construct(int32_t id, rt::Ref<h2d::Tile> tile, bool lock, rt::Ref<h2d::Sprite> parent);
    double get_x() const;
    double get_y() const;
    double set_x(double v);
    double set_y(double v);
    int32_t getWidth() const;
    int32_t getHeight() const;
    bool set_selected(bool on);
    void click();
    void win();
};

// The constants that tell the two swap puzzles apart.
struct SwapLayout {
    const char* strip;
    int32_t cell, images, lockX;
    double lockAlpha;
    int32_t cols, rows, shuffles;
    std::vector<int32_t> ids;
    std::vector<bool> locked;
};

class Engineer : public Puzzle {
    QV_CLASS(Engineer, Puzzle)
public:
    std::vector<rt::Ref<h2d::Tile>> tiles;
    std::vector<rt::Ref<Pipe>> pipes;
    std::vector<int32_t> ids;

    void construct(const rt::String& text, const rt::Value& origin, rt::Ref<h2d::Bitmap> view, rt::Ref<ent::Entity> who,
                   const DialogOptions& options, rt::Callback<void()> onEnd, rt::Callback<void()> onResolved);
    virtual SwapLayout layout() const;
    virtual rt::Ref<Pipe> makeTile(int32_t id, rt::Ref<h2d::Tile> tile, bool lock);
    void init();
    void randomize(int32_t n);
    void swap(int32_t a, int32_t b);
    virtual bool isResolved() const;
    void confirm() override;
    static SwapLayout pipesLayout();
};

}  // namespace ui::enigma
