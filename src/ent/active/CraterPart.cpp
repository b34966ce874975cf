/*
 * Steps the two halves of a cross-fade, with each record changing the colour, alpha or position of
 * its batch element directly. A crater piece brightens during its delay, then raises its swap
 * flag, fades and lets go of its element, after which updates do nothing. A ground piece waits out
 * its own delay and fades in.
 */
#include "ent/active/CraterPart.h"

#include <algorithm>
#include <cmath>

#include "h2d/SpriteBatch.h"
#include "h3d/Buffer.h"
#include "hxd/Math.h"
#include "rt/Reflect.h"

namespace ent::active {

QV_REFLECT(ent::active::CraterPart, "ent.active.CraterPart") {
    b.field("p", &CraterPart::p);
    b.field("swap", &CraterPart::swap);
    b.field("ox", &CraterPart::ox);
    b.field("oy", &CraterPart::oy);
    b.field("sp", &CraterPart::sp);
    b.field("lt", &CraterPart::lt);
    b.field("dy", &CraterPart::dy);
}

QV_REFLECT(ent::active::SubCraterPart, "ent.active.SubCraterPart") {
    b.field("p", &SubCraterPart::p);
    b.field("sp", &SubCraterPart::sp);
    b.field("lt", &SubCraterPart::lt);
}

CraterPart::CraterPart() = default;
CraterPart::~CraterPart() = default;
SubCraterPart::SubCraterPart() = default;
SubCraterPart::~SubCraterPart() = default;

void CraterPart::construct(const rt::Ref<h2d::BatchElement>& p_, double sp_, double lt_) {
    p = p_;
    sp = sp_;
    lt = lt_;
    // About 15 % of the pieces get a rise speed, between 0.1 and 0.2; the others keep 0 and fade
    // in place.
    if (hxd::Math::random() < 0.15) dy = 0.1 + 0.1 * hxd::Math::random();
    ox = p->x;
    oy = p->y;
}

void CraterPart::update(double s) {
    if (!p) return;
    p->r += sp * s;
    p->g += sp * s;
    p->b += 1.5 * sp * s;
    if (lt >= 0) {
        lt -= s;
        return;
    }
    swap = true;
    p->a -= 0.01 * s;
    if (p->a < 0.75) {
        p->y -= dy * s;
        dy *= std::pow(0.99, s);
    }
    if (p->a < 0) {
        p->remove();
        p = nullptr;
    }
}

void SubCraterPart::construct(const rt::Ref<h2d::BatchElement>& p_, double sp_, double lt_) {
    p = p_;
    sp = sp_;
    lt = lt_;
}

void SubCraterPart::update(double s) {
    if (p->a == 1) return;
    if (lt >= 0) {
        lt -= s;
        return;
    }
    // The clamp lands on exactly 1, which the equality test above relies on to stop.
    p->a = std::min(1.0, p->a + 0.01 * s);
}

}  // namespace ent::active
