// Renderers decide which groups of draw requests are drawn, by which pass, in which order and
// into which target. Renderer is the base (groups by pass name, depth sorting, target handling);
// DefaultRenderer draws the shadow, depth and normal maps, then the opaque, transparent and
// additive groups.
#pragma once

#include <unordered_map>
#include <vector>

#include "h3d/pass/Default.h"
#include "rt/ClassDecl.h"
#include "rt/String.h"

namespace h3d::mat {
class Texture;
}
namespace h3d::pass {
class Base;
class Default;
class Object;
class ShadowMap;
}

namespace h3d::scene {

class RenderContext;

// One pass name's draw requests of a frame, chained through their next link.
class PassObjects : public rt::Object {
    QV_CLASS(PassObjects, rt::Object)
public:
    rt::String name;
    pass::Object* passes = nullptr;
    bool rendered = false;
};

class Renderer : public rt::Object {
    QV_CLASS(Renderer, rt::Object)
public:
    ~Renderer() override;
    rt::Ref<pass::Base> defaultPass;
    std::unordered_map<rt::String, PassObjects*> passObjects;
    std::vector<rt::Ref<pass::Base>> allPasses;
    RenderContext* ctx = nullptr;  // the scene's context (the scene owns both)
    bool hasSetTarget = false;

    void construct() {}
    // One frame: hands the context to the passes, keeps the groups by name, renders, resets the
    // target and forgets the groups.
    void process(const std::vector<rt::Ref<PassObjects>>& groups);
    // Fails with "Not implemented": a renderer class draws its own way.
    virtual void render();
    virtual void start() {}
    bool has(const rt::String& name) const;
    pass::Object* get(const rt::String& name);
    pass::Object* getSort(const rt::String& name, bool frontToBack = false);
    void draw(const rt::String& name);
    template <class T>
    T* getPass() const {
        for (auto& p : allPasses)
            if (auto* t = dynamic_cast<T*>(p.get())) return t;
        return nullptr;
    }
    void setTarget(const rt::Ref<mat::Texture>& t);
    void resetTarget();
    // The chain sorted by the depth of each request's object under the context camera:
    // ascending (front to back, equal depths in order) or descending.
    pass::Object* depthSort(pass::Object* chain, bool frontToBack = false);
    virtual void dispose();
};

class DefaultRenderer : public Renderer {
    QV_CLASS(DefaultRenderer, Renderer)
public:
    ~DefaultRenderer() override;
    rt::Ref<pass::Base> depth;
    rt::Ref<pass::Base> normal;
    rt::Ref<pass::ShadowMap> shadow;

    void construct();
    void render() override;
    void renderPass(pass::Base& p, pass::Object* chain);
};

}  // namespace h3d::scene
