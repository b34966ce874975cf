// Draw passes. Base is what a renderer drives (a name, the frame's context, draw a chain of
// requests); Default links each request's shader list (the lights in front when the pass is lit)
// behind its output shader, sets the camera and per-object globals, and draws the object.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "h3d/pass/ShaderManager.h"
#include "hxsl/Cache.h"
#include "rt/ClassDecl.h"

namespace h3d::shader {
struct Buffers;
}
namespace h3d::scene {
class RenderContext;
}

namespace h3d::pass {

class Object;

class Base : public rt::Object {
    QV_CLASS(Base, rt::Object)
public:
    rt::String name;
    scene::RenderContext* ctx = nullptr;  // the frame's context (the scene owns it)

    void construct(const rt::String& name) { this->name = name; }
    void setContext(scene::RenderContext* c) { ctx = c; }
    // Draws the chain and returns it as drawn.
    virtual pass::Object* draw(pass::Object* passes) { return passes; }
    virtual void dispose() {}
};

class Default : public Base {
    QV_CLASS(Default, Base)
public:
    rt::Ref<ShaderManager> manager;
    int cameraViewProj_id = 0, cameraView_id = 0, cameraProj_id = 0, cameraPos_id = 0, cameraInverseViewProj_id = 0;
    int cameraProjDiag_id = 0, cameraNear_id = 0, cameraFar_id = 0, globalTime_id = 0, pixelSize_id = 0;
    int globalModelView_id = 0, globalModelViewInverse_id = 0;

    ~Default() override;
    void construct(const rt::String& name = "default");
    // What the linked programs write; "output.color" by default.
    virtual std::vector<hxsl::Output> getOutputs() { return {hxsl::Output::val("output.color")}; }
    // The frame's globals: the camera, the time, the shared globals of the context, the lights'.
    virtual void setGlobals();
    pass::Object* draw(pass::Object* passes) override;
    void dispose() override;

private:
    std::unique_ptr<shader::Buffers> buffers_;
    bool outputsSet_ = false;
};

}  // namespace h3d::pass
