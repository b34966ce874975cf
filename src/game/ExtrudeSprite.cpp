/*
 * Builds a mesh from a tile by laying a grid of paired front and back points over its pixels,
 * joining the opaque ones with triangles and handing the result to Polygon. Side faces are added
 * only where the neighbouring pixel is transparent or outside the tile. The mesh is then shifted
 * by the tile's offset, unindexed and given normals; last of all, the side corners get the colour
 * tile's coordinate.
 */
#include "game/ExtrudeSprite.h"

#include <string>

#include "h2d/Tile.h"
#include "h3d/mat/Texture.h"
#include "hxd/BitmapData.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

QV_REFLECT(ExtrudeSprite, "ExtrudeSprite") {}

void ExtrudeSprite::construct(const rt::Ref<h2d::Tile>& tile, const rt::Ref<hxd::BitmapData>& bmp,
                              const rt::Ref<h2d::Tile>& colorTile, double s) {
    const int W = tile->width, H = tile->height;
    // Beyond 65536 points the 16-bit indexes would wrap and join unrelated points.
    if (2.0 * (W + 1) * (H + 1) > 65536)
        rt::throwError(rt::Value(rt::String("ExtrudeSprite: a tile of " + std::to_string(W) + "x" + std::to_string(H) +
                                            " pixels needs more than 65536 points")));
    Points pts;
    std::vector<rt::Ref<h3d::prim::UV>> uv;
    pts.reserve(size_t(2 * (W + 1) * (H + 1)));
    for (int i = 0; i <= H; i++)
        for (int j = 0; j <= W; j++) {
            // The front point has an even index and its back twin the odd one after it; the
            // triangles below count on that order.
            pts.push_back(rt::create<h3d::col::Point>(j * s, 0.0, -i * s));
            pts.push_back(rt::create<h3d::col::Point>(j * s, s, -i * s));
            double u = tile->u + (tile->u2 - tile->u) * j / W, v = tile->v + (tile->v2 - tile->v) * i / H;
            uv.push_back(rt::create<h3d::prim::UV>(u, v));
            uv.push_back(rt::create<h3d::prim::UV>(u, v));
        }
    double texW = colorTile->width, texH = colorTile->height;
    if (auto* t = colorTile->getTexture()) texW = t->width, texH = t->height;
    // Half a texel in from the corner, so that sampling hits the middle of the colour tile's first
    // pixel.
    auto side = rt::create<h3d::prim::UV>(colorTile->u + 0.5 / texW, colorTile->v + 0.5 / texH);

    auto opaque = [&](int c, int r) {
        return c >= 0 && r >= 0 && c < W && r < H && (uint32_t(bmp->getPixel(tile->x + c, tile->y + r)) >> 24) != 0;
    };
    std::vector<uint16_t> idx;
    std::vector<bool> isSide;
    const int R = 2 * W + 2;
    auto tri = [&](int a, int b, int c, bool sideFace) {
        for (int k : {a, b, c}) {
            idx.push_back(uint16_t(k));
            isSide.push_back(sideFace);
        }
    };
    for (int r = 0; r < H; r++)
        for (int c = 0; c < W; c++) {
            if (!opaque(c, r)) continue;
            // For W = 2, R is 6: pixel (1, 0) has o = 2, its front corners are 2, 4, 8 and 10, its
            // back ones 3, 5, 9 and 11.
            int o = 2 * (r * (W + 1) + c);
            tri(o, o + R, o + 2, false), tri(o + 2, o + R, o + R + 2, false);
            if (!opaque(c, r - 1)) tri(o, o + 3, o + 1, true), tri(o + 3, o, o + 2, true);
            if (!opaque(c - 1, r)) tri(o, o + 1, o + R + 1, true), tri(o, o + R + 1, o + R, true);
            if (!opaque(c, r + 1)) tri(o + R, o + R + 1, o + R + 3, true), tri(o + R, o + R + 3, o + R + 2, true);
            if (!opaque(c + 1, r)) tri(o + 2, o + R + 3, o + 3, true), tri(o + 2, o + R + 2, o + R + 3, true);
            tri(o + 1, o + 3, o + R + 1, false), tri(o + 3, o + R + 3, o + R + 1, false);
        }
    Polygon::construct(std::move(pts), std::move(idx));
    uvs = std::move(uv);
    for (auto& p : points) {
        p->x += s * tile->dx;
        p->z -= s * (tile->dy - H);
    }
    unindex();
    addNormals();
    // isSide has one flag per index, which matches uvs only once unindexing has given each index
    // its own point.
    for (size_t k = 0; k < isSide.size(); k++)
        if (isSide[k]) (*uvs)[k] = side;
}
