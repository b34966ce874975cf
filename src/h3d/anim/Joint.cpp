/*
 * Gives a new joint its start state, with bindIndex and splitIndex at -1 rather than the declared
 * 0, and registers its fields for reflection.
 */
#include "h3d/anim/Joint.h"

#include "rt/Reflect.h"

namespace h3d::anim {

void Joint::construct() {
    bindIndex = -1;
    splitIndex = -1;
}

}  // namespace h3d::anim

QV_REFLECT(h3d::anim::Joint, "h3d.anim.Joint") {
    using J = h3d::anim::Joint;
    b.constructor<>();
    b.field("index", &J::index).field("name", &J::name).field("bindIndex", &J::bindIndex);
    b.field("splitIndex", &J::splitIndex).field("defMat", &J::defMat).field("transPos", &J::transPos);
    b.field("retargetAnim", &J::retargetAnim);
}
