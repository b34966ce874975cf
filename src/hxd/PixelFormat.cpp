// Registration of the pixel format and flag enumerations.
#include "hxd/PixelFormat.h"

#include <string>
#include "rt/Reflect.h"

// formatName uses the enum value as a constructor index, so these names must keep the order of the
// enum's declaration.
QV_ENUM_IMPL(hxd::PixelFormat, "hxd.PixelFormat", ARGB, BGRA, RGBA, RGBA16F, RGBA32F, ALPHA8, ALPHA16F,
             ALPHA32F, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGB8_ETC1, GL_COMPRESSED_RGB8_ETC2,
             GL_COMPRESSED_RGBA_ASTC_5x5, GL_COMPRESSED_RGBA_ASTC_6x6);
QV_ENUM_IMPL(hxd::Flags, "hxd.Flags", ReadOnly, AlphaPremultiplied, FlipY);

namespace hxd {

// RGBA16F has value 3, so constructor 3 supplies its name.
std::string formatName(PixelFormat f) {
    return rt::EnumLink<PixelFormat>::info().ctor(int(f)).name.utf8();
}

}  // namespace hxd
