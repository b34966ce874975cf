// The mosaic puzzle (`ui.enigma.Enigma06`, enigma "peintura"): the pipes puzzle's design on a 4 x 4
// grid of coloured tiles (`ui.enigma.Piece`), solved by any arrangement in which no colour repeats in
// a row or a column.
#pragma once

#include "ui/enigma/Engineer.h"

namespace ui::enigma {

class Piece : public Pipe {
    QV_CLASS(Piece, Pipe)
};

class Enigma06 : public Engineer {
    QV_CLASS(Enigma06, Engineer)
public:
    SwapLayout layout() const override;
    rt::Ref<Pipe> makeTile(int32_t id, rt::Ref<h2d::Tile> tile, bool lock) override;
    bool isResolved() const override;
    static SwapLayout mosaicLayout();
    // No image twice in a row or a column of a `cols`-wide grid.
    static bool latin(const std::vector<int32_t>& ids, int32_t cols);
};

}  // namespace ui::enigma
