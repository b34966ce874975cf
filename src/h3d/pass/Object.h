// A draw request: one object drawn with one material pass, as the scene's render context hands it
// to the draw passes. The pass fills in the shader list compiled for it (valid during the pass),
// its program and its first fragment texture. Requests are pooled by the context and chained
// through `next` (the list being drawn) and `nextAlloc` (every request the context made).
#pragma once

#include "h3d/mat/Pass.h"

namespace hxsl {
class RuntimeShader;
class ShaderList;
}
namespace h3d::scene {
class Object;
}

namespace h3d::pass {

class Object : public rt::Object {
    QV_CLASS(Object, rt::Object)
public:
    rt::Ref<mat::Pass> pass;
    scene::Object* obj = nullptr;
    int index = 0;
    Object* next = nullptr;
    Object* nextAlloc = nullptr;            // owned by the context that made the request
    hxsl::ShaderList* shaders = nullptr;    // a pooled list, valid during the pass
    hxsl::RuntimeShader* shader = nullptr;  // owned by the shader cache
    double depth = 0;
    int texture = 0;  // id of the first fragment texture, 0 when none

    void construct() { texture = 0; }
};

}  // namespace h3d::pass
