// The engine's built-in font: a small pixel font of the printable ASCII characters, its atlas and
// description made by the program itself, read once per engine through the bitmap font reader and
// kept in the engine's resource cache.
#pragma once

#include <string>

#include "rt/ClassDecl.h"
#include "rt/Object.h"

namespace h2d {
class Font;
}
namespace rt {
class Bytes;
}

namespace hxd::res {

class DefaultFont : public rt::Object {
    QV_CLASS(DefaultFont, rt::Object)
public:
    // Glyph cells of the atlas: 8 × 8 pixels, 16 to a row, from the space (32) to the tilde (126).
    static constexpr int ATLAS_SIZE = 128, CELL = 8, FIRST = 32, LAST = 126;

    // The font of the current engine, built on its first request.
    static rt::Ref<h2d::Font> get();
    // The stored forms: the 128 × 128 RGBA PNG atlas and the XML description.
    static rt::Ref<rt::Bytes> atlasPng();
    static std::string description();
    // The 5 × 7 pattern of a character, one byte per row (bit 4 the leftmost pixel); blank for
    // codes outside the font.
    static const unsigned char* glyphRows(int code);
};

}  // namespace hxd::res
