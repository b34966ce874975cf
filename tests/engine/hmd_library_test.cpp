// The HMD library and the model primitive over synthetic files written by the project's writer:
// buffers in a requested layout (ranges, renumbering, defaults, packed words), the primitive's
// upload, ranges and inputs, its collider and normals, materials with their textures, and the
// object tree.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "failure.h"
#include "h3d/Vector.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/anim/Skin.h"
#include "h3d/col/Bounds.h"
#include "h3d/col/ObjectCollider.h"
#include "h3d/col/Polygon.h"
#include "h3d/col/Ray.h"
#include "h3d/mat/Defaults.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/prim/HMDModel.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Skin.h"
#include "h3d/shader/VolumeDecal.h"
#include "hmd_fixtures.h"
#include "hxd/fmt/hmd/Library.h"
#include "hxd/res/Model.h"
#include "recording_driver.h"
#include "rt/Class.h"

namespace hmd_library_test {

using namespace hmdtest;
using h3d::prim::HMDModel;
using test::failure;

namespace {

// Eight vertices of position (v, 10 + v, 20 + v), uv (30 + v, 40 + v) and a packed word of the bytes
// v + 1, v + 2, v + 3, 0; index groups {0, 1, 2} and {5, 2, 5, 7}.
Geometry packedGeometry(Block& data) {
    Geometry g;
    g.vertexCount = 8;
    g.vertexStride = 6;
    g.vertexFormat = {{"position", 3}, {"uv", 2}, {"indexes", 9}};
    g.vertexPosition = data.pos();
    for (int v = 0; v < 8; v++) {
        for (float f : {float(v), 10.f + v, 20.f + v, 30.f + v, 40.f + v}) data.f32(f);
        data.bytes.insert(data.bytes.end(), {uint8_t(v + 1), uint8_t(v + 2), uint8_t(v + 3), 0});
    }
    g.indexCounts = {3, 4};
    g.indexPosition = data.pos();
    for (int i : {0, 1, 2, 5, 2, 5, 7}) data.u16(i);
    g.bounds = {0, 10, 20, 7, 17, 27};
    return g;
}

// A library over a file written from d, whose data block is `data`.
rt::Ref<Library> open(const rt::Ref<Data>& d, const Block& data) {
    d->data = rt::Bytes::of(data.bytes);
    auto file = writeFile(*d);
    return rt::create<Library>(entryOf(file), readFile(file));
}

rt::Ref<Library> packedLibrary() {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    d->geometries.push_back(packedGeometry(data));
    d->models.push_back(model("Packed", -1, 0, std::vector<int>{}));
    return open(d, data);
}

}  // namespace

TEST(HmdLibrary, BuffersInTheRequestedLayout) {
    auto lib = packedLibrary();
    const Geometry& g = lib->header->geometries[0];

    // The whole geometry: every vertex in order, every index as stored.
    auto all = lib->getBuffers(g, {{"uv", 2}, {"position", 3}});
    ASSERT_EQ(all.vertexes.size(), 8u * 5);
    EXPECT_EQ((std::vector<float>(all.vertexes.begin(), all.vertexes.begin() + 10)),
              (std::vector<float>{30, 40, 0, 10, 20, 31, 41, 1, 11, 21}));
    EXPECT_EQ(all.indexes, (std::vector<uint16_t>{0, 1, 2, 5, 2, 5, 7}));

    // Group 1 (indexes 5, 2, 5, 7): vertices 5, 2, 7 renumbered by first use.
    auto group = lib->getBuffers(g, {{"position", 1}}, std::nullopt, 1);
    EXPECT_EQ(group.vertexes, (std::vector<float>{5, 2, 7}));
    EXPECT_EQ(group.indexes, (std::vector<uint16_t>{0, 1, 0, 2}));
    // Group 0 of a geometry of two groups is a group, not the whole.
    EXPECT_EQ(lib->getBuffers(g, {{"position", 1}}, std::nullopt, 0).vertexes, (std::vector<float>{0, 1, 2}));

    // A missing input with a default gives the default's first words for every vertex.
    std::vector<rt::Ref<h3d::Vector>> defs = {nullptr, rt::create<h3d::Vector>(1, 1, 1, 1)};
    auto colored = lib->getBuffers(g, {{"position", 1}, {"color", 3}}, defs, 1);
    EXPECT_EQ(colored.vertexes, (std::vector<float>{5, 1, 1, 1, 2, 1, 1, 1, 7, 1, 1, 1}));

    // The packed word goes through bit for bit.
    auto words = lib->getBuffers(g, {{"indexes", 9}});
    int32_t w;
    std::memcpy(&w, &words.vertexes[3], 4);
    EXPECT_EQ(w, 0x060504);
    EXPECT_EQ(lib->ftoint32(words.vertexes[0]), 0x030201);

    struct Bad {
        std::vector<GeometryFormat> format;
        std::optional<int> material;
        const char* message;
    };
    for (const Bad& b : std::vector<Bad>{
             {{{"uv", 3}}, std::nullopt, "Requested uv data has only 2 regs instead of 3 in model.FBX"},
             {{{"color", 3}}, std::nullopt, "Missing required color in model.FBX"},
             {{{"position", 3}}, 2, "Invalid HMD data: material group 2 in model.FBX"},
         })
        EXPECT_EQ(failure([&] { lib->getBuffers(g, b.format, std::nullopt, b.material); }), b.message);
}

TEST(HmdLibrary, SingleGroupAndBadIndexes) {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    Geometry g;
    g.vertexCount = 3;
    g.vertexStride = 1;
    g.vertexFormat = {{"position", 1}};
    g.vertexPosition = data.pos();
    for (float f : {7.f, 8.f, 9.f}) data.f32(f);
    g.indexCounts = {6};
    g.indexPosition = data.pos();
    for (int i : {2, 1, 2, 0, 1, 3}) data.u16(i);  // 3 is past the vertices
    d->geometries.push_back(g);
    auto lib = open(d, data);
    // Material 0 of one group is the whole geometry: no renumbering, indexes as stored.
    auto all = lib->getBuffers(lib->header->geometries[0], {{"position", 1}}, std::nullopt, 0);
    EXPECT_EQ(all.vertexes, (std::vector<float>{7, 8, 9}));
    EXPECT_EQ(all.indexes, (std::vector<uint16_t>{2, 1, 2, 0, 1, 3}));
    // Renumbering follows the indexes, so one past the vertices is refused.
    lib->header->geometries[0].indexCounts = {3, 3};
    EXPECT_EQ(failure([&] { lib->getBuffers(lib->header->geometries[0], {{"position", 1}}, std::nullopt, 1); }),
              "Invalid HMD data: model.FBX geometry 0: index 3 of 3 vertices");
}

// Indexes the file gives are checked against the vertices when the model is loaded and again
// when its blocks are uploaded: one past them would draw a stray triangle from outside the buffer.
TEST(HmdLibrary, IndexesPastTheVerticesFailTheLoadAndTheUpload) {
    rectest::RecordingEngine re;
    re.driver->setInputs({"position"});
    for (int bad : {3, 65535}) {
        auto d = rt::create<Data>();
        d->version = 2;
        Block data;
        d->geometries.push_back(geometry(data, 3, {6}));
        d->materials = {material("m")};
        d->models.push_back(model("A", -1, 0, std::vector<int>{0}));
        data.bytes[size_t(d->geometries[0].indexPosition + 8)] = uint8_t(bad);
        data.bytes[size_t(d->geometries[0].indexPosition + 9)] = uint8_t(bad >> 8);
        auto lib = open(d, data);
        std::string text = "Invalid HMD data: model.FBX geometry 0: index " + std::to_string(bad) + " of 3 vertices";
        EXPECT_EQ(failure([&] { lib->makePrimitive(0); }), text);
        EXPECT_EQ(failure([&] { lib->makeObject(); }), text);
        // A primitive made without the library's check still refuses to upload them.
        auto p = rt::create<HMDModel>(lib->header->geometries[0], lib->header->dataPosition, lib);
        EXPECT_EQ(failure([&] { p->render(*re.engine); }), text);
        EXPECT_TRUE(re.driver->draws.empty());
        EXPECT_EQ(failure([&] { p->render(*re.engine); }), text) << "nothing half made is drawn later";
    }
}

// A vertex stride of 0 would walk millions of vertices read from no bytes, and a block the data
// cannot hold would be allocated whole before the read fails: both are refused before any read.
TEST(HmdLibrary, GeometriesThatDoNotFitTheDataBlockAreRefused) {
    struct Case {
        const char* name;
        std::function<void(Geometry&)> lie;
        const char* text;
    } cases[] = {
        {"stride 0", [](Geometry& g) { g.vertexStride = 0, g.vertexFormat.clear(), g.vertexCount = 1 << 20; },
         "Invalid HMD data: model.FBX geometry 0: vertex stride 0 with 1048576 vertices"},
        {"vertices past the data", [](Geometry& g) { g.vertexCount = 1 << 20; },
         "Invalid HMD data: model.FBX geometry 0: vertex data outside the data block"},
        {"indexes past the data", [](Geometry& g) { g.indexCounts = {3, 1 << 22}; },
         "Invalid HMD data: model.FBX geometry 0: index data outside the data block"},
    };
    std::vector<rt::Ref<h3d::Vector>> defs = {rt::create<h3d::Vector>(1, 1, 1, 1)};
    for (auto& c : cases) {
        auto lib = packedLibrary();
        Geometry& g = lib->header->geometries[0];
        c.lie(g);
        EXPECT_EQ(failure([&] { lib->getBuffers(g, {{"color", 3}}, defs); }), c.text) << c.name;
        EXPECT_EQ(failure([&] { lib->getBuffers(g, {{"color", 3}}, defs, 0); }), c.text) << c.name;
        EXPECT_EQ(failure([&] { lib->makePrimitive(0); }), c.text) << c.name;
    }
}

TEST(HmdLibrary, ModelPrimitiveRangesAndInputs) {
    rectest::RecordingEngine re;
    re.driver->setInputs({"uv", "position", "normal"});
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    d->geometries.push_back(geometry(data, 6, {6, 9, 3}));
    d->models.push_back(model("A", -1, 0, std::vector<int>{}));
    auto lib = open(d, data);
    auto p = lib->makePrimitive(0);
    EXPECT_EQ(lib->makePrimitive(0).get(), p.get()) << "cached";
    EXPECT_EQ(p->triCount(), 6);
    EXPECT_EQ(p->getBounds()->xMax, 1);

    // A fresh model draws material 0 alone first, then everything.
    p->render(*re.engine);
    EXPECT_EQ(p->indexesTriPos, (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(p->indexCount, 18);
    p->render(*re.engine);
    p->selectMaterial(1);
    p->render(*re.engine);
    p->render(*re.engine);
    p->selectMaterial(3);  // past the groups: nothing
    p->render(*re.engine);
    auto& draws = re.driver->draws;
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].startIndex, 0);
    EXPECT_EQ(draws[0].triangles, 2);
    EXPECT_EQ(draws[1].startIndex, 0);
    EXPECT_EQ(draws[1].triangles, 6);
    EXPECT_EQ(draws[2].startIndex, 6);
    EXPECT_EQ(draws[2].triangles, 3);
    EXPECT_EQ(draws[3].triangles, 6);

    // One buffer for every input, at offsets 0, 3 and 6 of an 8-value vertex, in the program's order.
    ASSERT_EQ(draws[0].multi.size(), 3u);
    EXPECT_EQ(draws[0].multi[0].second, 6);
    EXPECT_EQ(draws[0].multi[1].second, 0);
    EXPECT_EQ(draws[0].multi[2].second, 3);
    EXPECT_EQ(draws[0].multi[0].first, draws[0].multi[1].first);
    // The blocks are uploaded as stored.
    auto& vb = re.driver->vertexData.at(draws[0].multi[0].first);
    EXPECT_EQ(vb.size(), 6u * 8);
    EXPECT_EQ(vb[9], 4.5f);
    auto& ib = re.driver->indexData.at(draws[0].indexes);
    EXPECT_EQ(ib[17], 17 % 6);

    // An input the file lacks fails the draw.
    re.driver->setInputs({"position", "color"});
    EXPECT_EQ(failure([&] { p->render(*re.engine); }), "Buffer color is not available");
    // Freed buffers are read again from the file at the next draw.
    p->dispose();
    re.driver->setInputs({"position"});
    p->render(*re.engine);
    EXPECT_EQ(re.driver->draws.back().triangles, 6);
}

TEST(HmdLibrary, ColliderAndRecomputedNormals) {
    rectest::RecordingEngine re;
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    // A unit square in z = 0 made of two triangles whose shared corners are stored twice.
    Geometry g;
    g.vertexCount = 6;
    g.vertexStride = 3;
    g.vertexFormat = {{"position", 3}};
    g.vertexPosition = data.pos();
    for (float f : {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}) data.f32(f);
    g.indexCounts = {6};
    g.indexPosition = data.pos();
    for (int i : {0, 1, 2, 3, 4, 5}) data.u16(i);
    g.bounds = {0, 0, 0, 1, 1, 0};
    d->geometries.push_back(g);
    d->models.push_back(model("First", -1, 0, std::vector<int>{}));
    d->models.push_back(model("Second", -1, 0, std::vector<int>{}));
    auto lib = open(d, data);
    auto p = lib->makePrimitive(0);

    auto c = p->getCollider();
    EXPECT_EQ(p->getCollider(), c);
    auto down = rt::create<h3d::col::Ray>();
    down->px = 0.25, down->py = 0.25, down->pz = 5, down->lx = 0, down->ly = 0, down->lz = -1;
    EXPECT_NEAR(c->rayIntersection(*down, true), 5, 1e-6);
    auto miss = rt::create<h3d::col::Ray>();
    miss->px = 3, miss->py = 3, miss->pz = 5, miss->lx = 0, miss->ly = 0, miss->lz = -1;
    EXPECT_LT(c->rayIntersection(*miss, true), 0);
    // Both models draw this geometry: the later one names it.
    auto* poly = dynamic_cast<h3d::col::OptimizedCollider*>(c.get());
    ASSERT_TRUE(poly);
    auto* exact = dynamic_cast<h3d::col::PolygonBuffer*>(poly->b.get());
    ASSERT_TRUE(exact);
    EXPECT_EQ(rt::getField(exact->source, "geometryName").toString().utf8(), "Second");

    // Welded positions share one normal: +z for every vertex of the flat square.
    re.driver->setInputs({"position", "normal"});
    p->recomputeNormals();
    p->render(*re.engine);
    auto& normal = re.driver->draws.back().multi.at(1);
    EXPECT_EQ(normal.second, 0);
    auto& n = re.driver->vertexData.at(normal.first);
    for (int v = 0; v < 6; v++) {
        EXPECT_NEAR(n[size_t(3 * v)], 0, 1e-6);
        EXPECT_NEAR(n[size_t(3 * v + 2)], 1, 1e-6) << v;
    }
    // They come back after the buffers are read again.
    p->dispose();
    p->render(*re.engine);
    EXPECT_EQ(p->normalsRecomputed.utf8(), "normal");
}

TEST(HmdLibrary, MaterialsAndTheirTextures) {
    rectest::RecordingEngine re;
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    d->geometries.push_back(geometry(data, 3, {3}));
    Material plain = material("plain");  // texture "plain.png", Alpha, Back
    Material flagged = material("flagged");
    flagged.diffuseTexture = "missing.png";
    flagged.specularTexture = "spec.png";
    flagged.normalMap = "missing-normal.png";
    flagged.culling = h3d::mat::Face::None;
    flagged.killAlpha = 0.25;
    flagged.props = std::vector<Property>{{Property::HasMaterialFlags}, {Property::HasExtraTextures}};
    flagged.flags = bit(MaterialFlag::CastShadows) | bit(MaterialFlag::TextureWrap);
    Material ignored = material("ignored");  // flags without the property that enables them
    ignored.flags = bit(MaterialFlag::CastShadows) | bit(MaterialFlag::ReceiveShadows);
    d->materials = {plain, flagged, ignored};
    d->models.push_back(model("A", -1, 0, std::vector<int>{0}));
    auto lib = open(d, data);

    std::vector<std::string> asked;
    auto plainTex = rt::create<h3d::mat::Texture>(4, 4);
    auto specTex = rt::create<h3d::mat::Texture>(4, 4);
    TextureLoader loader = [&](const rt::String& path) -> rt::Ref<h3d::mat::Texture> {
        asked.push_back(path.utf8());
        if (path.utf8() == "plain.png") return plainTex;
        if (path.utf8() == "spec.png") return specTex;
        return nullptr;
    };
    const Model& m = lib->header->models[0];
    auto a = lib->makeMaterial(m, 0, loader);
    EXPECT_EQ(a->name.utf8(), "plain");
    EXPECT_EQ(a->get_texture().get(), plainTex.get());
    EXPECT_EQ(a->blendMode, h2d::BlendMode::Alpha);
    EXPECT_EQ(a->mainPass()->culling, h3d::mat::Face::Back);
    EXPECT_FALSE(a->castShadows);

    auto b = lib->makeMaterial(m, 1, loader);
    EXPECT_EQ(asked, (std::vector<std::string>{"plain.png", "missing.png", "spec.png", "missing-normal.png"}));
    // A diffuse texture the loader lacks is opaque magenta; the other two have no fallback.
    EXPECT_EQ(b->get_texture().get(), h3d::mat::Texture::fromColor(0xFF00FF).get());
    EXPECT_EQ(b->get_specularTexture().get(), specTex.get());
    EXPECT_FALSE(b->get_normalMap());
    EXPECT_EQ(b->mainPass()->culling, h3d::mat::Face::None);
    auto* ts = b->mainPass()->getShader<h3d::shader::Texture>();
    ASSERT_TRUE(ts);
    EXPECT_TRUE(ts->killAlpha);
    EXPECT_EQ(ts->killAlphaThreshold, 0.25);
    EXPECT_FALSE(b->mainPass()->enableLights);
    EXPECT_TRUE(b->castShadows);
    EXPECT_FALSE(b->receiveShadows);
    EXPECT_EQ(b->get_texture()->wrap, h3d::mat::Wrap::Repeat);
    b->get_texture()->set_wrap(h3d::mat::Wrap::Clamp);  // the fallback is shared

    auto c = lib->makeMaterial(m, 2, loader);
    auto fresh = rt::create<h3d::mat::Material>(nullptr);
    EXPECT_EQ(c->castShadows, fresh->castShadows);
    EXPECT_EQ(c->receiveShadows, fresh->receiveShadows);
    EXPECT_EQ(c->mainPass()->enableLights, fresh->mainPass()->enableLights);
}

TEST(HmdLibrary, AVolumeDecalMaterialGetsTheDecalOfItsGeometrysBounds) {
    rectest::RecordingEngine re;
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    d->geometries.push_back(geometry(data, 3, {3}));
    d->geometries[0].bounds = {-1, -2, 0, 3, 4, 1};
    Material decal = material("decal");
    decal.props = std::vector<Property>{{Property::HasMaterialFlags}};
    decal.flags = bit(MaterialFlag::IsVolumeDecal);
    Material unflagged = material("unflagged");
    d->materials = {decal, unflagged};
    d->models.push_back(model("A", -1, 0, std::vector<int>{0}));
    auto lib = open(d, data);

    std::vector<double> sizes;
    auto saved = h3d::mat::Defaults::makeVolumeDecal;
    h3d::mat::Defaults::makeVolumeDecal = [&](const h3d::col::Bounds& b) {
        sizes = {b.xMin, b.yMin, b.xMax, b.yMax};
        return saved(b);
    };
    const Model& m = lib->header->models[0];
    auto a = lib->makeMaterial(m, 0, nullptr);
    auto b = lib->makeMaterial(m, 1, nullptr);
    h3d::mat::Defaults::makeVolumeDecal = saved;
    EXPECT_EQ(sizes, (std::vector<double>{-1, -2, 3, 4}));
    EXPECT_TRUE(a->mainPass()->getShader<h3d::shader::VolumeDecal>());
    EXPECT_FALSE(b->mainPass()->getShader<h3d::shader::VolumeDecal>());
}

TEST(HmdLibrary, ObjectTreeAndProperties) {
    rectest::RecordingEngine re;
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    d->geometries.push_back(geometry(data, 8, {36}));
    d->geometries.push_back(geometry(data, 6, {6, 3}));
    d->materials = {material("one"), material("two")};
    d->models.push_back(model("Root", -1, -1, std::nullopt));
    d->models.push_back(model("Single", 0, 0, std::vector<int>{1}));
    d->models.push_back(model("Multi", 1, 1, std::vector<int>{0, 1}));
    d->models.push_back(model("OtherRoot", -1, -1, std::nullopt));
    d->models.push_back(model("Ahead", 5, -1, std::nullopt));  // its parent comes later
    Model cam = model("Camera", 3, -1, std::nullopt);
    cam.props = std::vector<Property>{Property::cameraFOVY(35)};
    d->models.push_back(cam);
    auto lib = open(d, data);

    auto root = lib->makeObject();
    EXPECT_EQ(root->name.utf8(), "Root");
    EXPECT_TRUE(root->get_posChanged());
    ASSERT_EQ(root->numChildren(), 1);
    auto single = root->getChildAt(0);
    auto* mesh = single->asMesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(single->getClass(), &h3d::scene::Mesh::staticClass());
    EXPECT_EQ(mesh->material->name.utf8(), "two");
    EXPECT_EQ(mesh->material->get_texture().get(), h3d::mat::Texture::fromColor(0xFF00FF).get());
    EXPECT_EQ(mesh->primitive.get(), lib->makePrimitive(0).get());
    EXPECT_EQ(single->defaultTransform->_41, 1);
    EXPECT_EQ(single->defaultTransform->_43, 3);
    EXPECT_EQ(single->defaultTransform->_11, 1);
    auto* multi = dynamic_cast<h3d::scene::MultiMaterial*>(single->getChildAt(0).get());
    ASSERT_TRUE(multi);
    ASSERT_EQ(multi->materials.size(), 2u);
    EXPECT_EQ(multi->materials[1]->name.utf8(), "two");
    EXPECT_EQ(multi->name.utf8(), "Multi");
    EXPECT_EQ(multi->getChildAt(0), nullptr);

    EXPECT_EQ(lib->getModelProperty("Camera", Property::cameraFOVY(0)).toFloat(), 35);
    EXPECT_EQ(lib->getModelProperty("Root", Property::cameraFOVY(0), rt::Value(60.0)).toFloat(), 60);
    EXPECT_TRUE(lib->getModelProperty("Root", Property::cameraFOVY(0)).isNull());
    EXPECT_EQ(lib->getModelProperty("Nobody", Property::cameraFOVY(0), rt::Value(50.0)).toFloat(), 50);
    EXPECT_EQ(failure([&] { lib->getModelProperty("Nobody", Property::cameraFOVY(0)); }), "Model Nobody not found in model.FBX");

    d->models.clear();
    auto empty = open(d, data);
    EXPECT_EQ(failure([&] { empty->makeObject(); }), "This file does not contain any model in model.FBX");
}

TEST(HmdLibrary, ModelObjectsFreeWhatTheyMade) {
    rectest::RecordingEngine re;
    re.driver->setInputs({"position", "normal", "uv"});
    h3d::mat::Texture::fromColor(0xFF00FF);  // the engine's shared fallback stays
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    d->geometries.push_back(geometry(data, 6, {6, 3}));
    d->materials = {material("one"), material("two")};
    d->models.push_back(model("Multi", -1, 0, std::vector<int>{0, 1}));
    d->data = rt::Bytes::of(data.bytes);
    auto file = writeFile(*d);
    int before = rt::Object::liveObjects();
    int vbufs = re.driver->liveVertexBuffers;
    {
        auto res = rt::create<hxd::res::Model>(entryOf(file));
        auto obj = res->toHmd()->makeObject();
        auto* mesh = obj->asMesh();
        for (int k = 0; k < 2; k++) {
            mesh->primitive->selectMaterial(k);
            mesh->primitive->render(*re.engine);
        }
        EXPECT_GT(re.driver->liveVertexBuffers, vbufs);
        obj->dispose();
    }
    EXPECT_EQ(re.driver->liveVertexBuffers, vbufs);
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

namespace {

// Three vertices of position, weights and a packed joint word; a skin of Root > Arm > Hand where
// Arm and Hand bind (palette 0 and 1), split in two groups; joint bytes given per vertex.
rt::Ref<Library> skinnedLibrary(std::vector<std::array<uint8_t, 3>> joints) {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    Geometry g;
    g.vertexCount = 3;
    g.vertexStride = 7;
    g.vertexFormat = {{"position", 3}, {"weights", 3}, {"indexes", 9}};
    g.vertexPosition = data.pos();
    for (int v = 0; v < 3; v++) {
        for (float f : {float(v), 0.f, 0.f, 0.5f, 0.25f + 0.125f * v, 0.25f - 0.125f * v}) data.f32(f);
        data.bytes.insert(data.bytes.end(), {joints[size_t(v)][0], joints[size_t(v)][1], joints[size_t(v)][2], 0});
    }
    g.indexCounts = {3};
    g.indexPosition = data.pos();
    for (int i : {0, 1, 2}) data.u16(i);
    d->geometries.push_back(g);
    d->materials = {material("skin")};
    Model m = model("Body", -1, 0, std::vector<int>{0});
    Skin s;
    s.name = "BodySkin";
    SkinJoint root, arm, hand;
    root.name = "Root";
    root.position = {0, 0, 1, 0, 0, 0, 1, 1, 1};
    arm.name = "Arm";
    arm.parent = 0;
    arm.position = {0, 1, 0, 0, 0, 0, 2, 2, 2};
    arm.bind = 0;
    arm.transpos = Position{0, -1, -1, 0, 0, 0, 0.5, 0.5, 0.5};
    hand.name = "Hand";
    hand.parent = 1;
    hand.position = {0, 2, 0, 0, 0, 0, 1, 1, 1};
    hand.bind = 1;
    hand.transpos = Position{0, -3, -1, 0, 0, 0, 1, 1, 1};
    s.joints = {root, arm, hand};
    s.split = std::vector<SkinSplit>{{0, {2, 1}}, {1, {1}}};
    m.skin = s;
    d->models.push_back(m);
    return open(d, data);
}

}  // namespace

TEST(HmdLibrary, SkinsFromRecords) {
    rectest::RecordingEngine re;
    auto lib = skinnedLibrary({{{1, 0, 0}}, {{0, 1, 0}}, {{1, 1, 0}}});
    const Model& m = lib->header->models[0];
    auto s = lib->makeSkin(*m.skin);
    EXPECT_EQ(lib->makeSkin(*m.skin).get(), s.get()) << "cached by name";
    EXPECT_EQ(s->name.utf8(), "BodySkin");
    EXPECT_EQ(s->bonesPerVertex, 3);
    ASSERT_EQ(s->allJoints.size(), 3u);
    auto &root = *s->allJoints[0], &arm = *s->allJoints[1], &hand = *s->allJoints[2];
    EXPECT_EQ(s->rootJoints.size(), 1u);
    EXPECT_EQ(s->rootJoints[0].get(), &root);
    EXPECT_EQ(arm.parent, &root);
    EXPECT_EQ(hand.parent, &arm);
    EXPECT_EQ(root.subs.at(0).get(), &arm);
    EXPECT_EQ(hand.index, 2);
    EXPECT_EQ(root.bindIndex, -1);
    EXPECT_FALSE(root.transPos);
    EXPECT_EQ(hand.bindIndex, 1);
    ASSERT_EQ(s->boundJoints.size(), 2u);
    EXPECT_EQ(s->boundJoints[0].get(), &arm);
    EXPECT_EQ(s->namedJoints.at("Hand").get(), &hand);
    // The default pose scales then translates; the bind matrix scales the translation too.
    EXPECT_EQ(arm.defMat->_11, 2);
    EXPECT_EQ(arm.defMat->_42, 1);
    EXPECT_EQ(arm.transPos->_11, 0.5);
    EXPECT_EQ(arm.transPos->_42, -0.5);
    ASSERT_TRUE(s->splitJoints);
    ASSERT_EQ(s->splitJoints->size(), 2u);
    EXPECT_EQ((*s->splitJoints)[0].joints.at(0).get(), &hand);
    EXPECT_EQ((*s->splitJoints)[1].material, 1);
    EXPECT_TRUE(s->vertexWeights.empty()) << "weights come with loadSkin";

    // The object is a skinned mesh over the geometry's primitive; a collider request fills the
    // weights through the primitive, as the skinned mesh does it.
    auto obj = lib->makeObject();
    auto* skin = dynamic_cast<h3d::scene::Skin*>(obj.get());
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->skinData.get(), s.get());
    EXPECT_EQ(s->primitive.get(), lib->makePrimitive(0).get());
    EXPECT_EQ(skin->primitive.get(), s->primitive.get());
    EXPECT_EQ(skin->materials.size(), 1u);
    skin->getGlobalCollider();
    EXPECT_EQ(s->vertexCount, 3);
    EXPECT_EQ(s->vertexJoints, (std::vector<int32_t>{1, 0, 0, 0, 1, 0, 1, 1, 0}));
    EXPECT_EQ(s->vertexWeights, (std::vector<double>{0.5, 0.25, 0.25, 0.5, 0.375, 0.125, 0.5, 0.5, 0.0}));
    // Loaded once: a second call keeps what is there.
    s->vertexWeights[0] = 9;
    lib->loadSkin(lib->header->geometries[0], *s);
    EXPECT_EQ(s->vertexWeights[0], 9);

    // A joint byte past the palette, with a weight, is refused.
    auto bad = skinnedLibrary({{{0, 0, 0}}, {{0, 7, 0}}, {{0, 0, 0}}});
    auto bs = bad->makeSkin(*bad->header->models[0].skin);
    EXPECT_EQ(failure([&] { bad->loadSkin(bad->header->geometries[0], *bs); }),
              "Invalid HMD data: model.FBX geometry 0: vertex 1 joint 7 past a palette of 2");
}

// The skin shader fetches the palette entry of every joint byte, weighted or not: a byte past the
// palette makes the model vanish, so the load refuses it as the collider's weights do.
TEST(HmdLibrary, JointBytesPastThePaletteFailTheLoad) {
    rectest::RecordingEngine re;
    // Weights of vertex 2 are 0.5, 0.5 and 0; the palette (largest split) has 2 entries.
    struct Case {
        std::vector<std::array<uint8_t, 3>> joints;
        const char* text;  // null: loads
    } cases[] = {
        {{{{0, 1, 0}}, {{1, 0, 1}}, {{1, 0, 1}}}, nullptr},
        {{{{0, 0, 0}}, {{0, 200, 0}}, {{0, 0, 0}}}, "Invalid HMD data: model.FBX geometry 0: vertex 1 joint 200 past a palette of 2"},
        {{{{0, 0, 0}}, {{0, 0, 0}}, {{0, 0, 200}}}, "Invalid HMD data: model.FBX geometry 0: vertex 2 joint 200 past a palette of 2"},
        {{{{2, 0, 0}}, {{0, 0, 0}}, {{0, 0, 0}}}, "Invalid HMD data: model.FBX geometry 0: vertex 0 joint 2 past a palette of 2"},
    };
    for (auto& c : cases) {
        auto lib = skinnedLibrary(c.joints);
        if (c.text) {
            EXPECT_EQ(failure([&] { lib->makeObject(); }), c.text);
        } else {
            EXPECT_TRUE(dynamic_cast<h3d::scene::Skin*>(lib->makeObject().get()));
        }
    }
}

TEST(HmdLibrary, AnimationsFromRecords) {
    auto d = fullModel(2);  // "Walk" (3 frames, Cube and Mesh keys, events) and "Idle"
    auto lib = open(d, Block{d->data->data});
    auto first = lib->loadAnimation();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name.utf8(), "Walk");
    EXPECT_EQ(lib->loadAnimation().get(), first.get());
    EXPECT_EQ(lib->loadAnimation("Walk").get(), first.get()) << "cached under its name too";
    EXPECT_EQ(first->resPath.utf8(), "model.FBX");
    EXPECT_NE(lib->loadAnimation("Idle").get(), first.get());
    EXPECT_EQ(failure([&] { lib->loadAnimation("Run"); }), "Animation Run not found ! in model.FBX");

    EXPECT_EQ(first->frameCount, 3);
    EXPECT_EQ(first->sampling, 30);
    EXPECT_EQ(first->speed, 1.5);
    EXPECT_TRUE(first->loop);
    ASSERT_TRUE(first->events);
    EXPECT_EQ((*first->events)[2].at(0).utf8(), "camera");

    // The key data are the floats 0, 1, 2, ... in file order.
    std::vector<h3d::anim::LinearObject*> curves;
    for (auto& o : first->objects) curves.push_back(dynamic_cast<h3d::anim::LinearObject*>(o.get()));
    ASSERT_EQ(curves.size(), 6u);  // Cube transforms; Mesh transform, uv, alpha, two properties
    auto& cube = *curves[0];
    EXPECT_EQ(cube.objectName.utf8(), "Cube");
    EXPECT_TRUE(cube.hasRotation);
    ASSERT_EQ(cube.frames->size(), 3u);
    const auto& k1 = (*cube.frames)[1];  // position 6, 7, 8, rotation 9, 10, 11
    EXPECT_EQ(k1.tx, 6);
    EXPECT_EQ(k1.qz, 11);
    EXPECT_EQ(k1.qw, -std::sqrt(81.0 + 100 + 121 - 1)) << "over-long rotations give a negative w";
    EXPECT_EQ(k1.sx, 1);
    auto& mesh = *curves[1];
    ASSERT_EQ(mesh.frames->size(), 1u) << "a single position key";
    EXPECT_EQ((*mesh.frames)[0].tx, 18);
    EXPECT_EQ((*mesh.frames)[0].qw, 1);
    EXPECT_EQ(*curves[2]->uvs, (std::vector<double>{21, 22, 23, 24, 25, 26}));
    EXPECT_EQ(*curves[3]->alphas, (std::vector<double>{27, 28, 29}));
    EXPECT_EQ(curves[4]->propName.utf8(), "glow");
    EXPECT_EQ(*curves[4]->propValues, (std::vector<double>{30, 31, 32}));
    EXPECT_EQ(*curves[5]->propValues, (std::vector<double>{33, 34, 35}));

    // A file without animations has none to give.
    d->animations.clear();
    EXPECT_FALSE(open(d, Block{d->data->data})->loadAnimation());
}

// One cache entry per name: the default animation loaded after the same one by name replaces it,
// and the name then gives the newer.
TEST(HmdLibrary, AnimationCacheKeepsOneEntryPerName) {
    auto d = fullModel(2);
    auto lib = open(d, Block{d->data->data});
    auto named = lib->loadAnimation("Walk");
    auto byDefault = lib->loadAnimation();
    ASSERT_TRUE(byDefault);
    int walks = 0;
    for (auto& [name, a] : lib->cachedAnimations) walks += name.utf8() == "Walk";
    EXPECT_EQ(walks, 1);
    EXPECT_EQ(lib->cachedAnimations.size(), 2u);  // "Walk" and ""
    EXPECT_EQ(lib->loadAnimation("Walk").get(), byDefault.get());
    EXPECT_EQ(lib->loadAnimation().get(), byDefault.get());
}

}  // namespace hmd_library_test
