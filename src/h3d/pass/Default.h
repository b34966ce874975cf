// The standard draw pass: sets the frame's camera, time, shared and light globals, links each
// request's shader list (the context's extra shaders and, for a lit pass, the lights in front)
// into a program, groups the requests by program and then by texture (ranks given by first
// appearance), and for each request selects the program, fills and uploads the shader buffers,
// applies the pass's render state and lets the object draw.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "h3d/pass/Base.h"
#include "h3d/pass/ShaderManager.h"
#include "h3d/shader/Buffers.h"

namespace h3d::prim {
class Primitive;
}

namespace h3d::pass {

class Default : public Base {
    QV_CLASS(Default, Base)
public:
    rt::Ref<ShaderManager> manager;
    std::unique_ptr<shader::Buffers> cachedBuffer;
    int shaderCount = 1;
    int textureCount = 1;
    std::vector<int> shaderIdMap;   // program id -> rank (0 past the end)
    std::vector<int> textureIdMap;  // texture id -> rank (0 past the end)
    bool sortPasses = true;
    // Consecutive requests of one program, primitive, textures and render state are drawn as one
    // instanced draw (a pass whose drawObject does more than draw sets it false).
    bool instancing = true;
    int cameraView_id = 0, cameraNear_id = 0, cameraFar_id = 0, cameraProj_id = 0, cameraPos_id = 0,
        cameraProjDiag_id = 0, cameraViewProj_id = 0, cameraInverseViewProj_id = 0, globalTime_id = 0,
        pixelSize_id = 0, globalModelView_id = 0, globalModelViewInverse_id = 0;

    ~Default() override;
    void construct(rt::String name = "default");

    pass::Object* draw(pass::Object* passes) override;
    void dispose() override;
    virtual std::vector<hxsl::Output> getOutputs();
    // Selects the record's pass and has its object draw.
    virtual void drawObject(pass::Object& p);
    // The frame's camera, time and pixel-size globals, and the light system's.
    virtual void setGlobals();

    void initGlobals();
    // The context's extra shaders in front of the list (the last one first).
    hxsl::ShaderList* processShaders(pass::Object& p, hxsl::ShaderList* shaders);
    // Compiles every record and notes its first fragment texture.
    void setupShaders(pass::Object* passes);
    // Fills and uploads the parameters and textures of the context's current record.
    void uploadParams();

    // Ranks programs and textures new to this draw by first appearance (ranks keep rising from
    // draw to draw), then sorts when sortPasses is set.
    pass::Object* rankAndSort(pass::Object* passes);
    // Stable merge sort of a record list by program rank, then texture rank.
    pass::Object* sortByRank(pass::Object* head);
    // Within each run of consecutive order-free records (depth-tested and depth-written, without
    // blending or stencil) of one program and first texture, brings the records of one
    // primitive, sub-mesh and render state together, groups in the order they first appear, so that
    // instanced drawing takes them at once. Other records keep their places.
    pass::Object* groupPrimitives(pass::Object* head);

    // Draws the run of requests starting at `first` that one instanced draw can take, with the
    // program selected and its globals filled; the run's last request, or null (nothing drawn)
    // when fewer than two requests share the draw.
    pass::Object* drawInstanced(pass::Object& first);

private:
    int& rankOf(std::vector<int>& map, int id);
    void setObjectGlobals(pass::Object& p);
    std::vector<float> instanceVertex_, instanceFragment_;
    std::vector<rt::Ref<mat::Texture>> instanceVertexTex_, instanceFragmentTex_;
    // The per-request globals' slot in the manager's map and whether the last program reads the
    // inverse, kept through one draw: two hash look-ups a request fewer.
    struct ObjectGlobals {
        hxsl::Globals* of = nullptr;
        rt::Value* modelView = nullptr;
        const hxsl::RuntimeShader* program = nullptr;
        bool inverse = false;
    } objectGlobals_;
    std::vector<const hxsl::ShaderList*> prefetchLinks_;
    std::vector<pass::Object*> groupRecords_;
    std::vector<std::pair<int, pass::Object*>> groupKeys_;
    struct GroupFirst {
        prim::Primitive* prim;
        int bits, index, key;
    };
    std::vector<GroupFirst> groupFirsts_;
};

}  // namespace h3d::pass
