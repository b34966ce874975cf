// Registration of the render-state and texture enumerations.
#include "h3d/mat/Data.h"
#include "rt/Reflect.h"

using namespace h3d::mat;

QV_ENUM_IMPL(Face, "h3d.mat.Face", None, Back, Front, Both);
QV_ENUM_IMPL(Compare, "h3d.mat.Compare", Always, Never, Equal, NotEqual, Greater, GreaterEqual, Less,
             LessEqual);
QV_ENUM_IMPL(Blend, "h3d.mat.Blend", One, Zero, SrcAlpha, SrcColor, DstAlpha, DstColor, OneMinusSrcAlpha,
             OneMinusSrcColor, OneMinusDstAlpha, OneMinusDstColor, ConstantColor, ConstantAlpha,
             OneMinusConstantColor, OneMinusConstantAlpha, SrcAlphaSaturate);
QV_ENUM_IMPL(Operation, "h3d.mat.Operation", Add, Sub, ReverseSub);
QV_ENUM_IMPL(StencilOp, "h3d.mat.StencilOp", Keep, Zero, Replace, Increment, IncrementWrap, Decrement,
             DecrementWrap, Invert);
QV_ENUM_IMPL(TextureFlags, "h3d.mat.TextureFlags", Target, Cube, MipMapped, ManualMipMapGen, IsNPOT, NoAlloc,
             CompressedTexture, Dynamic, AlphaPremultiplied, WasCleared, Loading, Serialize);
QV_ENUM_IMPL(MipMap, "h3d.mat.MipMap", None, Nearest, Linear);
QV_ENUM_IMPL(Filter, "h3d.mat.Filter", Nearest, Linear);
QV_ENUM_IMPL(Wrap, "h3d.mat.Wrap", Clamp, Repeat);
