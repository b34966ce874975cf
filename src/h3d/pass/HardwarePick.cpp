/*
 * Picks by drawing numbers as colours: draw overrides the blend and mask bits of the records'
 * passes, renders the list through the default pass into a tiny target, then decodes the centre
 * texel. drawObject advances the number after each record, so colour and draw position stay in
 * step. Pass bits, extra shader and target are restored before the texel is read.
 */
#include "h3d/pass/HardwarePick.h"

#include <vector>

#include "h3d/Engine.h"
#include "h3d/Vector.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/FixedColor.h"
#include "h3d/pass/Object.h"
#include "h3d/scene/RenderContext.h"
#include "hxd/Pixels.h"
#include "hxsl/ShaderList.h"
#include "rt/Reflect.h"

QV_REFLECT(h3d::pass::HardwarePick, "h3d.pass.HardwarePick") {
    using P = h3d::pass::HardwarePick;
    b.constructor<>();
    b.field("pickX", &P::pickX);
    b.field("pickY", &P::pickY);
    b.field("fixedColor", &P::fixedColor);
    b.field("colorID", &P::colorID);
    b.field("texOut", &P::texOut);
    b.field("material", &P::material);
    b.field("pickedIndex", &P::pickedIndex);
}

namespace h3d::pass {

HardwarePick::~HardwarePick() = default;

void HardwarePick::construct() {
    pickedIndex = -1;
    fixedColor = rt::create<FixedColor>();
    Super::construct(rt::String("hwpick"));
    instancing = false;  // each object draws with its own pick colour
    material = rt::create<mat::Pass>(rt::String(""));
    // One and Zero make the source replace the target; any mixing would turn the number into
    // another record's.
    material->blend(mat::Blend::One, mat::Blend::Zero);
    texOut = rt::create<mat::Texture>(3, 3, std::initializer_list<mat::TextureFlags>{mat::TextureFlags::Target});
    texOut->depthBuffer = rt::create<mat::DepthBuffer>(3, 3);
}

void HardwarePick::dispose() {
    Super::dispose();
    if (texOut->depthBuffer) texOut->depthBuffer->dispose();
    texOut->dispose();
}

std::vector<hxsl::Output> HardwarePick::getOutputs() { return {hxsl::Output::val("output.colorID")}; }

// Example: 258 is 0x000102, giving red 0, green 1/255, blue 2/255. Bits above the low 24 are
// dropped.
void HardwarePick::colorOf(int n, Vector& out) {
    out.set(((n >> 16) & 255) / 255.0, ((n >> 8) & 255) / 255.0, (n & 255) / 255.0, 1);
}

// The colour for this record was set beforehand, so the number may only move on after the draw.
void HardwarePick::drawObject(pass::Object& p) {
    Super::drawObject(p);
    colorID++;
    colorOf(colorID, *fixedColor->colorID);
}

pass::Object* HardwarePick::draw(pass::Object* passes) {
    // Blend factors, operations and colour mask (bits 6 to 29) come from `material`.
    constexpr int kept = (1 << 6) - 1, taken = ((1 << 30) - 1) & ~kept;
    // Only the packed word changes here; the separate blend and mask fields keep their values, and
    // the restore below relies on them.
    for (pass::Object* p = passes; p; p = p->next) p->pass->bits = (p->pass->bits & kept) | (material->bits & taken);
    colorID = 1;
    colorOf(colorID, *fixedColor->colorID);
    Engine& engine = *ctx->engine;
    // The offset is the negated clip-space position of the picked point, which brings it to the
    // centre: pickX 200 on a width of 800 gives 0.5. The scale makes one target texel match one
    // screen pixel, 800/3 here.
    fixedColor->viewport->set(-(pickX * 2 / engine.width - 1), pickY * 2 / engine.height - 1, double(engine.width) / texOut->width,
                              double(engine.height) / texOut->height);
    engine.pushTarget(texOut);
    engine.clear(int(0xFF000000), 1.0);
    ctx->extraShaders = rt::create<hxsl::ShaderList>(fixedColor, nullptr);
    // The records' words are put back even when a draw fails.
    struct Restore {
        std::vector<mat::Pass*> records;
        scene::RenderContext* ctx;
        Engine& engine;
        ~Restore() {
            ctx->extraShaders = nullptr;
            engine.popTarget();
            for (mat::Pass* r : records) {
                mat::Pass& m = *r;
                m.set_blendSrc(m.blendSrc);
                m.set_blendDst(m.blendDst);
                m.set_blendOp(m.blendOp);
                m.set_blendAlphaSrc(m.blendAlphaSrc);
                m.set_blendAlphaDst(m.blendAlphaDst);
                m.set_blendAlphaOp(m.blendAlphaOp);
                m.set_colorMask(m.colorMask);
            }
        }
    };
    {
        // This block must close before the pixels are captured, as its end pops the target. Passes
        // are collected up front because the draw may reorder the list.
        Restore restore{{}, ctx, engine};
        for (pass::Object* p = passes; p; p = p->next) restore.records.push_back(p->pass.get());
        passes = Super::draw(passes);
    }
    engine.clear(std::nullopt, std::nullopt, 0);
    auto px = texOut->capturePixels();
    // Masking drops alpha, so the cleared background reads 0 and yields -1, while blue 3 yields
    // index 2, the third record drawn.
    pickedIndex = (px->getPixel(texOut->width >> 1, texOut->height >> 1) & 0xFFFFFF) - 1;
    return passes;
}

}  // namespace h3d::pass
