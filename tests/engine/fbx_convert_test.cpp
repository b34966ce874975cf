// FBX to HMD conversion: the static sample converted, written and read back field by field;
// vertex welding, formats and index groups; materials from their properties; texture paths;
// shared geometries; cameras; and the failures of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "failure.h"
#include "h3d/Matrix.h"
#include "hmd_fixtures.h"
#include "hxd/fmt/fbx/FbxTools.h"
#include "hxd/fmt/fbx/HMDOut.h"
#include "hxd/fmt/fbx/Parser.h"
#include "tool_run.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace fbx_convert_test {

using hxd::fmt::fbx::FbxNode;
using hxd::fmt::fbx::HMDOut;
using hxd::fmt::fbx::Parser;
using hxd::fmt::hmd::Data;
using test::failure;

namespace {

std::string readSample(const char* name) {
    std::ifstream in(std::string(std::getenv("QV_SOURCE") ? std::getenv("QV_SOURCE") : "..") + "/samples/fbx/" + name);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_FALSE(s.str().empty()) << name;
    return s.str();
}

rt::Ref<Data> convert(const std::string& text, bool includeGeometry = true, const rt::String& path = rt::String()) {
    HMDOut out(rt::String("test.fbx"));
    out.load(Parser::parse(rt::String(text)));
    return out.toHMD(path, includeGeometry);
}

// Converted, written with the HMD writer and read back by the reader, with the data block.
struct RoundTrip {
    rt::Ref<Data> d;
    std::vector<uint8_t> block;
    float f32(int pos) const {
        float f;
        std::memcpy(&f, &block[size_t(pos)], 4);
        return f;
    }
    int u16(int pos) const { return block[size_t(pos)] | block[size_t(pos) + 1] << 8; }
};

RoundTrip roundTrip(const rt::Ref<Data>& d) {
    std::vector<uint8_t> file = hmdtest::writeFile(*d);
    RoundTrip r;
    r.d = hmdtest::readFile(file);
    r.block.assign(file.begin() + r.d->dataPosition, file.end());
    EXPECT_EQ(r.block, d->data->data);
    return r;
}

// A scene of one mesh model "M" (id 20) over geometry 10, with materials and extra objects.
std::string scene(const std::string& geometry, const std::string& extraObjects = "", const std::string& extraConnections = "",
                  const std::string& modelProps = "") {
    return "FBXHeaderExtension: { FBXVersion: 7400 }\nObjects: {\n"
           "Geometry: 10, \"Geometry::G\", \"Mesh\" {\n" +
           geometry + "}\nModel: 20, \"Model::M\", \"Mesh\" { Properties70: { " + modelProps + " } }\n" + extraObjects +
           "}\nConnections: {\nC: \"OO\",20,0\nC: \"OO\",10,20\n" + extraConnections + "}\n";
}

// A triangle (control points 0, 1, 2) with normals per corner and optional layers.
std::string triangle(const std::string& layers = "") {
    return "Vertices: *9 { a: 0,0,0,1,0,0,0,1,0 }\nPolygonVertexIndex: *3 { a: 0,1,-3 }\n"
           "LayerElementNormal: 0 { MappingInformationType: \"ByPolygonVertex\" Normals: *9 { a: 0,0,1,0,0,1,0,0,1 } }\n" +
           layers;
}

std::string material(int id, const std::string& name, const std::string& props = "") {
    return "Material: " + std::to_string(id) + ", \"Material::" + name + "\", \"\" { Properties70: { " + props + " } }\n";
}

std::string texture(int id, const std::string& file) {
    return "Texture: " + std::to_string(id) + ", \"Texture::T" + std::to_string(id) + "\", \"\" { FileName: \"" + file + "\" }\n";
}

std::string prop(const std::string& name, const std::string& value) {
    return "P: \"" + name + "\", \"int\", \"Integer\", \"\"," + value + "\n";
}

}  // namespace

TEST(FbxConvert, StaticSampleReadsBackFieldByField) {
    RoundTrip r = roundTrip(convert(readSample("panel_two_materials.fbx")));
    const Data& d = *r.d;
    EXPECT_EQ(d.version, 2);
    ASSERT_EQ(d.models.size(), 1u);
    const auto& m = d.models[0];
    EXPECT_EQ(m.name.utf8(), "Panel");
    EXPECT_EQ(m.parent, -1);
    EXPECT_TRUE(m.follow.isNull());
    // Stood up by a quarter turn about x.
    const auto& p = m.position;
    EXPECT_EQ((std::vector<double>{p.x, p.y, p.z, p.qy, p.qz, p.sx, p.sy, p.sz}), (std::vector<double>{0, 0, -5, 0, 0, 1, 1, 1}));
    EXPECT_NEAR(p.qx, std::sqrt(0.5), 1e-5);  // the angle is kept to 1/131072 and stored as f32
    EXPECT_EQ(m.geometry, 0);
    EXPECT_EQ(m.materials, (std::vector<int>{0, 1}));
    EXPECT_FALSE(m.skin);

    ASSERT_EQ(d.materials.size(), 2u);
    for (int k = 0; k < 2; k++) {
        const auto& mat = d.materials[size_t(k)];
        EXPECT_EQ(mat.name.utf8(), k == 0 ? "Red" : "Blue");
        EXPECT_EQ(mat.blendMode, h2d::BlendMode::None);
        EXPECT_EQ(mat.culling, h3d::mat::Face::Back);
        EXPECT_EQ(mat.diffuseTexture.utf8(), k == 0 ? "panel_red.png" : "panel_blue.png");
        // Lit, casting and receiving shadows.
        EXPECT_EQ(mat.props, (std::vector<hxd::fmt::hmd::Property>{{hxd::fmt::hmd::Property::HasMaterialFlags}}));
        EXPECT_EQ(mat.flags, hxd::fmt::hmd::Material::DEFAULT_FLAGS);
        EXPECT_FALSE(mat.killAlpha);
    }

    ASSERT_EQ(d.geometries.size(), 1u);
    const auto& g = d.geometries[0];
    EXPECT_EQ(g.vertexFormat, (std::vector<hxd::fmt::hmd::GeometryFormat>{{"position", 3}, {"normal", 3}, {"uv", 2}}));
    EXPECT_EQ(g.vertexStride, 8);
    // Six control points; the two shared by both quads are welded.
    EXPECT_EQ(g.vertexCount, 6);
    EXPECT_EQ(g.bounds, (hxd::fmt::hmd::Bounds{-1, 0, 0, 1, 1, 0}));
    // One group per material: each quad is two triangles fanned around its last corner.
    EXPECT_EQ(g.indexCounts, (std::vector<int>{6, 6}));
    std::vector<int> idx;
    for (int k = 0; k < 12; k++) idx.push_back(r.u16(g.indexPosition + 2 * k));
    EXPECT_EQ(idx, (std::vector<int>{0, 3, 1, 1, 3, 2, 1, 2, 4, 4, 2, 5}));
    // Vertexes in emission order: x mirrored for the left-handed frame, v flipped.
    const float expected[6][8] = {{1, 0, 0, 0, 0, 1, 0, 1},   {0, 0, 0, 0, 0, 1, 0.5f, 1},  {0, 1, 0, 0, 0, 1, 0.5f, 0},
                                  {1, 1, 0, 0, 0, 1, 0, 0},   {-1, 0, 0, 0, 0, 1, 1, 1},    {-1, 1, 0, 0, 0, 1, 1, 0}};
    for (int v = 0; v < 6; v++)
        for (int k = 0; k < 8; k++) EXPECT_EQ(r.f32(g.vertexPosition + 4 * (v * 8 + k)), expected[v][k]) << v << "," << k;
    // No negative zero is stored (the mirrored x of 0 and the normals' x).
    for (int k = 0; k < 6 * 8; k++) {
        float f = r.f32(g.vertexPosition + 4 * k);
        EXPECT_FALSE(f == 0 && std::signbit(f)) << k;
    }
    EXPECT_EQ(int(r.block.size()), g.indexPosition + 24);
    EXPECT_TRUE(d.animations.empty());
}

TEST(FbxConvert, WeldingFormatsAndLayers) {
    // Control point 3 repeats point 0 exactly, point 4 differs from point 1 in the last float bit
    // of a 32-bit float only as a double: both weld. Point 5 differs as a 32-bit float: kept.
    std::string geom =
        "Vertices: *18 { a: 0,0,0,1,0,0,0,1,0,0,0,0,1.00000000001,0,0,0,1.001,0 }\n"
        "PolygonVertexIndex: *6 { a: 0,1,-3,3,4,-6 }\n"
        "LayerElementNormal: 0 { MappingInformationType: \"ByVertice\" Normals: *18 { a: 0,0,1,0,0,1,0,0,1,0,0,1,0,0,1,0,0,1 } }\n"
        "LayerElementTangent: 0 { MappingInformationType: \"ByVertice\" Tangents: *18 { a: 1,0,0,1,0,0,1,0,0,1,0,0,1,0,0,1,0,0 } }\n"
        "LayerElementUV: 0 { UV: *12 { a: 0,0.25,0,0,0,0,0,0.25,0,0,0,0 } }\n"
        "LayerElementUV: 1 { UV: *2 { a: 0.5,0.5 } UVIndex: *6 { a: 0,0,0,0,0,0 } }\n"
        "LayerElementColor: 0 { Colors: *8 { a: 1,1,1,1,0.5,1,1,1 } ColorIndex: *6 { a: 0,0,0,0,0,0 } }\n";
    RoundTrip r = roundTrip(convert(scene(geom)));
    const auto& g = r.d->geometries[0];
    EXPECT_EQ(g.vertexFormat, (std::vector<hxd::fmt::hmd::GeometryFormat>{
                                  {"position", 3}, {"normal", 3}, {"tangent", 3}, {"uv", 2}, {"uv2", 2}, {"color", 3}}));
    EXPECT_EQ(g.vertexStride, 16);
    EXPECT_EQ(g.vertexCount, 4);
    std::vector<int> idx;
    for (int k = 0; k < 6; k++) idx.push_back(r.u16(g.indexPosition + 2 * k));
    EXPECT_EQ(idx, (std::vector<int>{0, 2, 1, 0, 3, 1}));
    // The first UV is flipped (1 - v); the tangent's x mirrored.
    EXPECT_EQ(r.f32(g.vertexPosition + 4 * 6), -1.f);
    EXPECT_EQ(r.f32(g.vertexPosition + 4 * 10), 0.75f);

    // Colours that are all 0.99 or more are dropped from the format.
    std::string white = triangle("LayerElementColor: 0 { Colors: *4 { a: 1,0.995,1,1 } ColorIndex: *3 { a: 0,0,0 } }\n");
    EXPECT_EQ(convert(scene(white))->geometries[0].vertexFormat.size(), 2u);
    // A model without a material gets a "default" one; a polygon of two corners makes no triangle.
    auto plain = roundTrip(convert(scene(triangle() + "PolygonVertexIndex: *5 { a: 0,1,-3,0,-2 }\n")));
    ASSERT_EQ(plain.d->materials.size(), 1u);
    EXPECT_EQ(plain.d->materials[0].name.utf8(), "default");
    EXPECT_EQ(plain.d->geometries[0].indexCounts, (std::vector<int>{3}));
}

TEST(FbxConvert, MaterialsFromTheirProperties) {
    using hxd::fmt::hmd::bit;
    using hxd::fmt::hmd::MaterialFlag;
    using hxd::fmt::hmd::Property;
    using Blend = h2d::BlendMode;
    const int defaults = hxd::fmt::hmd::Material::DEFAULT_FLAGS;
    const std::string q = "3dsMax|quilm|_";
    struct Case {
        std::string props;
        Blend blend;
        int flags;
        bool flagsProp;
        std::optional<double> killAlpha;
        h3d::mat::Face culling = h3d::mat::Face::Back;
    };
    const Case cases[] = {
        {"", Blend::None, defaults, false, {}},
        {"P: \"Opacity\", \"double\", \"Number\", \"\",0.99\n", Blend::Add, defaults, false, {}},
        {"P: \"Opacity\", \"double\", \"Number\", \"\",0.98\n", Blend::None, defaults, false, {}},
        {"P: \"Opacity\", \"double\", \"Number\", \"\",1\n", Blend::None, defaults, false, {}},
        {prop(q + "blend", "3"), Blend::Alpha, defaults, true, {}},
        {prop(q + "blend", "5"), Blend::SoftAdd, defaults, true, {}},
        {prop(q + "wrap", "1"), Blend::None, defaults | bit(MaterialFlag::TextureWrap), true, {}},
        {prop(q + "lighting", "1"), Blend::None, defaults, true, {}},
        {prop(q + "lighting", "0"), Blend::None, defaults & ~bit(MaterialFlag::HasLighting), true, {}},
        {prop(q + "decal", "1"), Blend::None, defaults | bit(MaterialFlag::IsVolumeDecal), true, {}},
        {prop(q + "shadows", "2"), Blend::None, bit(MaterialFlag::HasLighting), true, {}},
        {prop(q + "shadows", "3"), Blend::None, defaults & ~bit(MaterialFlag::CastShadows), true, {}},
        {prop(q + "killAlpha", "1"), Blend::None, defaults, true, 1.0},
        {prop(q + "killAlpha", "1") + "P: \"" + q + "killAlphaThreshold\", \"double\", \"Number\", \"\",0.5\n", Blend::None,
         defaults, true, 0.5},
        {prop(q + "twoSided", "1"), Blend::None, defaults, true, {}, h3d::mat::Face::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props);
        auto d = convert(scene(triangle(), material(30, "Mat", c.props), "C: \"OO\",30,20\n"));
        const auto& m = d->materials[0];
        EXPECT_EQ(m.blendMode, c.blend);
        EXPECT_EQ(m.flags, c.flags);
        EXPECT_EQ(hxd::fmt::hmd::hasProp(m.props, Property::HasMaterialFlags), c.flagsProp);
        EXPECT_EQ(m.killAlpha, c.killAlpha);
        EXPECT_EQ(m.culling, c.culling);
        // What the reader takes back: a threshold of 1 reads as none.
        auto back = roundTrip(d).d->materials[0];
        EXPECT_EQ(back.flags, c.flagsProp ? c.flags : 0);
        EXPECT_EQ(back.killAlpha, c.killAlpha == 1.0 ? std::nullopt : c.killAlpha);
    }
    EXPECT_EQ(failure([&] { convert(scene(triangle(), material(30, "Mat", prop(q + "glow", "1")), "C: \"OO\",30,20\n")); }),
              "Unknown quilm property glow");
}

TEST(FbxConvert, TexturesAndTheirPaths) {
    using hxd::fmt::hmd::Property;
    auto withTextures = [&](const std::string& diffuse, const std::string& alpha, const std::string& normal = "",
                            const rt::String& path = rt::String()) {
        std::string objects = material(30, "Mat") + texture(40, diffuse);
        std::string links = "C: \"OO\",30,20\nC: \"OP\",40,30, \"DiffuseColor\"\n";
        if (!alpha.empty()) objects += texture(41, alpha), links += "C: \"OP\",41,30, \"TransparentColor\"\n";
        if (!normal.empty()) objects += texture(42, normal), links += "C: \"OP\",42,30, \"NormalMap\"\n";
        return convert(scene(triangle(), objects, links), true, path);
    };
    struct Case {
        std::string diffuse, alpha;
        const char* stored;
        h2d::BlendMode blend;
    };
    const Case cases[] = {
        {"C:\\art\\res\\chars\\hero.png", "", "chars/hero.png", h2d::BlendMode::None},
        {"C:\\art\\chars\\hero.png", "", "C:/art/chars/hero.png", h2d::BlendMode::None},
        {"a/res/b/res/c.png", "", "b/res/c.png", h2d::BlendMode::None},
        {"x/hero.PNG", "X/HERO.png", "x/hero.PNG", h2d::BlendMode::Alpha},
        {"x/hero.JPG", "x/hero.jpg", "x/hero.JPG", h2d::BlendMode::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diffuse);
        auto m = roundTrip(withTextures(c.diffuse, c.alpha)).d->materials[0];
        EXPECT_EQ(m.diffuseTexture.utf8(), c.stored);
        EXPECT_EQ(m.blendMode, c.blend);
    }
    // Below the given folder a path is stored relative to it, whatever its letter case.
    EXPECT_EQ(withTextures("D:\\Work\\Game\\tex\\a.png", "", "", rt::String("d:\\work\\GAME"))->materials[0].diffuseTexture.utf8(),
              "tex/a.png");
    // A normal map adds the extra textures property, read back with the material.
    auto extra = roundTrip(withTextures("a.png", "", "n.png")).d->materials[0];
    EXPECT_EQ(extra.normalMap.utf8(), "n.png");
    EXPECT_TRUE(extra.specularTexture.isNull());
    EXPECT_TRUE(hxd::fmt::hmd::hasProp(extra.props, Property::HasExtraTextures));
    EXPECT_EQ(failure([&] { withTextures("a.png", "b.png"); }), "Alpha texture that is different from diffuse is not supported in HMD");
}

TEST(FbxConvert, SharedGeometriesHierarchyAndCameras) {
    // Two models over one geometry with two material slots, each with its own materials; a child
    // under the second; a camera.
    std::string geom = triangle("PolygonVertexIndex: *6 { a: 0,1,-3,2,1,-1 }\n"
                                "LayerElementMaterial: 0 { MappingInformationType: \"ByPolygon\" Materials: *2 { a: 1,1 } }\n");
    std::string objects = "Model: 21, \"Model::N\", \"Mesh\" { Properties70: { " +
                          std::string("P: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1,2,3\n") + " } }\n" +
                          "Model: 22, \"Model::Child\", \"Null\" { }\n" + material(30, "A") + material(31, "B") + material(32, "C") +
                          "Model: 23, \"Model::Cam\", \"Camera\" { }\nNodeAttribute: 24, \"NodeAttribute::Cam\", \"Camera\" { "
                          "Properties70: { P: \"FieldOfView\", \"FieldOfView\", \"\", \"A\",90 } }\n";
    std::string links =
        "C: \"OO\",21,0\nC: \"OO\",10,21\nC: \"OO\",30,20\nC: \"OO\",31,20\nC: \"OO\",32,21\nC: \"OO\",30,21\n"
        "C: \"OO\",22,21\nC: \"OO\",23,0\nC: \"OO\",24,23\n";
    auto d = roundTrip(convert(scene(geom, objects, links))).d;
    // Three top-level models: the made-up root stays as an unnamed model 0.
    ASSERT_EQ(d->models.size(), 5u);
    EXPECT_EQ(d->geometries.size(), 1u);
    std::vector<std::string> names;
    std::vector<int> parents;
    for (auto& m : d->models) names.push_back(m.name.isNull() ? "-" : m.name.utf8()), parents.push_back(m.parent);
    EXPECT_EQ(names, (std::vector<std::string>{"-", "M", "N", "Child", "Cam"}));
    EXPECT_EQ(parents, (std::vector<int>{-1, 0, 0, 2, 0}));
    // Only slot 1 has triangles: each model keeps its own material of that slot.
    EXPECT_EQ(d->models[1].geometry, 0);
    EXPECT_EQ(d->models[2].geometry, 0);
    EXPECT_EQ(d->models[1].materials, (std::vector<int>{1}));
    EXPECT_EQ(d->models[2].materials, (std::vector<int>{0}));
    EXPECT_EQ(d->materials.size(), 3u);
    EXPECT_EQ(d->models[3].geometry, -1);
    EXPECT_FALSE(d->models[3].materials);
    // Translations have x mirrored.
    EXPECT_EQ(d->models[2].position.x, -1);
    EXPECT_EQ(d->models[2].position.y, 2);
    // A horizontal angle of 90 degrees at 16/9 is about 58.7 degrees vertically.
    ASSERT_TRUE(d->models[4].props);
    EXPECT_NEAR((*d->models[4].props)[0].fovY, 58.72, 0.01);
    auto noAttr = convert(scene(triangle(), "Model: 23, \"Model::Cam\", \"Camera\" { }\nNodeAttribute: 24, \"NodeAttribute::C\", \"Camera\" { }\n",
                                "C: \"OO\",23,0\nC: \"OO\",24,23\n"));
    EXPECT_NEAR((*noAttr->models[2].props)[0].fovY, 26.23, 0.01);
}

TEST(FbxConvert, BadInputFailsWithAClearMessage) {
    // A negative material index and more vertexes than 16-bit indexes reach.
    std::string badMat = triangle("LayerElementMaterial: 0 { Materials: *1 { a: -2 } }\n");
    EXPECT_EQ(failure([&] { convert(scene(badMat)); }), "Invalid material index -2 in test.fbx");
    std::string big = "Vertices: *3 { a: 0,0,0 }\nLayerElementNormal: 0 { MappingInformationType: \"ByPolygonVertex\" Normals: *" +
                      std::to_string(3 * 3 * 21846) + " { a: ";
    std::string polys;
    for (int t = 0; t < 21846; t++) {
        for (int c = 0; c < 3; c++) big += std::to_string(t * 3 + c) + ",0,0,";
        polys += "0,0,-1,";
    }
    big.pop_back(), polys.pop_back();
    big += " } }\nPolygonVertexIndex: *" + std::to_string(3 * 21846) + " { a: " + polys + " }\n";
    EXPECT_EQ(failure([&] { convert(scene(big)); }), "Geometry G of test.fbx has more than 65536 distinct vertexes");
    // A scene without any model has nothing to convert.
    EXPECT_EQ(failure([&] { convert("FBXHeaderExtension: { FBXVersion: 7400 }\nObjects: { }\n"); }), "No model to convert in test.fbx");
    // A geometry without normals names what is missing.
    EXPECT_NE(failure([&] { convert(scene("Vertices: *3 { a: 0,0,0 }\nPolygonVertexIndex: *3 { a: 0,0,-1 }\n")); }), "(no failure)");
}

// Numbers too large for 32 bits and NaNs in the text would give infinite bounds and an undefined
// welding key: each input refuses them, naming the file.
TEST(FbxConvert, NonFiniteVertexValuesAreRefused) {
    const std::string normals = "LayerElementNormal: 0 { MappingInformationType: \"ByPolygonVertex\" Normals: *9 { a: ";
    const std::string polys = "PolygonVertexIndex: *3 { a: 0,1,-3 }\n";
    struct Case {
        std::string geometry;
        const char* text;
    } cases[] = {
        {"Vertices: *9 { a: 0,0,0,1e999,0,0,0,1,0 }\n" + polys + normals + "0,0,1,0,0,1,0,0,1 } }\n",
         "Geometry G of test.fbx has a non-finite position at polygon vertex 1"},
        {"Vertices: *9 { a: 0,0,0,1,0,0,0,-1e300,0 }\n" + polys + normals + "0,0,1,0,0,1,0,0,1 } }\n",
         "Geometry G of test.fbx has a non-finite position at polygon vertex 2"},
        {"Vertices: *9 { a: 0,0,0,1,0,0,0,1,0 }\n" + polys + normals + "0,0,1,0,0,1,-e,0,1 } }\n",
         "Geometry G of test.fbx has a non-finite normal at polygon vertex 2"},
        {triangle("LayerElementUV: 0 { UV: *6 { a: 0,0,1,1e999,0,1 } }\n"),
         "Geometry G of test.fbx has a non-finite uv at polygon vertex 1"},
    };
    for (auto& c : cases) EXPECT_EQ(failure([&] { convert(scene(c.geometry)); }), c.text) << c.geometry;
}

TEST(FbxConvert, SkinIndexBitsAndJointNames) {
    // Joint bytes packed least significant first, read back as the float of those bits.
    float f = HMDOut::int32tof(1 | 2 << 8 | 3 << 16);
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{1, 2, 3, 0}));
    HMDOut out(rt::String("x.fbx"));
    struct Case {
        const char* name;
        bool kept;
    };
    for (const Case& c : {Case{"Bip001 Spine", false}, Case{"Bip001Spine", true}, Case{"Bone012", false}, Case{"Bone0123", true},
                          Case{"Bone12", true}, Case{"Hand", true}}) {
        EXPECT_EQ(out.keepJoint(rt::String(c.name)), c.kept) << c.name;
    }
    out.optimizeSkin = false;
    EXPECT_TRUE(out.keepJoint(rt::String("Bone012")));
}

namespace {

// A strip of three quads (rows of control points y = 0 .. 3) skinned to a chain of joints J0, J1,
// J2 (rows 0-1, 2 and 3), with an unskinned end joint below J2 and curves moving J1 and that end.
std::string skinnedStrip(const std::string& endJoint, bool twoGeometries = false) {
    std::string verts, polys, normals;
    for (int r = 0; r < 4; r++) verts += std::string(r ? "," : "") + "0," + std::to_string(r) + ",0,1," + std::to_string(r) + ",0";
    for (int r = 0; r < 3; r++)
        polys += std::string(r ? "," : "") + std::to_string(2 * r) + "," + std::to_string(2 * r + 1) + "," + std::to_string(2 * r + 3) +
                 "," + std::to_string(-(2 * r + 2) - 1);
    for (int k = 0; k < 8; k++) normals += std::string(k ? "," : "") + "0,0,1";
    auto cluster = [](int id, const std::string& name, const std::string& indexes) {
        return "Deformer: " + std::to_string(id) + ", \"SubDeformer::" + name + "\", \"Cluster\" { Indexes: *" +
               std::to_string(std::count(indexes.begin(), indexes.end(), ',') + 1) + " { a: " + indexes + " } Weights: *" +
               std::to_string(std::count(indexes.begin(), indexes.end(), ',') + 1) + " { a: " +
               (indexes.size() > 3 ? std::string("1,1,1,1") : std::string("1,1")) + " } Transform: *16 { a: 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1 } }\n";
    };
    auto limb = [](int id, const std::string& name, int y) {
        return "Model: " + std::to_string(id) + ", \"Model::" + name + "\", \"LimbNode\" { Properties70: { P: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",0," +
               std::to_string(y) + ",0 } }\n";
    };
    std::string curve = [](int node, int c, const char* which, const char* values) {
        return "AnimationCurveNode: " + std::to_string(node) + ", \"AnimCurveNode::" + which + "\", \"\" { }\n" +
               "AnimationCurve: " + std::to_string(c) + ", \"AnimCurve::\", \"\" { KeyTime: *2 { a: 0,1539538600 } KeyValueFloat: *2 { a: " +
               values + " } }\n";
    }(60, 61, "R", "0,90") + [](int node, int c) {
        return "AnimationCurveNode: " + std::to_string(node) + ", \"AnimCurveNode::T\", \"\" { }\n" + "AnimationCurve: " +
               std::to_string(c) + ", \"AnimCurve::\", \"\" { KeyTime: *2 { a: 0,1539538600 } KeyValueFloat: *2 { a: 0,5 } }\n";
    }(62, 63);
    std::string objects =
        "Geometry: 10, \"Geometry::Strip\", \"Mesh\" { Vertices: *24 { a: " + verts + " } PolygonVertexIndex: *12 { a: " + polys +
        " } LayerElementNormal: 0 { MappingInformationType: \"ByVertice\" Normals: *24 { a: " + normals + " } } }\n" +
        (twoGeometries ? "Geometry: 11, \"Geometry::Other\", \"Mesh\" { Vertices: *3 { a: 0,0,0 } }\n" : "") +
        "Model: 20, \"Model::Strip\", \"Mesh\" { }\n" + limb(21, "J0", 0) + limb(22, "J1", 2) + limb(23, "J2", 1) + limb(24, endJoint, 1) +
        "Deformer: 30, \"Deformer::Skin\", \"Skin\" { }\n" + cluster(31, "J0", "0,1,2,3") + cluster(32, "J1", "4,5") +
        cluster(33, "J2", "6,7") + "AnimationStack: 50, \"AnimStack::Move\", \"\" { }\nAnimationLayer: 51, \"AnimLayer::Base\", \"\" { }\n" +
        curve;
    std::string links = std::string("C: \"OO\",20,0\nC: \"OO\",21,0\nC: \"OO\",22,21\nC: \"OO\",23,22\nC: \"OO\",24,23\nC: \"OO\",10,20\n") +
                        "C: \"OO\",30,10\n" + (twoGeometries ? "C: \"OO\",30,11\n" : "") +
                        "C: \"OO\",31,30\nC: \"OO\",32,30\nC: \"OO\",33,30\nC: \"OO\",21,31\nC: \"OO\",22,32\nC: \"OO\",23,33\n"
                        "C: \"OO\",51,50\nC: \"OO\",60,51\nC: \"OP\",60,22, \"Lcl Rotation\"\nC: \"OP\",61,60, \"d|X\"\n"
                        "C: \"OO\",62,51\nC: \"OP\",62,24, \"Lcl Translation\"\nC: \"OP\",63,62, \"d|Y\"\n";
    return "FBXHeaderExtension: { FBXVersion: 7400 }\nObjects: {\n" + objects + "}\nConnections: {\n" + links + "}\n";
}

rt::Ref<Data> convertWith(const std::string& text, const std::function<void(HMDOut&)>& setup) {
    HMDOut out(rt::String("test.fbx"));
    setup(out);
    out.load(Parser::parse(rt::String(text)));
    return out.toHMD();
}

}  // namespace

TEST(FbxConvert, SkinsSplitWhenTheyBindTooManyJoints) {
    // Two bound joints per draw: the strip splits into {J0, J1} (the lower two quads) and {J1, J2}.
    for (bool floats : {false, true}) {
        SCOPED_TRACE(floats);
        RoundTrip r = roundTrip(convertWith(skinnedStrip("Bone001"), [&](HMDOut& o) {
            o.maxBonesPerSkin = 2;
            o.floatSkinIndexes = floats;
        }));
        const Data& d = *r.d;
        ASSERT_EQ(d.models.size(), 1u);
        const auto& m = d.models[0];
        EXPECT_EQ(m.name.utf8(), "Strip");
        ASSERT_TRUE(m.skin);
        EXPECT_EQ(m.skin->name.utf8(), "Strip");
        // The numbered end joint binds nothing and is left out; parents come before children.
        std::vector<std::string> names;
        std::vector<int> parents, binds;
        for (auto& j : m.skin->joints) names.push_back(j.name.utf8()), parents.push_back(j.parent), binds.push_back(j.bind);
        EXPECT_EQ(names, (std::vector<std::string>{"J0", "J1", "J2"}));
        EXPECT_EQ(parents, (std::vector<int>{-1, 0, 1}));
        EXPECT_EQ(binds, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(m.skin->joints[1].position.y, 2);
        ASSERT_TRUE(m.skin->joints[1].transpos);
        ASSERT_TRUE(m.skin->split);
        EXPECT_EQ(*m.skin->split, (std::vector<hxd::fmt::hmd::SkinSplit>{{0, {1, 0}}, {0, {1, 2}}}));
        EXPECT_EQ(m.materials, (std::vector<int>{0}));

        const auto& g = d.geometries[0];
        EXPECT_EQ(g.vertexFormat, (std::vector<hxd::fmt::hmd::GeometryFormat>{
                                      {"position", 3}, {"normal", 3}, {"weights", 3}, {"indexes", floats ? 3 : 9}}));
        EXPECT_EQ(g.indexCounts, (std::vector<int>{12, 6}));
        ASSERT_EQ(g.vertexCount, 8);
        // Every control point follows one joint fully, named by its palette slot (J0 is slot 1
        // of the first split, J1 slot 0 of both, J2 slot 1 of the second).
        for (int v = 0; v < 8; v++) {
            int base = g.vertexPosition + 4 * v * g.vertexStride;
            int row = int(r.f32(base + 4));
            int slot = row == 2 ? 0 : 1;
            EXPECT_EQ(r.f32(base + 24), 1.f) << v;
            EXPECT_EQ(r.f32(base + 28), 0.f) << v;
            if (floats) {
                EXPECT_EQ(r.f32(base + 36), float(slot * 3)) << v;
            } else {
                uint32_t word;
                std::memcpy(&word, &r.block[size_t(base + 36)], 4);
                // Unused slots (weight 0) keep bind index 0, renumbered as J0's slot.
                EXPECT_EQ(word, uint32_t(slot) | 1u << 8 | 1u << 16) << v;
            }
        }
        // The removed joint's curve is dropped with it; J1 turns a quarter over two frames.
        ASSERT_EQ(d.animations.size(), 1u);
        const auto& a = d.animations[0];
        EXPECT_EQ(a.name.utf8(), "Move");
        EXPECT_EQ(a.frames, 2);
        ASSERT_EQ(a.objects.size(), 1u);
        EXPECT_EQ(a.objects[0].name.utf8(), "J1");
        using hxd::fmt::hmd::AnimationFlag;
        EXPECT_EQ(a.objects[0].flags, hxd::fmt::hmd::bit(AnimationFlag::HasPosition) | hxd::fmt::hmd::bit(AnimationFlag::HasRotation));
        // Frame 1: translation (0, 2, 0), then the rotation's x part sin(45 degrees).
        EXPECT_EQ(a.keyDataSize(), 2 * 24);
        EXPECT_EQ(r.f32(a.dataPosition + 24 + 4), 2.f);
        EXPECT_NEAR(r.f32(a.dataPosition + 24 + 12), std::sqrt(0.5), 1e-5);
    }
    // Without the need to split, no split; a joint of any other name is kept, unbound.
    auto whole = convert(skinnedStrip("Tip"));
    const auto& skin = *whole->models[0].skin;
    EXPECT_FALSE(skin.split);
    ASSERT_EQ(skin.joints.size(), 4u);
    EXPECT_EQ(skin.joints[3].name.utf8(), "Tip");
    EXPECT_EQ(skin.joints[3].bind, -1);
    EXPECT_FALSE(skin.joints[3].transpos);
    EXPECT_EQ(whole->geometries[0].indexCounts, (std::vector<int>{18}));
    // An animation file keeps only the animation, with every joint's curves.
    auto anim = convert(skinnedStrip("Bone001"), false);
    EXPECT_TRUE(anim->models.empty());
    EXPECT_TRUE(anim->geometries.empty());
    ASSERT_EQ(anim->animations.size(), 1u);
    EXPECT_EQ(anim->animations[0].objects.size(), 2u);
    EXPECT_EQ(failure([&] { convert(skinnedStrip("Tip", true)); }), "Single skin applied to multiple geometries not supported");
}

TEST(FbxConvert, AnimationTracksAndEvents) {
    // A box that fades out with a UV scroll and an event, and a camera whose field of view widens.
    std::string udp = "P: \"UDP3DSMAX\", \"KString\", \"U\", \"\", \"Events = <e><a>1 hit</a></e>&cr;&lf;"
                      "UV = <u><f>0 0.5 0.25</f><f>160 0.75 1</f></u>\"\n";
    std::string key = "KeyTime: *2 { a: 0,1539538600 } ";
    std::string text =
        "FBXHeaderExtension: { FBXVersion: 7400 }\nObjects: {\n"
        "Model: 1, \"Model::Box\", \"Null\" { Properties70: { " + udp + " } }\n"
        "Model: 2, \"Model::Cam\", \"Camera\" { }\n"
        "NodeAttribute: 3, \"NodeAttribute::Cam\", \"Camera\" { Properties70: { P: \"FieldOfView\", \"FieldOfView\", \"\", \"A\",45 } }\n"
        "AnimationStack: 50, \"AnimStack::Show\", \"\" { }\nAnimationLayer: 51, \"AnimLayer::Base\", \"\" { }\n"
        "AnimationCurveNode: 60, \"AnimCurveNode::Visibility\", \"\" { }\n"
        "AnimationCurve: 61, \"AnimCurve::\", \"\" { " + key + "KeyValueFloat: *2 { a: 1,0 } }\n"
        "AnimationCurveNode: 62, \"AnimCurveNode::FieldOfView\", \"\" { }\n"
        "AnimationCurve: 63, \"AnimCurve::\", \"\" { " + key + "KeyValueFloat: *2 { a: 45,90 } }\n"
        "}\nConnections: {\n"
        "C: \"OO\",1,0\nC: \"OO\",2,0\nC: \"OO\",3,2\nC: \"OO\",51,50\n"
        "C: \"OO\",60,51\nC: \"OP\",60,1, \"Visibility\"\nC: \"OP\",61,60, \"d|Visibility\"\n"
        "C: \"OO\",62,51\nC: \"OP\",62,3, \"FieldOfView\"\nC: \"OP\",63,62, \"d|FieldOfView\"\n}\n";
    RoundTrip r = roundTrip(convert(text));
    ASSERT_EQ(r.d->animations.size(), 1u);
    const auto& a = r.d->animations[0];
    EXPECT_EQ(a.name.utf8(), "Show");
    EXPECT_EQ(a.frames, 2);
    EXPECT_NEAR(a.sampling, 30, 1e-9);
    EXPECT_TRUE(a.loop);
    EXPECT_EQ(a.speed, 1);
    EXPECT_EQ(a.events, (std::vector<hxd::fmt::hmd::AnimationEvent>{{1, "hit"}}));
    // One object per track, by name; a track whose transform never changes stores one key.
    struct Track {
        const char* name;
        int flags;
        std::vector<float> values;
    };
    auto vertical = [](double fov) { return float(2 * std::atan(std::tan(fov * 0.5 * M_PI / 180) / (16.0 / 9)) * 180 / M_PI); };
    const Track tracks[] = {
        {"Box", 1 | 32, {0, 0, 0}},
        {"Box", 16, {1, 0}},
        {"Box", 8, {0.5f, 0.25f, 0.75f, 1}},
        {"Cam", 1 | 32, {0, 0, 0}},
        {"Cam", 64, {vertical(45), vertical(90)}},
    };
    ASSERT_EQ(a.objects.size(), std::size(tracks));
    int pos = a.dataPosition;
    for (size_t k = 0; k < std::size(tracks); k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(a.objects[k].name.utf8(), tracks[k].name);
        EXPECT_EQ(a.objects[k].flags, tracks[k].flags);
        for (float v : tracks[k].values) {
            EXPECT_NEAR(r.f32(pos), v, 1e-4);
            pos += 4;
        }
    }
    EXPECT_EQ(a.objects[4].props, (std::vector<rt::String>{"FOVY"}));
    EXPECT_EQ(pos, int(r.block.size()));
    EXPECT_EQ(a.keyDataSize(), pos - a.dataPosition);
}

TEST(FbxConvert, PositionsFromMatrices) {
    // What a position stands for, rebuilt as a matrix, is the matrix it was made from.
    struct M4 {
        double _11, _12, _13, _14, _21, _22, _23, _24, _31, _32, _33, _34, _41, _42, _43, _44;
    };
    HMDOut out(rt::String("x.fbx"));
    const double c = std::cos(0.3), s = std::sin(0.3);
    struct Case {
        const char* what;
        std::vector<double> m;  // 16 values, rows
    };
    const Case cases[] = {
        {"translation", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
        {"quarter turn about z, scaled by 2", {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}},
        {"turn about x, scaled unevenly", {0.5, 0, 0, 0, 0, 3 * c, 3 * s, 0, 0, -1.5 * s, 1.5 * c, 0, 4, 0, -1, 1}},
        {"mirror", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        auto p = out.makePosition(*h3d::Matrix::L(cs.m));
        M4 back = p.toMatrix<M4>();
        const double* got = &back._11;
        for (int k = 0; k < 16; k++)
            if (k % 4 != 3) { EXPECT_NEAR(got[k], cs.m[size_t(k)], 1e-4) << k; }
        // Every value lies on the 1/131072 grid.
        for (double v : {p.x, p.qx, p.qy, p.qz, p.sx, p.sy, p.sz}) EXPECT_EQ(v * 131072, std::floor(v * 131072));
    }
    std::vector<double> bad(16, std::nan(""));
    EXPECT_EQ(failure([&] { out.makePosition(*h3d::Matrix::L(bad)); }), "NaN found");
}

// The maintainers' tool: the conversion the file system runs, and descriptions of both formats.
TEST(FbxConvert, ModelToolConvertsAndDescribes) {
    std::string source = std::string(std::getenv("QV_SOURCE") ? std::getenv("QV_SOURCE") : "..") + "/samples/fbx/";
    std::string dir = (std::filesystem::temp_directory_path() / ("qv_model_tool_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    std::string out = dir + "/panel.hmd";
    auto conv = test::runTool("qornval-model", "convert " + source + "panel_two_materials.fbx " + out);
    ASSERT_EQ(conv.status, 0) << conv.out;
    // The file is what the conversion gives, byte for byte.
    std::ifstream in(out, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, hmdtest::writeFile(*convert(readSample("panel_two_materials.fbx"))));

    const char* expected =
        "HMD version 2\n"
        "geometries 1\n"
        "  #0 vertexes 6 stride 8 [position:3 normal:3 uv:2] indexes [6,6] bounds -1,0,0 .. 1,1,0\n"
        "materials 2\n"
        "  #0 Red texture panel_red.png blend None\n"
        "  #1 Blue texture panel_blue.png blend None\n"
        "models 1\n"
        "  #0 Panel parent -1 geometry 0 materials [0,1]\n"
        "animations 0\n";
    for (const std::string& file : {out, source + "panel_two_materials.fbx"}) {
        auto info = test::runTool("qornval-model", "info " + file);
        EXPECT_EQ(info.status, 0);
        EXPECT_EQ(info.out, expected) << file;
    }

    std::ofstream(dir + "/bad.fbx") << "; broken\nObjects: {\n  Model: 1 2\n}\n";
    std::ofstream(dir + "/cut.hmd") << "HMD\x02";
    struct Case {
        std::string args;
        std::string message;
    };
    const Case cases[] = {
        {"info " + dir + "/bad.fbx", "qornval-model: Unexpected 2 (line 3) in " + dir + "/bad.fbx\n"},
        {"info " + dir + "/missing.fbx", "qornval-model: Can't read " + dir + "/missing.fbx: No such file or directory\n"},
        {"convert " + dir + "/bad.fbx " + dir + "/bad.hmd", "qornval-model: Unexpected 2 (line 3) in " + dir + "/bad.fbx\n"},
        {"info", "usage: qornval-model convert IN.fbx OUT.hmd\n       qornval-model info FILE\n"},
    };
    for (const Case& c : cases) {
        auto r = test::runTool("qornval-model", c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.out, c.message) << c.args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad.hmd"));
    auto cut = test::runTool("qornval-model", "info " + dir + "/cut.hmd");
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.out.rfind("qornval-model: ", 0), 0u) << cut.out;
    std::filesystem::remove_all(dir);
}

}  // namespace fbx_convert_test
