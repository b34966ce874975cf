// A draw request: one object drawn with one material pass, as the scene's render context hands it
// to the renderer. Requests are pooled by the context and chained through `next` (this frame's
// list) and `nextAlloc` (every request the context made).
#pragma once

#include "rt/ClassDecl.h"

namespace hxsl {
class RuntimeShader;
class ShaderList;
}
namespace h3d::mat {
class Pass;
class Texture;
}
namespace h3d::scene {
class Object;
}

namespace h3d::pass {

class Object : public rt::Object {
    QV_CLASS(Object, rt::Object)
public:
    mat::Pass* pass = nullptr;
    scene::Object* obj = nullptr;
    int index = 0;
    Object* next = nullptr;
    Object* nextAlloc = nullptr;
    hxsl::ShaderList* shaders = nullptr;
    hxsl::RuntimeShader* shader = nullptr;
    double depth = 0;
    mat::Texture* texture = nullptr;

    void construct() {}
};

}  // namespace h3d::pass
