// Stencil state of a pass, packed into three words the GL driver compares with what it applied
// last: opBits (tests and operations of both faces) and one word per face (reference, read mask,
// write mask, a byte each).
#pragma once

#include <optional>

#include "h3d/mat/Data.h"

namespace h3d::mat {

class Stencil : public rt::Object {
    QV_CLASS(Stencil, rt::Object)
public:
    int frontRefBits = 0, backRefBits = 0, opBits = 0;
    Compare frontTest{};
    StencilOp frontSTfail{}, frontDPfail{}, frontDPpass{};
    int frontRef = 0, frontReadMask = 0, frontWriteMask = 0;
    Compare backTest{};
    StencilOp backSTfail{}, backDPfail{}, backDPpass{};
    int backRef = 0, backReadMask = 0, backWriteMask = 0;

    // Both faces: test Always, reference 0, masks 255, every operation Keep.
    void construct();

    // A null face (std::nullopt) means Both; None raises "Invalid face (None), ...".
    void setFunc(std::optional<Face> face, Compare test, int ref = 0, int readMask = 255);
    void setOp(std::optional<Face> face, StencilOp sfail, StencilOp dpfail, StencilOp dppass);
    void setMask(std::optional<Face> face, int mask);
    // Copies the three words only; the readable fields keep their values.
    void load(const Stencil& s);

    Compare set_frontTest(Compare v);
    StencilOp set_frontSTfail(StencilOp v);
    StencilOp set_frontDPfail(StencilOp v);
    StencilOp set_frontDPpass(StencilOp v);
    int set_frontRef(int v);
    int set_frontReadMask(int v);
    int set_frontWriteMask(int v);
    Compare set_backTest(Compare v);
    StencilOp set_backSTfail(StencilOp v);
    StencilOp set_backDPfail(StencilOp v);
    StencilOp set_backDPpass(StencilOp v);
    int set_backRef(int v);
    int set_backReadMask(int v);
    int set_backWriteMask(int v);
};

}  // namespace h3d::mat
