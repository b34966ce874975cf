// The 3D level's imported models (flattened into assets), materials, textures and placed objects.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "cdb/Parser.h"
#include "ent/Asset3D.h"
#include "game/BigTexture.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h3d/Engine.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/col/Bounds.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/prim/BigPrimitive.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "h3d/shader/PointLight.h"
#include "h3d/shader/Shadow.h"
#include "h3d/shader/Texture.h"
#include "h3d/shader/VolumeDecal.h"
#include "hxd/Rand.h"
#include "hxd/Res.h"
#include "hxd/fmt/hmd/Data.h"
#include "hxd/fmt/hmd/Library.h"
#include "hxd/fs/FileEntry.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Any.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Model.h"
#include "map/Chunk.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "map/fx/SoilShader.h"
#include "map/fx/WaterShader.h"
#include "map/fx/WindShader.h"
#include "map/fx/Composite.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Trace.h"

namespace map {

namespace zlevel3d_assets {
namespace {

// Flattens imported models into plain vertex buffers, packs their pictures into atlases and puts
// the results on the map as merged meshes, entities, lights and collision. addObject looks a
// group's variants up in the assets cache and fills it on first use through loadAsset or
// loadAssets. loadAsset calls loadTexture, and the atlas rectangle it gets back is baked into the
// vertex uvs, so an asset's parts and textures lists must stay in step. Merged geometry ends up in
// the chunk's primitives, one for each mix of texture, blend and flags. tilePath and deform must
// be set before textures are loaded, since loadTexture reads both.
struct M4 {
    double _11, _12, _13, _14, _21, _22, _23, _24, _31, _32, _33, _34, _41, _42, _43, _44;
};

// The loaders below treat a missing file as an ordinary outcome and rethrow any other error, so
// this test decides which of the two a catch block does.
bool isNotFound(rt::Error& e) { return e.as<hxd::fs::NotFound>() != nullptr; }

// A path without a slash comes back whole.
rt::String baseName(const rt::String& path) {
    int slash = path.lastIndexOf(rt::String("/"));
    return slash < 0 ? path : path.substr(slash + 1);
}

// The name without its last extension.
rt::String stripExtension(const rt::String& name) {
    // Only the last dot counts: "a.b.FBX" gives "a.b", and a name without a dot is returned
    // unchanged.
    int dot = name.lastIndexOf(rt::String("."));
    return dot < 0 ? name : name.substr(0, dot);
}

// Does not catch the loader's error for a missing file; each caller decides whether to fall back,
// trace or rethrow.
rt::Ref<hxd::res::Image> imageAt(const rt::String& path) {
    return rt::Ref<hxd::res::Image>(dynamic_cast<hxd::res::Image*>(hxd::Res::load(path)->toImage().get()));
}

// One flattened buffer pair (the textured parts, or the ground part).
struct Target {
    // buf holds ASTRIDE floats a vertex, so its size must stay a multiple of 11 for vertices() to
    // be right.
    std::vector<float> buf;
    std::vector<uint16_t> idx;
    int vertices() const { return int(buf.size() / ZLevel3d::ASTRIDE); }
};

// Each row is a cycle in which one step to the right is one quarter turn, so the order of the
// names matters.
const char* const TURNS[4][4] = {{"TopLeft", "TopRight", "BottomRight", "BottomLeft"},
                                 {"CornerTL", "CornerTR", "CornerBR", "CornerBL"},
                                 {"HalfTop", "HalfRight", "HalfBottom", "HalfLeft"},
                                 {"Top", "Right", "Bottom", "Left"}};

// Steps q places along the name's cycle, wrapping with & 3: "HalfLeft" is at 3, so one turn gives
// (3 + 1) & 3 = 0, "HalfTop". Names outside the table, such as "Bridge" and "Custom", have no
// direction and come back as they are.
rt::String turnKind(const rt::String& k, int q) {
    for (auto& cycle : TURNS)
        for (int i = 0; i < 4; i++)
            if (k == rt::String(cycle[i])) return rt::String(cycle[(i + q) & 3]);
    return k;
}

}  // namespace
}  // namespace zlevel3d_assets

// ---- assets

rt::Ref<Asset> ZLevel3d::loadAsset(const rt::Ref<hxd::res::Resource>& res, std::optional<bool> noGeometry) {
    using namespace zlevel3d_assets;
    rt::String path = res->entry->get_path();
    rt::String name = stripExtension(baseName(path));
    // An asset without geometry keeps just its name and resource. Its empty buf is what later
    // sends addObject down the entity path instead of the merged one.
    if (noGeometry.value_or(false)) {
        auto a = rt::create<Asset>(name, std::nullopt, std::vector<uint16_t>());
        a->res = res;
        return a;
    }
    // A resource that is not an Any cannot be converted to a model directly, so it is loaded again
    // by its path.
    auto* any = dynamic_cast<hxd::res::Any*>(res.get());
    rt::Ref<hxd::fmt::hmd::Library> lib = any ? any->toModel()->toHmd()
                                              : hxd::Res::load(path)->toModel()->toHmd();
    Target main, ground;
    bool hasGround = false;
    std::vector<int32_t> parts;
    std::vector<rt::Ref<BigTextureElement>> texs;
    auto bounds = rt::create<h3d::col::Bounds>();
    // addPoint only widens the box, so a flat model still gets a top of at least 0.1.
    bounds->zMax = 0.1;
    std::vector<const hxd::fmt::hmd::Model*> models;
    for (auto& m : lib->header->models) models.push_back(&m);
    // Sorting by name makes the order of vertices, parts and textures independent of the order in
    // the file; models with equal names keep their file order.
    std::stable_sort(models.begin(), models.end(), [](auto* a, auto* b) { return a->name < b->name; });
    // The four inputs add up to 3 + 3 + 2 + 3 = 11 floats, which fixes the offsets read below:
    // position at 0, normal at 3, uv at 6, colour at 8.
    std::vector<hxd::fmt::hmd::GeometryFormat> format = {{rt::String("position"), 3}, {rt::String("normal"), 3},
                                                          {rt::String("uv"), 2}, {rt::String("color"), 3}};
    // Only the colour has a default. Its -1 cannot be a real colour, so the s[8] < 0 test below
    // recognises a model without vertex colours.
    std::vector<rt::Ref<h3d::Vector>> defaults = {nullptr, nullptr, nullptr, rt::create<h3d::Vector>(-1, -1, -1)};
    Game* g = Game::inst.get();
    auto tooMany = [&] { rt::throwError(rt::Value(rt::String("Too many triangles for ") + path)); };
    for (auto* model : models) {
        // Nodes that carry no geometry are skipped.
        if (model->geometry < 0 || size_t(model->geometry) >= lib->header->geometries.size()) continue;
        auto m = rt::create<h3d::Matrix>();
        M4 p = model->position.toMatrix<M4>();
        std::copy(&p._11, &p._11 + 16, m->values());
        // Applied to the matrix before any vertex is read, so positions, normals and bounds all
        // get the same extra quarter turn about x.
        if (g && g->mode == Game::Platform) m->rotate(std::numbers::pi / 2, 0, 0);
        const auto& geom = lib->header->geometries[size_t(model->geometry)];
        // A model without a material list gives an empty one here and so adds no geometry.
        const auto& mats = model->materials ? *model->materials : std::vector<int>();
        for (size_t k = 0; k < mats.size(); k++) {
            int mi = mats[k];
            const hxd::fmt::hmd::Material* mat =
                mi >= 0 && size_t(mi) < lib->header->materials.size() ? &lib->header->materials[size_t(mi)] : nullptr;
            rt::String mname = mat ? mat->name : rt::String();
            // Leaves before any vertex is read, so hidden parts do not widen the bounds either.
            if (mname == rt::String("hidden")) continue;
            bool isGround = mname == rt::String("ground");
            rt::Ref<BigTextureElement> e;
            // Ground parts go to their own buffer and add nothing to texs or parts, which keeps
            // texs[p] matched with parts[p] for the textured ones.
            if (isGround) {
                e = nullTextureElement;
                hasGround = true;
            } else {
                if (!mat || mat->diffuseTexture.isNull()) rt::throwError(rt::Value(rt::String("No texture found in ") + path));
                e = loadTexture(mat->diffuseTexture, res, std::nullopt);
                texs.push_back(e);
            }
            Target& t = isGround ? ground : main;
            // k is the slot in this model's material list, not the material's index mi in the
            // library.
            auto gb = lib->getBuffers(geom, format, defaults, int(k));
            int start = t.vertices(), count = int(gb.vertexes.size() / 11);
            // Indices are checked before they are appended: a part past 16 bits fails instead of
            // wrapping onto earlier vertices (the ground buffers too).
            if (start + count > 65535 || (t.idx.size() + gb.indexes.size()) / 3 > 65535) tooMany();
            // Without an atlas element the scale and offset are 0, and every uv of the part
            // collapses to (0, 0).
            double du = e ? e->du : 0, dv = e ? e->dv : 0, su = e ? e->su : 0, sv = e ? e->sv : 0;
            for (int v = 0; v < count; v++) {
                const float* s = &gb.vertexes[size_t(v) * 11];
                // Vertices are row vectors: the translation sits in _41 to _43 and is left out for
                // the normal below.
                double x = s[0] * m->_11 + s[1] * m->_21 + s[2] * m->_31 + m->_41;
                double y = s[0] * m->_12 + s[1] * m->_22 + s[2] * m->_32 + m->_42;
                double z = s[0] * m->_13 + s[1] * m->_23 + s[2] * m->_33 + m->_43;
                bounds->addPoint(x, y, z);
                double nx = s[3] * m->_11 + s[4] * m->_21 + s[5] * m->_31;
                double ny = s[3] * m->_12 + s[4] * m->_22 + s[5] * m->_32;
                double nz = s[3] * m->_13 + s[4] * m->_23 + s[5] * m->_33;
                // A scaled matrix changes the normal's length, so it is brought back to 1; a zero
                // normal is left alone to avoid dividing by zero.
                double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
                if (nl > 0) nx /= nl, ny /= nl, nz /= nl;
                double wx, wy, wz;
                // The last three floats are the wind data. Without colours they repeat the
                // position. With them, red and green map from 0..1 to -2..2 and blue scales the
                // height: colour (0.75, 0.5, 0.1) at z = 2 gives (1, 0, 2).
                if (s[8] < 0) {
                    wx = x, wy = y, wz = z;
                } else {
                    wx = (s[8] - 0.5) * 4, wy = (s[9] - 0.5) * 4, wz = z * s[10] * 10;
                }
                // The uv is moved into the element's rectangle: with su = 0.25 and du = 0.5, u = 1
                // becomes 0.75. The order of these 11 values is the vertex layout that ASTRIDE,
                // makeFlip and the merged primitives rely on.
                for (double f : {x, y, z, nx, ny, nz, s[6] * su + du, s[7] * sv + dv, wx, wy, wz}) t.buf.push_back(float(f));
            }
            // A part's indices start at 0, so they are shifted past the vertices already in the
            // same buffer. The limit checked above means the mask drops nothing.
            for (uint16_t i : gb.indexes) t.idx.push_back(uint16_t((i + start) & 0xFFFF));
            // Packs the running totals after this part, vertices in the low 16 bits and triangles
            // in the high ones: 4 vertices and 2 triangles give 4 + 2 * 65536 = 131076.
            if (!isGround) parts.push_back(main.vertices() | int32_t((main.idx.size() / 3) << 16));
        }
    }
    // One more entry repeats the final total. addObject stops one short of the end of parts, so
    // without it the last textured part would not be drawn.
    parts.push_back(main.vertices() | int32_t((main.idx.size() / 3) << 16));
    auto a = rt::create<Asset>(name, std::move(main.buf), std::move(main.idx));
    a->bounds = bounds;
    a->res = res;
    a->parts = std::move(parts);
    a->textures = std::move(texs);
    if (hasGround) a->ground = rt::create<Asset>(rt::String("ground"), std::move(ground.buf), std::move(ground.idx));
    return a;
}

// Loads the numbered variants name01, name02 and so on until a number is missing, so a gap ends
// the list: with 01, 02 and 04 present, two are returned. The list is empty when 01 is missing.
std::vector<rt::Ref<Asset>> ZLevel3d::loadAssets(const rt::String& name, std::optional<bool> noGeometry, std::optional<bool> lowDetail) {
    std::vector<rt::Ref<Asset>> out;
    auto loader = hxd::Res::get_loader();
    for (int i = 1;; i++) {
        // Numbers below 10 are padded to two digits.
        std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        rt::String path = tilePath + name + rt::String(n.c_str()) + (lowDetail.value_or(false) ? rt::String("lod") : rt::String("")) +
                          rt::String(".FBX");
        rt::Ref<hxd::res::Any> r;
        try {
            r = loader->load(path);
        } catch (rt::Error& e) {
            if (!zlevel3d_assets::isNotFound(e)) throw;
            // A miss is how every list ends, so it is traced only when not even the first variant
            // exists.
            if (i == 1) rt::trace(rt::Value(e.message()));
            break;
        }
        // Runs outside the try, so an error raised while flattening goes to the caller instead of
        // being taken for the end of the list.
        out.push_back(loadAsset(r, noGeometry));
    }
    return out;
}

// Builds the mirror image of an asset in x, sharing its textures, parts and resource. Vertex and
// triangle counts do not change, which is why parts can be copied as it is.
rt::Ref<Asset> ZLevel3d::makeFlip(const rt::Ref<Asset>& a) {
    auto f = rt::create<Asset>(a->name, std::nullopt, std::vector<uint16_t>());
    f->textures = a->textures;
    f->parts = a->parts;
    f->res = a->res;
    if (a->bounds) {
        f->bounds = rt::create<h3d::col::Bounds>();
        f->bounds->load(*a->bounds);
        // Mirroring swaps the two ends: an x range of -1..3 becomes -3..1.
        f->bounds->xMin = -a->bounds->xMax;
        f->bounds->xMax = -a->bounds->xMin;
    }
    if (a->buf) {
        f->buf = *a->buf;
        // Steps one whole vertex at a time and negates the x of its position, the first of the 11
        // floats.
        for (size_t v = 0; v + ASTRIDE <= f->buf->size(); v += ASTRIDE) (*f->buf)[v] = -(*f->buf)[v];
        f->idx = a->idx;
        // A mirror reverses the winding of each triangle, so two of its corners are swapped to
        // keep the same side facing out: (0, 1, 2) becomes (0, 2, 1).
        for (size_t t = 0; t + 2 < f->idx.size(); t += 3) std::swap(f->idx[t + 1], f->idx[t + 2]);
    }
    // Linked both ways, so addObject finds the mirror on the next use instead of building it
    // again.
    a->flip = f;
    f->flip = a;
    return f;
}

// ---- materials and textures

void ZLevel3d::initShaders() {
    soilShader = rt::create<fx::SoilShader>();
    soilShader->tscale->set(0.5, 0.5, 0, 1);
    cliffShader = rt::create<fx::SoilShader>();
    cliffShader->set_isModel(true);
    soilShaders.push_back(soilShader);
    soilShaders.push_back(cliffShader);
}

void ZLevel3d::initMaterial(const rt::Ref<h3d::mat::Material>& mat) {
    h3d::mat::Pass* main = mat->mainPass();
    // Added before the early returns below, so decals and additive materials get the deformation
    // too.
    main->addShader(deform);
    if (main->getShader<h3d::shader::VolumeDecal>()) return;
    // Additive materials stop here and get no lights, shadow settings or depth pass from this
    // method.
    if (main->blendDst == h3d::mat::Blend::One) return;
    bool shadows = fx::Composite::Options::read().shadowsQuality >= 1 &&
                   (mat->name.isNull() || mat->name.indexOf(rt::String("noshade")) < 0);
    // Shadows need a quality of at least 1 and a name without "noshade"; an unnamed material
    // counts as shaded.
    mat->set_castShadows(shadows);
    mat->set_receiveShadows(shadows);
    main->enableLights = true;
    // Alpha-blended materials are lit and take shadows, but get no depth pass.
    if (main->blendDst == h3d::mat::Blend::OneMinusSrcAlpha) return;
    mat->allocPass(rt::String("depth"));
}

// Gives a repeating texture, preferring the compressed form. Returns null for a null name or a
// missing picture; an unsupported size is an error.
rt::Ref<h3d::mat::Texture> ZLevel3d::loadMaterial(const rt::String& name) {
    using namespace zlevel3d_assets;
    if (name.isNull()) return nullptr;
    if (auto t = Sprite3d::loadCompressedTexture(tilePath, name + rt::String(".jpg"))) {
        t->set_wrap(h3d::mat::Wrap::Repeat);
        return t;
    }
    rt::String path = tilePath + name + rt::String(".jpg");
    rt::Ref<hxd::res::Image> img;
    try {
        img = imageAt(path);
        auto sz = img->getSize();
        // A power of two shares no bit with the number below it: 512 & 511 is 0 and passes, while
        // 768 & 767 is 512 and is refused. The error thrown here is not a missing file, so the
        // catch below passes it on.
        if (sz->width != sz->height || sz->width <= 0 || (sz->width & (sz->width - 1)))
            rt::throwError(rt::Value("Size not supported {w : " + rt::Value(sz->width).toString() + ", h : " +
                                     rt::Value(sz->height).toString() + "} " + path));
    } catch (rt::Error& e) {
        if (!isNotFound(e)) throw;
        rt::trace(rt::Value(e.message()));
        return nullptr;
    }
    // The picture gets a texture of exactly its own size, because wrapping repeats the whole
    // texture and would bring in the neighbours in a shared atlas.
    auto t = rt::create<BigTexture>(int32_t(textures.size()), img->getSize()->width, true, 0);
    // Added at the back, so an atlas already at the front stays the one loadTexture fills.
    textures.push_back(t);
    t->add(img);
    t->done();
    t->tex->set_wrap(h3d::mat::Wrap::Repeat);
    return t->tex;
}

rt::Ref<BigTextureElement> ZLevel3d::loadTexture(const rt::String& name, const rt::Ref<hxd::res::Resource>& res,
                                                 std::optional<bool> allowMissing) {
    using namespace zlevel3d_assets;
    auto found = tload.find(name);
    // A null entry is not a hit: a name refused for its size goes through the whole lookup again.
    if (found != tload.end() && found->second) return found->second;
    rt::String file = baseName(name);
    rt::String path = tilePath + file;
    rt::Ref<hxd::res::Image> image;
    Game* g = Game::inst.get();
    // In this level and with this hero flag, a picture from the sibling folder is tried first:
    // "x/" becomes "x2/", so tilePath must end with its slash. If it is missing there, the
    // ordinary folder is used below.
    if (levelId() == rt::String("Capital") && g && g->state && (g->state->heroFlags.value_or(0) & (1 << int(EntityFlag::FAct3)))) {
        try {
            image = imageAt(tilePath.substr(0, tilePath.length() - 1) + rt::String("2/") + file);
        } catch (rt::Error& e) {
            if (!isNotFound(e)) throw;
        }
    }
    rt::Ref<BigTextureElement> result;
    if (auto t = Sprite3d::loadCompressedTexture(tilePath, file)) {
        // A compressed texture is used whole, with uvs from 0 to 1 and no atlas behind it. That is
        // why addObject checks both e->tex and e->t.
        result = rt::create<BigTextureElement>(nullptr, AtlasBlend::Normal, t, 0, 0, 1, 1);
        tload[name] = result;
        return result;
    }
    if (!image) {
        try {
            image = imageAt(path);
        } catch (rt::Error& e) {
            if (!isNotFound(e)) throw;
            // Nothing is traced or cached here, so the next request for the name searches again.
            if (allowMissing.value_or(false)) return nullptr;
            rt::trace(rt::Value(rt::String("Resource file not found '") + path + rt::String("' in (") +
                                (res ? res->entry->get_path() : tilePath) + rt::String(")")));
            image = imageAt(rt::String("extra/none.png"));
        }
    }
    bool glitch = deform->glitch;
    // With the glitch effect on, a cliff picture starts a smaller atlas of its own instead of
    // joining the current one.
    bool glitchCliff = glitch && (file.startsWith(rt::String("cliff0")) || file.endsWith(rt::String("cliff01.jpg")));
    int32_t size = glitchCliff ? 1024 : 2048;
    auto sz = image->getSize();
    // An image larger than any atlas is refused before anything is finished: it would close the
    // current atlas and open an empty one on every attempt.
    if (sz->width > size || sz->height > size) {
        rt::trace(rt::Value(rt::String("Texture too large for the atlas: ") + path));
        tload[name] = nullptr;
        return nullptr;
    }
    // An ordinary image tries the current atlas first. When it does not fit, add returns null, the
    // atlas is closed and a new one is opened below; a glitch cliff closes it without trying.
    if (!textures.empty() && !glitchCliff) {
        result = textures.front()->add(image);
        if (!result) textures.front()->done();
    } else if (!textures.empty()) {
        textures.front()->done();
    }
    if (!result) {
        auto t = rt::create<BigTexture>(int32_t(textures.size()), size, true, 0);
        if (glitch) t->tex->set_filter(h3d::mat::Filter::Nearest);
        // The front is the current atlas, so the new one goes there and receives the next images.
        textures.insert(textures.begin(), t);
        result = t->add(image);
    }
    tload[name] = result;
    return result;
}

// ---- placed objects

void ZLevel3d::addObject(TileInfos& infos, hxd::Rand& rand, int32_t kind, int32_t quarterTurns, bool flip, double x, double y) {
    using namespace zlevel3d_assets;
    // Places one object in a fixed order: name and properties, position, model, light, copies,
    // then the collision and curve stamp. A missing model skips the copies, but the light and the
    // stamp are still made. A negative kind is an empty tile.
    if (kind < 0) return;
    // The model is the tile's group, or else the object region that starts at the tile.
    auto obj = infos.objects.find(kind);
    rt::String name = infos.groups && size_t(kind) < infos.groups->groups.size() ? infos.groups->groups[size_t(kind)] : rt::String();
    rt::Value info = infos.groups && size_t(kind) < infos.groups->groupInfos.size() ? infos.groups->groupInfos[size_t(kind)] : rt::Value();
    if (name.isNull() && obj != infos.objects.end()) name = obj->second.name, info = obj->second.value;
    if (name.isNull()) return;
    rt::Ref<Chunk> chunk = getChunk(int32_t(x), int32_t(y));
    ObjectProps props = info.isNull() ? defaultProps : ObjectProps::read(info);
    // Seeding from the position gives an object the same random draws whatever was placed before
    // it. With a width of 100, x = 2.5 and y = 3 give 40 + 48 * 100 * 16 = 76840.
    rand.init(int32_t(x * 16) + int32_t(y * 16) * width * 16);
    double halfW = 0.5, h = 1;
    if (obj != infos.objects.end()) halfW = obj->second.w * 0.5, h = obj->second.h;
    double angle = props.r.value_or(0) + std::numbers::pi * quarterTurns * 0.5;
    double c = std::cos(angle), s = std::sin(angle);
    double ox = props.x.value_or(0), oy = props.y.value_or(0);
    // Finds the centre of the turned footprint, then adds the object's own offset turned by the
    // same angle. A 2 by 1 block is centred at (x + 1, y + 0.5), and after one quarter turn at (x
    // + 0.5, y + 1).
    double px = std::fabs(halfW * c - h * 0.5 * s) + x + (c * ox - s * oy);
    double py = std::fabs(h * 0.5 * c + halfW * s) + y + (s * ox + c * oy);
    int32_t base = heightAt(int64_t(int32_t(px)) + int64_t(width) * int32_t(py));
    double z = base + props.z.value_or(0);
    // Only the drawn height and the bridge height follow the water level; the light uses the plain
    // z.
    double zPlace = props.water ? z + waterLevel : z;
    auto found = assets.find(name);
    if (found == assets.end()) {
        // Animated objects, decals and models named by forceAnim are loaded without geometry and
        // become entities. The choice is cached under the group's name, so the first object placed
        // decides it for the later ones.
        bool noGeometry = props.anim.value_or(false) || props.decal.value_or(false) || forceAnim(name, props.scale);
        std::vector<rt::Ref<Asset>> list;
        try {
            if (!props.model.isNull())
                list = loadAssets(props.model, noGeometry, std::nullopt);
            else
                list.push_back(loadAsset(hxd::Res::load(tilePath + name + rt::String(".FBX")), noGeometry));
        } catch (rt::Error& e) {
            if (!isNotFound(e)) throw;
            rt::trace(rt::Value(e.message() + rt::String(" in ") + (props.model.isNull() ? name : props.model)));
            list.clear();
        }
        // An empty list is cached too, so a missing model is looked up and traced once.
        found = assets.emplace(name, std::move(list)).first;
    }
    auto& variants = found->second;
    if (props.light) {
        auto pl = rt::create<h3d::scene::PointLight>(root3d);
        pl->setPosition(px, py, z + 1);
        if (!props.color.isNull()) {
            // Read as hexadecimal with the top byte as the fourth component: "FF8000" gives red 1,
            // green 128/255, blue 0 and a fourth component of 0.
            uint32_t col = uint32_t(std::strtoul(props.color.utf8().c_str(), nullptr, 16));
            pl->get_color()->set(((col >> 16) & 255) / 255.0, ((col >> 8) & 255) / 255.0, (col & 255) / 255.0, (col >> 24) / 255.0);
        }
        // A hard light puts its falloff in the third parameter, a soft one in the second: a light
        // of 5 gives (0.2, 0, 0.2) or (0.2, 2, 0).
        if (props.hard.value_or(false))
            pl->pshader->params->set(0.2, 0, 1 / *props.light, 1);
        else
            pl->pshader->params->set(0.2, 10 / *props.light, 0, 1);
        lights.push_back(pl);
    }
    int32_t count = props.count.value_or(1);
    auto U = [&] { return rand.randomUnit(); };
    for (int32_t i = 0; i < count; i++) {
        int32_t v = rand.nextInt();
        if (variants.empty()) continue;
        rt::Ref<Asset> asset = variants[size_t(v % int32_t(variants.size()))];
        if (!asset) continue;
        // Only assets with buffers can be mirrored; entities are placed unflipped.
        if (flip && asset->buf) asset = asset->flip ? asset->flip : makeFlip(asset);
        double dir = 2 * std::numbers::pi * U();
        // Copies scatter around the centre by up to ray. The draws are made even when ray is
        // absent, and all copies then share the centre.
        double dist = U() * props.ray.value_or(0);
        double cx = px + std::cos(dir) * dist, cy = py + std::sin(dir) * dist;
        double W = U() * props.scale.value_or(0);
        // A copy that lands on a cell of another height is dropped, so the number placed can be
        // below count.
        if (heightAt(int64_t(int32_t(cx)) + int64_t(width) * int32_t(cy)) != base) continue;
        double rotation = angle;
        if (const TileProps* tp = infos.propsOf(kind); tp && tp->randomPos) {
            rotation = angle + 2 * std::numbers::pi * U();
            if (!props.scale) W = U() * 0.125;
        }
        // The random part is added to 1, so a scale of 0.25 gives sizes from 1 to 1.25.
        W += 1;
        if (asset->bounds && asset->buf) {
            double rc = std::cos(rotation), rs = std::sin(rotation);
            const auto& ab = *asset->bounds;
            // All eight corners are added, because after a turn any of them can be the outermost
            // in x or y.
            for (double bx : {ab.xMin, ab.xMax})
                for (double by : {ab.yMin, ab.yMax})
                    for (double bz : {ab.zMin, ab.zMax})
                        chunk->bounds->addPoint((bx * rc - by * rs) * W + cx, (bx * rs + by * rc) * W + cy, bz + base);
            int32_t prev = 0;
            for (size_t p = 0; p + 1 < asset->parts.size(); p++) {
                int32_t end = asset->parts[p];
                const rt::Ref<BigTextureElement>& e = p < asset->textures.size() ? asset->textures[p] : nullTextureElement;
                // The key separates what cannot share a draw: bit 0 is shadow, bit 1 water, bit 2
                // decal, then the blend from 8 up and the texture id from 64 up. Atlas 3 with
                // shadow gives 3 * 64 + 1024 + 1 = 1217, plus 8 times the blend. An unset shadow
                // counts as on.
                int key = (e && e->tex ? e->tex->id * 64 + 1024 : e && e->t ? e->t->id * 64 : 0) + int(e ? e->blend : AtlasBlend::Normal) * 8 +
                          (props.decal.value_or(false) ? 4 : 0) + (props.water ? 2 : 0) + (props.shadow == false ? 0 : 1);
                // The list is indexed by key and has null gaps. It must grow before the reference
                // below is taken, because resizing can move its elements.
                if (size_t(key) >= chunk->oprims.size()) chunk->oprims.resize(size_t(key) + 1);
                rt::Ref<h3d::prim::BigPrimitive>& prim = chunk->oprims[size_t(key)];
                // The first part with a key builds the mesh, material and shaders; later parts
                // with that key just add their geometry.
                if (!prim) {
                    prim = rt::create<h3d::prim::BigPrimitive>(ASTRIDE);
                    auto mat = rt::create<h3d::mat::Material>(e ? e->texture() : nullptr);
                    auto mesh = rt::create<h3d::scene::Mesh>(prim, mat, chunk->root);
                    h3d::mat::Pass* main = mat->mainPass();
                    if (props.water) {
                        auto ws = rt::create<fx::WaterShader>();
                        ws->set_animOnly(true);
                        main->addShader(ws);
                    } else if (props.decal.value_or(false)) {
                        main->addShader(rt::create<h3d::shader::VolumeDecal>(1.0, 1.0));
                    } else {
                        auto ws = rt::create<fx::WindShader>();
                        ws->set_platform(Game::inst && Game::inst->mode == Game::Platform);
                        main->addShader(ws);
                    }
                    int atlasId = e && e->tex ? e->tex->id : e && e->t ? e->t->id : 0;
                    mesh->name = rt::String("LevelMesh") + rt::Value(atlasId).toString() + rt::String(":") +
                                 rt::toValue(e ? e->blend : AtlasBlend::Normal).toString() +
                                 (props.water ? rt::String(" water") : rt::String("")) +
                                 (props.shadow == false || props.decal.value_or(false) ? rt::String(" noshade") : rt::String(""));
                    switch (e ? e->blend : AtlasBlend::Normal) {
                        case AtlasBlend::AlphaBlend: Sprite3d::initMaterial(*mat, Sprite3d::BlendMode::Alpha); break;
                        case AtlasBlend::KillAlpha:
                            if (auto* ts = main->getShader<h3d::shader::Texture>()) {
                                ts->set_killAlpha(true);
                                ts->killAlphaThreshold = 0.5;
                            }
                            break;
                        case AtlasBlend::Add:
                            mat->set_blendMode(h2d::BlendMode::Add);
                            main->blend(h3d::mat::Blend::One, h3d::mat::Blend::One);
                            // Additive parts leave the depth buffer alone, so they do not hide
                            // what is drawn behind them afterwards.
                            main->set_depthWrite(false);
                            break;
                        case AtlasBlend::Normal: break;
                    }
                    chunk->meshes.push_back(mesh);
                }
                // Splits the packed totals into a start and a length. From 4 vertices and 2
                // triangles to 10 and 5, this part has 6 vertices and 3 triangles. The totals
                // never shrink, so the low half does not borrow from the high one.
                int32_t sv = prev & 0xFFFF, st = prev >> 16, ev = (end - prev) & 0xFFFF, et = (end - prev) >> 16;
                // Positions are relative to the chunk, because the mesh hangs under the chunk's
                // root.
                prim->addSub(*asset->buf, asset->idx, sv, st, ev, et, cx - chunk->x, cy - chunk->y, zPlace, rotation, W, ASTRIDE, 0,
                             0, props.wind.value_or(0));
                prev = end;
            }
        } else if (!asset->buf && asset->res) {
            auto e = rt::create<ent::Asset3D>(asset->res, cx, cy, rotation, W);
            e->sprite->set_z(zPlace);
            auto* s3 = dynamic_cast<Sprite3d*>(e->sprite.get());
            if (props.decal.value_or(false) && s3 && s3->obj) {
                auto b = s3->obj->getBounds();
                std::vector<rt::Ref<h3d::mat::Material>> mats;
                s3->obj->getMaterials(mats);
                for (auto& m : mats) {
                    m->set_castShadows(false);
                    m->set_receiveShadows(false);
                    h3d::mat::Pass* main = m->mainPass();
                    main->enableLights = true;
                    auto sh = rt::create<h3d::shader::Shadow>();
                    sh->set_perPixel(true);
                    main->addShader(sh);
                    // The decal's volume takes its width and depth from the bounds of the loaded
                    // object.
                    main->addShader(rt::create<h3d::shader::VolumeDecal>(b->xMax - b->xMin, b->yMax - b->yMin));
                    main->setPassName(rt::String("decal"));
                    // The bits for red, green and blue (1 + 2 + 4), so the target's alpha is left
                    // unchanged.
                    main->set_colorMask(7);
                    for (const char* n : {"alphaLum", "depth"})
                        while (auto* p = m->getPass(rt::String(n))) {
                            // getPass can return the main pass itself; stopping there keeps it and
                            // ends the loop.
                            if (p == main) break;
                            m->removePass(rt::Ref<h3d::mat::Pass>(p));
                        }
                }
            }
            chunk->entities.push_back(e);
        }
    }
    // Collision stamp.
    TileSet block;
    if (obj != infos.objects.end())
        block = obj->second;
    else
        block.x = infos.stride ? kind % infos.stride : 0, block.y = infos.stride ? kind / infos.stride : 0, block.w = 1, block.h = 1;
    // Adding 0.4 before cutting off the fraction moves 2.7 up to 3 but leaves 2.5 at 2.
    int32_t ax = int32_t(x + 0.4), ay = int32_t(y + 0.4);
    switch (quarterTurns) {
        // Turning sends some of the block's cells to negative offsets, so the origin moves to
        // compensate: a block 3 high turned once covers offsets 0 to -2 in x, and ax moves by 2.
        case 1: ax += block.h - 1; break;
        case 2: ax += block.w - 1, ay += block.h - 1; break;
        case 3: ay += block.w - 1; break;
        default: break;
    }
    int64_t cells = int64_t(std::max(0, width)) * std::max(0, height);
    for (int j = 0; j < block.h; j++)
        for (int i = 0; i < block.w; i++) {
            const TileProps* tp = infos.propsOf(i + block.x + infos.stride * (block.y + j));
            // Rounds to the nearest cell, since the cosine of a quarter turn is a tiny number and
            // not exactly 0. The angle includes the object's own rotation, so that turns the stamp
            // as well.
            int32_t col = ax + rt::clampToInt(std::floor(c * i - s * j + 0.5)), row = ay + rt::clampToInt(std::floor(c * j + s * i + 0.5));
            // A stamp never writes outside the grid.
            if (col < 0 || row < 0 || col >= width || row >= height) continue;
            int32_t cell = col + row * width;
            if (cell >= cells) continue;
            if (tp && !tp->collide.isNull()) {
                // The tile's collision is written for the unturned picture, so its direction turns
                // with the object.
                rt::String k = turnKind(tp->collide, quarterTurns);
                if (k == rt::String("Bridge")) {
                    extraCollide->set(cell, CollideKind::Bridge);
                    // Cells added by growing the list get -100, which bridgeAt then returns for
                    // them instead of its neutral 0.
                    if (size_t(cell) >= bridgeHeight.size()) bridgeHeight.resize(size_t(cell) + 1, -100.0);
                    bridgeHeight[size_t(cell)] = std::floor(zPlace + 0.5);
                    CollideKind t = collideTag->at(cell);
                    // A one-sided tag already on the cell is cleared under a bridge; other tags
                    // stay.
                    if (t == CollideKind::Top || t == CollideKind::Right || t == CollideKind::Bottom || t == CollideKind::Left)
                        collideTag->set(cell, CollideKind::No);
                } else if (k == rt::String("Custom")) {
                    extraCollide->set(cell, CollideKind::Custom);
                } else {
                    collideTag->set(cell, collideKindOf(k));
                }
            }
            // The curve goes to each cell of the block inside the grid, whether or not its tile
            // has a collision.
            if (props.height) {
                Curve cv;
                cv.x = ax, cv.y = ay;
                if (quarterTurns == 1) cv.x -= block.w * 0.5;
                if (quarterTurns == 3) cv.y -= block.h * 0.5;
                // An odd number of turns exchanges the sides: a 4 by 2 block covers 2 by 4.
                bool swap = quarterTurns == 1 || quarterTurns == 3;
                cv.w = swap ? block.h : block.w;
                cv.h = swap ? block.w : block.h;
                cv.height = *props.height;
                // True near 0 and 180 degrees, where the cosine is close to 1 or -1; false at a
                // quarter turn.
                cv.vert = std::fabs(std::cos(angle)) > 0.9;
                cv.inv = props.inverseCurve.value_or(false);
                if (props.curve.isNull() || props.curve == rt::String("flat"))
                    cv.curve = CurveKind::Flat;
                else if (props.curve == rt::String("linear"))
                    cv.curve = CurveKind::Linear;
                else if (props.curve == rt::String("sin"))
                    cv.curve = CurveKind::Sinus;
                else
                    rt::throwError(rt::Value("Unknown curve " + props.curve + " for #" + rt::Value(kind).toString()));
                if (size_t(cell) >= curves.size()) curves.resize(size_t(cell) + 1);
                // A later object on the same cell replaces the curve.
                curves[size_t(cell)] = cv;
            }
        }
}

}  // namespace map
