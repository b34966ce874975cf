// Pixel formats of CPU pixel buffers and textures, and the flags a pixel buffer carries.
#pragma once

#include "rt/Class.h"

namespace hxd {

// The 32-bit layouts name the byte order in memory (ARGB: alpha at the lowest address). The
// compressed formats only travel in compressed texture uploads.
enum class PixelFormat {
    ARGB,
    BGRA,
    RGBA,
    RGBA16F,
    RGBA32F,
    ALPHA8,
    ALPHA16F,
    ALPHA32F,
    GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG,
    GL_COMPRESSED_RGB8_ETC1,
    GL_COMPRESSED_RGB8_ETC2,
    GL_COMPRESSED_RGBA_ASTC_5x5,
    GL_COMPRESSED_RGBA_ASTC_6x6,
};

// Bits of Pixels::flags.
enum class Flags {
    ReadOnly,            // the bytes belong to someone else: copy them before any change
    AlphaPremultiplied,  // carried, not used by the pixel operations
    FlipY,               // rows are stored bottom row first
};

// The constructor name of a format ("RGBA16F"), as messages show it.
std::string formatName(PixelFormat f);

}  // namespace hxd

QV_ENUM(hxd::PixelFormat)
QV_ENUM(hxd::Flags)
