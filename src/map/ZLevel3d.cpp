/*
 * Answers height and collision questions for a tile level shown in 3D, and keeps its 64-by-64-cell
 * chunks, lighting, shadow box and rain going. The height, curve, bridge and extra-collision
 * tables are the shared state: getHeight and getCollideAt read them, while setBridge, clearBrige
 * and setWingCollide change them. Each frame sync feeds the camera to the deform shader, then
 * culls chunks with that same bend, and the box of the shown chunks later sizes the shadow map
 * through calcShadowBounds. A chunk is created by getChunk, filled with geometry, then passed to
 * finalizeChunk. Atlases can outlive a level: keepTextures parks them in a static slot that the
 * next construct empties.
 */
#include "map/ZLevel3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/AtlasSpares.h"
#include "game/BigTexture.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "game/State.h"
#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/col/Bounds.h"
#include "h3d/col/Frustum.h"
#include "h3d/col/Plane.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/parts/Particles.h"
#include "h3d/pass/ShadowMap.h"
#include "h3d/prim/BigPrimitive.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/LightSystem.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Renderer.h"
#include "h3d/scene/Scene.h"
#include "h3d/impl/RenderContext.h"
#include "h3d/shader/AnimatedTexture.h"
#include "h3d/shader/UVDelta.h"
#include "hxd/Math.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/System.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Any.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "map/Chunk.h"
#include "map/DepthBias.h"
#include "h3d/shader/BaseMesh.h"
#include "map/fx/Composite.h"
#include "map/fx/DeformShader.h"
#include "map/fx/Env.h"
#include "map/fx/SoilShader.h"
#include "map/fx/WaterShader.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"

namespace map {

namespace zlevel3d_impl {
namespace {

// A null string matches no name, so a null level id falls through all the per-level special cases.
bool is(const rt::String& a, const char* b) { return !a.isNull() && a == rt::String(b); }

// Null when there is no game or its s3d is not an h3d scene; callers test the result before they
// use it.
h3d::scene::Scene* scene3d() {
    Game* g = Game::inst.get();
    return g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
}

// The rain's timing and drops draw from the game's seeded ambience source: a seeded game replays
// them, and they leave the fights' draws as they are.
double random01() { return hxd::Math::ambientRandom(); }

}  // namespace
}  // namespace zlevel3d_impl

// Gives values to the fields listed here and leaves the others, such as light, scale and height,
// as ObjectProps constructs them.
ObjectProps ObjectProps::defaults() {
    ObjectProps p;
    p.x = p.y = p.z = p.r = p.ray = p.wind = 0.0;
    p.count = 1;
    p.hard = false;
    p.anim = false;
    p.inverseCurve = false;
    p.decal = false;
    return p;
}

// A field that is missing or of the wrong type stays unset instead of becoming 0 or false, so a
// caller can tell "not given" from "given as zero". The exception is water, which has no unset
// state and reads as false.
ObjectProps ObjectProps::read(const rt::Value& v) {
    ObjectProps p;
    auto num = [&](const char* k) -> std::optional<double> {
        rt::Value f = cdb::member(v, k);
        return f.isNumber() ? std::optional<double>(f.toFloat()) : std::nullopt;
    };
    auto flag = [&](const char* k) -> std::optional<bool> {
        rt::Value f = cdb::member(v, k);
        return f.isBool() ? std::optional<bool>(f.asBool()) : std::nullopt;
    };
    auto text = [&](const char* k) {
        rt::Value f = cdb::member(v, k);
        return f.isString() ? f.asString() : rt::String();
    };
    p.x = num("x"), p.y = num("y"), p.z = num("z"), p.r = num("r"), p.ray = num("ray");
    p.model = text("model");
    // The number is clamped into int range, so an oversized count in the data cannot overflow the
    // conversion.
    if (auto c = num("count")) p.count = rt::clampToInt(*c);
    p.light = num("light");
    p.color = text("color");
    p.hard = flag("hard");
    p.water = flag("water").value_or(false);
    p.anim = flag("anim");
    p.scale = num("scale"), p.wind = num("wind"), p.height = num("height");
    p.curve = text("curve");
    p.inverseCurve = flag("inverseCurve"), p.shadow = flag("shadow"), p.decal = flag("decal");
    return p;
}

void Asset::construct(const rt::String& n, std::optional<std::vector<float>> b, std::vector<uint16_t> i) {
    name = n, buf = std::move(b), idx = std::move(i);
}

// Static because it has to bridge two level objects: keepTextures on the old level fills it, and
// the next construct moves the contents out and resets it, so a saved set is handed over once.
std::optional<ZLevel3d::SavedTextures> ZLevel3d::SAVE_TEX;

ZLevel3d::ZLevel3d() = default;
ZLevel3d::~ZLevel3d() = default;

void ZLevel3d::construct(rt::Value e, rt::Value d) {
    using namespace zlevel3d_impl;
    // Time until the first storm, between 500 and 1000. updateRain runs 100 warm-up steps of 1 on
    // its first call, and the lower limit of 500 keeps those from setting off a storm.
    rainCpt = 500 + 500 * random01();
    raincount = 0;
    waterLevel = 1.5;
    nullTextureElement = rt::create<BigTextureElement>(nullptr, AtlasBlend::Normal, nullptr, 0, 0, 0, 0);
    Super::construct(e, d);
    hxd::System::lockFPS(30);
    // The renderer's water surface shader is the level's.
    if (!fx::Composite::wshader) fx::Composite::wshader = rt::create<fx::WaterShader>();
    textures.clear();
    defaultProps = ObjectProps::defaults();
    deform = rt::create<fx::DeformShader>();
    mergeSoilRows = 0;
    tload.clear();
    assets.clear();
    sceneBounds = rt::create<h3d::col::Bounds>();
    // Comes after the two clears above, which would otherwise throw away the textures just taken
    // over.
    if (SAVE_TEX) {
        tload = std::move(SAVE_TEX->tload);
        textures = std::move(SAVE_TEX->textures);
        SAVE_TEX.reset();
    }
    // Level ids not listed here keep the deform shader's own settings and a mergeSoilRows of 0.
    // The glitch switch has to be settled before any chunk exists, since getChunk and
    // finalizeChunk choose their shaders by it.
    rt::String id = levelId();
    if (is(id, "Glitch") || is(id, "RebossHub")) {
        deform->set_glitch(true);
        deform->amount = 0.007;
    } else if (is(id, "Pyramid") || is(id, "RebossPyramid")) {
        deform->amount = 0;
        mergeSoilRows = 4;
    } else if (is(id, "WorldMap")) {
        deform->amount = 0.015;
    }
}

// ---- queries

double ZLevel3d::getHeight(double x, double y, double z) {
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    // Truncation equals floor here because negative coordinates have already returned. With a
    // width of 100, the point (3.7, 2.2) is cell 3 + 100 * 2 = 203.
    int64_t i = int64_t(int32_t(x)) + int64_t(width) * int32_t(y);
    int32_t base = heightAt(i);
    const Curve* cur = curveAt(i);
    double result = base;
    CollideKind ex = extraCollide ? extraCollide->at(i) : CollideKind::Null;
    switch (ex) {
        case CollideKind::Bridge: {
            double b = bridgeAt(i);
            // A height of -100 marks a cell without a bridge, the value that setBridge pads with
            // and clearBrige writes back.
            if (b <= -100) {
                cur = nullptr;
                result = base;
            } else {
                // How far below the deck one still counts as standing on it: the depth of a
                // sagging curve, otherwise 1. For a deck at 5 with a curve of -2, a z of 3 or more
                // is on the bridge. Lower than that, the asker is underneath and gets the plain
                // ground, without the curve.
                double t = cur && cur->height < 0 ? -cur->height : 1;
                if (z >= b - t) {
                    result = b;
                } else {
                    cur = nullptr;
                    result = base;
                }
            }
            break;
        }
        case CollideKind::Ladder: {
            // For a ladder two rows deep, both cells are measured from the lower row, so the slope
            // runs on across them without a jump.
            if (extraCollide->at(i + width) == CollideKind::Ladder && heightAt(i + width) == base) i += width;
            int64_t row = width ? i / width : 0;
            int32_t above = heightAt(i - 2 * int64_t(width));
            // The cell beyond the ladder's upper end tells which way it climbs. For a ladder on
            // rows 4 and 5, row is 5. If the cell in row 3 has the ladder's base height, the
            // result grows from base at y = 4 towards base + 2 at y = 6; otherwise it falls from
            // base + 2 to base.
            return above == base ? base + y - double(row) + 1 : base + double(row) + 1 - y;
        }
        case CollideKind::VLadder: {
            // The same rule turned sideways: the pair is measured from its right column, and the
            // cell left of the pair gives the direction of the climb.
            if (extraCollide->at(i + 1) == CollideKind::VLadder && heightAt(i + 1) == base) i += 1;
            int64_t col = width ? i % width : 0;
            int32_t left = heightAt(i - 2);
            return left == base ? base + x - double(col) + 1 : double(col) + base + 1 - x;
        }
        case CollideKind::Over:
        // These cells impose no height, so the asker keeps its own.
        case CollideKind::Under: return z;
        default: break;
    }
    if (collideTag && collideTag->at(i) == CollideKind::Disable) return z;
    if (!cur) return result;
    // p is how far along the curve the point lies, from 0 to 1, and inv swaps the ends. On a base
    // of 2 with a linear curve of height 3 and width 4, a point 1 cell in has p = 0.25 and stands
    // at 2.75; inverted, it stands at 4.25.
    double p = cur->vert ? (y - cur->y) / cur->h : (x - cur->x) / cur->w;
    if (cur->inv) p = 1 - p;
    switch (cur->curve) {
        case CurveKind::Flat: return result + cur->height;
        case CurveKind::Linear: return result + p * cur->height;
        case CurveKind::Sinus:
            // The sine is normally a hump that is 0 at both ends and peaks in the middle. Shifted
            // by half, it becomes a ramp from -height to +height.
            if (zlevel3d_impl::is(levelId(), "WorldMap") && !cur->vert) p -= 0.5;
            return result + std::sin(p * M_PI) * cur->height;
    }
    return result;
}

int32_t ZLevel3d::getLowHeight(int32_t x, int32_t y) { return lowAt(int64_t(x) + int64_t(width) * y); }

bool ZLevel3d::isWater(double x, double y) const { return waterAt(int64_t(int32_t(x)) + int64_t(width) * int32_t(y)); }

void ZLevel3d::setWaterLevel(double v) {
    waterLevel = v;
    for (auto& c : chunks)
        if (c && c->water) c->water->set_z(v);
}

// While platforming is forced, a cell whose low height is under the hero's whole-number height
// does not block, so the hero can pass over it. With the hero at z 3.4, a low height of 2 is free
// and one of 3 goes to the ordinary test. Water cells always take the ordinary test.
bool ZLevel3d::collide(double x, double y) {
    Game* g = Game::inst.get();
    if (g && g->forcePlatform && g->hero) {
        int64_t i = int64_t(int32_t(x)) + int64_t(width) * int32_t(y);
        if (lowAt(i) < std::floor(g->hero->sprite->get_z()) && !waterAt(i)) return false;
    }
    return Level::collide(x, y);
}

// Takes the flat collision kind and corrects it by height: f becomes the height at which the cell
// is entered, and an entity too far above or below it is stopped. Without an entity or sprite, the
// height compared is 0.
CollideKind ZLevel3d::getCollideAt(ent::Entity* e, int32_t cx, int32_t cy, double px, double py) {
    int64_t i = int64_t(cx) + int64_t(cy) * width;
    double f = heightAt(i);
    CollideKind kind = Level::getCollideAt(e, cx, cy, px, py);
    double ez = e && e->sprite ? e->sprite->get_z() : 0;
    CollideKind ex = extraCollide ? extraCollide->at(i) : CollideKind::Null;
    if (ex == CollideKind::Bridge) {
        double b = bridgeAt(i);
        // From 1 below the deck upwards the entity counts as on the bridge, and the deck height
        // replaces the ground in the final height test.
        if (b > -100 && ez >= b - 1) {
            if (zlevel3d_impl::is(levelId(), "Catacombs")) kind = CollideKind::No;
            f = b;
        } else if (const Curve* c = curveAt(i); c && c->height < 0) {
            // Under or beside a sagging bridge, f follows the entity's own height, so the
            // difference stays below 1 and the final height test cannot block it.
            f = std::floor(ez);
        }
    } else if (ex == CollideKind::Ladder || ex == CollideKind::VLadder) {
        // A two-row ladder spans base to base + 2; measuring from its middle keeps the difference
        // at 1 or less along the whole climb, within the 1.5 limit. A flooded ladder keeps its
        // base height.
        if (!(waterAt(i) && waterLevel >= 1)) f += 1;
    } else if (ex == CollideKind::Over || ex == CollideKind::Under) {
        return ex;
    }
    Game* g = Game::inst.get();
    if (g && g->forcePlatform) {
        double h = std::floor(ez);
        if (lowAt(i) < h && f <= h && !waterAt(i) && ex != CollideKind::HeroOnly) return CollideKind::No;
    }
    // Disable must be returned before the height test, which would turn it into Full for an entity
    // far from the floor.
    if (kind == CollideKind::Disable) return kind;
    // A step of 1 passes and a step of 2 blocks: from z 0, a cell at 1 keeps its kind, while a
    // cell at 2 is Full.
    if (std::fabs(f - ez) >= 1.5) return CollideKind::Full;
    return kind;
}

void ZLevel3d::setCollide(int32_t x, int32_t y, const rt::String& kind) {
    Super::setCollide(x, y, kind);
    markCollideChanged();
}

void ZLevel3d::setBridge(int32_t x, int32_t y, double h) {
    int32_t i = x + y * width;
    if (extraCollide) extraCollide->set(i, CollideKind::Bridge);
    if (i >= 0) {
        // The table grows on demand, and the new cells in between are padded with -100 so that
        // they do not read as bridges at height 0.
        if (size_t(i) >= bridgeHeight.size()) bridgeHeight.resize(size_t(i) + 1, -100.0);
        bridgeHeight[size_t(i)] = h;
    }
    markCollideChanged();
}

// Leaves the cell with extra collision No; the kind that setBridge replaced is not remembered. The
// height goes back to -100, which getHeight and getCollideAt take as no bridge.
void ZLevel3d::clearBrige(int32_t x, int32_t y) {
    int32_t i = x + y * width;
    if (extraCollide) extraCollide->set(i, CollideKind::No);
    if (i >= 0 && size_t(i) < bridgeHeight.size()) bridgeHeight[size_t(i)] = -100.0;
    markCollideChanged();
}

void ZLevel3d::setWingCollide(bool on) {
    Super::setWingCollide(on);
    // The test on oldHeight makes repeated calls harmless to the saved table: a second "on" would
    // otherwise store the flattened heights as the originals, and an "off" without an "on" has
    // nothing to restore. While on, each cell has height 1.
    if (on && !oldHeight) {
        oldHeight = heights;
        heights.assign(size_t(std::max(0, width * height)), 1);
    } else if (!on && oldHeight) {
        heights = std::move(*oldHeight);
        oldHeight.reset();
    }
}

bool ZLevel3d::forceAnim(const rt::String&, std::optional<double>) { return false; }

// Has to run before dispose, which recycles the atlases still listed in textures; emptying the
// list here, once the copy is made, keeps them for the next level.
void ZLevel3d::keepTextures() {
    SAVE_TEX = SavedTextures{tload, textures};
    textures.clear();
}

// ---- chunks

int32_t ZLevel3d::chunkIndex(int32_t column, int32_t row) const { return (row >> 6) * ((width + 63) >> 6) + (column >> 6); }

// Creates the chunk on first request and returns the same one afterwards. A negative index is
// clamped to chunk 0.
rt::Ref<Chunk> ZLevel3d::getChunk(int32_t column, int32_t row) {
    int32_t index = chunkIndex(column, row);
    if (index < 0) index = 0;
    if (size_t(index) < chunks.size() && chunks[size_t(index)]) return chunks[size_t(index)];
    auto c = rt::create<Chunk>();
    // The root sits at the level's origin, not at the chunk's own corner.
    c->x = c->y = 0;
    if (root3d) root3d->addChild(c->root);
    c->root->setPosition(c->x, c->y, 0);
    c->allocSoils(soilShader, cliffShader);
    if (deform->glitch) {
        h3d::mat::Pass* p = c->cliffRepeats->material->mainPass();
        p->addShader(cliffShader);
        p->addShader(rt::create<h3d::shader::UVDelta>(0.0, 0.5));
    }
    c->wprim = rt::create<h3d::prim::BigPrimitive>(5, true);
    c->water = rt::create<h3d::scene::Mesh>(c->wprim, rt::create<h3d::mat::Material>(h3d::mat::Texture::fromColor(0x2020FF, 0xC0 / 255.0)),
                                            c->root);
    // Chunks can be requested in any order, so the list may have null gaps; the loops over chunks
    // test for them.
    if (size_t(index) >= chunks.size()) chunks.resize(size_t(index) + 1);
    chunks[size_t(index)] = c;
    return c;
}

// Runs once the chunk's geometry is in place: it sets up passes and shaders, then takes the
// primitives that stayed empty out of the scene. Called earlier, it would remove meshes that are
// still to be filled.
void ZLevel3d::finalizeChunk(Chunk& c) {
    using namespace zlevel3d_impl;
    rt::String id = levelId();
    for (auto& o : c.soilsObjects) {
        auto* m = dynamic_cast<h3d::mat::Material*>(o->material.get());
        if (!m) continue;
        initMaterial(rt::Ref<h3d::mat::Material>(m));
        m->mainPass()->setPassName(rt::String("soil"));
        if (is(id, "WorldMap"))
            if (auto* dp = m->getPass(rt::String("depth"))) m->removePass(rt::Ref<h3d::mat::Pass>(dp));
    }
    for (auto& m : c.meshes) {
        m->material->name = m->name;
        m->setFlag(0x10, true);
        initMaterial(m->material);
    }
    auto* wm = dynamic_cast<h3d::mat::Material*>(c.water->material.get());
    wm->mainPass()->addShader(deform);
    if (is(id, "WorldMap") || is(id, "Allcomplete")) {
        // The added depth pass carries a small bias of 0.002, so the water's written depth differs
        // slightly from its surface.
        auto p = wm->allocPass(rt::String("depth"));
        p->addShader(rt::create<DepthBias>(0.002));
    }
    fx::Composite::setupWater(rt::Ref<h3d::mat::Material>(wm));
    c.markSoils(deform->glitch ? nullptr : cliffShader->tex1);
    c.water->setFlag(0x10, true);
    for (auto& o : c.soilsObjects) {
        o->setFlag(0x10, true);
        if (Chunk::isEmpty(dynamic_cast<h3d::prim::BigPrimitive*>(o->primitive.get()))) o->remove();
    }
    if (Chunk::isEmpty(c.wprim.get())) c.water->remove();
}

// ---- debug view, clean, dispose

bool ZLevel3d::set_debugCollide(bool on) {
    if (collideObj) {
        if (collideObj->primitive) collideObj->primitive->dispose();
        collideObj->remove();
        collideObj = nullptr;
    }
    if (on) {
        auto prim = rt::create<h3d::prim::BigPrimitive>(8);
        rt::Ref<hxd::res::Image> icons;
        try {
            icons = rt::Ref<hxd::res::Image>(dynamic_cast<hxd::res::Image*>(hxd::Res::load(rt::String("extra/icons.png"))->toImage().get()));
        } catch (rt::Error&) {
        }
        // The size falls back to 1 because it is a divisor below; without the icon sheet the quads
        // are still built, untextured.
        double iw = 1, ih = 1;
        if (icons) {
            auto sz = icons->getSize();
            iw = std::max(1, sz->width), ih = std::max(1, sz->height);
        }
        auto quad = [&](int c, int r, double q, CollideKind k) {
            rt::Value row = Data::collide ? Data::collide->resolve(rt::Value(collideKindName(k)), true) : rt::Value();
            rt::Value icon = cdb::member(row, "icon");
            // Icon positions count in 16-pixel tiles. An icon at x = 2 on a sheet 256 pixels wide
            // starts at u = 32 / 256 = 0.125 and is 0.0625 wide.
            double u = 16 * cdb::member(icon, "x").toInt() / iw, v = 16 * cdb::member(icon, "y").toInt() / ih;
            double du = 16 / iw, dv = 16 / ih;
            prim->begin(4, 6);
            const double pts[4][4] = {{0, 0, u, v}, {1, 0, u + du, v}, {0, 1, u, v + dv}, {1, 1, u + du, v + dv}};
            for (auto& p : pts)
                for (double f : {c + p[0], r + p[1], q, 0.0, 0.0, 1.0, p[2], p[3]}) prim->pushVertexValue(f);
            for (int i : {0, 1, 2, 1, 3, 2}) prim->pushIndex(i);
        };
        for (int r = 0; r < height; r++)
            for (int c = 0; c < width; c++) {
                int64_t i = c + int64_t(r) * width;
                double b = bridgeAt(i);
                // The small lift keeps the quad from lying in the same plane as the surface it
                // marks, which would make the two flicker.
                double q = b > -100 ? b + 0.1 : heightAt(i) + 0.01;
                if (const Curve* cu = curveAt(i)) q += cu->height;
                quad(c, r, q, collideTag->at(i));
                if (extraCollide->at(i) != CollideKind::No) quad(c, r, q + 0.2, extraCollide->at(i));
            }
        rt::Ref<h3d::mat::Texture> tex;
        if (icons) {
            tex = rt::Ref<h3d::mat::Texture>(dynamic_cast<h3d::mat::Texture*>(icons->toTexture().get()));
            if (tex) tex->set_filter(h3d::mat::Filter::Nearest);
        }
        auto mat = rt::create<h3d::mat::Material>(tex);
        mat->set_blendMode(h2d::BlendMode::Alpha);
        mat->mainPass()->setPassName(rt::String("fxAlpha"));
        mat->mainPass()->addShader(deform);
        if (auto* base = mat->mainPass()->getShader<h3d::shader::BaseMesh>()) base->color->w = 0.8;
        collideObj = rt::create<h3d::scene::Mesh>(prim, mat, nullptr);
        if (auto* s = zlevel3d_impl::scene3d()) s->addChild(collideObj);
    }
    // Drops a pending rebuild, since the overlay now reflects the tables or is gone.
    collideChange.reset();
    debugCollide = on;
    return on;
}

// Frees what the level put in the scenes but leaves the atlases and the 3D root, which dispose
// handles afterwards. Pointers are nulled and lists emptied as they are released, so nothing is
// left pointing at disposed objects.
void ZLevel3d::clean() {
    for (auto& b : backgrounds)
        if (b.s) b.s->remove();
    backgrounds.clear();
    for (auto& c : chunks)
        if (c) c->dispose();
    chunks.clear();
    if (texBlend) texBlend->dispose();
    texBlend = nullptr;
    if (blendData) blendData->dispose();
    if (blendMask) blendMask->dispose();
    blendData = blendMask = nullptr;
    for (auto& l : lights)
        if (l) l->remove();
    lights.clear();
    if (collideObj) {
        if (collideObj->primitive) collideObj->primitive->dispose();
        collideObj->remove();
        collideObj = nullptr;
    }
    // The mirrored pairs hold each other.
    for (auto& [n, list] : assets)
        for (auto& a : list)
            if (a && a->flip) {
                a->flip->flip = nullptr;
                a->flip = nullptr;
            }
}

void ZLevel3d::dispose() {
    Super::dispose();
    clean();
    // Comes after clean, which needs the lists to cut the links between mirrored assets; a pair
    // still holding each other would never be freed by reference counting.
    assets.clear();
    // The atlases' textures wait for the next 3D level's atlases of their size.
    for (auto& t : textures)
        if (t && t->tex) atlas_spares::recycle(t->tex, t->isUploaded && !t->modified ? t->texKey : std::string(), t->id);
    for (auto& [n, e] : tload)
        if (e && e->tex) e->tex->dispose();
    if (Game* g = Game::inst.get()) g->cleanTextures();
    if (Prain) {
        Prain->remove();
        Prain = nullptr;
    }
    if (rainChan) {
        rainChan->stop();
        rainChan = nullptr;
    }
    if (auto* s = zlevel3d_impl::scene3d())
        if (s->renderer) {
            // The shadow pass fits its box to the casters again (the hook held this level).
            if (auto* sm = s->renderer->getPass<h3d::pass::ShadowMap>()) sm->calcShadowBounds = [sm](h3d::Camera& c) { sm->defaultShadowBounds(c); };
            // The light is cleared only if it is still this level's, so a light set by another
            // level stays.
            if (auto* comp = dynamic_cast<fx::Composite*>(s->renderer.get()); comp && comp->light == light) comp->light = nullptr;
        }
    if (root3d) root3d->remove();
}

// ---- per frame

void ZLevel3d::sync(double dt) {
    using namespace zlevel3d_impl;
    Game* g = Game::inst.get();
    h3d::scene::Scene* s3d = scene3d();
    h3d::Camera* cam = s3d ? s3d->camera.get() : nullptr;
    if (cam) deform->update(*cam);
    // Backgrounds.
    for (auto& bg : backgrounds) {
        if (!bg.s || !bg.s->tile) continue;
        double W = bg.s->tile->width, H = bg.s->tile->height;
        double dx = cdb::member(bg.data, "dx").toFloat(), dy = cdb::member(bg.data, "dy").toFloat();
        if (cdb::member(bg.data, "isParralax").isTrue()) {
            double H0 = backgrounds[0].s && backgrounds[0].s->tile ? backgrounds[0].s->tile->height : 0;
            int w2 = int(W) >> 1;
            // The offset wraps at half the picture's width. For a picture 512 wide, root2d at -600
            // and dx 0.5, it is fmod(-300, 256) = -44.
            bg.s->x = w2 ? std::fmod(root2d->x * dx, double(w2)) : 0;
            // Vertical movement is scaled by the first background's height over the level's height
            // in pixels. With a picture of 400, a level of 100 cells of 16 and root2d at -800,
            // that is -800 * 400 / 1600 = -200, times dy.
            bg.s->y = height != 0 && cellSize != 0 ? root2d->y * H0 / (double(height) * cellSize) * dy : 0;
        } else {
            bg.s->x += dx * dt, bg.s->y += dy * dt;
            double w2 = int(W) >> 1, h2 = int(H) >> 1;
            // One correction of half the picture per call holds the offset between minus half and
            // 0, provided a single step moves less than half the picture.
            if (bg.s->x > 0) bg.s->x -= w2;
            if (bg.s->y > 0) bg.s->y -= h2;
            if (bg.s->x < -w2) bg.s->x += w2;
            if (bg.s->y < -h2) bg.s->y += h2;
        }
    }
    // Chunks: shown when their bent box meets the view.
    if (cam && (!g || g->mode != Game::Shooter)) cullChunks(*cam);
    // Shadow box.
    if (s3d && s3d->renderer)
        if (auto* sm = s3d->renderer->getPass<h3d::pass::ShadowMap>())
            sm->calcShadowBounds = [this](h3d::Camera& c) { calcShadowBounds(c); };
    // Light colours.
    if (g && g->env && s3d) {
        fx::Env& env = *g->env;
        double a = env.ambient;
        if (env.dynamicAmbient && env.dynamicAmbient->length() > 0 && g->hero) {
            for (auto& v : env.dynamicAmbient->items) {
                auto* e = dynamic_cast<ent::Entity*>(v.object());
                if (!e || !e->sprite) continue;
                double dx = e->sprite->x - g->hero->sprite->x, dy = e->sprite->y - g->hero->sprite->y,
                       dz = 3 * (e->sprite->get_z() - g->hero->sprite->get_z());
                // Each listed entity adds light that fades with its distance from the hero: 4/3 at
                // distance 0 and 0.5 at distance 5. Height differences count three times, and the
                // total gain is capped at 1.5 below.
                a += 4 / (std::sqrt(dx * dx + dy * dy + dz * dz) + 3);
            }
            a = std::min(a, env.ambient + 1.5);
        }
        if (auto& ls = s3d->lightSystem) {
            ls->maxLightsPerObject = 6;
            ls->perPixelLighting = true;
            // Unsigned, so that shifting out the top byte gives 0 to 255 and not a negative alpha.
            uint32_t c = uint32_t(env.ambientColor);
            ls->ambientLight->set(((c >> 16) & 255) / 255.0 * a, ((c >> 8) & 255) / 255.0 * a, (c & 255) / 255.0 * a,
                                  (c >> 24) / 255.0);
        }
        if (light) {
            uint32_t c = uint32_t(env.lightColor);
            // The direct light weakens as the base ambient rises: ambient 0.4 and power 1.5 give
            // 0.9. It uses env.ambient, not a, so the entities' added glow does not dim it.
            double k = (1 - env.ambient) * env.lightPower;
            light->get_color()->set(((c >> 16) & 255) / 255.0 * k, ((c >> 8) & 255) / 255.0 * k, (c & 255) / 255.0 * k,
                                    (c >> 24) / 255.0);
        }
    }
    // Collision view.
    if (collideChange) {
        *collideChange += dt;
        // Waits until more than 30 has been counted, so that tag changes close together share one
        // rebuild; set_debugCollide then clears the counter.
        if (*collideChange > 30) set_debugCollide(debugCollide);
    }
    checkTriggers();
    if (disposed) return;  // a trigger's script changed the level
    // Rain.
    if (is(levelId(), "Mine") && g && g->state && Game::eraOf(g->state->currentTime) == Game::Futur) {
        auto* comp = s3d ? dynamic_cast<fx::Composite*>(s3d->renderer.get()) : nullptr;
        if (comp && comp->cardGame) {
            // During the card game the rain is muted and its drops stand still, but the channel is
            // kept for when the game ends.
            if (rainChan) rainChan->set_volume(0);
        } else {
            if (rainChan) rainChan->set_volume(GameProps::volume("sfxVolume") / 10.0 * 2);
            updateRain(dt);
        }
    }
}

// Tests boxes from coarse to fine: chunk, then merged buffer, then section, skipping the finer
// tests once a coarser one fails. It also rebuilds sceneBounds from the shown chunks, which
// calcShadowBounds relies on.
void ZLevel3d::cullChunks(h3d::Camera& cam) {
    sceneBounds->empty();
    shownChunks = 0;
    cam.update();
    const h3d::Vector& cp = *cam.pos;
    // One scratch box reused by each bentBox call: its result must be read before the next call,
    // which is why sceneBounds takes it before any buffer is tested.
    auto b = rt::create<h3d::col::Bounds>();
    // The box cb moved by (ox, oy) and grown by margin, bent as the deform shader bends the level.
    auto bentBox = [&](const h3d::col::Bounds& cb, double ox, double oy, double margin) {
        b->empty();
        auto bend = [&](double x, double y, double z) {
            double d2 = (x - cp.x) * (x - cp.x) + (y - cp.y) * (y - cp.y) + (z - cp.z) * (z - cp.z);
            b->addPoint(x, y, z + deform->bendAt(d2));
        };
        if (cb.isEmpty()) return;
        double x0 = cb.xMin + ox - margin, x1 = cb.xMax + ox + margin, y0 = cb.yMin + oy - margin,
               y1 = cb.yMax + oy + margin, z0 = cb.zMin - margin, z1 = cb.zMax + margin;
        for (double x : {x0, x1})
            for (double y : {y0, y1})
                for (double z : {z0, z1}) bend(x, y, z);
        // The bend is least straight in front of the camera: the box takes that line too.
        if (cp.x > x0 && cp.x < x1)
            for (double y : {y0, y1})
                for (double z : {z0, z1}) bend(cp.x, y, z);
    };
    auto shadowed = rt::create<h3d::col::Bounds>();
    auto sectionBox = rt::create<h3d::col::Bounds>();
    const h3d::Vector* lightDir = light ? light->direction.get() : nullptr;
    for (auto& c : chunks) {
        if (!c) continue;
        bentBox(*c->bounds, 0, 0, 0);
        bool shown = !b->isEmpty() && b->inFrustum(*cam.m);
        c->root->set_visible(shown);
        if (!shown) continue;
        sceneBounds->addBounds(*b);
        shownChunks++;
        // Inside a shown chunk, each merged buffer of its geometry, and each run of triangles of a
        // shown buffer, is drawn only when its own box meets the view. The margin covers what the
        // vertex shaders move: the wind sways the woods by at most about 0.6 (a tenth of a wind
        // input of up to 6, reeds and bushes), the water's waves by 0.1, the tree tops sit 0.8 off
        // their cells; the glitch's shake takes more.
        double floor = c->bounds->zMin;
        double margin = deform && deform->glitch ? 2 : 1;
        auto seen = [&](const h3d::col::Bounds& pb) {
            // A caster out of view may throw its shadow into it: the box also takes its corners
            // moved along the light down to the chunk's floor.
            shadowed->load(pb);
            // The projection divides by the light's downward part, so a level or upward light is
            // left out. With direction (0.6, 0, -0.8), a corner 3 above the floor has t = 3.75 and
            // lands 2.25 further along x.
            if (lightDir && lightDir->z < -0.05)
                for (double x : {pb.xMin, pb.xMax})
                    for (double y : {pb.yMin, pb.yMax})
                        for (double z : {pb.zMin, pb.zMax}) {
                            double t = (z - floor) / -lightDir->z;
                            shadowed->addPoint(x + lightDir->x * t, y + lightDir->y * t, floor);
                        }
            bentBox(*shadowed, c->x, c->y, margin);
            return b->inFrustum(*cam.m);
        };
        auto cullBuffers = [&](h3d::prim::Primitive* prim) {
            auto* p = dynamic_cast<h3d::prim::BigPrimitive*>(prim);
            if (!p) return;
            for (size_t i = 0; i < p->bufferBounds.size(); i++) {
                const h3d::col::Bounds& pb = *p->bufferBounds[i];
                if (pb.isEmpty()) continue;
                // A lone buffer is not tested as a whole, having just been covered by the chunk's
                // own test; its sections are still tested below.
                if (p->buffers.size() > 1) p->hiddenBuffers[i] = !seen(pb);
                if (p->hiddenBuffers[i] || i >= p->sections.size() || p->sections[i].size() < 2) continue;
                for (auto& sec : p->sections[i]) {
                    sectionBox->xMin = sec.box[0], sectionBox->yMin = sec.box[1], sectionBox->zMin = sec.box[2];
                    sectionBox->xMax = sec.box[3], sectionBox->yMax = sec.box[4], sectionBox->zMax = sec.box[5];
                    sec.hidden = !seen(*sectionBox);
                }
            }
        };
        for (auto& m : c->meshes) cullBuffers(m->primitive.get());
        for (auto& o : c->soilsObjects) cullBuffers(o->primitive.get());
        if (c->water) cullBuffers(c->water->primitive.get());
    }
    sceneBounds->zMax += 2;
    if (sceneBounds->zMin < -10) sceneBounds->zMin = -10;
}

// Sizes the shadow camera's box: fixed extents sideways, and a depth taken from the shown chunks
// relative to the camera's target. With the target at z 0 and a scene from -2 to 6, the depth runs
// from -10 - 6 = -16 to 5 + 2 = 7.
void ZLevel3d::calcShadowBounds(h3d::Camera& camera) {
    Game* g = Game::inst.get();
    if (!camera.orthoBounds) camera.orthoBounds = rt::create<h3d::col::Bounds>();
    h3d::col::Bounds& B = *camera.orthoBounds;
    const h3d::Vector& T = *camera.target;
    B.xMin = -24, B.xMax = 9, B.yMin = -10, B.yMax = 12;
    // With no chunk in view the scene box is empty: a fixed depth range stands in.
    if (sceneBounds->xMax < sceneBounds->xMin || sceneBounds->yMax < sceneBounds->yMin) {
        B.zMin = -20, B.zMax = 15;
    } else {
        B.zMin = -10 - std::ceil(sceneBounds->zMax - T.z);
        B.zMax = 5 - std::floor(sceneBounds->zMin - T.z);
    }
    if (g && g->mode == Game::WorldMap) {
        B.xMin -= 4, B.xMax += 4, B.yMin -= 4, B.yMax += 4, B.zMin -= 2, B.zMax += 2;
    }
}

void ZLevel3d::splash(double x, double y) {
    using K = ent::EntityKind;
    if (!splashModel || !splashTexture) return;
    Game* g = Game::inst.get();
    h3d::scene::Scene* s3d = zlevel3d_impl::scene3d();
    auto s = rt::create<Sprite3d>(K::withObject(K::ESprite3D, splashModel));
    s->set_x(x);
    s->set_y(y);
    // Asking from z 1000 puts the splash on top of a bridge rather than on the ground beneath it.
    s->set_z(getHeight(x, y, 1000));
    s->set_blendMode(Sprite::BlendMode::Add);
    s->setScale(0.1);
    s->set_rotation(std::numbers::pi / 2);
    double start = s3d && s3d->ctx ? s3d->ctx->time : 0;
    for (auto* m : s->getMeshes()) {
        if (!m->material) continue;
        m->material->set_texture(nullptr);
        auto anim = rt::create<h3d::shader::AnimatedTexture>(splashTexture, 4, 1, 4, 15);
        anim->set_loop(false);
        // The clip plays once, so it must count from the scene's present time; counted from 0 it
        // would already be over.
        anim->startTime = start;
        m->material->mainPass()->addShader(anim);
    }
    rainSplashes++;
    // The callback holds a reference to the sprite, which keeps it alive until it is removed.
    if (g && g->event) g->event->wait(0.2, rt::Callback<void()>([s] { s->remove(); }));
}

// Ends the lightning flash; updateRain passes it as the callback of the change to "bright".
void ZLevel3d::flashEnd() {
    if (Game* g = Game::inst.get())
        if (g->env) g->env->goto_(rt::String(), 0.2);
}

// Spawns drops around the hero, lets them fall to the floor height and starts the storms. The
// first call also loads the sounds and pictures; a missing sound leaves rainChan null, which sync
// allows for.
void ZLevel3d::updateRain(double dt) {
    using namespace zlevel3d_impl;
    Game* g = Game::inst.get();
    h3d::scene::Scene* s3d = scene3d();
    if (!s3d || !s3d->camera || !g || !g->hero) return;
    s3d->camera->update();
    auto frustum = rt::create<h3d::col::Frustum>(*s3d->camera->m);
    if (!Prain) {
        try {
            auto snd = hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String("sfxBank/env/rain.ogg"));
            rainChan = Sfx::play(snd, nullptr, 0.8, true);
        } catch (rt::Error&) {
        }
        rt::Ref<h3d::mat::Texture> tex;
        try {
            tex = rt::Ref<h3d::mat::Texture>(dynamic_cast<h3d::mat::Texture*>(
                hxd::Res::load(rt::String("futur/fx/particles/rain.png"))->toTexture().object()));
        } catch (rt::Error&) {
        }
        // The splash's model and pictures: without them the drops vanish where they land.
        try {
            splashModel = hxd::Res::load(rt::String("futur/fx/particles/rainPart.FBX"));
            splashTexture = hxd::Res::load(rt::String("futur/fx/particles/ploc.png"))->toTexture().as<h3d::mat::Texture>();
        } catch (rt::Error& e) {
            // Only a missing resource is tolerated; any other error goes on to the caller.
            if (!e.as<hxd::fs::NotFound>()) throw;
            rt::trace(e.value());
            splashModel = nullptr;
            splashTexture = nullptr;
        }
        Prain = rt::create<h3d::parts::Particles>(tex, root3d);
        Prain->set_hasColor(true);
        Prain->sortMode = h3d::parts::SortMode::Sort;
        Prain->material->mainPass()->addShader(deform);
        Prain->pshader->set_is3D(true);
        Sprite3d::initMaterial(*Prain->material, Sprite3d::BlendMode::Alpha);
        // Runs the rain ahead so that it is already falling when first seen, about 500 drops'
        // worth. The recursion ends at one level because Prain is set by now.
        for (int k = 0; k < 100; k++) updateRain(1);
    }
    raincount += dt;
    const h3d::col::Plane& top = *frustum->ptop;
    // One drop per 0.2 of time, with the remainder carried over: a dt of 0.5 from zero makes two
    // drops and leaves 0.1.
    while (raincount > 0.2) {
        raincount -= 0.2;
        auto* p = Prain->alloc();
        p->x = g->hero->sprite->x + (random01() * 40 - 20);
        p->y = g->hero->sprite->y + 5 - 20 * random01();
        p->size = 0.01;
        p->dz = 0.25;
        double h = getHeight(p->x, p->y, 1000);
        // The climb to the top of the view is bounded: a camera that never lets it leave stops
        // 64 levels up.
        for (int k = 0; k < 64 && top.distance(p->x, p->y, h) >= 0; k++) h += 1;
        p->z = h + 1;
        rainSpawned++;
    }
    for (auto* p = Prain->head; p;) {
        // Read before the drop can be removed, since removal takes it out of the list being
        // walked.
        auto* next = p->next;
        p->z -= p->dz * dt;
        // The drop's own z is passed in, so one above a bridge lands on the deck and one below it
        // falls on to the ground. Off the map the floor is -1.
        if (p->z < getHeight(p->x, p->y, p->z)) {
            splash(p->x, p->y);
            p->remove();
        }
        p = next;
    }
    rainCpt -= dt;
    if (rainCpt < 0) {
        // The counter stays below 0 while the hero is locked, so the postponed storm breaks on the
        // first update after the lock ends.
        if (g->heroApi && g->heroApi->isLocked()) return;
        try {
            Sfx::play(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String("sfxBank/env/storm.wav")), g->hero.get());
        } catch (rt::Error&) {
        }
        // Keeps the level alive until the environment change calls back.
        rt::Ref<ZLevel3d> self(this);
        if (g->env) g->env->goto_(rt::String("bright"), rt::Callback<void()>([self] { self->flashEnd(); }), 0);
        rainCpt = 1500 * random01();
    }
}

}  // namespace map

// Exposes the name alone; the vertex and index buffers are not reachable through reflection.
QV_REFLECT(map::Asset, "map.Asset") {
    using T = map::Asset;
    b.field("name", &T::name);
}

// The strings are the names that reflection looks members up by, spelling included, so renaming a
// C++ method does not change them.
QV_REFLECT(map::ZLevel3d, "map.ZLevel3d") {
    using T = map::ZLevel3d;
    b.constructor<rt::Value, rt::Value>();
    b.field("waterLevel", &T::waterLevel);
    b.field("tilePath", &T::tilePath);
    b.method("getWaterLevel", &T::getWaterLevel);
    b.method("setWaterLevel", &T::setWaterLevel);
    b.method("setBridge", &T::setBridge);
    b.method("clearBrige", &T::clearBrige);
    b.method("keepTextures", &T::keepTextures);
    b.method("isWater", &T::isWater);
}
