/*
 * Copies through the driver when a plain copy will do, and otherwise draws the source over the
 * target with a Copy kept in the engine's resources. run chooses between the two ways, while apply
 * makes the draw and then unhooks the caller's pass and shaders, since the same object serves
 * later callers.
 */
#include "h3d/pass/Copy.h"

#include "h2d/BlendMode.h"
#include "h3d/Engine.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/CopyShader.h"
#include "rt/Class.h"
#include "rt/Reflect.h"

QV_REFLECT(h3d::pass::Copy, "h3d.pass.Copy") { b.constructor<>(); }

namespace h3d::pass {

void Copy::construct() { Super::construct(rt::create<CopyShader>()); }

CopyShader& Copy::copyShader() const { return static_cast<CopyShader&>(*shader); }

void Copy::apply(const rt::Ref<mat::Texture>& src, const rt::Ref<mat::Texture>& dst, std::optional<h2d::BlendMode> blend,
                 const rt::Ref<mat::Pass>& customPass) {
    engine->pushTarget(dst);
    copyShader().texture = src;
    if (customPass) {
        rt::Ref<mat::Pass> own = pass;
        pass = customPass;
        // The mode is set on the caller's own pass and stays there after the call.
        if (blend) customPass->setBlendMode(*blend);
        // The custom pass's shaders follow the copy shader for this draw only.
        hxsl::ShaderList* last = shaders.get();
        while (last->next) last = last->next.get();
        last->next = customPass->shaders;
        // Runs when the scope ends, also by an error. If the link stayed, the next custom draw
        // would walk on into this caller's shaders and append there.
        struct Restore {
            Copy& c;
            rt::Ref<mat::Pass> own;
            hxsl::ShaderList* last;
            ~Restore() {
                c.pass = own;
                last->next = nullptr;
            }
        } restore{*this, own, last};
        render();
    } else {
        pass->setBlendMode(blend.value_or(h2d::BlendMode::None));
        render();
    }
    copyShader().texture = nullptr;
    engine->popTarget();
}

void Copy::run(const rt::Ref<mat::Texture>& src, const rt::Ref<mat::Texture>& dst, std::optional<h2d::BlendMode> blend,
               const rt::Ref<mat::Pass>& customPass) {
    Engine& e = *Engine::CURRENT;
    // The driver may refuse by returning false; then the copy is drawn instead.
    if (src && dst && !customPass && (!blend || *blend == h2d::BlendMode::None) &&
        e.driver->copyTexture(src.get(), dst.get()))
        return;
    auto c = e.getResource(&staticClass()).cast<Copy>();
    if (!c) {
        c = rt::create<Copy>();
        e.setResource(rt::Ref<rt::Object>(&staticClass()), c);
    }
    c->apply(src, dst, blend, customPass);
}

}  // namespace h3d::pass
