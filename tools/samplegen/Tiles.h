// Tile sets of 16-pixel tiles, each described by a ".tiles" source: the image's pack path, its
// grid, and named regions of tiles (grounds, border sets, groups, objects, plain tiles) that are
// painted from a style and a colour and carry the tile properties the levels read.
//
//   image PATH                                      the PNG's path in the pack
//   cell PIXELS                                     (before grid) the tile side, 16 by default; 7 or
//                                                   12 for the platform levels' cells
//   grid COLUMNS ROWS                               tiles per row, rows
//   ground NAME X Y W H colour=#RRGGBB priority=P [style=S] [group] [tile properties]
//                                                   (group: its tiles are a group NAME too)
//   border INSIDE OUTSIDE X Y [mode=corner|u|bottom] [rim=#RRGGBB]   3x3, 2x2, 3x3 or 3x1 tiles
//                                                   (rim: a plain set's shore, along its outer edge)
//   group NAME X Y W H style=S colour=#RRGGBB [value=JSON] [tile properties]
//   object NAME X Y W H style=S colour=#RRGGBB [shade=X,Y] [tile properties]
//                                                   (shade: a shadow row NAME_shade of width W at X,Y)
//   tile NAME X Y W H style=S colour=#RRGGBB [tile properties]
//   props X Y W H [tile properties]                 properties of tiles of another region
//   flat PATH                                       a twin of the picture at PATH whose every tile is
//                                                   one flat colour that names it (the tile tests'
//                                                   colour codes): red 16 + 14 x column, green
//                                                   16 + 14 x row, blue 128 (transparent stays so)
//   soils SIZE                                      square soil pictures of the grounds, for 3D
//                                                   levels: "<image without .png>/<ground>.jpg"
//
// Tile properties: collide=KIND, hideHero=N, cover, randomPos, soilRepeat=N. Styles: speckle,
// bricks, floor, turf (a grass lip seen from the side), meadow (grass seen from above, in tufts),
// ledge (the lit top of a rock seen from the side), window (a lit window in bricks), waves (a
// group whose name begins with "anim" paints one frame per column of its width: W frames of W
// tiles side by side), tree, crate, machine, door, doorway, shade, earth, rock, planks, plates,
// mushroom, lantern, stones, roof (a pitched roof over the region), flowers, clear (transparent).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DataJson.h"
#include "DataSource.h"

namespace samplegen::data {

struct Tileset {
    std::string image;  // pack path of the PNG, also the tileset's key in the level sheet
    std::string source;  // the ".tiles" file
    int columns = 0, rows = 0;
    int tileSize = 16;  // pixels a tile side
    Json props;  // {"stride", "sets", "props"} as the level sheet's properties hold it
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row
    std::map<std::string, int> names;  // region name -> its top-left tile index
    int soilSize = 0;  // the side of the soil pictures, 0 for none
    std::string flatImage;  // pack path of the flat-coloured twin, "" for none
    std::vector<uint32_t> flatPixels;
    struct Soil {
        std::string path;  // pack path of the JPEG
        std::vector<uint32_t> pixels;
    };
    std::vector<Soil> soils;

    // The tile index of "NAME" (a region's top-left tile) or "NAME@DX,DY" (a tile inside it).
    int tileOf(const SourceLine& line, const std::string& ref) const;
    // The collision kind of a tile's properties, or "" when it has none.
    std::string collideOf(int tile) const;
};

Tileset readTileset(const std::filesystem::path& file);

// Writes a picture (0xAARRGGBB pixels) as a PNG file, or as an opaque JPEG when the name ends
// with ".jpg".
void writePicture(const std::filesystem::path& file, int width, int height, const std::vector<uint32_t>& pixels);

// The icons of the collision kinds: one 16-pixel cell per kind, 8 a row, the blocked part of the
// cell drawn solid.
std::vector<uint32_t> paintCollideIcons(const std::vector<std::string>& kinds, int& width, int& height);

}  // namespace samplegen::data
