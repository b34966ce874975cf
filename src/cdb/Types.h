// Decoding of layer texts into cell values, and look-ups into a level's properties.
#pragma once

#include <vector>

#include "cdb/Index.h"

namespace cdb::Types {

// Tile-layer values: 16-bit little-endian numbers (tile index + 1, 0 for none); an odd last byte
// is ignored.
std::vector<int> decodeTileLayer(const rt::String& text);
// Cell layer: one byte per cell, each an index into `values` (null beyond the list).
std::vector<rt::Value> decodeLayer(const rt::String& text, const std::vector<rt::Value>& values);
// The properties `p` of the first entry of `layers` whose `l` is the name, or null.
rt::Value getLayer(const rt::Value& levelProps, const rt::String& name);
// The tileset properties of that name in the index's sheet `props.level.tileSets`, or null.
rt::Value getTileset(const rt::Value& levelProps, const Index& index, const rt::String& name);

}  // namespace cdb::Types
