// A tile drawn as a nine-slice box of any size: the corners keep their size, the edges stretch
// (or repeat) along one axis and the centre stretches both ways. The quads are built once and
// rebuilt only after a change of size or border.
#pragma once

#include "h2d/TileGroup.h"

namespace h2d {

class ScaleGrid : public TileGroup {
    QV_CLASS(ScaleGrid, TileGroup)
public:
    int borderWidth = 0, borderHeight = 0;
    int width = 0, height = 0;
    bool tileBorders = false;  // repeat the edges instead of stretching them

    void construct(rt::Ref<Tile> tile, int borderWidth, int borderHeight, const rt::Ref<Sprite>& parent = nullptr);
    void set_width(int v);
    void set_height(int v);
    void set_borderWidth(int v);
    void set_borderHeight(int v);
    void set_tileBorders(bool v);
    void sync(RenderContext& ctx) override;
    void getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) override;
    void updateContent();
};

}  // namespace h2d
