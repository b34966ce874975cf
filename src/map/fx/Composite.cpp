/*
 * Draws a 3D level frame in stages: shadows and depth first, then the scene's lists into a colour
 * target, then effects and water into targets of their own, and last a full-screen composition
 * with optional anti-aliasing and colour filter. The stages hand pictures on through named
 * textures of the render context, so a target must be filled under its name before the composition
 * looks it up. The options are read once at the start of a frame and passed along. Sprites outside
 * the bent view are marked as culled before the lists are drawn. A capture runs the same path with
 * its own texture as target.
 */
#include "map/fx/Composite.h"

#include <algorithm>
#include <cmath>

#include "ent/Entity.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/Tile.h"
#include "h2d/filter/Filter.h"
#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/col/Frustum.h"
#include "h3d/col/Sphere.h"
#include "h3d/impl/TextureCache.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/pass/Blur.h"
#include "h3d/pass/Copy.h"
#include "h3d/shader/UVDelta.h"
#include "cdb/Parser.h"
#include "h3d/pass/FXAA.h"
#include "h3d/pass/Object.h"
#include "h3d/pass/ScreenFx.h"
#include "h3d/pass/ShadowMap.h"
#include "h3d/scene/DepthPass.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/scene/Scene.h"
#include "hxd/Res.h"
#include "hxd/fs/NotFound.h"
#include "hxsl/Cache.h"
#include "hxsl/ShaderList.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "map/fx/CompoShader.h"
#include "map/fx/Env.h"
#include "map/fx/FogShader.h"
#include "map/fx/LumShader.h"
#include "map/fx/Scene.h"
#include "map/fx/SkyShader.h"
#include "map/fx/WaterReflect.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "rt/StaticInit.h"
#include "rt/Trace.h"

namespace map::fx {

namespace composite_impl {
namespace {

// What a pixel taken for sky subtracts from its bloom: 1000 times its depth under 0.1, so 100 for
// every pixel when there is no depth map.
constexpr double kSkyBloom = 100;

// A colour as a vector, bytes to 0..1: red, green, blue and the top byte as the fourth.
void setColor(h3d::Vector& v, int32_t c) {
    // The unsigned copy keeps the top byte from spreading its sign: 0xFF000000 gives a fourth
    // component of 1.
    uint32_t u = uint32_t(c);
    v.set(((u >> 16) & 255) / 255.0, ((u >> 8) & 255) / 255.0, (u & 255) / 255.0, (u >> 24) / 255.0);
}

// The same with an opaque fourth component.
void setOpaque(h3d::Vector& v, int32_t c) {
    setColor(v, c);
    v.w = 1;
}

bool isOneOf(const rt::String& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

// Indices outside 0 to 3 take the nearest entry, so callers may pass a quality lowered below 0.
int tableAt(const int (&table)[4], int index) { return table[std::clamp(index, 0, 3)]; }

const int SHADOW_SIZE[4] = {256, 512, 1024, 2048};
const int SHADOW_PASSES[4] = {2, 3, 2, 2};
// A reduction is a right shift of the size: 2 means a quarter of the width and height.
const int DOF_REDUCTION[4] = {0, 2, 1, 1};
const int DOF_PASSES[4] = {0, 1, 1, 2};

// The options, pass lists, targets and parameters the composition names on every frame, made once.
struct Names {
    rt::String gfx{"gfx"}, shadowsQuality{"shadowsQuality"}, dofQuality{"dofQuality"}, lowRes{"lowRes"}, fog{"fog"},
        debugFill{"debugFill"}, fxaa{"fxaa"};
    rt::String additive{"additive"};
    rt::String alpha{"alpha"};
    rt::String alphaLum{"alphaLum"};
    rt::String color{"color"};
    rt::String colorBlur{"colorBlur"};
    rt::String colorBlurTmp{"colorBlurTmp"};
    rt::String colorFilter{"colorFilter"};
    rt::String decal{"decal"};
    rt::String defaults{"default"};
    rt::String depth{"depth"};
    rt::String depthAdd{"depthAdd"};
    rt::String depthMap{"depthMap"};
    rt::String fxAlpha{"fxAlpha"};
    rt::String fxMap{"fxMap"};
    rt::String fxaaTmp{"fxaaTmp"};
    rt::String outline{"outline"};
    rt::String shadow{"shadow"};
    rt::String soil{"soil"};
    rt::String water{"water"};
    rt::String waterColor{"waterColor"};
    rt::String waterHD{"waterHD"};
    rt::String waterReflect{"waterReflect"};
};

const Names& names() {
    // Built on the first call, so the strings exist whenever a frame asks for them.
    static const Names n;
    return n;
}

rt::Value gfxOption(const rt::String& name) {
    rt::Ref<rt::Anon> props = Game::Props;
    // Without settings or a gfx group the value stays empty, and intOption turns that into 0.
    if (!props) return rt::Value();
    rt::Ref<rt::Anon> gfx = props->get(names().gfx).as<rt::Anon>();
    return gfx ? gfx->get(name) : rt::Value();
}

int intOption(const rt::String& name) {
    rt::Value v = gfxOption(name);
    return v.isNumber() ? v.toInt() : 0;
}

}  // namespace
}  // namespace composite_impl

void CustomDepth::construct() { Super::construct(rt::String("depth")); }

std::vector<hxsl::Output> CustomDepth::getOutputs() {
    using hxsl::Component;
    using hxsl::Output;
    // The depth is packed into the first three components, which leaves the fourth for the depth's
    // alpha.
    return {Output::vec(4, {Output::swiz(Output::packFloat(Output::val("output.depth")), {Component::X, Component::Y, Component::Z}),
                            Output::val("output.depthAlpha", 1)})};
}

Composite::Options Composite::Options::read() {
    using namespace composite_impl;
    const Names& n = names();
    Options o;
    o.waterHD = gfxOption(n.waterHD).isTrue();
    o.shadowsQuality = intOption(n.shadowsQuality);
    // Clamped because render compares this number directly; the shadow quality is clamped later,
    // in the table lookup.
    o.dofQuality = std::clamp(intOption(n.dofQuality), 0, 3);
    o.lowRes = gfxOption(n.lowRes).isTrue();
    o.fog = gfxOption(n.fog).isTrue();
    o.debugFill = gfxOption(n.debugFill).isTrue();
    o.fxaa = gfxOption(n.fxaa).isTrue();
    return o;
}

int Composite::shadowMapSize(int i) { return composite_impl::tableAt(composite_impl::SHADOW_SIZE, i); }
int Composite::shadowBlurPasses(int i) { return composite_impl::tableAt(composite_impl::SHADOW_PASSES, i); }
int Composite::dofReduction(int i) { return composite_impl::tableAt(composite_impl::DOF_REDUCTION, i); }
int Composite::dofBlurPasses(int i) { return composite_impl::tableAt(composite_impl::DOF_PASSES, i); }

void Composite::construct() {
    nearDof = true;
    // Made before the base class is constructed, and added to allPasses after it.
    customDepth = rt::create<CustomDepth>();
    Super::construct();
    allPasses.push_back(customDepth);
    waterLightColor = rt::create<h3d::Vector>(0, 0, 0, 1);
    fx = rt::create<h3d::pass::ScreenFx>(rt::create<CompoShader>());
    sky = rt::create<h3d::pass::ScreenFx>(rt::create<SkyShader>());
    blur = rt::create<h3d::pass::Blur>();
    lumShader = rt::create<LumShader>();
    fxaa = rt::create<h3d::pass::FXAA>();
}

Composite::~Composite() = default;

// The cast holds because construct gives fx a CompoShader. A replacement for fx must carry the
// same shader type, and the same goes for sky.
CompoShader& Composite::compoShader() const { return static_cast<CompoShader&>(*fx->shader); }
SkyShader& Composite::skyShader() const { return static_cast<SkyShader&>(*sky->shader); }

double Composite::projectedDepth(double d) const {
    const h3d::Matrix& p = *ctx->camera->mproj;
    // Takes a view distance to the depth the projection writes, z over w. With _33 = 1.25, _43 =
    // -5, _34 = 1 and _44 = 0, a distance of 4 gives 0, 8 gives 0.625 and 20 gives 1, so the scale
    // is far from even.
    return (p._43 + d * p._33) / (p._44 + d * p._34);
}

h3d::mat::Texture* Composite::loadTexture(rt::Ref<h3d::mat::Texture>& slot, const char* path, bool noise) {
    // The slot serves every frame until its texture is disposed, so loading and the missing-file
    // trace do not repeat.
    if (slot && !slot->isDisposed()) return slot.get();
    try {
        if (auto loader = hxd::Res::get_loader()) slot = loader->load(rt::String(path))->toTexture().as<h3d::mat::Texture>();
    } catch (const rt::Error& e) {
        // A missing file alone is tolerated; other errors go on to the caller.
        if (!e.as<hxd::fs::NotFound>()) throw;
    }
    // Without the picture the water stays flat and the fog even, rather than the frame failing.
    if (!slot) {
        rt::trace(rt::Value(rt::String("Missing ") + rt::String(path)));
        slot = noise ? h3d::mat::Texture::genNoise(64) : h3d::mat::Texture::fromColor(0x8080FF);
        // Textures made here are noted so that dispose can free them; loaded ones are just let go.
        fallbacks_.push_back(slot);
    }
    // The picture must tile, since its coordinates may run past 0 to 1.
    slot->set_wrap(h3d::mat::Wrap::Repeat);
    return slot.get();
}

void Composite::render() {
    using namespace composite_impl;
    Game* game = Game::inst.get();
    if (!game || !game->level) return;
    bool futur = game->state && Game::eraOf(game->state->currentTime) == Game::Futur;
    // Other eras are not drawn here unless 3D is forced.
    if (!futur && !game->force3D) return;
    if (!ctx->camera) {
        rt::trace(rt::Value(rt::String("NO CAMERA")));
        return;
    }
    h3d::Engine& engine = *ctx->engine;
    Env& env = *game->env;
    Options o = Options::read();
    // Low resolution is a shift of one: a 1280 by 720 screen is drawn at 640 by 360, and the
    // shadow and blur sizes follow.
    int s = o.lowRes ? 1 : 0;
    int w = engine.width >> s, h = engine.height >> s;
    rt::String id = game->level->id();

    cullSprites(*game, *ctx->camera);

    // Water light colour: x, y, z added on water, w the border's strength.
    if (id == "Catacombs")
        waterLightColor->set(0.2, 0.2, 0.2, 1.5);
    else if (isOneOf(id, {"FortuneCamp", "GhostForest", "Shooter"}))
        waterLightColor->set(-0.2, -0.2, -0.2, 0.6);
    else
        waterLightColor->set(1, 1, 1, 0.6);
    // The colour is set afresh above on each frame, so the brightness does not pile up. It stops
    // at 0: 0.2 with a brightness of -0.3 gives 0.
    if (o.waterHD) {
        waterLightColor->x = std::max(waterLightColor->x + env.brightness, 0.0);
        waterLightColor->y = std::max(waterLightColor->y + env.brightness, 0.0);
        waterLightColor->z = std::max(waterLightColor->z + env.brightness, 0.0);
    }

    // Water reflection.
    if (wreflect) {
        wreflect->normalMap = loadTexture(normalMap_, "futur/maps/water_normal.jpg", false);
        // Without a light the shader keeps the direction it had.
        if (light) wreflect->dirLight->load(*light->direction);
        wreflect->offset->set(0, 0, 0, 1);
        wreflect->set_waterHD(o.waterHD);
        if (o.waterHD)
            wreflect->color->set(1, 1, 1, 1);
        else
            wreflect->color->load(*waterLightColor);
    }
    // wshader may be unset, and its fields are reached by name through reflection.
    if (wshader) rt::set(rt::Value(wshader), names().waterHD, rt::Value(o.waterHD));
    // The camera's direction, which the reflection reads as a global.
    {
        h3d::Camera& cam = *ctx->camera;
        // One vector is kept and refilled, so the global refers to the same object from frame to
        // frame.
        if (!cameraDir_) cameraDir_ = rt::create<h3d::Vector>();
        cameraDir_->set(cam.target->x - cam.pos->x, cam.target->y - cam.pos->y, cam.target->z - cam.pos->z);
        cameraDir_->normalize();
        static const int cameraDirId = hxsl::Globals::allocID("camera.dir");
        ctx->setGlobalID(cameraDirId, rt::Value(cameraDir_));
    }

    // Shadows.
    if (o.shadowsQuality > 0 && shadow) {
        // Low resolution also lowers the shadow quality by one: 3 becomes 2, a map of 1024 instead
        // of 2048. A quality of 1 becomes 0, which still has an entry, 256.
        int q = o.shadowsQuality - s;
        setColor(*shadow->color, env.shade->color);
        shadow->power = env.shade->power;
        shadow->bias = 0.01;
        shadow->blur->set_sigma(env.shade->blur);
        shadow->blur->set_quality(2);
        shadow->blur->passes = shadowBlurPasses(q);
        shadow->set_size(shadowMapSize(q));
        shadow->draw(get(names().shadow));
    } else if (shadow) {
        // Shadows turned off under materials made while they were on: those still receive, and
        // read a map that says nothing casts.
        get(names().shadow);
        shadow->draw(nullptr);
    }

    // Depth.
    bool hasDepth = false;
    // Depth of field, fog from depth and the sky test of the bloom all hang on this picture, so
    // card games and a quality of 0 do without them.
    if (o.dofQuality >= 1 && !cardGame && depth) {
        auto* dp = static_cast<h3d::scene::DepthPass*>(depth.get());
        dp->enableSky = true;
        dp->reduceSize = s;
        // The true asks for nearest first, which suits opaque objects: what lies behind is
        // rejected by the depth test. Blended lists leave it out.
        depth->draw(getSort(names().depth, true));
        if (has(names().depthAdd)) {
            // The extra objects are drawn over the depth map just made, so this must follow the
            // depth pass. The pushed target has to be popped before the colour stage.
            engine.pushTarget(ctx->textures->getNamed(names().depthMap));
            customDepth->draw(get(names().depthAdd));
            engine.popTarget();
        }
        hasDepth = true;
    } else {
        get(names().depth);
    }

    // Colour.
    rt::Ref<h3d::mat::Texture> color = ctx->textures->allocTarget(names().color, w, h, true);
    setTarget(color);
    // Clears the depth to the far end along with the colour.
    engine.clear(engine.backgroundColor, 1.0);
    lumShader->bloomPower = env.bloomPower;
    // A background colour of 0 asks for the sky gradient; any other colour is left as cleared.
    if (!engine.backgroundColor) {
        SkyShader& sk = skyShader();
        setOpaque(*sk.top, env.skyColorTop);
        setOpaque(*sk.middle, env.skyColor);
        setOpaque(*sk.bottom, env.skyColorBottom);
        sky->render();
    }

    // Per-object fog when there is no depth map to fog the composition with.
    rt::Ref<hxsl::ShaderList> F, V;
    // The Shooter level is fogged even with the option off.
    if (o.dofQuality < 1 && !cardGame && (o.fog || id == "Shooter")) {
        if (!fogShader) fogShader = rt::create<FogShader>();
        // The fog shader works on projected depth, so the distance is converted first.
        fogShader->fogStart = projectedDepth(env.fog->dist);
        fogShader->fogPower = env.fog->power;
        setColor(*fogShader->fogColor, env.fog->color);
        fogShader->fogAmount = env.fog->amount;
        F = rt::create<hxsl::ShaderList>(fogShader, nullptr);
    }
    // The bloom is read back from the colour's alpha, and only where the depth map finds no sky:
    // without one every pixel is sky and bloom shows only past its sky bar of 100, so the
    // luminance written into the alpha (and the blended lists' second, alpha-only pass) would be
    // drawn for nothing.
    bool bloom = hasDepth || env.bloom * (std::exp(2.0) - 1) > kSkyBloom;
    // Without a depth map, env.bloom must pass about 15.65, which is 100 / 6.389, before luminance
    // is written. V carries luminance and fog, F fog alone.
    V = bloom || o.debugFill ? rt::create<hxsl::ShaderList>(lumShader, F) : F;

    lumShader->set_debugFill(o.debugFill);
    if (o.debugFill)
        for (const char* list : {"soil", "decal", "default"}) {
            // A list absent from this frame is skipped.
            auto it = passObjects.find(rt::String(list));
            if (it == passObjects.end() || !it->second) continue;
            for (h3d::pass::Object* p = it->second->passes; p; p = p->next) {
                // Additive blending makes a pixel brighter each time it is covered, which shows
                // overdraw.
                p->pass->blend(h3d::mat::Blend::One, h3d::mat::Blend::One);
                p->pass->set_culling(h3d::mat::Face::Back);
            }
        }

    // Opaque and blended lists.
    ctx->extraShaders = V;
    defaultPass->draw(getSort(names().defaults, true));
    defaultPass->draw(getSort(names().soil, true));
    // Decals get fog but no luminance.
    ctx->extraShaders = F;
    defaultPass->draw(getSort(names().decal));
    // In low quality the water is blended straight into the colour, after the ground it covers and
    // before the transparent objects that lie over it.
    if (!o.waterHD) {
        if (wshader) {
            auto c = rt::create<h3d::Vector>();
            setColor(*c, env.waterColorLowQ);
            rt::set(rt::Value(wshader), names().waterColor, rt::Value(c));
        }
        draw(names().water);
        ctx->extraShaders = V;
        draw(names().waterReflect);
        ctx->extraShaders = F;
    }
    defaultPass->draw(getSort(names().alpha));
    // The luminous and additive lists write luminance again, when it is in use at all.
    ctx->extraShaders = V;
    if (bloom)
        defaultPass->draw(getSort(names().alphaLum));
    else
        get(names().alphaLum);
    draw(names().additive);
    // Cleared so that the effect and water lists below are drawn without fog or luminance.
    ctx->extraShaders = nullptr;

    // Effects, reflections and water depth in their own targets.
    if (o.waterHD) {
        // Each of these targets starts fully transparent. The composition finds them again by
        // name, so the names here and in compose must agree.
        setTarget(ctx->textures->allocTarget(names().fxMap, w, h, true));
        engine.clear(0);
        defaultPass->draw(getSort(names().fxAlpha));
        draw(names().outline);
        // Adds onto the effects target, so it has to run after that target is cleared and drawn.
        if (auto* l3 = dynamic_cast<ZLevel3d*>(game->level.get()); l3 && !cardGame) overlayBackgrounds(*l3, w, h);
        setTarget(ctx->textures->allocTarget(names().waterReflect, w, h, true));
        engine.clear(0);
        draw(names().waterReflect);
        setTarget(ctx->textures->allocTarget(names().water, w, h, true));
        engine.clear(0);
        draw(names().water);
    } else {
        defaultPass->draw(getSort(names().fxAlpha));
        get(names().outline);
    }

    // Depth of field: the colour, copied and blurred.
    if (hasDepth) {
        // Both shifts add up: at low resolution with quality 2, a width of 1280 becomes 320.
        int r = dofReduction(o.dofQuality);
        int bw = engine.width >> (s + r), bh = engine.height >> (s + r);
        auto colorBlur = ctx->textures->allocTarget(names().colorBlur, bw, bh, false);
        // The blur works on a copy, because the composition needs the sharp colour as well.
        h3d::pass::Copy::run(color, colorBlur);
        blur->passes = dofBlurPasses(o.dofQuality);
        blur->set_quality(2);
        blur->set_sigma(100);
        blur->apply(colorBlur, ctx->textures->allocTarget(names().colorBlurTmp, bw, bh, false));
    }

    // compose fills the shader and may pick the target; present then draws with them, so the order
    // matters.
    compose(o, color, hasDepth, s);
    present(o, s);
}

void Composite::overlayBackgrounds(const ZLevel3d& level, int w, int h) {
    if (level.backgrounds.empty()) return;
    // A full-screen additive pass without a depth test, used for the backgrounds one after
    // another.
    auto pass = rt::create<h3d::mat::Pass>(rt::String(""));
    pass->setBlendMode(h2d::BlendMode::Add);
    pass->depth(false, h3d::mat::Compare::Always);
    pass->set_culling(h3d::mat::Face::None);
    auto uv = rt::create<h3d::shader::UVDelta>(0.0);
    uv->setPriority(-100);
    pass->addShader(uv);
    rt::Ref<h3d::mat::Texture> fxMap = ctx->textures->getNamed(composite_impl::names().fxMap);
    const h3d::Vector& c = *ctx->camera->target;
    double t = ctx->time;
    for (auto& bg : level.backgrounds) {
        if (!bg.s || !bg.s->tile) continue;
        rt::Ref<h3d::mat::Texture> tex(bg.s->tile->getTexture());
        // An empty texture would divide by zero in the shift below.
        if (!tex || tex->width == 0 || tex->height == 0) continue;
        tex->set_wrap(h3d::mat::Wrap::Repeat);
        double dx = cdb::member(bg.data, "dx").toFloat();
        // The scroll is counted in texture widths: dx = 2 at time 1 on a texture 300 wide gives
        // -0.1. The camera adds one repeat per 9.5 units of y and, on a 1600 by 900 target, per
        // about 16.9 units of x.
        uv->uvDelta->set((dx * -t * 15) / tex->width + c.x / (w * 9.5 / h), c.y / 9.5 + bg.s->y / tex->height, 0);
        h3d::pass::Copy::run(tex, fxMap, std::nullopt, pass);
    }
}

int Composite::cullSprites(Game& game, h3d::Camera& camera) {
    // Other kinds of level have nothing to cull and report 0.
    auto* level = dynamic_cast<ZLevel3d*>(game.level.get());
    return level ? cullSprites(*level, game.entities, camera) : 0;
}

int Composite::cullSprites(const ZLevel3d& level, const std::vector<rt::Ref<ent::Entity>>& entities, h3d::Camera& camera) {
    // Without the deformation the bend is unknown, so the marks are left as they are.
    if (!level.deform) return 0;
    const DeformShader& deform = *level.deform;
    // The frustum and the position read below must belong to the current camera.
    camera.update();
    auto frustum = rt::create<h3d::col::Frustum>(*camera.m);
    auto sphere = rt::create<h3d::col::Sphere>();
    const h3d::Vector& c = *camera.pos;
    int culled = 0;
    for (auto& e : entities) {
        auto* s = e ? dynamic_cast<Sprite3d*>(e->sprite.get()) : nullptr;
        // A radius of 0 means no size to test, so such a sprite keeps its mark.
        if (!s || !s->obj || !s->obj->get_visible() || s->ray == 0) continue;
        h3d::scene::Object& o = *s->obj;
        double x = o.x, y = o.y, z = o.z;
        // The world position of the last synchronisation, or the local one after a move (the
        // level's root stays at the origin).
        if (o.absPos && o.parent && !o.get_posChanged()) x = o.absPos->_41, y = o.absPos->_42, z = o.absPos->_43;
        double d2 = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) + (z - c.z) * (z - c.z);
        // The level is bent by distance from the camera, so the sphere is moved by the same bend.
        // Testing the flat position could hide a sprite that is still on screen.
        sphere->set(x, y, z + deform.bendAt(d2), s->ray);
        bool out = !frustum->hasSphere(*sphere);
        // The mark skips the whole model (its meshes are its children), not its root alone.
        o.set_cullSelf(out);
        // Written for both answers, so a sprite that comes back into view loses its mark.
        o.set_cullChildren(out);
        culled += out ? 1 : 0;
    }
    return culled;
}

void Composite::compose(const Options& o, const rt::Ref<h3d::mat::Texture>& color, bool hasDepth, int s) {
    using namespace composite_impl;
    Game* game = Game::inst.get();
    Env& env = *game->env;
    CompoShader& c = compoShader();
    rt::String id = game->level->id();

    h3d::Matrix& wm = *c.waterMatrix;
    // Rebuilt from the identity for each composition, or the adjustments would add up from frame
    // to frame.
    wm.identity();
    // The matrix call takes a change, so a saturation of 1 in the settings means none.
    wm.colorSaturation(env.underWaterSaturation - 1);
    wm.colorContrast(env.underWaterContrast);
    wm.colorLightness(env.underWaterBrightness);
    uint32_t water = uint32_t(env.waterColor);
    // The water colour is added on top of the adjustments: 0x336699 adds 0.2, 0.4 and 0.6.
    wm._11 += ((water >> 16) & 255) / 255.0;
    wm._12 += ((water >> 8) & 255) / 255.0;
    wm._13 += (water & 255) / 255.0;

    c.time = ctx->time;
    c.bloomAmount = env.bloom;
    // The fog and focus distances scale with the camera's zoom; a distance of 0 (or less) would
    // divide by nothing and counts as no zoom.
    double z = game->scroll ? std::min(game->scroll->curDist, 1.0) : 1.0;
    // A zoom of 0.5 gives k = 4, so a fog distance of 10 becomes 40. Distances above 1 were capped
    // and give k = 1.
    double k = z > 0 ? 1 / (z * z) : 1;
    c.fogStart = projectedDepth(k * env.fog->dist);
    c.fogPower = env.fog->power;
    setColor(*c.fogColor, env.fog->color);
    c.fogAmount = env.fog->amount;
    c.dofStart = projectedDepth(k * env.dof->dist);
    c.dofPower = env.dof->power;
    c.dofAmount = env.dof->amount;
    // These levels have no blur in front. Elsewhere it fades fast with the zoom: 10 at a zoom of
    // 1, about 0.04 at 0.5.
    if (isOneOf(id, {"Pyramid", "RebossPyramid", "Allcomplete"}))
        c.frontDof = 0;
    else
        c.frontDof = nearDof && z > 0 ? 10 * std::pow(z, 8) : 0;
    env.getColorMatrix(c.colorMatrix);
    c.gamma = env.gamma;

    if (o.waterHD) {
        c.set_waterHD(true);
        c.water = ctx->textures->getNamed(names().water);
        c.waterReflect = ctx->textures->getNamed(names().waterReflect);
        c.waterLightColor->load(*waterLightColor);
        // Level flag 4 turns the water's transparency off.
        c.set_waterTransparency(!game->level->hasFlag(4));
    } else {
        c.set_waterHD(false);
        c.water = nullptr;
        c.waterReflect = nullptr;
    }
    c.fxMap = ctx->textures->getNamed(names().fxMap);
    // The effects layer is read only if a texture of that name exists.
    c.set_hasFx(bool(c.fxMap));
    c.color = color;
    if (hasDepth) {
        c.set_hasDOF(true);
        c.depth = ctx->textures->getNamed(names().depthMap);
        c.colorBlur = ctx->textures->getNamed(names().colorBlur);
    } else {
        // Without a depth map both pictures are cleared, so the shader keeps no texture from an
        // earlier frame.
        c.set_hasDOF(false);
        c.depth = nullptr;
        c.colorBlur = nullptr;
    }

    // The capital keeps its fog until bit 4 of the hero flags, value 16, is set; a missing state
    // or missing flags count as not set.
    bool capitalFog = id == "Capital" &&
                      !(game->state && game->state->heroFlags && (*game->state->heroFlags & (1 << 4)));
    if (!cardGame && (capitalFog || isOneOf(id, {"GhostForest", "WeaponHearth", "FortuneCamp"}))) {
        c.set_volumetricFog(true);
        c.perlin = loadTexture(perlin_, "extra/perlin.png", true);
        c.cameraInverseViewProj->load(*ctx->camera->getInverseViewProj());
        c.fogSpeed = id == "WeaponHearth" ? 5 : 1;
    } else {
        c.set_volumetricFog(false);
        c.perlin = nullptr;
    }

    // A colour filter needs the finished picture in a texture, so this replaces any target set
    // before, including that of a capture. Without a filter the target stays as the caller left
    // it.
    if (colorFilter) target = ctx->textures->allocTarget(names().colorFilter, ctx->engine->width >> s,
                                                         ctx->engine->height >> s, false);
}

void Composite::present(const Options& o, int s) {
    h3d::Engine& engine = *ctx->engine;
    resetTarget();
    // The composition, the anti-aliasing and the copy are opaque full-screen passes without a
    // depth test: each covers every pixel of its target, and nothing after them reads that
    // target's depth (the 2D overlay tests none), so no clear comes before them.
    if (!o.fxaa || cardGame) {
        // With no target the composition goes straight to the screen.
        if (target) setTarget(target);
        fx->render();
    } else {
        // Anti-aliasing reads the composed picture, so that goes to a texture first. The target is
        // reset before the texture is read.
        auto tmp = ctx->textures->allocTarget(composite_impl::names().fxaaTmp, engine.width >> s, engine.height >> s, false);
        setTarget(tmp);
        fx->render();
        resetTarget();
        if (target) setTarget(target);
        fxaa->apply(tmp);
    }
    resetTarget();
    // With no target the picture is already on the screen.
    if (!target) return;
    Game* game = Game::inst.get();
    if (colorFilter && game && game->sfx && game->sfx->ctx) {
        rt::Ref<h2d::Tile> out = colorFilter->draw(*game->sfx->ctx, h2d::Tile::fromTexture(target));
        // A filter that returns nothing shows the unfiltered picture.
        rt::Ref<h3d::mat::Texture> shown = out ? rt::Ref<h3d::mat::Texture>(out->getTexture()) : target;
        h3d::pass::Copy::run(shown, nullptr);
        // A capture keeps what the filter gave, not the "colorFilter" target it is forgetting.
        if (capture_) h3d::pass::Copy::run(shown, capture_);
        // Forgotten so that the next frame does not take it for a target set by a caller.
        target = nullptr;
    } else {
        // The picture is in the caller's texture, so the screen gets a copy. The caller clears the
        // target itself.
        h3d::pass::Copy::run(target, nullptr);
    }
}

void Composite::setupWater(const rt::Ref<h3d::mat::Material>& material) {
    Game* game = Game::inst.get();
    h3d::mat::Pass* main = material->mainPass();
    if (wshader) {
        // Waves run at a fifth of their speed in Shooter mode.
        rt::set(rt::Value(wshader), rt::String("waveSpeed"), rt::Value(game && game->mode == Game::Shooter ? 0.2 : 1.0));
        main->addShader(wshader);
    }
    main->setPassName(rt::String("water"));
    main->set_depthTest(h3d::mat::Compare::LessEqual);
    // The reflection is a second pass with main as its parent, so main gets its wave shader first.
    auto reflect = rt::create<h3d::mat::Pass>(rt::String("waterReflect"),
                                              rt::create<hxsl::ShaderList>(wreflect, nullptr), rt::Ref<h3d::mat::Pass>(main));
    material->addPass(reflect);
    // Read when the material is set up, so its blending follows the quality at that moment.
    bool waterHD = Options::read().waterHD;
    if (!waterHD) {
        main->blend(h3d::mat::Blend::SrcAlpha, h3d::mat::Blend::OneMinusSrcAlpha);
        // The colour target's alpha carries luminance for the bloom, so water blended into it must
        // leave alpha alone.
        main->setColorMask(true, true, true, false);
        // The reflection is added over the water just drawn.
        reflect->blend(h3d::mat::Blend::One, h3d::mat::Blend::One);
        reflect->set_depthTest(h3d::mat::Compare::LessEqual);
    }
}

rt::Ref<h2d::Bitmap> Composite::captureBitmap() {
    Game* game = Game::inst.get();
    h3d::Engine* engine = h3d::Engine::CURRENT.get();
    auto t = rt::create<h3d::mat::Texture>(engine->width, engine->height,
                                           std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
    // The composition draws without depth; at half resolution the default depth buffer is half the
    // size and a target of the engine's size cannot take it.
    auto d = h3d::mat::DepthBuffer::getDefault();
    if (d && d->width == t->width && d->height == t->height) t->depthBuffer = d;
    // If no 3D scene is drawn, the capture is this empty picture.
    t->clear(0);
    target = t;
    // Kept apart from target because a colour filter swaps target for its own texture; present
    // then copies the result here.
    capture_ = t;
    if (game)
        if (auto* scene = dynamic_cast<h3d::scene::Scene*>(game->s3d.get())) scene->render(*engine);
    capture_ = nullptr;
    // Released so that later frames go to the screen again; the bitmap's tile holds the texture.
    target = nullptr;
    return rt::create<h2d::Bitmap>(h2d::Tile::fromTexture(t));
}

void Composite::dispose() {
    Super::dispose();
    // The shared reflection shader lets go of this renderer's pictures.
    if (wreflect && wreflect->normalMap == normalMap_) wreflect->normalMap = nullptr;
    for (auto& t : fallbacks_) t->dispose();
    fallbacks_.clear();
    normalMap_ = perlin_ = nullptr;
    // The casts give the four passes one pointer type, which the list needs.
    for (auto* p : {fx.get(), sky.get(), static_cast<h3d::pass::ScreenFx*>(blur.get()), static_cast<h3d::pass::ScreenFx*>(fxaa.get())})
        if (p) p->dispose();
    target = nullptr;
    capture_ = nullptr;
    colorFilter = nullptr;
    light = nullptr;
}

}  // namespace map::fx

// One reflection shader serves all renderers and water materials, and is made at static
// initialisation.
QV_STATIC_INIT("map.fx.Composite") { map::fx::Composite::wreflect = rt::create<map::fx::WaterReflect>(); }

QV_REFLECT(map::fx::CustomDepth, "map.fx.CustomDepth") { b.constructor<>(); }

QV_REFLECT(map::fx::Composite, "map.fx.Composite") {
    b.constructor<>();
    // Script and data reach these members by the quoted names, so a renamed member should keep its
    // string.
    b.field("fx", &map::fx::Composite::fx);
    b.field("sky", &map::fx::Composite::sky);
    b.field("blur", &map::fx::Composite::blur);
    b.field("lumShader", &map::fx::Composite::lumShader);
    b.field("fxaa", &map::fx::Composite::fxaa);
    b.field("target", &map::fx::Composite::target);
    b.field("waterLightColor", &map::fx::Composite::waterLightColor);
    b.field("fogShader", &map::fx::Composite::fogShader);
    b.field("customDepth", &map::fx::Composite::customDepth);
    b.field("cardGame", &map::fx::Composite::cardGame);
    b.field("light", &map::fx::Composite::light);
    b.field("colorFilter", &map::fx::Composite::colorFilter);
    b.field("nearDof", &map::fx::Composite::nearDof);
    b.staticField("wreflect", &map::fx::Composite::wreflect);
    b.staticField("wshader", &map::fx::Composite::wshader);
    b.staticMethod("setupWater", &map::fx::Composite::setupWater);
    b.method("captureBitmap", &map::fx::Composite::captureBitmap);
}
