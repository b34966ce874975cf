#include "SampleModels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "hxd/Pixels.h"
#include "hxd/fmt/hmd/Writer.h"

namespace hmdsample {

using Data = hxd::fmt::hmd::Data;

namespace {

using namespace hxd::fmt::hmd;

// The data block: little-endian f32, u16 and raw bytes.
struct Block {
    std::vector<uint8_t> bytes;
    int pos() const { return int(bytes.size()); }
    void f32(double v) {
        float f = float(v);
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void u16(int v) { bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8)); }
    void raw(std::initializer_list<uint8_t> b) { bytes.insert(bytes.end(), b); }
};

Position at(double x, double y, double z) { return Position{x, y, z, 0, 0, 0, 1, 1, 1}; }

Material material(const char* name, const char* texture) {
    Material m;
    m.name = name;
    if (texture) m.diffuseTexture = texture;
    m.blendMode = h2d::BlendMode::None;
    m.culling = h3d::mat::Face::Back;
    m.props = std::vector<Property>{{Property::HasMaterialFlags}};
    m.flags = bit(MaterialFlag::HasLighting) | bit(MaterialFlag::CastShadows) | bit(MaterialFlag::ReceiveShadows);
    return m;
}


constexpr int SEGMENTS = 12, LEVELS = 7;  // around, and rings from z = 0 to z = 3
constexpr double RADIUS = 0.4, HEIGHT = 3;

// Weights of the three joints for a point at height z: each joint covers one unit of height and
// fades over the next, normalised.
void weightsAt(double z, double w[3]) {
    double sum = 0;
    for (int j = 0; j < 3; j++) sum += w[j] = std::max(0.0, 1 - std::fabs(z - (j + 0.5)));
    for (int j = 0; j < 3; j++) w[j] /= sum;
}

}  // namespace

namespace {

// The skinned cylinder: geometry 0, material 0, model 0 with its skin.
void addCylinder(Data& dd, Block& data, const std::string& texture) {
    Data* d = &dd;
    Geometry g;
    g.vertexFormat = {{"position", 3}, {"normal", 3}, {"uv", 2}, {"weights", 3}, {"indexes", 9}};
    g.vertexStride = 12;
    g.vertexPosition = data.pos();
    auto vertex = [&](double x, double y, double z, double nx, double ny, double nz, double u, double v) {
        double w[3];
        weightsAt(z, w);
        for (double f : {x, y, z, nx, ny, nz, u, v, w[0], w[1], w[2]}) data.f32(f);
        data.raw({0, 1, 2, 0});  // joints 0, 1 and 2, packed in one word
        g.vertexCount++;
    };
    for (int l = 0; l < LEVELS; l++)
        for (int i = 0; i <= SEGMENTS; i++) {
            double a = 2 * std::numbers::pi * i / SEGMENTS, z = HEIGHT * l / (LEVELS - 1);
            vertex(RADIUS * std::cos(a), RADIUS * std::sin(a), z, std::cos(a), std::sin(a), 0, double(i) / SEGMENTS, z / HEIGHT);
        }
    int cap = g.vertexCount;
    vertex(0, 0, HEIGHT, 0, 0, 1, 0.5, 1);
    for (int i = 0; i <= SEGMENTS; i++) {
        double a = 2 * std::numbers::pi * i / SEGMENTS;
        vertex(RADIUS * std::cos(a), RADIUS * std::sin(a), HEIGHT, 0, 0, 1, 0.5, 1);
    }
    g.indexPosition = data.pos();
    int count = 0;
    for (int l = 0; l + 1 < LEVELS; l++)
        for (int i = 0; i < SEGMENTS; i++) {
            int a = l * (SEGMENTS + 1) + i, b = a + 1, c = a + SEGMENTS + 1, e = c + 1;
            for (int k : {a, b, e, a, e, c}) data.u16(k), count++;
        }
    for (int i = 0; i < SEGMENTS; i++)
        for (int k : {cap, cap + 1 + i, cap + 2 + i}) data.u16(k), count++;
    g.indexCounts = {count};
    // Wide enough for the bent poses.
    g.bounds = {-1.5, -1.5, 0, 1.5, 1.5, HEIGHT};
    d->geometries.push_back(g);
    d->materials.push_back(material("Stripes", texture.c_str()));

    Model m;
    m.name = "Cylinder";
    m.position = at(0, 0, 0);
    m.geometry = 0;
    m.materials = std::vector<int>{0};
    Skin s;
    s.name = "CylinderSkin";
    const char* names[3] = {"Base", "Middle", "Top"};
    for (int j = 0; j < 3; j++) {
        SkinJoint jr;
        jr.name = names[j];
        jr.parent = j - 1;
        jr.position = at(0, 0, j == 0 ? 0 : 1);
        jr.bind = j;
        jr.transpos = at(0, 0, -j);  // model space to the joint's space
        s.joints.push_back(jr);
    }
    m.skin = s;
    d->models.push_back(m);

}

// Transform keys of the three joints: Middle and Top turn by the same angle about the axis,
// from 0 to the amplitude halfway and back (bend), or swinging both ways (swing).
Animation jointAnimation(Block& data, const char* name, int frames, double amplitude, int axis, bool swing) {
    const char* names[3] = {"Base", "Middle", "Top"};
    Animation a;
    a.name = name;
    a.frames = frames;
    a.sampling = 30;
    a.loop = true;
    a.dataPosition = data.pos();
    for (int j = 0; j < 3; j++) {
        a.objects.push_back({names[j], bit(AnimationFlag::HasPosition) | bit(AnimationFlag::HasRotation), std::nullopt});
        for (int k = 0; k < frames; k++) {
            double phase = 2 * std::numbers::pi * k / frames;
            double angle = j == 0 ? 0 : amplitude * (swing ? std::sin(phase) : (1 - std::cos(phase)) / 2);
            double q[3] = {0, 0, 0};
            q[axis] = std::sin(angle / 2);
            for (double f : {0.0, 0.0, j == 0 ? 0.0 : 1.0, q[0], q[1], q[2]}) data.f32(f);
        }
    }
    return a;
}

}  // namespace

rt::Ref<Data> cylinder(const std::string& texture) {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    addCylinder(*d, data, texture);
    Animation bend = jointAnimation(data, "Bend", 60, 0.7, 1, false);
    bend.events = std::vector<AnimationEvent>{{0, "start"}, {30, "half"}};
    d->animations.push_back(bend);
    d->animations.push_back(jointAnimation(data, "Swing", 30, 0.4, 0, true));
    d->data = rt::Bytes::of(data.bytes);
    return d;
}

namespace {

// Flat quads facing -y (the front), one index group each: x from x0, z from z0, w x h.
int addQuads(Data& d, Block& data, const std::vector<std::array<double, 4>>& quads) {
    Geometry g;
    g.vertexFormat = {{"position", 3}, {"normal", 3}, {"uv", 2}};
    g.vertexStride = 8;
    g.vertexPosition = data.pos();
    for (auto& q : quads)
        for (int c = 0; c < 4; c++) {
            double u = c == 1 || c == 2 ? 1 : 0, v = c >= 2 ? 1 : 0;
            for (double f : {q[0] + u * q[2], -0.45, q[1] + v * q[3], 0.0, -1.0, 0.0, u, 1 - v}) data.f32(f);
            g.vertexCount++;
        }
    g.indexPosition = data.pos();
    for (size_t i = 0; i < quads.size(); i++) {
        for (int k : {0, 2, 1, 0, 3, 2}) data.u16(int(i) * 4 + k);
        g.indexCounts.push_back(6);
    }
    g.bounds = {-1, -0.5, 0, 1, -0.4, 3};
    d.geometries.push_back(g);
    return int(d.geometries.size()) - 1;
}

}  // namespace

rt::Ref<Data> figure(const std::string& texture, const std::string& alphaTexture) {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    addCylinder(*d, data, texture);
    Skin& skin = *d->models[0].skin;
    auto joint = [&](const char* name, int parent, Position p) {
        SkinJoint j;
        j.name = name;
        j.parent = parent;
        j.position = p;
        skin.joints.push_back(j);
    };
    joint("Bone_weapon_hand01", 1, at(0.5, 0, 0.2));
    joint("Bone_weapon_hand02", 1, at(-0.5, 0, 0.2));
    joint("Bone_weapon_world02", 1, at(0.5, -0.2, 0.2));
    joint("Bip001_Weapon_Back01", 1, at(0, 0.45, 0.3));
    Position cape = at(0, 0.45, 0.5);
    cape.sx = cape.sy = cape.sz = 1.25;
    joint("Xtra_cape", 2, cape);
    // The face: mouth and eyes on the front of the top; a see-through cape behind.
    int face = addQuads(*d, data, {{-0.15, 2.3, 0.3, 0.12}, {-0.25, 2.6, 0.5, 0.15}});
    d->materials.push_back(material("mouth", "mouth_neutral.jpg"));
    d->materials.push_back(material("eyes", "eyes_neutral.jpg"));
    Model m;
    m.name = "Face";
    m.parent = 0;
    m.position = at(0, 0, 0);
    m.geometry = face;
    m.materials = std::vector<int>{1, 2};
    d->models.push_back(m);
    int capeGeom = addQuads(*d, data, {{-0.6, 0.6, 1.2, 1.8}});
    Material cm = material("Cape", alphaTexture.c_str());
    cm.blendMode = h2d::BlendMode::Alpha;
    d->materials.push_back(cm);
    Model c;
    c.name = "Cape";
    c.parent = 0;
    c.position = at(0, 0.9, 0);
    c.geometry = capeGeom;
    c.materials = std::vector<int>{3};
    d->models.push_back(c);
    // A camera looking at the figure, and its target.
    Model cam;
    cam.name = "Cam";
    cam.parent = 0;
    cam.position = at(0, -8, 3);
    cam.props = std::vector<Property>{Property::cameraFOVY(40)};
    d->models.push_back(cam);
    Model target;
    target.name = "Cam.Target";
    target.parent = 0;
    target.position = at(0, 0, 1.5);
    d->models.push_back(target);
    d->animations.push_back(jointAnimation(data, "Idle", 30, 0.2, 0, true));
    d->data = rt::Bytes::of(data.bytes);
    return d;
}

rt::Ref<Data> figureAnimation(const std::string& name, int frames, double amplitude,
                              const std::vector<std::pair<int, std::string>>& events) {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    Animation a = jointAnimation(data, name.c_str(), frames, amplitude, 0, true);
    // A cape track, which characters other than the hero keep in their rest pose.
    a.objects.push_back({"Xtra_cape", bit(AnimationFlag::HasPosition) | bit(AnimationFlag::HasRotation), std::nullopt});
    for (int k = 0; k < frames; k++)
        for (double f : {0.0, 0.0, 0.0, 0.3, 0.0, 0.0}) data.f32(f);
    if (!events.empty()) {
        std::vector<AnimationEvent> ev;
        for (auto& [f, t] : events) ev.push_back({f, rt::String(t.c_str())});
        a.events = ev;
    }
    d->animations.push_back(a);
    d->data = rt::Bytes::of(data.bytes);
    return d;
}

rt::Ref<Data> pedestal(const std::string& texture) {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    Geometry g;
    g.vertexFormat = {{"position", 3}, {"normal", 3}, {"uv", 2}};
    g.vertexStride = 8;
    g.vertexPosition = data.pos();
    // Faces of a box 2 x 2 x 0.4 standing on z = 0, the top first: normal, then two edge directions
    // (their cross product is the normal, so corners run counter-clockwise seen from outside).
    struct Face {
        double n[3], u[3], v[3];
    };
    const Face faces[6] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
                           {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                           {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    const double half[3] = {1, 1, 0.2};
    for (const Face& f : faces)
        for (int c = 0; c < 4; c++) {
            double su = c == 1 || c == 2 ? 1 : -1, sv = c >= 2 ? 1 : -1;
            double p[3];
            for (int k = 0; k < 3; k++) p[k] = (f.n[k] + su * f.u[k] + sv * f.v[k]) * half[k];
            for (double x : {p[0], p[1], p[2] + 0.2, f.n[0], f.n[1], f.n[2], (su + 1) / 2, (sv + 1) / 2}) data.f32(x);
            g.vertexCount++;
        }
    g.indexPosition = data.pos();
    for (int f = 0; f < 6; f++)
        for (int k : {0, 1, 2, 0, 2, 3}) data.u16(f * 4 + k);
    g.indexCounts = {6, 30};
    g.bounds = {-1, -1, 0, 1, 1, 0.4};
    d->geometries.push_back(g);
    d->materials.push_back(material("Top", nullptr));
    d->materials.push_back(material("Sides", texture.c_str()));
    Model m;
    m.name = "Pedestal";
    m.position = at(0, 0, 0);
    m.geometry = 0;
    m.materials = std::vector<int>{0, 1};
    d->models.push_back(m);
    Model marker;
    marker.name = "Marker";
    marker.parent = 0;
    marker.position = at(0, 0, 0.4);
    d->models.push_back(marker);
    d->data = rt::Bytes::of(data.bytes);
    return d;
}

rt::Ref<rt::Bytes> encode(const Data& d) {
    auto out = rt::Bytes::alloc(0);
    rt::create<Writer>(out)->write(d);
    return out;
}

rt::Ref<hxd::Pixels> stripes(int w, int h, int bands, int a, int b) {
    auto px = hxd::Pixels::alloc(w, h, hxd::PixelFormat::RGBA);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) px->setPixel(x, y, int32_t(0xFF000000u | uint32_t((y / bands) % 2 ? b : a)));
    return px;
}

rt::Ref<hxd::Pixels> cylinderTexture() { return stripes(16, 16, 4, 0xE07020, 0xF0F0E0); }
rt::Ref<hxd::Pixels> pedestalTexture() { return stripes(8, 8, 2, 0x707880, 0x9098A0); }


}  // namespace hmdsample
