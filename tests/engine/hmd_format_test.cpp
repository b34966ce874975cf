// HMD model format: writer → reader round trips in every version, the stored forms the reader
// must honour, the failure texts, and cut or lying files failing cleanly.
#include <gtest/gtest.h>

#include <cmath>

#include "failure.h"
#include "hmd_fixtures.h"
#include "hxd/res/Model.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace hmd_format_test {

using namespace hmdtest;
using test::failure;

namespace {

void expectSameModel(const Data& a, const Data& b) {
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.props, b.props);
    EXPECT_EQ(a.geometries, b.geometries);
    EXPECT_EQ(a.materials, b.materials);
    EXPECT_EQ(a.models, b.models);
    EXPECT_EQ(a.animations, b.animations);
}

void putI32(std::vector<uint8_t>& f, size_t at, int32_t v) {
    for (int k = 0; k < 4; k++) f[at + k] = uint8_t(uint32_t(v) >> (8 * k));
}

// The matrix type toMatrix fills in these tests.
struct M4 {
    double _11, _12, _13, _14, _21, _22, _23, _24, _31, _32, _33, _34, _41, _42, _43, _44;
};

TEST(HmdFormat, EveryVersionRoundTripsTheWholeModel) {
    for (int version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        auto d = fullModel(version);
        auto file = writeFile(*d);
        auto back = readFile(file);
        expectSameModel(*d, *back);
        EXPECT_EQ(back->dataPosition, int(file.size()) - d->data->length());
        EXPECT_FALSE(back->data);  // the reader leaves the data block in the file
        // The data block follows its length at dataPosition, byte for byte.
        std::vector<uint8_t> block(file.begin() + back->dataPosition, file.end());
        EXPECT_EQ(block, d->data->data);
    }
}

TEST(HmdFormat, VersionOneStoresNoPropertyBytes) {
    auto v1 = writeFile(*fullModel(1));
    auto v2 = fullModel(2);
    // Same records without properties: each record of version 2 has one count byte more.
    v2->props.reset();
    for (auto& m : v2->materials) m.props.reset(), m.flags = 0, m.specularTexture = rt::String(), m.normalMap = rt::String();
    for (auto& m : v2->models) m.props.reset();
    auto v2file = writeFile(*v2);
    size_t records = 1 + v2->geometries.size() + v2->materials.size() + v2->models.size() + v2->animations.size() + 3;  // + 3 joints
    EXPECT_EQ(v2file.size() - v1.size(), records + 1);  // + the skin's own props
}

TEST(HmdFormat, WriterNormalisesWhatTheFormatCannotHold) {
    auto d = fullModel(2);
    d->models[2].skin->name = rt::String();          // an absent skin name is stored empty
    d->models[0].position.x = -0.0;                  // negative zeros become zeros
    d->geometries[0].bounds.xMin = -0.0;
    d->materials[0].killAlpha = 1.0;                 // a threshold of exactly 1 means none
    auto back = readFile(writeFile(*d));
    EXPECT_EQ(back->models[2].skin->name, rt::String(""));
    EXPECT_FALSE(std::signbit(back->models[0].position.x));
    EXPECT_FALSE(std::signbit(back->geometries[0].bounds.xMin));
    EXPECT_FALSE(back->materials[0].killAlpha);
    // The joints without scale are stored without it and read back with scale 1.
    EXPECT_EQ(back->models[2].skin->joints[1].position.sx, 1);
    EXPECT_EQ(back->models[2].skin->joints[2].position.sx, 2);
}

// Stored forms: a file written by hand around the fields under test.
TEST(HmdFormat, StoredFieldsDecodeAsTheFormatSays) {
    auto d = rt::create<Data>();
    d->version = 2;
    Material m = material("m");
    m.blendMode = h2d::BlendMode::Screen;  // index 6, patched below
    m.flags = 5;                           // no HasMaterialFlags: not stored
    d->materials.push_back(m);
    auto file = writeFile(*d);
    // header: magic, version, dataPosition, props(1), 0 geometries(4), 1 material(4), props(1), "m", "m.png"
    size_t blendAt = 8 + 1 + 4 + 4 + 1 + 2 + 6;
    ASSERT_EQ(file[blendAt], 6);
    file[blendAt] = 7;
    file[blendAt + 1] = 9;
    auto back = readFile(file);
    EXPECT_FALSE(back->materials[0].blendMode);
    EXPECT_FALSE(back->materials[0].culling);
    EXPECT_EQ(back->materials[0].flags, 0);

    EXPECT_EQ(Reader::BLEND.size(), 7u);
    EXPECT_EQ(Reader::BLEND[6], h2d::BlendMode::Screen);
    EXPECT_EQ(Reader::CULLING.size(), 4u);
    EXPECT_EQ(Reader::CULLING[3], h3d::mat::Face::Both);
    EXPECT_EQ(Material::DEFAULT_FLAGS, 7);
}

TEST(HmdFormat, PositionMatrices) {
    Position p{1, 0, 0, 0, 0, 0, 2, 2, 2};
    auto inv = p.toMatrix<M4>(true);
    EXPECT_EQ(inv._41, 2);
    auto fwd = p.toMatrix<M4>();
    EXPECT_EQ(fwd._41, 1);
    EXPECT_EQ(fwd._11, 2);
    EXPECT_EQ(fwd._44, 1);
    // A quarter turn about z: (0, 0, sin 45°) with w derived.
    Position r{0, 0, 0, 0, 0, std::sqrt(0.5), 1, 1, 1};
    EXPECT_NEAR(r.get_qw(), std::sqrt(0.5), 1e-12);
    auto rm = r.toMatrix<M4>();
    EXPECT_NEAR(rm._11, 0, 1e-12);
    EXPECT_NEAR(rm._12, 1, 1e-12);
    EXPECT_NEAR(rm._21, -1, 1e-12);
    Position over{0, 0, 0, 0.8, 0.8, 0, 1, 1, 1};
    EXPECT_NEAR(over.get_qw(), -std::sqrt(0.28), 1e-12);
}

TEST(HmdFormat, FailureTexts) {
    auto v2 = writeFile(*fullModel(2));
    auto with = [&](std::vector<uint8_t> f, size_t at, std::vector<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), f.begin() + long(at));
        return f;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* text;
    } cases[] = {
        {"text FBX", with(v2, 0, {';', ' ', 'F'}), "FBX was not converted to HMD"},
        {"other magic", with(v2, 0, {'X', 'Y', 'Z'}), "Invalid HMD header XYZ"},
        {"magic encoded", with(v2, 0, {'H', ' ', 0xFF}), "Invalid HMD header H%20%EF%BF%BD"},
        {"version 3", with(v2, 3, {3}), "Can't read HMD v3"},
        {"unknown property", with(v2, 8, {1, 7}), "Unknown property #7"},
        {"empty file", {}, "Eof"},
        {"cut in the magic", {'H', 'M'}, "Eof"},
    };
    for (auto& c : cases) EXPECT_EQ(failure([&] { readFile(c.file); }), c.text) << c.name;

    // A file cut inside its first geometry says so, not that the count of one is wrong.
    auto one = rt::create<Data>();
    one->version = 2;
    hmdtest::Block data;
    one->geometries.push_back(geometry(data, 3, {3}));
    one->data = rt::Bytes::of(data.bytes);
    auto whole = writeFile(*one);
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + 40);
    EXPECT_EQ(failure([&] { readFile(cut); }), "Invalid HMD data: file cut short: geometry count 1, 27 bytes left");

    auto d = fullModel(3);
    EXPECT_EQ(failure([&] { writeFile(*d); }), "Can't write HMD v3");
    d = fullModel(1);
    d->models[0].props = std::vector<Property>{Property::cameraFOVY(1)};
    EXPECT_EQ(failure([&] { writeFile(*d); }), "Properties not supported in HMDv1");
    d = fullModel(2);
    d->models[0].name = rt::String(std::string(255, 'n'));
    EXPECT_NE(failure([&] { writeFile(*d); }).find("name longer than 254 bytes"), std::string::npos);
    d = fullModel(2);
    d->geometries[0].vertexStride = 256;
    EXPECT_EQ(failure([&] { writeFile(*d); }), "Can't write HMD: vertex stride 256 out of range");
    // A refused write leaves the caller's output as it was.
    auto out = rt::Bytes::of({1, 2});
    auto w = rt::create<Writer>(out);
    EXPECT_NE(failure([&] { w->write(*d); }), "(no failure)");
    EXPECT_EQ(w->out.get(), out.get());
    EXPECT_EQ(out->length(), 2);
}

// Lying values a writer will store, each caught by the reader before anything uses it.
TEST(HmdFormat, LyingRecordsFailCleanly) {
    struct Case {
        const char* name;
        std::function<void(Data&)> lie;
        const char* text;
    } cases[] = {
        {"vertex count", [](Data& d) { d.geometries[0].vertexCount = 1 << 30; }, "Invalid HMD data: geometry 0 vertex data outside the data block"},
        {"vertex position", [](Data& d) { d.geometries[1].vertexPosition = -4; }, "Invalid HMD data: geometry 1 vertex data outside the data block"},
        {"inputs wider than stride", [](Data& d) { d.geometries[0].vertexStride = 7; }, "Invalid HMD data: geometry 0 vertex layout"},
        {"vertex stride 0", [](Data& d) { d.geometries[0].vertexStride = 0, d.geometries[0].vertexFormat.clear(), d.geometries[0].vertexCount = 520000000; },
         "Invalid HMD data: geometry 0 vertex stride 0 with 520000000 vertices"},
        {"index count", [](Data& d) { d.geometries[1].indexCounts[1] = 1 << 29; }, "Invalid HMD data: geometry 1 index data outside the data block"},
        {"negative index count", [](Data& d) { d.geometries[1].indexCounts[0] = -3; }, "Invalid HMD data: geometry 1 index count -3"},
        {"index position", [](Data& d) { d.geometries[0].indexPosition = 1 << 30; }, "Invalid HMD data: geometry 0 index data outside the data block"},
        {"model geometry", [](Data& d) { d.models[1].geometry = 3; }, "Invalid HMD data: model 1 geometry 3"},
        {"model material", [](Data& d) { (*d.models[1].materials)[1] = 2; }, "Invalid HMD data: model 1 material 2"},
        {"joint parent after it", [](Data& d) { d.models[2].skin->joints[0].parent = 2; }, "Invalid HMD data: joint 0 parent 2"},
        {"split joint", [](Data& d) { (*d.models[2].skin->split)[0].joints[0] = 3; }, "Invalid HMD data: split joint 3"},
        {"animation frames", [](Data& d) { d.animations[0].frames = 1 << 28; }, "Invalid HMD data: animation 0 key data outside the data block"},
        {"negative frames", [](Data& d) { d.animations[1].frames = -1; }, "Invalid HMD data: animation 1 frames -1"},
        {"no frames", [](Data& d) { d.animations[1].frames = 0; }, "Invalid HMD data: animation 1 frames 0"},
        {"sampling NaN", [](Data& d) { d.animations[0].sampling = std::nan(""); }, "Invalid HMD data: animation 0 sampling NaN"},
        {"sampling 0", [](Data& d) { d.animations[0].sampling = 0; }, "Invalid HMD data: animation 0 sampling 0"},
        {"speed NaN", [](Data& d) { d.animations[1].speed = std::nan(""); }, "Invalid HMD data: animation 1 speed NaN"},
        {"speed infinite", [](Data& d) { d.animations[1].speed = HUGE_VAL; }, "Invalid HMD data: animation 1 speed Infinity"},
        {"model transform NaN", [](Data& d) { d.models[1].position.qy = std::nan(""); }, "Invalid HMD data: model 1 transform is not finite"},
        {"model transform infinite", [](Data& d) { d.models[0].position.x = -HUGE_VAL; }, "Invalid HMD data: model 0 transform is not finite"},
        {"model scaled by 0", [](Data& d) { d.models[1].position.sy = 0; }, "Invalid HMD data: model 1 transform scales by 0"},
        {"joint transform NaN", [](Data& d) { d.models[2].skin->joints[1].position.z = std::nan(""); },
         "Invalid HMD data: model 2 joint 1 transform is not finite"},
        {"animation data", [](Data& d) { d.animations[1].dataPosition = d.data->length() + 1; }, "Invalid HMD data: animation 1 key data outside the data block"},
        {"data block cut", [](Data& d) { d.data->data.resize(d.data->data.size() - 4); }, "Invalid HMD data: animation 0 key data outside the data block"},
    };
    for (auto& c : cases) {
        auto d = fullModel(2);
        c.lie(*d);
        EXPECT_EQ(failure([&] { readFile(writeFile(*d)); }), c.text) << c.name;
    }
}

// Counts and positions patched into the file itself.
TEST(HmdFormat, LyingCountsAndCutFilesFailCleanly) {
    auto file = writeFile(*fullModel(2));
    // magic, version, dataPosition, then the file's props (count, CameraFOVY and its f32): 14
    auto patched = [&](size_t at, int32_t v) {
        auto f = file;
        putI32(f, at, v);
        return f;
    };
    EXPECT_EQ(failure([&] { readFile(patched(14, 0x7FFFFFFF)); }), "Invalid HMD data: geometry count 2147483647");
    EXPECT_EQ(failure([&] { readFile(patched(14, -1)); }), "Invalid HMD data: geometry count -1");
    EXPECT_EQ(failure([&] { readFile(patched(4, int32_t(file.size()) + 1)); }),
              "Invalid HMD data: data position " + std::to_string(file.size() + 1));
    EXPECT_EQ(failure([&] { readFile(patched(4, 20)); }), "Invalid HMD data: data position 20");

    // Every cut of the header fails; a cut inside the data block is caught by the ranges.
    for (size_t len = 0; len < file.size(); len++) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + long(len));
        std::string text = failure([&] { readFile(cut); });
        ASSERT_TRUE(text == "Eof" || text.rfind("Invalid HMD data: ", 0) == 0) << len << ": " << text;
    }
}

// Flipped bytes anywhere: the header reads or fails with a message, never past the buffer.
TEST(HmdFormat, CorruptedBytesFailCleanly) {
    auto file = writeFile(*fullModel(2));
    const size_t headerEnd = size_t(readFile(file)->dataPosition);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    int failed = 0;
    for (int round = 0; round < 3000; round++) {
        auto f = file;
        int flips = 1 + int(next() % 4);
        for (int k = 0; k < flips; k++) {
            size_t at = next() % headerEnd;
            f[at] = uint8_t(next() >> 24);
        }
        try {
            readFile(f);
        } catch (const rt::Error& e) {
            failed++;
            EXPECT_FALSE(e.message().utf8().empty());
        }
    }
    EXPECT_GT(failed, 0);
}

TEST(HmdFormat, ModelResourceReadsItsHeader) {
    auto d = fullModel(2);
    auto res = rt::create<hxd::res::Model>(entryOf(writeFile(*d)));
    auto lib = res->toHmd();
    expectSameModel(*d, *lib->header);
    EXPECT_EQ(lib->entry.get(), res->entry.get());
    EXPECT_NE(res->toHmd()->header.get(), lib->header.get());  // read again on every call
    auto text = rt::create<hxd::res::Model>(entryOf({';', ' ', 'F', 'B', 'X'}));
    EXPECT_EQ(failure([&] { text->toHmd(); }), "FBX was not converted to HMD in model.FBX");
    // A damaged header names the file, whatever the reader's reason.
    auto cut = rt::create<hxd::res::Model>(entryOf({'H', 'M', 'D', 2, 0}));
    EXPECT_EQ(failure([&] { cut->toHmd(); }), "Unexpected end of file in model.FBX");
}

}  // namespace

}  // namespace hmd_format_test
