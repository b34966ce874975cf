/*
 * Keeps the stencil state of both faces as readable fields and packed words. The three grouped
 * calls check the face first and then go through the single setters, each of which updates its
 * field and its own range of one word. load() is the exception, working on the words alone.
 */
#include "h3d/mat/Stencil.h"

#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::mat {

namespace {
inline bool hasFront(Face f) { return f == Face::Front || f == Face::Both; }
inline bool hasBack(Face f) { return f == Face::Back || f == Face::Both; }
// An absent face counts as Both. The check runs before any setter, so a refused call changes
// nothing.
Face checkFace(std::optional<Face> face) {
    Face f = face.value_or(Face::Both);
    if (f == Face::None)
        rt::throwError(rt::String("Invalid face (") + rt::toValue(f).toString() +
                       rt::String("), should be one of [Front, Back, Both]"));
    return f;
}
}  // namespace

void Stencil::construct() {
    // Starts from empty words; the three calls then fill all ranges. Each face word ends as 255 <<
    // 8 | 255 << 16, which is 0xFFFF00.
    frontRefBits = backRefBits = opBits = 0;
    setFunc(Face::Both, Compare::Always, 0, 255);
    setOp(Face::Both, StencilOp::Keep, StencilOp::Keep, StencilOp::Keep);
    setMask(Face::Both, 255);
}

void Stencil::setFunc(std::optional<Face> face, Compare test, int ref, int readMask) {
    Face f = checkFace(face);
    if (hasFront(f)) set_frontTest(test), set_frontRef(ref), set_frontReadMask(readMask);
    if (hasBack(f)) set_backTest(test), set_backRef(ref), set_backReadMask(readMask);
}

void Stencil::setOp(std::optional<Face> face, StencilOp sfail, StencilOp dpfail, StencilOp dppass) {
    Face f = checkFace(face);
    if (hasFront(f)) set_frontSTfail(sfail), set_frontDPfail(dpfail), set_frontDPpass(dppass);
    if (hasBack(f)) set_backSTfail(sfail), set_backDPfail(dpfail), set_backDPpass(dppass);
}

void Stencil::setMask(std::optional<Face> face, int mask) {
    Face f = checkFace(face);
    // The write mask has its own byte in the face word, so setFunc() and setMask() can be called
    // in either order.
    if (hasFront(f)) set_frontWriteMask(mask);
    if (hasBack(f)) set_backWriteMask(mask);
}

void Stencil::load(const Stencil& s) {
    // A setter called afterwards changes only its own range of the loaded words.
    frontRefBits = s.frontRefBits;
    backRefBits = s.backRefBits;
    opBits = s.opBits;
}

// The field keeps the whole value while the word takes only the low bits: a reference of 300
// (0x12C) is packed as 0x2C, or 44.
#define QV_STENCIL_SETTER(Type, field, word, shift, width) \
    Type Stencil::set_##field(Type v) {                      \
        field = v;                                           \
        word = packBits(word, shift, width, int(v));              \
        return v;                                            \
    }
// In opBits the front face fills bits 0 to 11 and the back face repeats the same layout 12 bits
// higher.
QV_STENCIL_SETTER(Compare, frontTest, opBits, 0, 3)
QV_STENCIL_SETTER(StencilOp, frontSTfail, opBits, 3, 3)
QV_STENCIL_SETTER(StencilOp, frontDPfail, opBits, 6, 3)
QV_STENCIL_SETTER(StencilOp, frontDPpass, opBits, 9, 3)
QV_STENCIL_SETTER(Compare, backTest, opBits, 12, 3)
QV_STENCIL_SETTER(StencilOp, backSTfail, opBits, 15, 3)
QV_STENCIL_SETTER(StencilOp, backDPfail, opBits, 18, 3)
QV_STENCIL_SETTER(StencilOp, backDPpass, opBits, 21, 3)
QV_STENCIL_SETTER(int, frontRef, frontRefBits, 0, 8)
QV_STENCIL_SETTER(int, frontReadMask, frontRefBits, 8, 8)
QV_STENCIL_SETTER(int, frontWriteMask, frontRefBits, 16, 8)
QV_STENCIL_SETTER(int, backRef, backRefBits, 0, 8)
QV_STENCIL_SETTER(int, backReadMask, backRefBits, 8, 8)
QV_STENCIL_SETTER(int, backWriteMask, backRefBits, 16, 8)
#undef QV_STENCIL_SETTER

}  // namespace h3d::mat

QV_REFLECT(h3d::mat::Stencil, "h3d.mat.Stencil") {
    using S = h3d::mat::Stencil;
    b.constructor<>();
    b.field("frontRefBits", &S::frontRefBits);
    b.field("backRefBits", &S::backRefBits);
    b.field("opBits", &S::opBits);
}
