// One record of a draw pass: a material pass of a visible object, the shader list compiled for it
// and its program, linked in the list being drawn (next) and in the context's pool (nextAlloc).
#pragma once

#include "h3d/mat/Pass.h"

namespace hxsl {
class RuntimeShader;
}
namespace h3d::scene {
class Object;
}

namespace h3d::pass {

class PassObject : public rt::Object {
    QV_CLASS(PassObject, rt::Object)
public:
    rt::Ref<mat::Pass> pass;
    scene::Object* obj = nullptr;
    int index = 0;
    PassObject* next = nullptr;
    rt::Ref<PassObject> nextAlloc;
    hxsl::ShaderList* shaders = nullptr;  // a pooled list, valid during the pass
    hxsl::RuntimeShader* shader = nullptr;  // owned by the shader cache
    double depth = 0;
    int texture = 0;  // id of the first fragment texture, 0 when none

    void construct() { texture = 0; }
};

}  // namespace h3d::pass
