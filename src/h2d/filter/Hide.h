// Draws a sprite into a texture without showing it (unless maskVisible): the mask filters read
// that texture. It remembers the frame it was drawn in and the tile drawn.
#pragma once

#include "h2d/filter/Filter.h"
#include "h2d/Tile.h"

namespace h2d::filter {

class Hide : public Filter {
    QV_CLASS(Hide, Filter)
public:
    int frame = 0;
    rt::Ref<Tile> input;
    bool maskVisible = false;

    void construct();
    rt::Ref<Tile> draw(RenderContext& ctx, const rt::Ref<Tile>& input) override;
};

}  // namespace h2d::filter
