// A chain of passes (linked through nextPass), the first of which is the main pass.
#pragma once

#include "h3d/mat/Pass.h"

namespace h3d::mat {

class BaseMaterial : public rt::Object {
    QV_CLASS(BaseMaterial, rt::Object)
public:
    rt::Ref<Pass> passes;
    rt::String name;

    // With a shader: a main pass "default" holding it; without: no pass.
    void construct(rt::Ref<hxsl::Shader> shader = nullptr);
    Pass* mainPass() const { return passes.get(); }
    // Appends at the end of the chain.
    rt::Ref<Pass> addPass(rt::Ref<Pass> p);
    bool removePass(const rt::Ref<Pass>& p);
    Pass* getPass(const rt::String& name) const;
    // The pass of that name, or a new one appended (its parent the main pass when inheritMain).
    rt::Ref<Pass> allocPass(const rt::String& name, bool inheritMain = true);
    // Loads the target's main pass from this one and copies the name.
    virtual rt::Ref<BaseMaterial> clone(rt::Ref<BaseMaterial> target);
};

}  // namespace h3d::mat
