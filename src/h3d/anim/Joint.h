// One joint of a skeleton: its place in the skin's lists, its default pose relative to its parent,
// the inverse bind matrix of a joint that binds vertices, and its children.
#pragma once

#include <cstdint>
#include <vector>

#include "h3d/Matrix.h"
#include "rt/ClassDecl.h"
#include "rt/String.h"

namespace h3d::anim {

class Joint : public rt::Object {
    QV_CLASS(Joint, rt::Object)
public:
    int32_t index = 0;       // position in the skin's allJoints
    rt::String name;
    int32_t bindIndex = 0;   // position in boundJoints, -1 when the joint binds no vertex
    int32_t splitIndex = 0;  // palette slot after a split, -1 before
    rt::Ref<Matrix> defMat;    // default pose relative to the parent
    rt::Ref<Matrix> transPos;  // model space to joint space; null for an unbound joint
    Joint* parent = nullptr;   // non-owning: the parent owns its subs
    std::vector<rt::Ref<Joint>> subs;
    bool retargetAnim = false;  // keep the default translation under animation

    void construct();
};

}  // namespace h3d::anim
