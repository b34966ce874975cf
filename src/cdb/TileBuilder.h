// Ground auto-tiling: dresses a layer painted with plain ground tiles with the border and corner
// tiles of its tileset, choosing among variants by a fixed hash of the cell position.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "rt/Class.h"

namespace cdb {

class TileBuilder : public rt::Object {
    QV_CLASS(TileBuilder, rt::Object)
public:
    struct Ground {
        int id = 0;
        std::vector<int> fill;
    };
    // 20 slot lists of tile indexes.
    using BorderTable = std::array<std::vector<int>, 20>;

    std::vector<int> groundMap;  // layer value to ground id
    std::vector<std::pair<rt::String, Ground>> groundIds;
    std::vector<std::shared_ptr<BorderTable>> borders;  // by 256 × cell ground + neighbour ground

    // tileset: the tileset properties (`sets`); stride: tiles per row; total: tiles in the tileset.
    void construct(const rt::Value& tileset, int stride, int total);
    // Flat list read in threes: cell column, cell row, tile index.
    std::vector<int> buildGrounds(const std::vector<int>& values, int width) const;
    // The position hash.
    static int random(int n);

private:
    const Ground* ground(const rt::String& name) const;
    int groundAt(const std::vector<int>& values, int p) const;
};

}  // namespace cdb
