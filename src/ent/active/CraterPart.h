// The two records that animate the crater's break-up: a piece of the crater that brightens, then
// fades (and may rise) and leaves its batch, and the piece of the ground beneath that fades in
// once its delay has passed. Plain records, not entities.
#pragma once

#include "rt/ClassDecl.h"
#include "rt/Object.h"

namespace h2d {
class BatchElement;
}

namespace ent::active {

class CraterPart : public rt::Object {
    QV_CLASS(CraterPart, rt::Object)
public:
    rt::Ref<h2d::BatchElement> p;  // null once gone
    bool swap = false;
    double ox = 0, oy = 0, sp = 0, lt = 0, dy = 0;

    CraterPart();
    ~CraterPart() override;
    void construct(const rt::Ref<h2d::BatchElement>& p, double sp, double lt);
    void update(double s);
};

class SubCraterPart : public rt::Object {
    QV_CLASS(SubCraterPart, rt::Object)
public:
    rt::Ref<h2d::BatchElement> p;
    double sp = 0, lt = 0;

    SubCraterPart();
    ~SubCraterPart() override;
    void construct(const rt::Ref<h2d::BatchElement>& p, double sp, double lt);
    void update(double s);
};

}  // namespace ent::active
