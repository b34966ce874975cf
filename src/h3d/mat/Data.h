// The enumerations of render state and texture settings. Their constructor numbers are what the
// packed words of passes, stencils and textures store, so the order here is fixed.
#pragma once

#include "rt/ClassDecl.h"

namespace h3d::mat {

enum class Face { None, Back, Front, Both };
enum class Compare { Always, Never, Equal, NotEqual, Greater, GreaterEqual, Less, LessEqual };
enum class Blend {
    One,
    Zero,
    SrcAlpha,
    SrcColor,
    DstAlpha,
    DstColor,
    OneMinusSrcAlpha,
    OneMinusSrcColor,
    OneMinusDstAlpha,
    OneMinusDstColor,
    ConstantColor,
    ConstantAlpha,
    OneMinusConstantColor,
    OneMinusConstantAlpha,
    SrcAlphaSaturate,
};
enum class Operation { Add, Sub, ReverseSub };
enum class StencilOp { Keep, Zero, Replace, Increment, IncrementWrap, Decrement, DecrementWrap, Invert };

// A texture's flags word has bit n set for the constructor at position n.
enum class TextureFlags {
    Target,
    Cube,
    MipMapped,
    ManualMipMapGen,
    IsNPOT,
    NoAlloc,
    CompressedTexture,
    Dynamic,
    AlphaPremultiplied,
    WasCleared,
    Loading,
    Serialize,
};
constexpr int bit(TextureFlags f) { return 1 << int(f); }

// Replaces `width` bits at `shift` of a packed word with v.
constexpr int packBits(int word, int shift, int width, int v) {
    unsigned mask = ((1u << width) - 1) << shift;
    return int((unsigned(word) & ~mask) | ((unsigned(v) << shift) & mask));
}

enum class MipMap { None, Nearest, Linear };
enum class Filter { Nearest, Linear };
enum class Wrap { Clamp, Repeat };

}  // namespace h3d::mat

QV_ENUM(h3d::mat::Face)
QV_ENUM(h3d::mat::Compare)
QV_ENUM(h3d::mat::Blend)
QV_ENUM(h3d::mat::Operation)
QV_ENUM(h3d::mat::StencilOp)
QV_ENUM(h3d::mat::TextureFlags)
QV_ENUM(h3d::mat::MipMap)
QV_ENUM(h3d::mat::Filter)
QV_ENUM(h3d::mat::Wrap)
