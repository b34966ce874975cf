// qornval-hmdsample: writes the sample models into a folder.
//   qornval-hmdsample OUT_FOLDER
// "bend_cylinder.hmd": a capped cylinder 3 units tall skinned to three joints (Base, Middle, Top)
// with two looping animations at 30 frames per second, "Bend" (60 frames: it bends sideways, most
// at frame 30; events "start" and "half") and "Swing" (30 frames, back and forth), textured with
// "bend_cylinder.png". "pedestal.hmd": a static box of two materials (a
// plain top, sides textured with "pedestal.png") with an empty "Marker" node on top. Everything
// is computed here, so the output is the same on every run.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "h3d/impl/FrameCapture.h"
#include "hxd/File.h"
#include "hxd/Pixels.h"
#include "hxd/fmt/hmd/Writer.h"
#include "rt/Error.h"
#include "rt/Class.h"
#include "rt/Startup.h"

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

void save(const std::string& path, const Data& d) {
    auto out = rt::Bytes::alloc(0);
    rt::create<Writer>(out)->write(d);
    hxd::File::saveBytes(rt::String(path), out);
}

// A w x h picture of horizontal bands, `bands` high each, alternating two colours (0xRRGGBB).
void savePicture(const std::string& path, int w, int h, int bands, int a, int b) {
    auto px = hxd::Pixels::alloc(w, h, hxd::PixelFormat::RGBA);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) px->setPixel(x, y, int32_t(0xFF000000u | uint32_t((y / bands) % 2 ? b : a)));
    h3d::impl::FrameCapture::writePng(*px, path);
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

void writeCylinder(const std::string& dir) {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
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
    d->materials.push_back(material("Stripes", "bend_cylinder.png"));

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

    // Transform keys of the three joints: Middle and Top turn by the same angle about the axis,
    // from 0 to the amplitude halfway and back (bend), or swinging both ways (swing).
    auto animation = [&](const char* name, int frames, double amplitude, int axis, bool swing) {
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
    };
    Animation bend = animation("Bend", 60, 0.7, 1, false);
    bend.events = std::vector<AnimationEvent>{{0, "start"}, {30, "half"}};
    d->animations.push_back(bend);
    d->animations.push_back(animation("Swing", 30, 0.4, 0, true));
    d->data = rt::Bytes::of(data.bytes);
    save(dir + "/bend_cylinder.hmd", *d);
    savePicture(dir + "/bend_cylinder.png", 16, 16, 4, 0xE07020, 0xF0F0E0);
}

void writePedestal(const std::string& dir) {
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
    d->materials.push_back(material("Sides", "pedestal.png"));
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
    save(dir + "/pedestal.hmd", *d);
    savePicture(dir + "/pedestal.png", 8, 8, 2, 0x707880, 0x9098A0);
}

}  // namespace

int main(int argc, char** argv) {
    return rt::guardMain("qornval-hmdsample", [&] {
        const char* usage = "usage: qornval-hmdsample OUT_FOLDER\n";
        if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
            std::fputs(usage, stdout);
            std::fputs("Writes the sample models (bend_cylinder.hmd, pedestal.hmd) and their textures into OUT_FOLDER.\n",
                       stdout);
            return 0;
        }
        if (argc != 2) {
            std::fputs(usage, stderr);
            return 2;
        }
        rt::Registry::registerAll();
        std::string dir = argv[1];
        writeCylinder(dir);
        writePedestal(dir);
        std::printf("qornval-hmdsample: wrote bend_cylinder.hmd, bend_cylinder.png, pedestal.hmd, pedestal.png\n");
        return 0;
    });
}
