// One way of drawing an object: a name that routes it to the draw pass of that name, a chain of
// shaders (its own, then its parent pass's), and the fixed-function render state packed into one
// word `bits`, kept in step with the readable fields by the setters, plus an optional stencil.
#pragma once

#include "h3d/mat/Stencil.h"
#include "hxsl/ShaderList.h"

namespace h2d {
enum class BlendMode;
}

namespace h3d::mat {

class Pass : public rt::Object {
    QV_CLASS(Pass, rt::Object)
public:
    rt::String name;
    int passId = 0;
    int bits = 0;
    rt::Ref<Pass> parentPass;
    rt::Ref<hxsl::ShaderList> parentShaders;  // the parent's head this chain was last linked to
    rt::Ref<hxsl::ShaderList> shaders;
    rt::Ref<Pass> nextPass;
    bool enableLights = false;
    bool dynamicParameters = false;
    Face culling{};
    bool depthWrite = false;
    Compare depthTest{};
    Blend blendSrc{}, blendDst{}, blendAlphaSrc{}, blendAlphaDst{};
    Operation blendOp{}, blendAlphaOp{};
    int colorMask = 0;
    rt::Ref<Stencil> stencil;

    // Culling Back, depth write on with test Less, factors One and Zero, operations Add, mask 15.
    void construct(rt::String name = rt::String(), rt::Ref<hxsl::ShaderList> shaders = nullptr,
                   rt::Ref<Pass> parent = nullptr);

    Face set_culling(Face v);
    bool set_depthWrite(bool v);
    Compare set_depthTest(Compare v);
    Blend set_blendSrc(Blend v);
    Blend set_blendDst(Blend v);
    Blend set_blendAlphaSrc(Blend v);
    Blend set_blendAlphaDst(Blend v);
    Operation set_blendOp(Operation v);
    Operation set_blendAlphaOp(Operation v);
    // Stores the whole value; only its low four bits go into the word.
    int set_colorMask(int v);

    void depth(bool write, Compare test) {
        set_depthWrite(write);
        set_depthTest(test);
    }
    void setColorMask(bool r, bool g, bool b, bool a) { set_colorMask(int(r) | int(g) << 1 | int(b) << 2 | int(a) << 3); }
    // Both factor pairs at once.
    void blend(Blend src, Blend dst) {
        set_blendSrc(src), set_blendAlphaSrc(src);
        set_blendDst(dst), set_blendAlphaDst(dst);
    }
    // The factors of a 2D blend mode, for colour and alpha alike; the operations stay.
    void setBlendMode(h2d::BlendMode mode);
    // Renames the pass (and its id); the render state stays.
    void setPassName(const rt::String& n);

    // Inserts by priority into the chain (the parent's links included); null is ignored.
    rt::Ref<hxsl::Shader> addShader(const rt::Ref<hxsl::Shader>& s);
    // Unlinks the first link holding this very shader; false when none does.
    bool removeShader(const rt::Ref<hxsl::Shader>& s);
    // The first of the pass's own shaders (not the parent's) of the class or a subclass.
    hxsl::Shader* getShader(const rt::ClassInfo* cls) const;
    template <class T>
    T* getShader() const {
        return static_cast<T*>(getShader(&T::staticClass()));
    }
    // The full chain: own shaders first, then the parent's current list (re-linked when it changed).
    hxsl::ShaderList* getShadersRec();
    // Copies name, id, flags and render state (and the stencil words when p has a stencil); the
    // shader chain and the links to other passes stay.
    void load(const Pass& p);
};

}  // namespace h3d::mat
