// Registration of the render-state and texture enumerations.
#include "h3d/mat/Data.h"
#include "rt/Reflect.h"

// Names are listed in the same order as the enum in the header; a new constructor must go in the
// same place in both.
QV_ENUM_IMPL(h3d::mat::Face, "h3d.mat.Face", None, Back, Front, Both);
QV_ENUM_IMPL(h3d::mat::Compare, "h3d.mat.Compare", Always, Never, Equal, NotEqual, Greater, GreaterEqual, Less,
             LessEqual);
// SrcAlphaSaturate, the last of these, is number 14, so a packed blend field needs 4 bits.
QV_ENUM_IMPL(h3d::mat::Blend, "h3d.mat.Blend", One, Zero, SrcAlpha, SrcColor, DstAlpha, DstColor, OneMinusSrcAlpha,
             OneMinusSrcColor, OneMinusDstAlpha, OneMinusDstColor, ConstantColor, ConstantAlpha,
             OneMinusConstantColor, OneMinusConstantAlpha, SrcAlphaSaturate);
QV_ENUM_IMPL(h3d::mat::Operation, "h3d.mat.Operation", Add, Sub, ReverseSub);
QV_ENUM_IMPL(h3d::mat::StencilOp, "h3d.mat.StencilOp", Keep, Zero, Replace, Increment, IncrementWrap, Decrement,
             DecrementWrap, Invert);
// Position gives the flag bit: Dynamic is number 7, so bit() returns 128 for it.
QV_ENUM_IMPL(h3d::mat::TextureFlags, "h3d.mat.TextureFlags", Target, Cube, MipMapped, ManualMipMapGen, IsNPOT, NoAlloc,
             CompressedTexture, Dynamic, AlphaPremultiplied, WasCleared, Loading, Serialize);
QV_ENUM_IMPL(h3d::mat::MipMap, "h3d.mat.MipMap", None, Nearest, Linear);
QV_ENUM_IMPL(h3d::mat::Filter, "h3d.mat.Filter", Nearest, Linear);
QV_ENUM_IMPL(h3d::mat::Wrap, "h3d.mat.Wrap", Clamp, Repeat);
