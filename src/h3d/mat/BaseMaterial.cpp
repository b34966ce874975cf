/*
 * Maintains a singly linked list of passes whose head is the main pass, and exposes it to
 * reflection. Adding, finding and removing all walk nextPass from the head, so a pass can belong
 * to only one material at a time.
 */
#include "h3d/mat/BaseMaterial.h"

#include "rt/Reflect.h"

QV_REFLECT(h3d::mat::BaseMaterial, "h3d.mat.BaseMaterial") {
    using M = h3d::mat::BaseMaterial;
    b.constructor<rt::Ref<hxsl::Shader>>();
    b.field("passes", &M::passes);
    b.field("name", &M::name);
    b.method("addPass", &M::addPass);
    b.method("removePass", &M::removePass);
    b.method("allocPass", &M::allocPass);
}

namespace h3d::mat {

void BaseMaterial::construct(rt::Ref<hxsl::Shader> shader) {
    if (!shader) return;
    auto p = addPass(rt::create<Pass>(rt::String("default")));
    p->addShader(shader);
}

rt::Ref<Pass> BaseMaterial::addPass(rt::Ref<Pass> p) {
    if (!passes) {
        passes = p;
    } else {
        Pass* last = passes.get();
        while (last->nextPass) last = last->nextPass.get();
        last->nextPass = p;
    }
    // Cuts any link the pass still carries, so it ends the chain without bringing old followers
    // along.
    p->nextPass = nullptr;
    return p;
}

bool BaseMaterial::removePass(const rt::Ref<Pass>& p) {
    if (!p) return false;
    if (passes == p) {
        passes = p->nextPass;
        p->nextPass = nullptr;
        return true;
    }
    // Looks one pass ahead, because unlinking needs the predecessor.
    for (Pass* c = passes.get(); c && c->nextPass; c = c->nextPass.get()) {
        if (c->nextPass != p) continue;
        c->nextPass = p->nextPass;
        p->nextPass = nullptr;
        return true;
    }
    return false;
}

Pass* BaseMaterial::getPass(const rt::String& n) const {
    for (Pass* p = passes.get(); p; p = p->nextPass.get())
        if (p->name == n) return p;
    return nullptr;
}

rt::Ref<Pass> BaseMaterial::allocPass(const rt::String& n, bool inheritMain) {
    // An existing pass is returned unchanged, and inheritMain then has no effect.
    if (Pass* p = getPass(n)) return p;
    return addPass(rt::create<Pass>(n, nullptr, inheritMain ? passes : nullptr));
}

rt::Ref<BaseMaterial> BaseMaterial::clone(rt::Ref<BaseMaterial> target) {
    // Only the main pass is loaded, and only if both materials have one; further passes are not
    // copied. The target must not be null.
    if (target->passes && passes) target->passes->load(*passes);
    target->name = name;
    return target;
}

}  // namespace h3d::mat
