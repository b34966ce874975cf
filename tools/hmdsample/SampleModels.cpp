#include "SampleModels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <string>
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

// A camera object `name` (field of view `fov`) under the root at `eye`, and its ".Target" at `look`.
void addCamera(Data& d, const std::string& name, Position eye, int fov, Position look) {
    Model cam;
    cam.name = name.c_str();
    cam.parent = 0;
    cam.position = eye;
    cam.props = std::vector<Property>{Property::cameraFOVY(fov)};
    d.models.push_back(cam);
    Model target;
    target.name = (name + ".Target").c_str();
    target.parent = 0;
    target.position = look;
    d.models.push_back(target);
}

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
// The lake boss's body below its origin, and the height (in body space) of its wake's bones.
constexpr double LAKE_BOSS_DEPTH = -2.0, LAKE_BOSS_WAKE = 1.2;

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

// A looping animation of 30 samples a second whose keys start at the block's end.
Animation loopingAnimation(Block& data, const std::string& name, int frames) {
    Animation a;
    a.name = rt::String(name.c_str());
    a.frames = frames;
    a.sampling = 30;
    a.loop = true;
    a.dataPosition = data.pos();
    return a;
}

// Transform keys of the three joints: Middle and Top turn by the same angle about the axis,
// from 0 to the amplitude halfway and back (bend), or swinging both ways (swing).
Animation jointAnimation(Block& data, const char* name, int frames, double amplitude, int axis, bool swing) {
    const char* names[3] = {"Base", "Middle", "Top"};
    Animation a = loopingAnimation(data, name, frames);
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

// Turns a point or direction a quarter about the vertical axis, so that what faced −y faces +x:
// the characters are drawn facing −y and stored facing +x, the way a sprite turned to the angle 0
// looks (east), so that every figure faces the way it walks.
void turnToProfile(double* p) {
    double x = p[0];
    p[0] = -p[1];
    p[1] = x;
}

// A surface laid over the body and skinned with it: corners (position, normal, uv) in the figure
// facing -y, and index groups into them, one a material.
struct Mesh {
    std::vector<std::array<double, 8>> corners;
    std::vector<std::vector<int>> groups;
};

// A cape hanging from the shoulders down the back (+y, where the figure's back is) to the knees:
// narrow at the neck, wider and further out at its hem, its sides curving forward round the body;
// `out` further back (over a deeper back). Both faces, each wound counter-clockwise round its own
// normal.
Mesh capeMesh(double out = 0) {
    constexpr int COLS = 6, ROWS = 4;
    auto point = [out](double s, double v) {
        double w = 0.26 + 0.3 * v;
        return std::array<double, 3>{s * w, 0.25 + out + 0.16 * v - 0.14 * s * s * (0.4 + 0.6 * v), 2.08 - 1.2 * v};
    };
    Mesh m;
    for (double side : {1.0, -1.0})
        for (int r = 0; r <= ROWS; r++)
            for (int c = 0; c <= COLS; c++) {
                double s = 2.0 * c / COLS - 1, v = double(r) / ROWS, e = 1e-3;
                auto p = point(s, v), ps = point(s + e, v), pv = point(s, v + e);
                double du[3], dv[3];
                for (int k = 0; k < 3; k++) du[k] = ps[k] - p[k], dv[k] = pv[k] - p[k];
                // Across then down: the cross product points out of the back.
                double n[3] = {du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2], du[0] * dv[1] - du[1] * dv[0]};
                double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                for (double& x : n) x *= side / l;
                m.corners.push_back({p[0], p[1], p[2], n[0], n[1], n[2], (s + 1) / 2, v});
            }
    const int sideCount = (ROWS + 1) * (COLS + 1);
    std::vector<int> ids;
    for (int side = 0; side < 2; side++)
        for (int r = 0; r < ROWS; r++)
            for (int c = 0; c < COLS; c++) {
                int a = side * sideCount + r * (COLS + 1) + c, b = a + 1, cc = a + COLS + 2, dd = a + COLS + 1;
                if (side == 0)
                    for (int k : {a, b, cc, a, cc, dd}) ids.push_back(k);
                else
                    for (int k : {a, cc, b, a, dd, cc}) ids.push_back(k);
            }
    m.groups.push_back(ids);
    return m;
}

}  // namespace

namespace {

enum Band { BandTrousers, BandTunic, BandSkin, BandHair };
struct Part {
    double x0, x1, y0, y1, z0, z1;
    Band band;
    // A rounded part: a capsule standing in the box, elliptic across, its ends half spheres
    // (as wide as its narrow side, at most half its height), in place of the box itself.
    bool round = false;
    // The limb joint it hangs from wholly (`LIMB_ARM1` ...), or 0: skinned to the trunk by height.
    int limb = 0;
};

// The figure's limb joints, by their palette numbers after Base, Middle and Top: the arms turn
// at the shoulders (children of Middle, so they follow the chest), the legs at the hips (of
// Base). Pivots in the figure facing −y; the "1" limbs on its +x side (its left once turned).
constexpr int LIMB_ARM1 = 3, LIMB_ARM2 = 4, LIMB_LEG1 = 5, LIMB_LEG2 = 6;
struct Limb {
    const char* name;
    int bind, parent;
    double x, z;
};
constexpr Limb LIMBS[4] = {{"Arm01", LIMB_ARM1, 1, 0.47, 2.0},
                           {"Arm02", LIMB_ARM2, 1, -0.47, 2.0},
                           {"Leg01", LIMB_LEG1, 0, 0.17, 1.0},
                           {"Leg02", LIMB_LEG2, 0, -0.17, 1.0}};
// A fighter's knees, on its legs (their joints 5 and 6), which the shins hang from, and ankles, on
// the knees, which the feet hang from. The thigh is KNEE_THIGH long, the shin KNEE_SHIN, the ankle
// ANKLE_Z over the sole.
constexpr int KNEE1 = 7, KNEE2 = 8, ANKLE1 = 9, ANKLE2 = 10;
constexpr double KNEE_Z = 0.55, ANKLE_Z = 0.1, KNEE_THIGH = 1.0 - KNEE_Z, KNEE_SHIN = KNEE_Z - ANKLE_Z;
constexpr Limb KNEES[2] = {{"Knee01", KNEE1, 5, 0.17, KNEE_Z}, {"Knee02", KNEE2, 6, -0.17, KNEE_Z}};
constexpr Limb ANKLES[2] = {{"Ankle01", ANKLE1, 7, 0.17, ANKLE_Z}, {"Ankle02", ANKLE2, 8, -0.17, ANKLE_Z}};

// A capsule in the part's box: rings from the bottom pole to the top one (the middle ring twice,
// at the ends of the straight side), each an ellipse of SIDES segments; faces counter-clockwise
// seen from outside.
template <class Vertex>
void addCapsule(const Part& b, double v, Vertex& vertex, std::vector<int>& indexes) {
    constexpr int SIDES = 8;
    double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2, hx = (b.x1 - b.x0) / 2, hy = (b.y1 - b.y0) / 2;
    double cap = std::min(std::min(hx, hy), (b.z1 - b.z0) / 2);
    const double rings[] = {-90, -45, 0, 0, 45, 90};
    int base = -1;
    int count = int(std::size(rings));
    for (int r = 0; r < count; r++) {
        double phi = rings[r] * std::numbers::pi / 180, c = std::cos(phi), sn = std::sin(phi);
        bool top = r >= count / 2;
        double z = top ? b.z1 - cap * (1 - sn) : b.z0 + cap * (1 + sn);
        for (int k = 0; k <= SIDES; k++) {
            double a = 2 * std::numbers::pi * k / SIDES;
            double at3[3] = {cx + hx * c * std::cos(a), cy + hy * c * std::sin(a), z};
            double n[3] = {c * std::cos(a) / hx, c * std::sin(a) / hy, sn / cap};
            double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (double& x : n) x /= len;
            int i = vertex(at3, n, v);
            if (base < 0) base = i;
        }
    }
    for (int r = 0; r + 1 < count; r++)
        for (int k = 0; k < SIDES; k++) {
            int p00 = base + r * (SIDES + 1) + k, p01 = p00 + 1, p10 = p00 + SIDES + 1, p11 = p10 + 1;
            for (int i : {p00, p01, p11, p00, p11, p10}) indexes.push_back(i);
        }
}

// A body of boxes and rounded parts skinned to the cylinder's three joints by height (so the same animations bend
// it), model 0 with geometry 0 and material 0. Each part samples one band of the figure's picture
// (`figureTexture`): trousers, tunic, skin, hair. The `layers` lie on the body, skinned by height
// as it is so that they move with it, each of their groups one more index group of the geometry
// (for materials after the body's).
void addBoxes(Data& d, Block& data, const std::string& texture, const char* name, const std::vector<Part>& parts,
              bool profile = false, const std::vector<Mesh>& layers = {}) {
    Geometry g;
    g.vertexFormat = {{"position", 3}, {"normal", 3}, {"uv", 2}, {"weights", 3}, {"indexes", 9}};
    g.vertexStride = 12;
    g.vertexPosition = data.pos();
    std::vector<int> indexes;
    int limb = 0;  // the limb joint of the part being laid, or 0
    auto corner = [&](const double* at, const double* normal, double u, double v) {
        double w[3], p[3] = {at[0], at[1], at[2]}, n[3] = {normal[0], normal[1], normal[2]};
        weightsAt(std::clamp(p[2], 0.0, HEIGHT), w);
        if (limb) w[0] = 1, w[1] = w[2] = 0;
        if (profile) turnToProfile(p), turnToProfile(n);
        for (double f : {p[0], p[1], p[2], n[0], n[1], n[2], u, v, w[0], w[1], w[2]}) data.f32(f);
        if (limb)
            data.raw({uint8_t(limb), 0, 0, 0});
        else
            data.raw({0, 1, 2, 0});
        return g.vertexCount++;
    };
    auto vertex = [&](const double* at, const double* normal, double v) { return corner(at, normal, 0.5, v); };
    bool limbs = false, knees = false;
    for (auto& b : parts) {
        double v = (b.band * 4 + 2) / 16.0;
        limb = b.limb;
        limbs = limbs || limb;
        knees = knees || limb >= KNEE1;
        if (b.round) {
            addCapsule(b, v, vertex, indexes);
            continue;
        }
        double lo[3] = {b.x0, b.y0, b.z0}, hi[3] = {b.x1, b.y1, b.z1};
        // Each face: the corners (u, v) = (0,0) (1,0) (1,1) (0,1) on the two axes after its
        // normal's, counter-clockwise seen from the positive side: reversed on the negative one.
        for (int axis = 0; axis < 3; axis++)
            for (int side = 0; side < 2; side++) {
                int ua = (axis + 1) % 3, va = (axis + 2) % 3;
                double n[3] = {0, 0, 0};
                n[axis] = side ? 1 : -1;
                const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                int base = -1;
                for (int k = 0; k < 4; k++) {
                    double c[3];
                    c[axis] = side ? hi[axis] : lo[axis];
                    c[ua] = uv[k][0] ? hi[ua] : lo[ua];
                    c[va] = uv[k][1] ? hi[va] : lo[va];
                    int i = vertex(c, n, v);
                    if (k == 0) base = i;
                }
                for (int k : side ? std::array<int, 6>{0, 1, 2, 0, 2, 3} : std::array<int, 6>{0, 2, 1, 0, 3, 2})
                    indexes.push_back(base + k);
            }
    }
    limb = 0;
    std::vector<std::vector<int>> groups{indexes};
    for (auto& layer : layers) {
        int first = g.vertexCount;
        for (auto& c : layer.corners) corner(&c[0], &c[3], c[6], c[7]);
        for (auto& ids : layer.groups) {
            groups.emplace_back();
            for (int k : ids) groups.back().push_back(first + k);
        }
    }
    g.indexPosition = data.pos();
    for (auto& ids : groups) {
        for (int i : ids) data.u16(i);
        g.indexCounts.push_back(int(ids.size()));
    }
    g.bounds = {-1.5, -1.5, 0, 1.5, 1.5, HEIGHT + 0.6};  // hats and horns rise over the head
    d.geometries.push_back(g);
    d.materials.push_back(material("Body", texture.c_str()));

    Model m;
    m.name = name;
    m.position = at(0, 0, 0);
    m.geometry = 0;
    std::vector<int> materials(groups.size());
    for (size_t i = 0; i < groups.size(); i++) materials[i] = int(i);
    m.materials = materials;
    Skin s;
    s.name = std::string(name) + "Skin";
    const char* names[3] = {"Base", "Middle", "Top"};
    for (int j = 0; j < 3; j++) {
        SkinJoint jr;
        jr.name = names[j];
        jr.parent = j - 1;
        jr.position = at(0, 0, j == 0 ? 0 : 1);
        jr.bind = j;
        jr.transpos = at(0, 0, -j);
        s.joints.push_back(jr);
    }
    // Each limb (and knee, and ankle) at its pivot, placed from its parent's (x, z): the body's
    // joints stand at their index's height, a knee's leg at its hip, an ankle's knee at KNEE_Z.
    auto limbJoint = [&](const Limb& l, double px, double pz) {
        double p[3] = {l.x - px, 0, l.z - pz}, back[3] = {-l.x, 0, -l.z};
        if (profile) turnToProfile(p), turnToProfile(back);
        SkinJoint jr;
        jr.name = l.name;
        jr.parent = l.parent;
        jr.position = at(p[0], p[1], p[2]);
        jr.bind = l.bind;
        jr.transpos = at(back[0], back[1], back[2]);
        s.joints.push_back(jr);
    };
    if (limbs)
        for (auto& l : LIMBS) limbJoint(l, 0, l.parent);
    if (knees) {
        for (auto& l : KNEES) limbJoint(l, l.x, 1);
        for (auto& l : ANKLES) limbJoint(l, l.x, KNEE_Z);
    }
    m.skin = s;
    d.models.push_back(m);
}

// The person's head, which the face's plates lie on.
constexpr Part HEAD{-0.32, 0.32, -0.46, 0.2, 2.15, 2.85, BandSkin, true};

// A person of rounded parts as `body` has it: legs with feet and arms with hands (each on its
// limb joint, so that the animations swing them), a trunk, a neck, the head with a nose, and
// the hair and clothes that tell the characters apart.
std::vector<Part> bodyParts(FigureBody body) {
    using B = FigureBody;
    const bool broad = body == B::Broad || body == B::Sage, slim = body == B::Slim;
    const double sh = broad ? 0.48 : slim ? 0.32 : 0.38, arm = broad ? 0.26 : slim ? 0.18 : 0.22, depth = broad ? 0.28 : 0.23;
    std::vector<Part> p = {
        {0.05, 0.3, -0.15, 0.15, 0.1, 1.1, BandTrousers, true, LIMB_LEG1},
        {-0.3, -0.05, -0.15, 0.15, 0.1, 1.1, BandTrousers, true, LIMB_LEG2},
        // The feet, toes forward: rounded shoes, so that seen from the side they show their toe,
        // heel and the light over their top instead of one flat face.
        {0.07, 0.28, -0.34, 0.12, 0, 0.17, BandTrousers, true, LIMB_LEG1},
        {-0.28, -0.07, -0.34, 0.12, 0, 0.17, BandTrousers, true, LIMB_LEG2},
        {-sh, sh, -depth, depth, 0.9, 2.15, BandTunic, true},
        {sh - 0.02, sh - 0.02 + arm, -0.12, 0.12, 1.15, 2.1, BandTunic, true, LIMB_ARM1},
        {-sh + 0.02 - arm, -sh + 0.02, -0.12, 0.12, 1.15, 2.1, BandTunic, true, LIMB_ARM2},
        {sh, sh + arm - 0.02, -0.11, 0.11, 0.9, 1.25, BandSkin, true, LIMB_ARM1},
        {-sh - arm + 0.02, -sh, -0.11, 0.11, 0.9, 1.25, BandSkin, true, LIMB_ARM2},
        {-0.07, 0.07, -0.07, 0.07, 2.0, 2.25, BandSkin, true},
        HEAD,
        {-0.035, 0.035, -0.52, -0.4, 2.49, 2.59, BandSkin, false},  // the nose
    };
    auto add = [&p](std::initializer_list<Part> more) { p.insert(p.end(), more); };
    // The hair: a cap over the crown and down the back of the head, longer for some.
    const Part cap{-0.33, 0.33, -0.34, 0.26, 2.55, 3.0, BandHair, true};
    const Part nape{-0.31, 0.31, 0.02, 0.26, 2.2, 2.85, BandHair, true};
    const Part longHair{-0.32, 0.32, 0.0, 0.3, 1.5, 2.9, BandHair, true};
    switch (body) {
    case B::Hero:  // a fringe over the brow
        add({cap, nape, {-0.3, 0.3, -0.44, -0.18, 2.76, 2.94, BandHair, true}});
        break;
    case B::Tail:  // the hair tied in a tail behind
        add({cap, nape, {-0.09, 0.09, 0.18, 0.42, 1.85, 2.75, BandHair, true}});
        break;
    case B::People:  // a round hat with a brim
        add({nape, {-0.44, 0.44, -0.56, 0.4, 2.8, 2.92, BandTrousers, true}, {-0.3, 0.3, -0.3, 0.24, 2.82, 3.12, BandTrousers, true}});
        break;
    case B::Slim:  // long hair and a skirt flaring over the legs
        add({cap, longHair, {-0.42, 0.42, -0.3, 0.3, 0.55, 1.35, BandTunic, true}});
        break;
    case B::Broad:  // a beard under the mouth
        add({cap, nape, {-0.24, 0.24, -0.5, -0.16, 2.08, 2.39, BandHair, true}});
        break;
    case B::Robe:  // a robe to the ankles and a pointed hat
        add({longHair, {-0.44, 0.44, -0.32, 0.32, 0.08, 1.6, BandTunic, true}, {-0.44, 0.44, -0.56, 0.4, 2.8, 2.92, BandTunic, true},
             {-0.25, 0.25, -0.3, 0.16, 2.86, 3.3, BandTunic, true}, {-0.12, 0.12, -0.16, 0.06, 3.2, 3.6, BandTunic, true}});
        break;
    case B::Helmet:  // a helmet with a crest, and shoulder plates
        add({{-0.36, 0.36, -0.4, 0.3, 2.6, 3.05, BandHair, true}, {-0.04, 0.04, -0.3, 0.3, 2.95, 3.2, BandHair, false},
             {sh - 0.1, sh + arm + 0.06, -0.18, 0.18, 1.85, 2.2, BandHair, true, LIMB_ARM1},
             {-sh - arm - 0.06, -sh + 0.1, -0.18, 0.18, 1.85, 2.2, BandHair, true, LIMB_ARM2}});
        break;
    case B::Sage:  // a beard down the chest, a heavy robe over a round belly, wide sleeves
        p[4] = {-0.46, 0.46, -0.6, 0.4, 1.25, 2.15, BandTunic, true};
        add({cap, nape, {-0.18, 0.18, -0.68, -0.44, 1.72, 2.4, BandHair, true},
             {-0.5, 0.5, -0.84, 0.36, 0.75, 1.85, BandTunic, true}, {-0.55, 0.55, -0.86, 0.55, -0.5, 1.25, BandTunic, true},
             {sh - 0.05, sh + arm + 0.05, -0.2, 0.2, 1.2, 2.12, BandTunic, true, LIMB_ARM1},
             {-sh - arm - 0.05, -sh + 0.05, -0.2, 0.2, 1.2, 2.12, BandTunic, true, LIMB_ARM2}});
        break;
    case B::Boss:  // a long robe, a high collar, broad shoulder plates and two horns curving out (the plates and horns in the trousers' colour)
        add({longHair, {-0.44, 0.44, -0.32, 0.32, 0.08, 1.6, BandTunic, true}, {-0.42, 0.42, -0.1, 0.34, 1.95, 2.45, BandTunic, true},
             {sh - 0.1, sh + arm + 0.12, -0.22, 0.22, 1.9, 2.2, BandTrousers, true, LIMB_ARM1},
             {-sh - arm - 0.12, -sh + 0.1, -0.22, 0.22, 1.9, 2.2, BandTrousers, true, LIMB_ARM2},
             {0.16, 0.34, -0.24, 0.0, 2.8, 3.12, BandTrousers, true}, {0.28, 0.5, -0.22, -0.04, 3.0, 3.22, BandTrousers, true},
             {0.44, 0.58, -0.2, -0.06, 3.1, 3.42, BandTrousers, true},
             {-0.34, -0.16, -0.24, 0.0, 2.8, 3.12, BandTrousers, true}, {-0.5, -0.28, -0.22, -0.04, 3.0, 3.22, BandTrousers, true},
             {-0.58, -0.44, -0.2, -0.06, 3.1, 3.42, BandTrousers, true}});
        break;
    }
    return p;
}

// A fighter's body: the figure's, its legs jointed at the knees and ankles (the thigh on the leg,
// the shin on the knee, the foot on the ankle) and, for the hero, a brawler's build: a deep chest
// up to the chin and a belly, broad shoulders.
std::vector<Part> fighterParts(FigureBody body) {
    std::vector<Part> p = bodyParts(body);
    for (int leg = 0; leg < 2; leg++) {
        double s = leg ? -1 : 1;
        int hip = leg ? LIMB_LEG2 : LIMB_LEG1, knee = leg ? KNEE2 : KNEE1, ankle = leg ? ANKLE2 : ANKLE1;
        auto side = [s](double a, double b) { return s > 0 ? std::pair{a, b} : std::pair{-b, -a}; };
        auto [t0, t1] = side(0.04, 0.31);
        auto [k0, k1] = side(0.06, 0.29);
        auto [f0, f1] = side(0.07, 0.28);
        p[size_t(leg)] = {t0, t1, -0.17, 0.17, KNEE_Z - 0.05, 1.12, BandTrousers, true, hip};
        p[size_t(2 + leg)] = {f0, f1, -0.34, 0.12, 0, 0.17, BandTrousers, true, ankle};
        p.push_back({k0, k1, -0.14, 0.14, 0.1, KNEE_Z + 0.07, BandTrousers, true, knee});
    }
    if (body == FigureBody::Hero) {
        p[4] = {-0.42, 0.42, -0.66, 0.28, 1.3, 2.42, BandTunic, true};
        p.push_back({-0.4, 0.4, -0.62, 0.26, 0.85, 1.8, BandTunic, true});
        p.push_back({0.3, 0.66, -0.2, 0.2, 1.75, 2.22, BandTunic, true, LIMB_ARM1});
        p.push_back({-0.66, -0.3, -0.2, 0.2, 1.75, 2.22, BandTunic, true, LIMB_ARM2});
    }
    return p;
}

// Plates (x from x0, z from z0, w x h, on the head's front) laid on the front (−y) of a rounded part:
// each cut where the part's faces meet and its corners set just in front of the face they
// fall on, so that in profile they follow the head's curve instead of standing out of it. One
// index group a plate, wound counter-clockwise seen from the front.
Mesh facePlates(const Part& head, const std::vector<std::array<double, 4>>& plates) {
    using P3 = std::array<double, 3>;
    std::vector<P3> points;
    std::vector<int> tris;
    auto collect = [&](const double* at, const double*, double) {
        points.push_back({at[0], at[1], at[2]});
        return int(points.size()) - 1;
    };
    addCapsule(head, 0, collect, tris);
    // The front-most point of the part's surface at (x, z), and its face's outward normal.
    auto front = [&](double x, double z, P3& n) {
        double best = 1e9;
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            const P3 &a = points[size_t(tris[t])], &b = points[size_t(tris[t + 1])], &c = points[size_t(tris[t + 2])];
            double det = (b[0] - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (b[2] - a[2]);
            if (std::fabs(det) < 1e-12) continue;
            double s = ((x - a[0]) * (c[2] - a[2]) - (c[0] - a[0]) * (z - a[2])) / det;
            double r = ((b[0] - a[0]) * (z - a[2]) - (x - a[0]) * (b[2] - a[2])) / det;
            if (s < -1e-9 || r < -1e-9 || s + r > 1 + 1e-9) continue;
            double y = a[1] + s * (b[1] - a[1]) + r * (c[1] - a[1]);
            if (y >= best) continue;
            best = y;
            P3 e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (double& k : n) k /= l;
            if (n[1] > 0) for (double& k : n) k = -k;
        }
        return best;
    };
    Mesh m;
    for (auto& q : plates) {
        // The cuts: the plate's edges and every corner of the part's faces within it.
        std::vector<double> xs{q[0], q[0] + q[2]}, zs{q[1], q[1] + q[3]};
        for (auto& p : points) {
            if (p[0] > q[0] + 1e-6 && p[0] < q[0] + q[2] - 1e-6) xs.push_back(p[0]);
            if (p[2] > q[1] + 1e-6 && p[2] < q[1] + q[3] - 1e-6) zs.push_back(p[2]);
        }
        for (auto* v : {&xs, &zs}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end(), [](double a, double b) { return std::fabs(a - b) < 1e-6; }), v->end());
        }
        int first = int(m.corners.size()), cols = int(xs.size());
        for (double z : zs)
            for (double x : xs) {
                P3 n{0, -1, 0};
                double y = front(x, z, n) - 0.012;
                m.corners.push_back({x, y, z, n[0], n[1], n[2], (x - q[0]) / q[2], 1 - (z - q[1]) / q[3]});
            }
        std::vector<int> ids;
        for (size_t r = 0; r + 1 < zs.size(); r++)
            for (int c = 0; c + 1 < cols; c++) {
                int a = first + int(r) * cols + c, b = a + 1, e = a + cols, f = e + 1;
                for (int k : {a, f, e, a, b, f}) ids.push_back(k);
            }
        m.groups.push_back(ids);
    }
    return m;
}

// A turn of `lean` forward then of `twist` about z, as the stored x, y, z of a unit quaternion with
// a positive w. Forward is +x, where the characters face: the lean is about y, so the top moves
// towards +x (the turn about x of a figure facing −y, turned as its body is, `turnToProfile`).
std::array<double, 3> leanTwist(double lean, double twist) {
    double sl = std::sin(lean / 2), cl = std::cos(lean / 2), st = std::sin(twist / 2), ct = std::cos(twist / 2);
    double q[3] = {ct * sl, st * sl, st * cl};
    turnToProfile(q);
    return {q[0], q[1], q[2]};
}

// The cape's key: swung out behind the back, about the figure's side axis (y, as it faces +x).
constexpr double CAPE_SWING[3] = {0.0, 0.3, 0.0};

// A limb's turn: `pitch` about the figure's side axis (positive swings it back, negative forward
// and up), then `roll` about its forward axis (positive lifts it out to the figure's left, the
// "1" side).
struct LimbTurn {
    double pitch = 0, roll = 0;
};

// A unit quaternion, x, y, z and w, turning as q v q*.
struct Quat {
    double x = 0, y = 0, z = 0, w = 1;
};
Quat operator*(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Quat conjugate(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }
std::array<double, 3> turned(const Quat& q, const std::array<double, 3>& v) {
    Quat r = q * Quat{v[0], v[1], v[2], 0} * conjugate(q);
    return {r.x, r.y, r.z};
}
// The stored x, y, z of a turn with a positive w completed.
Quat completed(const std::array<double, 3>& v) {
    return {v[0], v[1], v[2], std::sqrt(std::max(0.0, 1 - v[0] * v[0] - v[1] * v[1] - v[2] * v[2]))};
}

// A limb's turn as a quaternion: the roll (about x) after the pitch (about y), in the turned
// figure's axes (+x ahead, +y its left).
Quat limbQuat(const LimbTurn& t) {
    double sp = std::sin(t.pitch / 2), cp = std::cos(t.pitch / 2), sr = std::sin(t.roll / 2), cr = std::cos(t.roll / 2);
    return {sr * cp, cr * sp, sr * sp, cr * cp};
}

// Appends the four limb tracks: each limb at its pivot, turned as `turn(limb, frame)` says.
void addLimbTracks(Animation& a, Block& data, const std::function<LimbTurn(int, int)>& turn) {
    for (int l = 0; l < 4; l++) {
        const Limb& limb = LIMBS[l];
        a.objects.push_back({limb.name, bit(AnimationFlag::HasPosition) | bit(AnimationFlag::HasRotation), std::nullopt});
        double p[3] = {limb.x, 0, limb.z - limb.parent};
        turnToProfile(p);
        for (int k = 0; k < a.frames; k++) {
            Quat q = limbQuat(turn(l, k));
            if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
            for (double f : {p[0], p[1], p[2], q.x, q.y, q.z}) data.f32(f);
        }
    }
}

// 0 to 1 and back over [a, b] of t, smoothly.
double bump(double t, double a, double b) {
    if (t <= a || t >= b) return 0;
    return std::sin(std::numbers::pi * (t - a) / (b - a));
}

// 0 to 1 over [a, b] of t, held at 1 until c, back to 0 by d: smoothly, as a cosine.
double hold(double t, double a, double b, double c, double d) {
    double in = t <= a ? 0 : t >= b ? 1 : (1 - std::cos(std::numbers::pi * (t - a) / (b - a))) / 2;
    double out = t <= c ? 1 : t >= d ? 0 : (1 + std::cos(std::numbers::pi * (t - c) / (d - c))) / 2;
    return std::min(in, out);
}

// The versus blows' own shapes, over the course of the whole move (t from 0 to 1; a move played
// in several animations plays a part of it in each). A sweep drops low on the other leg, swung
// back, and slides the first leg out ahead along the floor. An uppercut draws the first fist low
// ahead, then drives it up over the head and holds it there through the leap. A charge dives
// forward head first, both arms thrust ahead, the legs trailing. A spinning kick holds the first
// leg out ahead and the arms before the chest while the whole body turns three times.
constexpr double SWEEP_SUPPORT = 0.9;  // how far back the support leg swings at the lowest
constexpr double CHARGE_LEAN = 0.9;    // the dive's lean from upright
double sweepDrop(double t) { return hold(t, 0, 0.2, 0.8, 1); }
double uppercutSet(double t) { return hold(t, 0, 0.15, 0.8, 1); }
double chargeDive(double t) { return hold(t, 0.05, 0.3, 0.7, 0.95); }
double spinOut(double t) { return hold(t, 0, 0.1, 0.85, 1); }

// How the limbs move in a motion at t (0 to 1 over its frames): strides swing legs and arms
// against each other; a strike raises the first arm over the head and brings it down ahead; a
// punch thrusts it straight ahead; a throw draws both arms back and pushes them out ahead; a
// kick lifts the first leg ahead; a hurt flings the arms out and up; a cheer raises them over
// the head; a jump tucks the legs; a guard holds the arms up before the chest; and the versus
// blows' sweep, uppercut, charge and spinning kick as above.
LimbTurn limbTurn(FigureMotion motion, int limb, double t) {
    using M = FigureMotion;
    const double phase = 2 * std::numbers::pi * t, swing = std::sin(phase);
    const bool arm = limb < 2, first = limb % 2 == 0;
    const double side = first ? 1 : -1;  // which way is out for this limb
    switch (motion) {
    case M::Walk:
    case M::Run: {
        double a = motion == M::Run ? (arm ? 0.75 : 0.8) : (arm ? 0.4 : 0.45);
        // The first leg goes ahead as the first arm goes back.
        return {a * swing * side * (arm ? 1 : -1), arm ? 0.08 * side : 0};
    }
    case M::Strike:
        if (arm && first) {
            // Raised back over the head, then brought down ahead and back to the side.
            double up = t < 0.35 ? t / 0.35 : 0, down = t >= 0.35 ? std::max(0.0, 1 - (t - 0.35) / 0.65) : 0;
            return {-2.6 * up - (t >= 0.35 ? 1.3 * down + 1.3 * bump(t, 0.35, 0.6) : 0), 0.1};
        }
        if (arm) return {-0.5 * bump(t, 0.2, 1), -0.25};
        return {(first ? -0.35 : 0.3) * bump(t, 0.1, 1), 0};
    case M::Punch:
        if (arm && first) return {-1.55 * bump(t, 0, 1), 0.05};
        if (arm) return {-0.9, -0.15};
        return {(first ? -0.3 : 0.3) * bump(t, 0, 1), 0};
    case M::Throw:
        if (arm) {
            // Drawn back, then pushed out ahead by the release (a fifth of the way in), held, and lowered.
            double back = bump(t, 0, 0.24), out = t < 0.1 ? 0 : t < 0.2 ? (t - 0.1) / 0.1 : t < 0.8 ? 1 : (1 - t) / 0.2;
            return {0.6 * back - 1.5 * out, 0.15 * side * (1 - out)};
        }
        return {(first ? -0.4 : 0.35) * bump(t, 0.1, 1), 0};
    case M::Kick:
        if (!arm && first) return {-1.4 * bump(t, 0.1, 0.9), 0};
        if (!arm) return {0.2 * bump(t, 0.1, 0.9), 0};
        return {0.3 * side * bump(t, 0, 1), 0.5 * side};
    case M::Hurt: {
        double jolt = bump(t, 0, 0.7);
        if (arm) return {-0.9 * jolt, (0.2 + 0.9 * jolt) * side};
        return {(first ? -0.35 : 0.25) * jolt, 0.08 * side * jolt};
    }
    case M::Cheer:
        if (arm) return {-2.8 * (0.75 + 0.25 * bump(t, 0, 1)), 0.3 * side};
        return {0, 0.05 * side};
    case M::Jump:
        if (arm) return {-0.9, 0.35 * side};
        return {first ? -0.9 : -0.4, 0};
    case M::Block:
        if (arm) return {-1.3, -0.35 * side};
        return {first ? -0.25 : 0.25, 0};
    case M::Sweep: {
        // The first leg kept ahead of the dropping hips (its foot never under the floor), then
        // slid further out; the arms out for balance.
        double drop = sweepDrop(t);
        if (!arm) return {first ? -(SWEEP_SUPPORT * drop + 0.35 * bump(t, 0.2, 0.8)) : SWEEP_SUPPORT * drop, 0};
        return {-0.5 * drop, 0.7 * side * drop};
    }
    case M::Uppercut: {
        double set = uppercutSet(t);
        if (arm && first) {
            double drawn = std::min(1.0, t / 0.15), driven = t < 0.15 ? 0 : std::min(1.0, (t - 0.15) / 0.3);
            return {(-0.8 * drawn - 2.1 * driven) * (t < 0.8 ? 1 : set), -0.1};
        }
        if (arm) return {-0.9 * set, -0.15};
        return {(first ? -0.5 : 0.4) * set, 0};
    }
    case M::Charge: {
        // Along the dive's line: the arms straight ahead, the legs straight behind.
        double dive = chargeDive(t);
        if (arm) return {-(std::numbers::pi / 2 + CHARGE_LEAN) * dive, -0.08 * side * dive};
        return {CHARGE_LEAN * dive, 0.05 * side * dive};
    }
    case M::Spin: {
        double out = spinOut(t);
        if (arm) return {-0.9 * out, -0.2 * side * out};
        return {(first ? -1.45 : -0.3) * out, 0};
    }
    case M::Breath:
        break;
    }
    // At rest: the arms hang a little out from the body and sway with the breath.
    if (arm) return {0.04 * swing * side, 0.1 * side};
    return {0, 0.02 * side};
}

// The limb-local places of the fighter's striking bones ("Bip001 L Hand" ... on the limb joints):
// the middle of the fist, at the end of the arm, and of the foot, its toes ahead (+x once turned);
// a fighter's foot's from his ankle.
constexpr std::array<double, 3> ARM_END = {0, 0, -1.02}, FOOT_END = {0.11, 0, -0.915};
constexpr std::array<double, 3> FOOT_UNDER_ANKLE = {FOOT_END[0], FOOT_END[1], FOOT_END[2] + 1 - ANKLE_Z};

// The whole figure's pose at one frame of a motion: Base's rise and turn about the vertical,
// Middle's lean and twist and Top's rise, the four limbs' turns and a fighter's knees' and ankles'
// bends.
struct Pose {
    double bob = 0, spin = 0, lean = 0, twist = 0, rise = 0;
    LimbTurn limbs[4];
    double knees[2] = {0, 0}, ankles[2] = {0, 0};
};

// The bend of a fighter's knee (positive: the shin swung back from the thigh's line, never the
// other way) that sets the ankle ANKLE_Z over the floor below hips `hips` high, the thigh turned
// `thigh` (negative: forward) and the shin slanting forward (`ahead`) or back.
double kneeBend(double hips, double thigh, bool ahead) {
    double shin = std::acos(std::clamp((hips - ANKLE_Z - KNEE_THIGH * std::cos(thigh)) / KNEE_SHIN, -1.0, 1.0));
    return std::max(0.0, (ahead ? -shin : shin) - thigh);
}

// A fighter's legs: standing, the first foot a little ahead and the other behind, the knees
// eased; crouched by `low` (0 standing, 1 down), the hips CROUCH_DROP lower over the first knee
// raised ahead and the other near the floor, the feet flat. Sets the legs', knees' and ankles'
// turns and lowers the body.
constexpr double CROUCH_DROP = 0.6, CROUCH_LEAN = 0.4;
void fighterLegs(Pose& p, double low) {
    struct Leg {
        double thigh;
        bool ahead;
    };
    double hips = low > 0 ? 1 - CROUCH_DROP * low : 0.95;
    const Leg legs[2] = {low > 0 ? Leg{-1.35 * low, false} : Leg{-0.45, true}, low > 0 ? Leg{-0.95 * low, false} : Leg{0.2, false}};
    for (int l = 0; l < 2; l++) {
        p.limbs[2 + l] = {legs[l].thigh, l ? -0.03 : 0.03};
        p.knees[l] = kneeBend(hips, legs[l].thigh, legs[l].ahead);
        p.ankles[l] = -legs[l].thigh - p.knees[l];
    }
    p.bob += hips - 1;
}

// Keys of Base, Middle and Top for a looping motion of the figure. Whatever the waist (Middle)
// does, the neck (Top) turns it back, so the head stays level and faces ahead. A blow's swing
// plays its part of the motion, mirrored for a striking limb on the figure's right, and keys the
// striking bone short of the fist or foot by the point the game tests the blow at.
Animation motionAnimation(Block& data, const std::string& name, int frames, FigureMotion motion, const FigureSwing& swing = {}) {
    using M = FigureMotion;
    const char* names[3] = {"Base", "Middle", "Top"};
    Animation a = loopingAnimation(data, name, frames);
    const bool mirror = swing.strike == FigureLimb::RightHand || swing.strike == FigureLimb::RightFoot;
    std::vector<Pose> poses;
    for (int k = 0; k < frames; k++) {
        double phase = 2 * std::numbers::pi * k / frames, in = (1 - std::cos(phase)) / 2;
        double t = swing.from + (swing.to - swing.from) * k / frames;
        Pose p;
        // A breath: the chest opens a little and the shoulders rise. A stride: bent forward
        // (more when running), the shoulders swinging against the steps, bobbing up at each.
        p.lean = -0.03 * in, p.rise = 0.02 * in;
        if (motion == M::Hurt) {
            // Knocked back: the chest thrown back and the knees giving.
            p.lean = -0.3 * bump(t, 0, 0.7);
            p.bob = -0.06 * bump(t, 0, 0.7);
        } else if (motion == M::Strike || motion == M::Punch || motion == M::Throw) {
            // Leaning into the blow; a punch turns the striking shoulder forward.
            p.lean = 0.2 * bump(t, 0.3, 1);
            p.twist = motion == M::Throw ? 0 : motion == M::Punch ? -0.25 * bump(t, 0.2, 1) : 0.25 * bump(t, 0.2, 1);
        } else if (motion == M::Walk || motion == M::Run) {
            bool run = motion == M::Run;
            p.lean = (run ? 0.2 : 0.08) + 0.02 * std::sin(2 * phase);
            p.twist = (run ? 0.15 : 0.1) * std::sin(phase);
            p.rise = 0;
            p.bob = (run ? 0.08 : 0.04) * (1 - std::cos(2 * phase)) / 2;
        } else if (motion == M::Sweep) {
            // Low over the support leg swung back: the hips drop as far as its slant lowers them.
            p.lean = 0.3 * sweepDrop(t);
            p.bob = -(1 - std::cos(SWEEP_SUPPORT * sweepDrop(t)));
        } else if (motion == M::Uppercut) {
            p.lean = 0.3 * bump(t, 0, 0.3) - 0.1 * bump(t, 0.2, 1);
            p.twist = -0.3 * bump(t, 0.1, 1);
            p.bob = -(1 - std::cos(0.4 * uppercutSet(t)));
        } else if (motion == M::Charge) {
            p.lean = CHARGE_LEAN * chargeDive(t);
        } else if (motion == M::Spin) {
            p.lean = 0, p.rise = 0;
            p.spin = 6 * std::numbers::pi * t;
        }
        for (int l = 0; l < 4; l++) {
            p.limbs[l] = limbTurn(motion, mirror ? l ^ 1 : l, t);
            if (mirror) p.limbs[l].roll = -p.limbs[l].roll;
        }
        if (mirror) p.twist = -p.twist, p.spin = -p.spin;
        if (swing.fighter) {
            // A fighter stands with his feet apart, and crouches over bent knees (held, or sunk into
            // by the last frame), leaning into it, his arms held low ahead while he breathes; his
            // legs keep their places whichever hand or foot strikes.
            double low = swing.crouch == FigureCrouch::Held ? 1
                         : swing.crouch == FigureCrouch::Sink ? (1 - std::cos(std::numbers::pi * std::min(1.0, k / std::max(1.0, frames - 1.0)))) / 2
                                                                : 0;
            if (motion == M::Breath || low > 0) fighterLegs(p, low);
            // His kick is chambered: the knee drawn up bent, the leg snapped straight out ahead,
            // bent again and lowered.
            if (motion == M::Kick) p.knees[mirror ? 1 : 0] = 1.8 * hold(t, 0.1, 0.3, 0.75, 0.9) * (1 - hold(t, 0.3, 0.45, 0.6, 0.72));
            p.lean += CROUCH_LEAN * low;
            if (motion == M::Breath && low > 0)
                for (int l = 0; l < 2; l++) p.limbs[l] = {-0.5 * low + 0.04 * std::sin(phase) * (l ? -1 : 1), (l ? -0.12 : 0.12) * low};
        }
        poses.push_back(p);
    }
    auto baseTurn = [](const Pose& p) { return Quat{0, 0, std::sin(p.spin / 2), std::cos(p.spin / 2)}; };
    for (int j = 0; j < 3; j++) {
        a.objects.push_back({names[j], bit(AnimationFlag::HasPosition) | bit(AnimationFlag::HasRotation), std::nullopt});
        for (auto& p : poses) {
            auto q = leanTwist(p.lean, p.twist);
            double pos[3] = {0, 0, j == 0 ? p.bob : 1 + (j == 2 ? p.rise : 0)};
            // Top's turn is Middle's undone: the conjugate quaternion.
            double sign = j == 2 ? -1 : 1;
            if (j == 0) {
                Quat b = baseTurn(p);
                if (b.w < 0) b = {-b.x, -b.y, -b.z, -b.w};
                q = {b.x, b.y, b.z};
            }
            for (double f : {pos[0], pos[1], pos[2], sign * q[0], sign * q[1], sign * q[2]}) data.f32(f);
        }
    }
    addLimbTracks(a, data, [&](int limb, int k) { return poses[size_t(k)].limbs[limb]; });
    if (swing.fighter)
        for (int ankle = 0; ankle < 2; ankle++)
            for (int l = 0; l < 2; l++) {
                a.objects.push_back({(ankle ? ANKLES : KNEES)[l].name, bit(AnimationFlag::HasPosition) | bit(AnimationFlag::HasRotation), std::nullopt});
                double at3[3] = {0, 0, ankle ? ANKLE_Z - KNEE_Z : -KNEE_THIGH};
                turnToProfile(at3);
                for (auto& p : poses) {
                    Quat q = limbQuat({ankle ? p.ankles[l] : p.knees[l], 0});
                    if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
                    for (double f : {at3[0], at3[1], at3[2], q.x, q.y, q.z}) data.f32(f);
                }
            }
    // The striking bones on their limbs, at the fists' and feet's middles, less the game's offset
    // (the blow's for the striking one, else the fighter's lead), carried back into the limb's
    // turned frame (and the fighter's size).
    static const char* const BONES[4] = {"Bip001 L Hand", "Bip001 R Hand", "Bip001 L Foot", "Bip001 R Foot"};
    for (int limb = 0; limb < 4; limb++) {
        bool striking = swing.strike && int(*swing.strike) == limb, arm = limb < 2;
        std::array<double, 2> lead = striking ? std::array<double, 2>{swing.ahead, swing.up}
                                              : swing.fighter ? swing.fighter->leads[size_t(limb)] : std::array<double, 2>{0, 0};
        if (lead[0] == 0 && lead[1] == 0 && !swing.fighter) continue;
        const double scale = swing.fighter ? swing.fighter->scale : FIGHTER_SCALE;
        a.objects.push_back({BONES[limb], bit(AnimationFlag::HasPosition) | bit(AnimationFlag::HasRotation), std::nullopt});
        for (auto& p : poses) {
            std::array<double, 3> back = {0, 0, 0};
            if (lead[0] != 0 || lead[1] != 0) {
                Quat chain = baseTurn(p) * (arm ? completed(leanTwist(p.lean, p.twist)) : Quat{}) * limbQuat(p.limbs[limb]);
                if (!arm && swing.fighter) chain = chain * limbQuat({p.knees[limb - 2], 0}) * limbQuat({p.ankles[limb - 2], 0});
                back = turned(conjugate(chain), {lead[0] / scale, 0, lead[1] / scale});
            }
            const auto& end = arm ? ARM_END : swing.fighter ? FOOT_UNDER_ANKLE : FOOT_END;
            for (double f : {end[0] - back[0], end[1] - back[1], end[2] - back[2], 0.0, 0.0, 0.0}) data.f32(f);
        }
    }
    return a;
}

// The figure, built facing −y and turned to face +x.
rt::Ref<Data> figureFacing(const std::string& texture, const std::string& alphaTexture, const std::string& camera,
                           FigureBody body, bool fighter = false) {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    // The face, mouth and eyes on the front of the head, narrow enough to lie close on its curve,
    // and a see-through cape draped from the shoulders behind: both skinned with the body, so that
    // they move with the head and the back.
    const bool brawler = fighter && body == FigureBody::Hero;
    addBoxes(*d, data, texture, "Body", fighter ? fighterParts(body) : bodyParts(body), true,
             {facePlates(HEAD, {{-0.1, 2.4, 0.2, 0.09}, {-0.16, 2.6, 0.32, 0.14}}), capeMesh(brawler ? 0.06 : 0)});
    Skin& skin = *d->models[0].skin;
    auto place = [](double x, double y, double z) {
        double p[3] = {x, y, z};
        turnToProfile(p);
        return at(p[0], p[1], p[2]);
    };
    auto joint = [&](const char* name, int parent, Position p) {
        SkinJoint j;
        j.name = name;
        j.parent = parent;
        j.position = p;
        skin.joints.push_back(j);
    };
    // The hands' bones hang from the arms (joints 3 and 4, "Arm01" and "Arm02"), so that a
    // weapon swings with its arm.
    joint("Bone_weapon_hand01", 3, place(0.03, 0, -0.8));
    joint("Bone_weapon_hand02", 4, place(-0.03, 0, -0.8));
    joint("Bone_weapon_world02", 3, place(0.03, -0.2, -0.8));
    joint("Bip001_Weapon_Back01", 1, place(0, 0.45, 0.3));
    Position cape = place(0, 0.45, 0.5);
    cape.sx = cape.sy = cape.sz = 1.25;
    joint("Xtra_cape", 2, cape);
    d->materials.push_back(material("mouth", "mouth_neutral.jpg"));
    d->materials.push_back(material("eyes", "eyes_neutral.jpg"));
    Material cm = material("Cape", alphaTexture.c_str());
    cm.blendMode = h2d::BlendMode::Alpha;
    d->materials.push_back(cm);
    // A camera looking at the figure, and its target.
    addCamera(*d, camera, place(0, -8, 3), 40, place(0, 0, 1.5));
    d->animations.push_back(motionAnimation(data, "Idle", 30, FigureMotion::Breath));
    d->data = rt::Bytes::of(data.bytes);
    return d;
}

}  // namespace

rt::Ref<Data> figure(const std::string& texture, const std::string& alphaTexture, const std::string& camera, FigureBody body) {
    return figureFacing(texture, alphaTexture, camera, body);
}

rt::Ref<Data> fighter(const std::string& texture, const std::string& alphaTexture, FigureBody body, double height) {
    auto d = figureFacing(texture, alphaTexture, "Cam", body, true);
    // As tall as the fighter's body.
    d->models[0].position.sx = d->models[0].position.sy = d->models[0].position.sz = height / FIGURE_TOP;
    Skin& skin = *d->models[0].skin;
    auto jointOf = [&](const char* name) {
        for (size_t i = 0; i < skin.joints.size(); i++)
            if (skin.joints[i].name == rt::String(name)) return int(i);
        return -1;
    };
    // (name, parent joint, position from it, once turned: +x ahead, +y the figure's left). The
    // trunk's and head's bones under Base, Middle and Top; the arms' and thighs' under their limb
    // joints, the calves' under the knees and the feet's under the ankles, down to the fist's and
    // the foot's middle, so that they move with them.
    struct B {
        const char* name;
        const char* parent;
        double x, y, z;
    };
    const double e = ARM_END[2];
    const B bones[] = {
        {"Bip001 Pelvis", "Base", 0, 0, 0.9},        {"Bip001 Spine", "Middle", 0, 0, 0},
        {"Bip001 Spine1", "Middle", 0, 0, 0.4},      {"Bip001 Neck", "Top", 0, 0, -0.2},
        {"Bip001 Head", "Top", 0, 0, 0.1},           {"Bip001 Hat L", "Top", 0, 0.2, 0.3},
        {"Bip001 Hat R", "Top", 0, -0.2, 0.3},       {"Bip001 L Clavicle", "Middle", 0, 0.25, 0.95},
        {"Bip001 R Clavicle", "Middle", 0, -0.25, 0.95},
        {"Bip001 L UpperArm", "Arm01", 0, 0, -0.15},   {"Bip001 R UpperArm", "Arm02", 0, 0, -0.15},
        {"Bip001 LUpArmTwist", "Arm01", 0, 0, -0.3},   {"Bip001 RUpArmTwist", "Arm02", 0, 0, -0.3},
        {"Bip001 L Forearm", "Arm01", 0, 0, -0.5},     {"Bip001 R Forearm", "Arm02", 0, 0, -0.5},
        {"Bip001 L ForeTwist", "Arm01", 0, 0, -0.65},  {"Bip001 R ForeTwist", "Arm02", 0, 0, -0.65},
        {"Bip001 L ForeTwist1", "Arm01", 0, 0, -0.8},  {"Bip001 R ForeTwist1", "Arm02", 0, 0, -0.8},
        {"Bip001 L Hand", "Arm01", ARM_END[0], ARM_END[1], e}, {"Bip001 R Hand", "Arm02", ARM_END[0], ARM_END[1], e},
        {"Bip001 L Finger1", "Arm01", 0.06, 0, e - 0.06}, {"Bip001 R Finger1", "Arm02", 0.06, 0, e - 0.06},
        {"Bip001 L Finger4", "Arm01", 0.04, 0, e - 0.08}, {"Bip001 R Finger4", "Arm02", 0.04, 0, e - 0.08},
        {"Bip001 L Thigh", "Leg01", 0, 0, -0.15},      {"Bip001 R Thigh", "Leg02", 0, 0, -0.15},
        {"Bip001 L Calf", "Knee01", 0, 0, KNEE_THIGH - 0.5},  {"Bip001 R Calf", "Knee02", 0, 0, KNEE_THIGH - 0.5},
        {"Bip001 L Foot", "Ankle01", FOOT_UNDER_ANKLE[0], FOOT_UNDER_ANKLE[1], FOOT_UNDER_ANKLE[2]},
        {"Bip001 R Foot", "Ankle02", FOOT_UNDER_ANKLE[0], FOOT_UNDER_ANKLE[1], FOOT_UNDER_ANKLE[2]},
    };
    for (auto& b : bones) {
        SkinJoint j;
        j.name = b.name;
        j.parent = jointOf(b.parent);
        j.position = at(b.x, b.y, b.z);
        skin.joints.push_back(j);
    }
    return d;
}

rt::Ref<Data> lakeBoss(const std::string& texture, const std::string& camera) {
    // Bands of `lakeBossTexture`: belly, scales, horn, glow (eyes, mouth, frills).
    constexpr Band BELLY = BandTrousers, SCALES = BandTunic, HORN = BandSkin, GLOW = BandHair;
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    // A squat horned creature facing -y: a wide scaly trunk with a pale belly, heavy clawed arms,
    // a broad head with an open red mouth, glowing eyes and frills, two curved horns, a row of
    // spines down the back and a long finned tail behind.
    std::vector<Part> parts = {
        {-1.0, 1.0, -0.55, 0.8, 0.0, 1.05, SCALES, true},     // hips
        {-1.25, 1.25, -0.6, 0.75, 1.0, 2.0, SCALES, true},    // trunk
        {-0.75, 0.75, -0.72, -0.58, 0.2, 1.85, BELLY, true},  // belly plate
        {-0.62, 0.62, -1.25, -0.2, 1.95, 2.5, SCALES, true},  // head
        {-0.5, 0.5, -1.45, -0.55, 1.72, 1.92, BELLY, true},   // lower jaw
        {-0.44, 0.44, -1.42, -0.6, 1.92, 2.02, GLOW, true},   // the mouth
        {-0.46, -0.24, -1.2, -1.02, 2.28, 2.42, GLOW, true},  // eyes
        {0.24, 0.46, -1.2, -1.02, 2.28, 2.42, GLOW, true},
        {-0.98, -0.62, -0.62, -0.5, 2.05, 2.5, GLOW, true},   // frills
        {0.62, 0.98, -0.62, -0.5, 2.05, 2.5, GLOW, true},
        {-0.7, -0.4, -0.62, -0.38, 2.35, 2.9, HORN, true},  // horns, bending outwards
        {-0.95, -0.58, -0.6, -0.4, 2.72, 3.0, HORN, true},
        {-1.08, -0.84, -0.58, -0.42, 2.86, 3.0, HORN, true},
        {0.4, 0.7, -0.62, -0.38, 2.35, 2.9, HORN, true},
        {0.58, 0.95, -0.6, -0.4, 2.72, 3.0, HORN, true},
        {0.84, 1.08, -0.58, -0.42, 2.86, 3.0, HORN, true},
        {-0.1, 0.1, -0.15, 0.1, 2.0, 2.55, HORN, true},       // spines
        {-0.1, 0.1, 0.2, 0.45, 1.95, 2.4, HORN, true},
        {-0.1, 0.1, 0.55, 0.75, 1.7, 2.2, HORN, true},
        {-1.7, -1.05, -0.45, 0.25, 1.2, 1.95, SCALES, true},  // arms
        {1.05, 1.7, -0.45, 0.25, 1.2, 1.95, SCALES, true},
        {-1.75, -1.3, -1.05, -0.1, 0.75, 1.5, SCALES, true},
        {1.3, 1.75, -1.05, -0.1, 0.75, 1.5, SCALES, true},
        {-1.78, -1.62, -1.3, -0.85, 0.75, 1.0, HORN, true},   // claws
        {-1.58, -1.42, -1.3, -0.85, 0.75, 1.0, HORN, true},
        {1.42, 1.58, -1.3, -0.85, 0.75, 1.0, HORN, true},
        {1.62, 1.78, -1.3, -0.85, 0.75, 1.0, HORN, true},
        {-0.4, 0.4, 0.6, 2.0, 0.3, 0.85, SCALES, true},       // tail and its fin
        {-0.25, 0.25, 1.85, 2.8, 0.4, 0.7, SCALES, true},
        {-0.7, 0.7, 2.6, 3.0, 0.5, 0.6, GLOW, true},
    };
    // Drawn facing -y, stored turned to face +x as the figure.
    addBoxes(*d, data, texture, "Body", parts, true);
    d->geometries[0].bounds = {-3.0, -1.8, 0, 1.5, 1.8, HEIGHT};
    // The body sits low: in the water he shows from the chest up.
    d->models[0].position = at(0, 0, LAKE_BOSS_DEPTH);
    Skin& skin = *d->models[0].skin;
    // (name, parent joint: 0 Base at 0, 1 Middle at 1, 2 Top at 2; position in body space)
    struct B {
        const char* name;
        int parent;
        double x, y, z;
    };
    const B bones[] = {
        {"Bone001", 1, -0.75, 0.35, 2.1},  {"Bone003", 1, 0.75, 0.35, 2.1},  {"Bip001 Xtra01", 2, 0, -1.5, 1.95},
        {"Bip001 Pelvis", 0, 0, 0, 0.9},   {"Bip001 Spine", 1, 0, 0, 1.2},    {"Bip001 Spine1", 1, 0, 0, 1.6},
        {"Bip001 Neck", 2, 0, -0.3, 2.0},  {"Bip001 Head", 2, 0, -0.7, 2.25},
        {"Bip001 L Clavicle", 1, -0.9, -0.2, 1.9}, {"Bip001 R Clavicle", 1, 0.9, -0.2, 1.9},
        {"Bip001 L UpperArm", 1, -1.45, -0.1, 1.75}, {"Bip001 R UpperArm", 1, 1.45, -0.1, 1.75},
        {"Bip001 LUpArmTwist", 1, -1.5, -0.1, 1.45}, {"Bip001 RUpArmTwist", 1, 1.5, -0.1, 1.45},
        {"Bip001 L Forearm", 1, -1.5, -0.5, 1.1}, {"Bip001 R Forearm", 1, 1.5, -0.5, 1.1},
        {"Bip001 L ForeTwist", 1, -1.5, -0.8, 1.0}, {"Bip001 R ForeTwist", 1, 1.5, -0.8, 1.0},
        {"Bip001 L Hand", 1, -1.5, -1.05, 0.9}, {"Bip001 R Hand", 1, 1.5, -1.05, 0.9},
        {"Bip001 L Finger1", 1, -1.6, -1.2, 0.85}, {"Bip001 R Finger1", 1, 1.6, -1.2, 0.85},
        // The wake: around the body where the water meets it.
        {"Bip001 Xtra0202", 0, -1.1, -0.6, LAKE_BOSS_WAKE}, {"Bip001 Xtra0203", 0, 1.1, -0.6, LAKE_BOSS_WAKE},
        {"Bip001 Xtra0204", 0, -1.1, 0.4, LAKE_BOSS_WAKE},  {"Bip001 Xtra0205", 0, 1.1, 0.4, LAKE_BOSS_WAKE},
        {"Bip001 Xtra0206", 0, -0.4, 1.2, LAKE_BOSS_WAKE},  {"Bip001 Xtra0207", 0, 0.4, 1.2, LAKE_BOSS_WAKE},
        {"Bip001 Xtra0208", 0, 0, 2.0, LAKE_BOSS_WAKE},     {"Bip001 Xtra0209", 0, 0, -0.9, LAKE_BOSS_WAKE},
    };
    for (auto& b : bones) {
        SkinJoint j;
        j.name = b.name;
        j.parent = b.parent;
        double p[3] = {b.x, b.y, b.z - b.parent};
        turnToProfile(p);
        j.position = at(p[0], p[1], p[2]);
        skin.joints.push_back(j);
    }
    // The introduction's camera: low over the water in front of him, looking up at his head.
    addCamera(*d, camera, at(7, 0, 1.6), 45, at(0, 0, 2.2));
    d->animations.push_back(jointAnimation(data, "Idle", 30, 0.15, 0, true));
    d->data = rt::Bytes::of(data.bytes);
    return d;
}

rt::Ref<hxd::Pixels> lakeBossTexture() {
    // Belly, scales (two shades in scallops), horn, glow.
    return opaque(16, 16, [](int x, int y) -> uint32_t {
        return y < 4 ? 0xD8CC8C : y < 8 ? (((x + (y & 1) * 2) % 4) < 2 ? 0x2E7A66 : 0x245E52) : y < 12 ? 0xECE4CC : 0xF04A1C;
    });
}

rt::Ref<Data> figureAnimation(const std::string& name, int frames, FigureMotion motion,
                              const std::vector<std::pair<int, std::string>>& events, const FigureSwing& swing) {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    Animation a = motionAnimation(data, name, frames, motion, swing);
    // A cape track, which characters other than the hero keep in their rest pose.
    a.objects.push_back({"Xtra_cape", bit(AnimationFlag::HasPosition) | bit(AnimationFlag::HasRotation), std::nullopt});
    for (int k = 0; k < frames; k++)
        for (double f : {0.0, 0.0, 0.0, CAPE_SWING[0], CAPE_SWING[1], CAPE_SWING[2]}) data.f32(f);
    if (!events.empty()) {
        std::vector<AnimationEvent> ev;
        for (auto& [f, t] : events) ev.push_back({f, rt::String(t.c_str())});
        a.events = ev;
    }
    d->animations.push_back(a);
    d->data = rt::Bytes::of(data.bytes);
    return d;
}

rt::Ref<Data> figurePose(const std::string& name, int frames, FigurePose pose,
                         const std::vector<std::pair<int, std::string>>& events) {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    Animation a = loopingAnimation(data, name, frames);
    const char* names[3] = {"Base", "Middle", "Top"};
    for (int j = 0; j < 3; j++) {
        a.objects.push_back({names[j], bit(AnimationFlag::HasPosition) | bit(AnimationFlag::HasRotation), std::nullopt});
        for (int k = 0; k < frames; k++) {
            double t = double(k) / frames, lean = 0, twist = 0;
            if (pose == FigurePose::Guard) {
                // On guard: the legs set a little aside, the body bent forward and turned a
                // third of a right angle (the sword side back), the head upright and facing
                // ahead again, breathing slowly.
                double breath = 0.05 * std::sin(2 * std::numbers::pi * t);
                const double leans[3] = {0, 0.45 + breath, -0.3 - breath}, twists[3] = {-0.3, 0.7, -0.4};
                lean = leans[j], twist = twists[j];
            } else {
                // Sheathing: the body turns to reach over the shoulder to the back and turns back.
                double reach = std::sin(std::numbers::pi * std::min(1.0, t * 1.15));
                const double leans[3] = {0, 0.15, 0.1}, twists[3] = {0, 0.9, 0.3};
                lean = leans[j] * reach, twist = twists[j] * reach;
            }
            auto q = leanTwist(lean, twist);
            for (double f : {0.0, 0.0, j == 0 ? 0.0 : 1.0, q[0], q[1], q[2]}) data.f32(f);
        }
    }
    // On guard the sword arm is held out ahead, the other raised before the chest, the legs
    // astride; sheathing, the sword arm reaches up over the shoulder.
    addLimbTracks(a, data, [&](int limb, int k) {
        double t = double(k) / frames;
        if (pose == FigurePose::Guard) {
            const LimbTurn guard[4] = {{-1.0, 0.1}, {-0.6, -0.2}, {-0.3, 0.05}, {0.3, -0.05}};
            return guard[limb];
        }
        double reach = std::sin(std::numbers::pi * std::min(1.0, t * 1.15));
        return limb == 0 ? LimbTurn{-2.6 * reach, 0.2 * reach} : limbTurn(FigureMotion::Breath, limb, t);
    });
    a.objects.push_back({"Xtra_cape", bit(AnimationFlag::HasPosition) | bit(AnimationFlag::HasRotation), std::nullopt});
    for (int k = 0; k < frames; k++)
        for (double f : {0.0, 0.0, 0.0, CAPE_SWING[0], CAPE_SWING[1], CAPE_SWING[2]}) data.f32(f);
    if (pose == FigurePose::Sheathe) a.loop = false;
    if (!events.empty()) {
        std::vector<AnimationEvent> ev;
        for (auto& [f, t] : events) ev.push_back({f, rt::String(t.c_str())});
        a.events = ev;
    }
    d->animations.push_back(a);
    d->data = rt::Bytes::of(data.bytes);
    return d;
}

rt::Ref<Data> partsAnimation(const std::string& name, int frames, const std::vector<std::string>& parts) {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    Animation a = loopingAnimation(data, name, frames);
    // Each part in its place, swaying about its vertical axis (the first part rocking about x
    // instead), each a quarter of a cycle after the one before.
    for (size_t j = 0; j < parts.size(); j++) {
        a.objects.push_back({parts[j], bit(AnimationFlag::HasPosition) | bit(AnimationFlag::HasRotation), std::nullopt});
        for (int k = 0; k < frames; k++) {
            double angle = 0.08 * std::sin(2 * std::numbers::pi * k / frames + double(j) * std::numbers::pi / 2);
            double q[3] = {0, 0, 0};
            q[j == 0 ? 0 : 2] = std::sin(angle / 2);
            for (double f : {0.0, 0.0, 0.0, q[0], q[1], q[2]}) data.f32(f);
        }
    }
    d->animations.push_back(a);
    d->data = rt::Bytes::of(data.bytes);
    return d;
}

namespace {

// A flat quad: corners o, o + u, o + u + v, o + v, facing u x v; an optional vertex colour.
struct Quad {
    double o[3], u[3], v[3];
    double colour[3] = {-1, -1, -1};
    // A face of any four corners (a triangle repeats its third), with its own texture corners,
    // in place of the parallelogram o, u, v.
    bool free = false;
    double p[4][3] = {};
    double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Normals of its own at each corner (a smooth surface), in place of the face's.
    bool smooth = false;
    double n[4][3] = {};
};
struct Group {
    const char* material;
    bool textured;
    std::vector<Quad> quads;
};

// `shared`: corners that agree in every value are stored once (a smooth surface's quads share
// theirs), and triangles without area are left out; else each quad keeps its four corners and
// two triangles, as the 3D levels' tile pieces are read.
rt::Ref<Data> quadModel(const char* name, const std::vector<Group>& groups, const std::string& texture, bool colours,
                        bool shared = false) {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    Geometry g;
    g.vertexFormat = {{"position", 3}, {"normal", 3}, {"uv", 2}};
    if (colours) g.vertexFormat.push_back({"color", 3});
    g.vertexStride = colours ? 11 : 8;
    g.vertexPosition = data.pos();
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    std::map<std::vector<float>, int> known;
    std::vector<std::vector<int>> indexes(groups.size());
    for (size_t gi = 0; gi < groups.size(); gi++)
        for (auto& q : groups[gi].quads) {
            double e1[3], e2[3];
            for (int a = 0; a < 3; a++) {
                e1[a] = q.free ? q.p[1][a] - q.p[0][a] : q.u[a];
                e2[a] = q.free ? q.p[2][a] - q.p[1][a] : q.v[a];
            }
            double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (auto& c : n) c /= l > 0 ? l : 1;
            const double k[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            int ids[4];
            std::vector<float> at[4];
            for (int j = 0; j < 4; j++) {
                auto& c = k[j];
                double p[3];
                for (int a = 0; a < 3; a++) {
                    p[a] = q.free ? q.p[j][a] : q.o[a] + c[0] * q.u[a] + c[1] * q.v[a];
                    lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
                }
                const double* nj = q.smooth ? q.n[j] : n;
                std::vector<float> v;
                for (double f : {p[0], p[1], p[2], nj[0], nj[1], nj[2], q.free ? q.uv[j][0] : c[0], q.free ? q.uv[j][1] : c[1]}) v.push_back(float(f));
                if (colours)
                    for (double f : q.colour) v.push_back(float(f));
                at[j] = {v[0], v[1], v[2]};
                auto [it, added] = known.emplace(v, g.vertexCount);
                if (added || !shared) {
                    for (float f : v) data.f32(f);
                    g.vertexCount++;
                }
                ids[j] = shared ? it->second : g.vertexCount - 1;
            }
            for (auto t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
                if (shared && (at[t[0]] == at[t[1]] || at[t[1]] == at[t[2]] || at[t[0]] == at[t[2]])) continue;
                for (int c : t) indexes[gi].push_back(ids[c]);
            }
        }
    g.indexPosition = data.pos();
    for (auto& ids : indexes) {
        for (int i : ids) data.u16(i);
        g.indexCounts.push_back(int(ids.size()));
    }
    g.bounds = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
    d->geometries.push_back(g);
    Model m;
    m.name = name;
    m.position = at(0, 0, 0);
    m.geometry = 0;
    std::vector<int> mats;
    for (auto& gr : groups) {
        mats.push_back(int(d->materials.size()));
        d->materials.push_back(material(gr.material, gr.textured ? texture.c_str() : nullptr));
    }
    m.materials = mats;
    d->models.push_back(m);
    d->data = rt::Bytes::of(data.bytes);
    return d;
}

// A wall of height h from o along v (facing up x v, up = +z).
Quad wall(double x, double y, double z, double vx, double vy, double h) { return Quad{{x, y, z}, {0, 0, h}, {vx, vy, 0}}; }
// The quads and each again facing the other way (a sheet seen from both sides).
std::vector<Quad> twoSided(std::vector<Quad> qs) {
    size_t n = qs.size();
    for (size_t i = 0; i < n; i++) {
        Quad q = qs[i];
        if (q.free) {
            std::swap(q.p[0], q.p[2]), std::swap(q.uv[0], q.uv[2]), std::swap(q.n[0], q.n[2]);
            if (q.smooth)
                for (auto& c : q.n)
                    for (double& x : c) x = -x;
        } else {
            std::swap(q.u, q.v);
        }
        qs.push_back(q);
    }
    return qs;
}

// Quads with their texture corners squeezed into [u0, u1] x [v0, v1]: one region of a picture
// shared by several surfaces.
std::vector<Quad> inRegion(std::vector<Quad> qs, double u0, double v0, double u1, double v1) {
    const double k[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (auto& q : qs) {
        if (!q.free) {
            for (int j = 0; j < 4; j++)
                for (int a = 0; a < 3; a++) q.p[j][a] = q.o[a] + k[j][0] * q.u[a] + k[j][1] * q.v[a];
            for (int j = 0; j < 4; j++) q.uv[j][0] = k[j][0], q.uv[j][1] = k[j][1];
            q.free = true;
        }
        for (auto& c : q.uv) c[0] = u0 + (u1 - u0) * c[0], c[1] = v0 + (v1 - v0) * c[1];
    }
    return qs;
}

// A box's four sides and top.
std::vector<Quad> box(double x0, double y0, double z0, double x1, double y1, double z1, const double* colour = nullptr) {
    double w = x1 - x0, d = y1 - y0, h = z1 - z0;
    std::vector<Quad> q = {wall(x0, y1, z0, w, 0, h), wall(x1, y0, z0, -w, 0, h), wall(x1, y1, z0, 0, -d, h), wall(x0, y0, z0, 0, d, h),
                           Quad{{x0, y0, z1}, {w, 0, 0}, {0, d, 0}}};
    if (colour)
        for (auto& f : q) std::copy(colour, colour + 3, f.colour);
    return q;
}

// A smooth ellipsoid of radii (rx, ry, rz) round (cx, cy, cz), its underside pressed flat at
// height `floor` (keeping its round normals): one puff of a cloud. Rings of latitude from the
// bottom pole to the top one, the faces at the poles triangles.
std::vector<Quad> puff(double cx, double cy, double cz, double rx, double ry, double rz, double floor = -1e9, int sides = 10,
                       int bands = 6) {
    auto point = [&](int band, int side, double* p, double* n) {
        double phi = std::numbers::pi * (double(band) / bands - 0.5), a = 2 * std::numbers::pi * side / sides;
        double c = std::cos(phi), s = std::sin(phi);
        p[0] = cx + rx * c * std::cos(a), p[1] = cy + ry * c * std::sin(a), p[2] = std::max(floor, cz + rz * s);
        n[0] = c * std::cos(a) / rx, n[1] = c * std::sin(a) / ry, n[2] = s / rz;
        double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; k++) n[k] /= l;
    };
    std::vector<Quad> qs;
    for (int b = 0; b < bands; b++)
        for (int k = 0; k < sides; k++) {
            Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
            q.free = q.smooth = true;
            // Counter-clockwise seen from outside: east along the ring, then up; at the bottom
            // pole the pole, then the upper ring east to west; at the top one the third repeated.
            const int corners[4][2] = {{b, k}, {b, k + 1}, {b + 1, k + 1}, {b + 1, k}};
            const int bottom[4][2] = {{b, k}, {b + 1, k + 1}, {b + 1, k}, {b + 1, k}};
            const int top[4][2] = {{b, k}, {b, k + 1}, {b + 1, k}, {b + 1, k}};
            auto& at = b == 0 ? bottom : b == bands - 1 ? top : corners;
            for (int j = 0; j < 4; j++) {
                point(at[j][0], at[j][1], q.p[j], q.n[j]);
                q.uv[j][0] = double(at[j][1]) / sides, q.uv[j][1] = double(at[j][0]) / bands;
            }
            qs.push_back(q);
        }
    return qs;
}

// The puff filling a box (`sides` round and `bands` high: fewer for a small part).
std::vector<Quad> rounded(double x0, double y0, double z0, double x1, double y1, double z1, int sides = 10, int bands = 6) {
    return puff((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, (z1 - z0) / 2, -1e9, sides, bands);
}
// A small rounded part: a box's puff of few faces.
std::vector<Quad> pebble(double x0, double y0, double z0, double x1, double y1, double z1) { return rounded(x0, y0, z0, x1, y1, z1, 8, 4); }

// Shapes (puffs, boxes) joined into one part.
std::vector<Quad> joined(std::initializer_list<std::vector<Quad>> list) {
    std::vector<Quad> qs;
    for (auto& l : list) qs.insert(qs.end(), l.begin(), l.end());
    return qs;
}

using Vec3 = std::array<double, 3>;

Vec3 cross(const Vec3& a, const Vec3& b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
Vec3 unit(Vec3 a) {
    double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (double& c : a) c /= l > 0 ? l : 1;
    return a;
}

// A smooth surface over the grid (u, v) in [0, 1] x [v0, v1], `us` x `vs` faces: `at(u, v)` gives
// its points, u running round (counter-clockwise seen from outside as v rises). Normals are taken
// from the points round each corner, so rims and ribs come out shaded as they bend.
std::vector<Quad> surface(int us, int vs, double v0, double v1, const std::function<Vec3(double, double)>& at) {
    auto normalAt = [&](double u, double v) {
        const double e = 1e-3;
        // Near a pole the rings shrink to a point: step inwards to find the slope.
        double vc = std::clamp(v, e * 2, 1 - e * 2);
        Vec3 a = at(u + e, vc), b = at(u - e, vc), c = at(u, vc + e), d = at(u, vc - e);
        Vec3 du{a[0] - b[0], a[1] - b[1], a[2] - b[2]}, dv{c[0] - d[0], c[1] - d[1], c[2] - d[2]};
        return unit(cross(du, dv));
    };
    std::vector<Quad> qs;
    for (int j = 0; j < vs; j++)
        for (int i = 0; i < us; i++) {
            Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
            q.free = q.smooth = true;
            const double cu[4] = {0, 1, 1, 0}, cv[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; k++) {
                double u = double(i + cu[k]) / us, v = v0 + (v1 - v0) * (j + cv[k]) / vs;
                Vec3 p = at(u, v), n = normalAt(u, v);
                std::copy(p.begin(), p.end(), q.p[k]);
                std::copy(n.begin(), n.end(), q.n[k]);
                q.uv[k][0] = u, q.uv[k][1] = v;
            }
            qs.push_back(q);
        }
    return qs;
}

// A body of revolution about the vertical through (cx, cy): `radius(a, v)` and `height(v)` for v from
// 0 (bottom pole) to 1 (top pole), a the angle round.
std::vector<Quad> lathe(double cx, double cy, int us, int vs, double v0, double v1, const std::function<double(double, double)>& radius,
                        const std::function<double(double)>& height) {
    return surface(us, vs, v0, v1, [=](double u, double v) {
        double a = 2 * std::numbers::pi * u, r = radius(a, v);
        return Vec3{cx + r * std::cos(a), cy + r * std::sin(a), height(v)};
    });
}

// A pumpkin's round of `lobes` ribs, rx x ry wide and rz high about (cx, cy, cz), dimpled at both
// poles; the bands v0 to v1 of it (0 the bottom, 1 the top), so that a body can be cut in parts.
// `perLobe` faces round each rib: 2 keeps only its ridge and its groove.
std::vector<Quad> ribbed(double cx, double cy, double cz, double rx, double rz, int lobes, double v0, double v1, int vs, int perLobe = 4) {
    return lathe(
        cx, cy, lobes * perLobe, vs, v0, v1,
        [=](double a, double v) {
            // Exactly on the axis at the poles, so that the faces meeting there keep one triangle
            // each (the other, of no area, is left out).
            if (v <= 0 || v >= 1) return 0.0;
            double phi = std::numbers::pi * (v - 0.5);
            double rib = 0.84 + 0.16 * std::sqrt(std::fabs(std::cos(lobes * a / 2)));
            return rx * std::cos(phi) * rib;
        },
        [=](double v) {
            double s = std::sin(std::numbers::pi * (v - 0.5));
            // The stem sits in a hollow: the poles drawn in.
            return cz + rz * s * (1 - 0.22 * std::pow(std::fabs(s), 12));
        });
}

// A cone from a round base of radius r about `base` to the point `tip`, in `sides` flat faces
// (a spike: its base is left open, hidden in what it grows from).
std::vector<Quad> cone(const Vec3& base, double r, const Vec3& tip, int sides = 6) {
    Vec3 axis = unit({tip[0] - base[0], tip[1] - base[1], tip[2] - base[2]});
    Vec3 side = std::fabs(axis[2]) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    Vec3 e1 = unit(cross(axis, side)), e2 = cross(axis, e1);
    auto ring = [&](int i) {
        double a = 2 * std::numbers::pi * i / sides;
        Vec3 p;
        for (int k = 0; k < 3; k++) p[k] = base[k] + r * (std::cos(a) * e1[k] + std::sin(a) * e2[k]);
        return p;
    };
    std::vector<Quad> qs;
    for (int i = 0; i < sides; i++) {
        Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        q.free = true;
        Vec3 a = ring(i), b = ring(i + 1);
        for (int k = 0; k < 3; k++) q.p[0][k] = a[k], q.p[1][k] = b[k], q.p[2][k] = tip[k], q.p[3][k] = tip[k];
        const double uv[4][2] = {{0, 1}, {1, 1}, {0.5, 0}, {0.5, 0}};
        std::copy(&uv[0][0], &uv[0][0] + 8, &q.uv[0][0]);
        qs.push_back(q);
    }
    return qs;
}

// A flat outline lying in a plane, both faces: `points` in order round it (a convex fan from the
// first), through `o` with the plane's axes `ex` and `ey`, its faces 2 * `thick` apart.
std::vector<Quad> slab(const Vec3& o, const Vec3& ex, const Vec3& ey, const std::vector<std::array<double, 2>>& points, double thick) {
    Vec3 n = unit(cross(ex, ey));
    auto at = [&](const std::array<double, 2>& p, double side) {
        Vec3 r;
        for (int k = 0; k < 3; k++) r[k] = o[k] + p[0] * ex[k] + p[1] * ey[k] + side * thick * n[k];
        return r;
    };
    std::vector<Quad> qs;
    // Fans from the first point, two triangles a face (a lone last one repeats its corner).
    size_t last = points.size() - 1;
    for (size_t i = 1; i < last; i += 2)
        for (double side : {1.0, -1.0}) {
            std::array<size_t, 4> ids{0, i, i + 1, std::min(i + 2, last)};
            if (side < 0) std::swap(ids[1], ids[3]);
            Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
            q.free = true;
            for (int m = 0; m < 4; m++) {
                Vec3 c = at(points[ids[m]], side);
                std::copy(c.begin(), c.end(), q.p[m]);
                q.uv[m][0] = std::clamp(0.5 + 0.5 * points[ids[m]][0], 0.0, 1.0);
                q.uv[m][1] = std::clamp(0.5 + 0.5 * points[ids[m]][1], 0.0, 1.0);
            }
            qs.push_back(q);
        }
    return qs;
}

// A rotor's three blades round (x, y) at height z, `r` long: narrow at the hub, widest two thirds
// out, round at the tip, and pitched a little; under a small hub cap.
std::vector<Quad> rotorBlades(double x, double y, double z, double r, double turn) {
    std::vector<Quad> qs;
    for (int b = 0; b < 3; b++) {
        double a = turn + 2 * std::numbers::pi * b / 3;
        Vec3 along{std::cos(a), std::sin(a), 0}, across{-std::sin(a) * 0.96, std::cos(a) * 0.96, 0.28};
        auto blade = slab({x, y, z}, along, across,
                          {{0.05, 0}, {0.05, -0.03}, {0.45 * r, -0.07}, {0.8 * r, -0.07}, {r, -0.03}, {r, 0.03}, {0.8 * r, 0.08},
                           {0.45 * r, 0.08}, {0.05, 0.03}},
                          0.008);
        qs.insert(qs.end(), blade.begin(), blade.end());
    }
    auto hub = puff(x, y, z, 0.07, 0.07, 0.05, -1e9, 6, 3);
    qs.insert(qs.end(), hub.begin(), hub.end());
    return qs;
}

// A model of named parts under an empty root "Deco", each part its own model and geometry built
// by quadModel with its corners shared: the decorations whose parts a level dresses by name.
// `origins`, when given, places each part's model there (its quads then given around it).
rt::Ref<Data> partsModel(const std::vector<std::pair<const char*, std::vector<Quad>>>& parts, const std::string& texture,
                         const std::vector<std::array<double, 3>>& origins = {}) {
    auto d = rt::create<Data>();
    d->version = 2;
    std::vector<uint8_t> data;
    Model root;
    root.name = "Deco";
    root.position = at(0, 0, 0);
    d->models.push_back(root);
    for (size_t i = 0; i < parts.size(); i++) {
        auto& [name, quads] = parts[i];
        // The parts the game drapes as cloth (flags, the street light's banner) carry the vertex
        // colours its shader reads: white, the whole part free to wave.
        std::string n = name;
        bool cloth = n == "flag01" || n == "flag02" || n == "streetlight01";
        std::vector<Quad> qs = quads;
        if (cloth)
            for (auto& q : qs)
                if (q.colour[0] < 0) q.colour[0] = q.colour[1] = q.colour[2] = 1;
        auto p = quadModel(name, {{name, true, qs}}, texture, cloth, true);
        int offset = int(data.size());
        data.insert(data.end(), p->data->data.begin(), p->data->data.end());
        Geometry g = p->geometries[0];
        g.vertexPosition += offset, g.indexPosition += offset;
        d->geometries.push_back(g);
        Model m = p->models[0];
        m.parent = 0;
        if (!origins.empty()) {
            auto& o = origins[i];
            m.position = at(o[0], o[1], o[2]);
        }
        m.geometry = int(d->geometries.size()) - 1;
        m.materials = std::vector<int>{int(d->materials.size())};
        d->materials.push_back(p->materials[0]);
        d->models.push_back(m);
    }
    d->data = rt::Bytes::of(data);
    return d;
}

// The parts of a creature drawn facing `from` (+1: +y, -1: -y) turned a quarter about the vertical
// axis to face +x, the way a 3D sprite at the angle 0 looks, so that it faces the way it walks.
std::vector<std::pair<const char*, std::vector<Quad>>> facingX(std::vector<std::pair<const char*, std::vector<Quad>>> parts,
                                                               int from) {
    auto turn = [from](double* p) {
        double x = p[0], y = p[1];
        p[0] = from * y;
        p[1] = -from * x;
    };
    for (auto& [name, quads] : parts)
        for (auto& q : quads) {
            turn(q.o), turn(q.u), turn(q.v);
            for (int k = 0; k < 4; k++) turn(q.p[k]), turn(q.n[k]);
        }
    return parts;
}

// A flame's sheet of height h standing on (x, y, z) along (vx, vy): the first cell of the flame
// atlas (flameTexture) upright on it, its picture's top at the sheet's top. The game plays the
// atlas cell by cell on it.
Quad flameSheet(double x, double y, double z, double vx, double vy, double h) {
    return inRegion({Quad{{x, y, z + h}, {vx, vy, 0}, {0, 0, -h}}}, 0, 0, 0.25, 0.25)[0];
}

// The model's flame parts ("flame01" and on) drawn with the flame atlas of their own, blended over
// what is behind them, lit by nothing and seen from both sides.
rt::Ref<Data> withFlames(rt::Ref<Data> d) {
    for (auto& m : d->materials)
        if (m.name.startsWith(rt::String("flame"))) {
            m.diffuseTexture = FLAME_TEXTURE;
            m.blendMode = h2d::BlendMode::Alpha;
            m.culling = h3d::mat::Face::None;
            m.flags = 0;
        }
    return d;
}

}  // namespace

namespace card_models {
namespace {

// A flat quad facing up (+z) at height z from the corner (x, y) over w along x and h along y, its
// texture's top-left at that corner; `u1` is the texture width it shows (a strip's window).
Quad face(double x, double y, double w, double h, double z, double u1 = 1) {
    Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    q.free = true;
    const double p[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (int k = 0; k < 4; k++) q.p[k][0] = p[k][0], q.p[k][1] = p[k][1], q.p[k][2] = z;
    const double uv[4][2] = {{0, 0}, {u1, 0}, {u1, 1}, {0, 1}};
    for (int k = 0; k < 4; k++) q.uv[k][0] = uv[k][0], q.uv[k][1] = uv[k][1];
    return q;
}

// The same quad facing down (-z).
Quad faceDown(double x, double y, double w, double h, double z) {
    Quad q = face(x, y, w, h, z);
    std::swap(q.p[1], q.p[3]);
    std::swap(q.uv[1], q.uv[3]);
    return q;
}

// An arrow lying flat from its tail at the origin towards -y (dir -1) or +y (dir +1), 0.8 long:
// a shaft and a head, so that an arrow placed beside a card points away from it.
std::vector<Quad> arrowShape(double dir, double z) {
    auto quad = [&](const double (&p)[4][2], const double (&uv)[4][2]) {
        Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        q.free = true;
        for (int k = 0; k < 4; k++) q.p[k][0] = p[k][0], q.p[k][1] = -dir * p[k][1], q.p[k][2] = z, q.uv[k][0] = uv[k][0], q.uv[k][1] = uv[k][1];
        // Face up whichever way it points.
        if (dir > 0) std::swap(q.p[1], q.p[3]), std::swap(q.uv[1], q.uv[3]);
        return q;
    };
    // Corners for the arrow pointing -y, in the order that faces up.
    const double head[4][2] = {{-0.3, -0.3}, {0, -0.8}, {0.3, -0.3}, {0.3, -0.3}};
    const double headUv[4][2] = {{0, 0.5}, {0.5, 0}, {1, 0.5}, {1, 0.5}};
    const double shaft[4][2] = {{-0.13, 0}, {-0.13, -0.35}, {0.13, -0.35}, {0.13, 0}};
    const double shaftUv[4][2] = {{0.3, 1}, {0.3, 0.5}, {0.7, 0.5}, {0.7, 1}};
    return {quad(head, headUv), quad(shaft, shaftUv)};
}

// A digit quad reading upright once its model is turned a quarter (the sell arrow's value),
// centred at (0, cy), s wide, showing a tenth of its strip.
Quad turnedDigit(double cy, double s, double z) {
    Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    q.free = true;
    const double p[4][2] = {{-s / 2, cy + s / 2}, {-s / 2, cy - s / 2}, {s / 2, cy - s / 2}, {s / 2, cy + s / 2}};
    const double uv[4][2] = {{0, 0}, {0.1, 0}, {0.1, 1}, {0, 1}};
    for (int k = 0; k < 4; k++) q.p[k][0] = p[k][0], q.p[k][1] = p[k][1], q.p[k][2] = z, q.uv[k][0] = uv[k][0], q.uv[k][1] = uv[k][1];
    return q;
}

struct Part {
    const char* name;
    std::vector<Quad> quads;
    const char* texture;
    bool alpha;
};

rt::Ref<Data> model(const std::vector<Part>& parts) {
    std::vector<std::pair<const char*, std::vector<Quad>>> ps;
    for (auto& p : parts) ps.push_back({p.name, p.quads});
    auto d = partsModel(ps, "x.png");
    for (size_t i = 0; i < parts.size(); i++) {
        auto& m = d->materials[i];
        m.diffuseTexture = parts[i].texture;
        if (parts[i].alpha) {
            m.blendMode = h2d::BlendMode::Alpha;
            m.flags = bit(MaterialFlag::HasLighting);
        }
    }
    return d;
}

}  // namespace

// The card duel's models, in board units before the game's scale: "cardboard" (the table with
// the life and gold digits "life01".."life04", "gold01".."gold04"), "card" (a portrait card:
// face, back, "illustration", "slot_mana", the digit parts "Plane001".."Plane003" and the
// ability icon "plane004"), "cardglow" (the frame under a lit card), "carddamage" (a burst "FX"
// with its number "Plane001"), "cardarrow" (pointing up the screen) and "cardarrowcost"
// (pointing down, with its digit); null for another shape.
rt::Ref<Data> cardModel(const std::string& shape) {
    const char* digits = "extra/font/cardValues.png";
    if (shape == "cardboard") {
        std::vector<Part> parts = {{"table01", {face(-5.5, -4.2, 11, 8.6, 0)}, "cardgame/board.png", false}};
        const char* names[8] = {"life01", "life02", "gold01", "gold02", "life03", "life04", "gold03", "gold04"};
        for (int i = 0; i < 8; i++) {
            bool right = i >= 4;
            // A digit's glyph is the middle 0.15 of its 0.4-wide plane: a pair's planes overlap,
            // 0.2 apart, so that "20" reads as one number. The plates, and the heart and coin
            // beside them towards the middle, keep clear of the damage burst, which stands at
            // x = -2 and 2, y = -3 (0.48 round).
            double x = (right ? 0.684 : -1.284) + (i % 2) * 0.2, y = (i % 4) < 2 ? -3.55 : -2.85;
            parts.push_back({names[i], {face(x, y, 0.4, 0.5, 0.02, 0.1)}, digits, true});
        }
        return model(parts);
    }
    if (shape == "card")
        return model({{"card01", {face(-5.8, -8.4, 11.6, 16.8, 0.05)}, "cardgame/cardFace.png", false},
                      {"back01", {faceDown(-5.8, -8.4, 11.6, 16.8, -0.05)}, "cardgame/cardBack.png", false},
                      {"illustration", {face(-4.8, -7.4, 9.6, 8.4, 0.1)}, "cardgame/noPicture.png", false},
                      {"slot_mana", {face(-5.8, -8.4, 3.6, 3.6, 0.15)}, "cardgame/slotMana.png", true},
                      {"Plane001", {face(-5.5, -8.1, 3.0, 3.0, 0.2, 0.1)}, "extra/font/cardValues20.png", true},
                      {"Plane002", {face(-5.6, 4.4, 3.8, 3.8, 0.15, 0.1)}, "extra/font/cardValues20.png", true},
                      {"Plane003", {face(1.8, 4.4, 3.8, 3.8, 0.15, 0.1)}, "extra/font/cardValues20.png", true},
                      {"plane004", {face(-1.6, 4.6, 3.2, 3.2, 0.15)}, "cardgame/iconRange_ui.png", true}});
    if (shape == "cardglow") return model({{"glow01", {face(-6.8, -9.4, 13.6, 18.8, 0)}, "cardgame/glowgreen[ALPHA].png", true}});
    if (shape == "carddamage")
        return model({{"FX", {face(-6, -6, 12, 12, 0)}, "cardgame/damage[ALPHA].png", true},
                      {"Plane001", {face(-2.5, -3, 5, 6, 0.1, 0.1)}, digits, true}});
    if (shape == "cardarrow") return model({{"arrow01", arrowShape(-1, 0), "cardgame/arrow_play[ALPHA].png", true}});
    if (shape == "cardarrowcost")
        return model({{"arrow01", arrowShape(1, 0), "cardgame/arrow_sell[ALPHA].png", true},
                      {"Plane001", {turnedDigit(0.2, 0.34, 0.05)}, digits, true}});
    return nullptr;
}

}  // namespace card_models

namespace {

// The cell walk's wall pieces: parts A (the lower unit of the step) and B (the upper), and the
// "ground" strip at the top where a piece has one.
struct CliffShape {
    const char* name;
    std::vector<Group> groups;
};
std::optional<CliffShape> cliffShape(const std::string& shape) {
    if (shape == "cliff")
        return CliffShape{"Cliff", {{"A", true, {wall(0, 0, 0, 1, 0, 1)}}, {"B", true, {wall(0, 0, 1, 1, 0, 1)}},
                                   {"ground", false, {Quad{{0, -0.25, 2}, {1, 0, 0}, {0, 0.25, 0}}}}}};
    if (shape == "cliffcorner") {
        // The slope from the high corner down to the low one, closed where it leaves the cell's
        // sides: over it up to the two higher neighbours' ground (z 2), under it down to the foot
        // of the two lower ones (without them the clear colour showed through beside the slope).
        auto side = [](std::array<double, 3> a, std::array<double, 3> b, std::array<double, 3> c) {
            Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
            q.free = true;
            for (int k = 0; k < 3; k++) q.p[0][k] = a[k], q.p[1][k] = b[k], q.p[2][k] = c[k], q.p[3][k] = c[k];
            return q;
        };
        return CliffShape{"Corner",
                         {{"A", true, {Quad{{0, 0, 2}, {1, 0, -1}, {0, 1, -1}}}},
                          {"B", true, {wall(1, 1, 0, 0, -1, 0.2), side({1, 0, 0}, {1, 1, 0}, {1, 0, 1}), side({0, 1, 0}, {0, 1, 1}, {1, 1, 0}),
                                        side({0, 0, 2}, {1, 0, 2}, {1, 0, 1}), side({0, 0, 2}, {0, 1, 1}, {0, 1, 2})}}}};
    }
    if (shape == "cliffcurve")
        return CliffShape{"Curve", {{"A", true, {wall(0, 0, 0, 1, 0, 1), wall(0, 1, 0, 0, -1, 1)}},
                                   {"B", true, {wall(0, 0, 1, 1, 0, 1), wall(0, 1, 1, 0, -1, 1)}}}};
    if (shape == "cliffdiagonal")
        return CliffShape{"Diagonal", {{"A", true, {wall(0, 1, 0, 1, -1, 1)}}, {"B", true, {wall(0, 1, 1, 1, -1, 1)}},
                                      {"ground", false, {Quad{{0, 0, 2}, {1, 0, 0}, {-1, 1, 0}}}}}};
    return std::nullopt;
}

}  // namespace

namespace {

// The level reads a wall's picture through windows shifted by half its width and by a quarter and
// a half of its height, mixed by its blend map: each textured part keeps to the first window (A u
// 0 to 0.25, B 0.25 to 0.5, v 0 to 0.25), so that every shifted read stays on the picture's
// repeats of it; texture coordinates past the window read the atlas's neighbours, seams that
// follow the blend map's edges across the wall.
CliffShape inFirstWindow(CliffShape c) {
    for (auto& g : c.groups) {
        if (!g.textured) continue;
        double u0 = g.material == std::string("A") ? 0 : 0.25;
        for (auto& q : g.quads) {
            if (!q.free) {
                const double k[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (int j = 0; j < 4; j++)
                    for (int a = 0; a < 3; a++) q.p[j][a] = q.o[a] + k[j][0] * q.u[a] + k[j][1] * q.v[a];
                for (int j = 0; j < 4; j++) q.uv[j][0] = k[j][0], q.uv[j][1] = k[j][1];
                q.free = true;
            }
            for (auto& uv : q.uv) uv[0] = u0 + 0.25 * std::clamp(uv[0], 0.0, 1.0), uv[1] = 0.25 * std::clamp(uv[1], 0.0, 1.0);
        }
    }
    return c;
}

}  // namespace

rt::Ref<Data> bankPiece(const std::string& shape, const std::string& texture) {
    auto c = cliffShape(shape);
    if (!c) return nullptr;
    CliffShape w = inFirstWindow(*c);
    return quadModel(w.name, w.groups, texture, false);
}

// The level pieces at the size their parts give; levelPiece scales some of them as a whole.
static rt::Ref<Data> piece(const std::string& shape, const std::string& texture) {
    if (auto c = cliffShape(shape)) {
        CliffShape w = inFirstWindow(*c);
        return quadModel(w.name, w.groups, texture, false);
    }
    if (shape == "farridge" || shape == "farcliffs") {
        // A side view's backdrop, standing up in x and z and seen from either side: a range's
        // skyline over a face that reaches well below its foot (the nearer ground hides it), in
        // columns a unit wide whose texture runs from the skyline (v 0) down to the foot (v 1),
        // so the picture's snow or grass lip follows the skyline. The ridge peaks; the cliffs
        // are mesas, their tops flat.
        bool ridge = shape == "farridge";
        const double W = ridge ? 130 : 100, foot = ridge ? -14 : -10;
        auto top = [ridge](double x) {
            if (ridge) return 6.5 + 2.8 * std::abs(std::sin(0.085 * x + 0.4)) + 1.1 * std::sin(0.23 * x + 1.3) + 0.5 * std::sin(0.71 * x + 2.1);
            double m = std::clamp(2.5 * std::sin(0.21 * x + 0.7) + 0.8 * std::sin(0.47 * x), -1.0, 1.0);
            return 3.9 + 1.5 * m + 0.25 * std::sin(0.93 * x) + 0.15 * std::sin(2.3 * x + 1);
        };
        std::vector<Quad> face;
        for (int i = 0; i < int(W); i++) {
            double x0 = -W / 2 + i, x1 = x0 + 1;
            Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
            q.free = true;
            const double pts[4][3] = {{x0, 0, foot}, {x1, 0, foot}, {x1, 0, top(x1)}, {x0, 0, top(x0)}};
            const double uv[4][2] = {{i / W, 1}, {(i + 1) / W, 1}, {(i + 1) / W, 0}, {i / W, 0}};
            for (int k = 0; k < 4; k++) {
                std::copy(pts[k], pts[k] + 3, q.p[k]);
                std::copy(uv[k], uv[k] + 2, q.uv[k]);
            }
            face.push_back(q);
        }
        return quadModel(ridge ? "Ridge" : "Cliffs", {{"Face", true, twoSided(face)}}, texture, false);
    }
    if (shape == "tree") {
        // A fir: a six-sided trunk and three stacked eight-sided cones of foliage. The trunk reads
        // the texture's bark (its upper half), the cones its leaves. Only the top cone is closed
        // underneath: the lowest camera of any level (the versus street's, 1.72 over the floor)
        // stays above the two lower cones' bases (1.4 at the largest tree scale of 1.2), so their
        // undersides were never seen; the top one's shows from that camera as a thin rim, drawn
        // as one flat octagon (six triangles on the ring's corners, which it shares).
        auto ring = [](double r, double z, int n, int i) {
            double a = 2 * std::numbers::pi * i / n;
            return std::array<double, 3>{r * std::cos(a), r * std::sin(a), z};
        };
        auto face = [](std::array<double, 3> a, std::array<double, 3> b, std::array<double, 3> c, std::array<double, 3> d,
                       double v0, double v1) {
            Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
            q.free = true;
            for (int k = 0; k < 3; k++) q.p[0][k] = a[k], q.p[1][k] = b[k], q.p[2][k] = c[k], q.p[3][k] = d[k];
            const double uv[4][2] = {{0.1, v1}, {0.9, v1}, {0.9, v0}, {0.1, v0}};
            std::copy(&uv[0][0], &uv[0][0] + 8, &q.uv[0][0]);
            return q;
        };
        std::vector<Quad> trunk, crown;
        for (int i = 0; i < 6; i++)
            trunk.push_back(face(ring(0.16, 0, 6, i), ring(0.16, 0, 6, i + 1), ring(0.12, 1.1, 6, i + 1), ring(0.12, 1.1, 6, i), 0.05, 0.45));
        const double cones[][3] = {{0.95, 0.7, 1.9}, {0.75, 1.4, 2.55}, {0.5, 2.05, 3.1}};  // radius, base, apex
        for (auto& c : cones) {
            std::array<double, 3> apex{0, 0, c[2]};
            for (int i = 0; i < 8; i++) {
                auto a = ring(c[0], c[1], 8, i), b = ring(c[0], c[1], 8, i + 1);
                crown.push_back(face(a, b, apex, apex, 0.55, 0.95));
            }
        }
        // The top cone's underside, facing down: a fan from the ring's first corner, its leaves
        // read straight up from below, so that each corner keeps one texture place.
        const double* top = cones[2];
        std::array<double, 3> rim[8];
        double rimUv[8][2];
        for (int i = 0; i < 8; i++) {
            rim[i] = ring(top[0], top[1], 8, i);
            rimUv[i][0] = 0.5 + 0.4 * rim[i][0] / top[0], rimUv[i][1] = 0.65 + 0.05 * rim[i][1] / top[0];
        }
        for (int i = 1; i + 1 < 8; i++) {
            Quad q = face(rim[0], rim[i + 1], rim[i], rim[i], 0, 0);
            const int corner[4] = {0, i + 1, i, i};
            for (int k = 0; k < 4; k++) q.uv[k][0] = rimUv[corner[k]][0], q.uv[k][1] = rimUv[corner[k]][1];
            crown.push_back(q);
        }
        // Shared corners: the cone's sides, closed to the apex, keep only their triangle with area, and
        // the underside's fan stores each ring corner once.
        return quadModel("Tree", {{"Trunk", true, trunk}, {"Crown", true, crown}}, texture, false, true);
    }
    if (shape == "reeds") {
        // A clump of reeds: tapering leaves on the picture's right half and cattails (a stalk
        // under a brown head) on its left, each blade both ways round so that it shows from
        // behind too; the vertex colours are the sway, more at the tips.
        std::vector<Quad> blades;
        auto blade = [&](double a, double r, double w, double h, double lean, double u0, double u1) {
            double cx = r * std::cos(a), cy = r * std::sin(a), tx = -std::sin(a) * w / 2, ty = std::cos(a) * w / 2;
            double lx = std::cos(a) * lean, ly = std::sin(a) * lean;
            Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
            q.free = true;
            const double pts[4][3] = {{cx - tx, cy - ty, 0}, {cx + tx, cy + ty, 0}, {cx + lx + tx * 0.3, cy + ly + ty * 0.3, h},
                                      {cx + lx - tx * 0.3, cy + ly - ty * 0.3, h}};
            const double uv[4][2] = {{u0, 1}, {u1, 1}, {u1, 0}, {u0, 0}};
            for (int j = 0; j < 4; j++) {
                std::copy(pts[j], pts[j] + 3, q.p[j]);
                std::copy(uv[j], uv[j] + 2, q.uv[j]);
            }
            q.colour[0] = q.colour[1] = q.colour[2] = 0.5;
            blades.push_back(q);
            Quad back = q;
            std::swap(back.p[0], back.p[1]), std::swap(back.p[2], back.p[3]);
            std::swap(back.uv[0], back.uv[1]), std::swap(back.uv[2], back.uv[3]);
            blades.push_back(back);
        };
        for (int i = 0; i < 8; i++) blade(2 * std::numbers::pi * i / 8 + 0.3 * (i % 3), 0.12 + 0.05 * (i % 3), 0.12, 0.7 + 0.12 * (i % 4), 0.25, 0.5, 1);
        for (int i = 0; i < 3; i++) blade(2 * std::numbers::pi * i / 3 + 0.9, 0.06, 0.1, 1.15 + 0.1 * i, 0.08, 0, 0.5);
        return quadModel("Reeds", {{"Blades", true, blades}}, texture, true);
    }
    if (shape == "bush") {
        // A round shrub: an eight-sided dome of four bands, its vertex colours the sway. Corners
        // shared: the top band's faces, closed to the apex, keep only their triangle with area.
        const double sway[3] = {0.6, 0.4, 0.3};
        auto ring = [](double r, double z, int i) {
            double a = 2 * std::numbers::pi * i / 8 + std::numbers::pi / 8;
            return std::array<double, 3>{r * std::cos(a), r * std::sin(a), z};
        };
        const double rings[][2] = {{0.42, 0}, {0.52, 0.3}, {0.44, 0.6}, {0.22, 0.82}, {0, 0.88}};  // radius, height
        std::vector<Quad> leaves;
        for (int r = 0; r + 1 < 5; r++)
            for (int i = 0; i < 8; i++) {
                Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
                q.free = true;
                auto a = ring(rings[r][0], rings[r][1], i), b = ring(rings[r][0], rings[r][1], i + 1);
                auto c = ring(rings[r + 1][0], rings[r + 1][1], i + 1), d = ring(rings[r + 1][0], rings[r + 1][1], i);
                for (int k = 0; k < 3; k++) q.p[0][k] = a[k], q.p[1][k] = b[k], q.p[2][k] = c[k], q.p[3][k] = d[k];
                const double uv[4][2] = {{i / 8.0, r / 4.0}, {(i + 1) / 8.0, r / 4.0}, {(i + 1) / 8.0, (r + 1) / 4.0}, {i / 8.0, (r + 1) / 4.0}};
                std::copy(&uv[0][0], &uv[0][0] + 8, &q.uv[0][0]);
                std::copy(sway, sway + 3, q.colour);
                leaves.push_back(q);
            }
        return quadModel("Bush", {{"Leaves", true, leaves}, {"hidden", false, box(-1, -1, 0, 1, 1, 0.1)}}, texture, true, true);
    }
    // Decorations that live as entities: a house with a flag and a lantern's flame, a swaying
    // statue with a flame, a drop's splash.
    if (shape == "house") {
        // Walls under a pitched roof: two slopes meeting at a ridge along y, overhanging the
        // walls, and the gables closing its ends.
        std::vector<Quad> house = box(-1.2, -1.2, 0, 1.2, 1.2, 2.4), roof;
        const double e = 1.35, top = 3.3;
        auto face = [](Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
            Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
            q.free = true;
            const Vec3 p[4] = {a, b, c, d};
            for (int k = 0; k < 4; k++) {
                std::copy(p[k].begin(), p[k].end(), q.p[k]);
                q.uv[k][0] = k == 1 || k == 2 ? 1 : 0, q.uv[k][1] = k >= 2 ? 1 : 0;
            }
            return q;
        };
        for (double side : {-1.0, 1.0}) {
            // A slope (counter-clockwise seen from above it) and its underside, then a gable.
            Vec3 eaveA{side * e, -e, 2.4}, eaveB{side * e, e, 2.4}, ridgeB{0, e, top}, ridgeA{0, -e, top};
            if (side > 0)
                roof.push_back(face(eaveA, eaveB, ridgeB, ridgeA));
            else
                roof.push_back(face(eaveB, eaveA, ridgeA, ridgeB));
            roof.push_back(side > 0 ? face(ridgeA, ridgeB, eaveB, eaveA) : face(ridgeB, ridgeA, eaveA, eaveB));
            Vec3 l{-1.2, side * 1.2, 2.4}, r{1.2, side * 1.2, 2.4}, apex{0, side * 1.2, top - 0.14};
            house.push_back(side > 0 ? face(r, l, apex, apex) : face(l, r, apex, apex));
        }
        // A pole standing on the ridge's middle, the flag flying from its top across the ridge;
        // on the +y gable (the one the level's camera sees) a wooden bracket holds the lantern's
        // flame. The game keeps the flame unturned with the house, which is square.
        auto pole = box(-0.04, -0.04, top - 0.1, 0.04, 0.04, top + 1.05);
        auto bracket = box(-0.05, 1.2, 1.56, 0.05, 1.34, 1.63);
        pole.insert(pole.end(), bracket.begin(), bracket.end());
        // The picture (houseTexture): the roof's tiles over the walls' plaster on its left, the
        // flag's cloth over the pole's wood on its right, each region inset from its edges.
        house = inRegion(house, 0.05, 0.6, 0.7, 0.95);
        roof = inRegion(roof, 0.05, 0.05, 0.7, 0.4);
        pole = inRegion(pole, 0.8, 0.6, 0.95, 0.95);
        house.insert(house.end(), roof.begin(), roof.end());
        house.insert(house.end(), pole.begin(), pole.end());
        auto flag = twoSided(inRegion({Quad{{0.04, 0, top + 0.5}, {0.9, 0, 0}, {0, 0, 0.5}}}, 0.8, 0.05, 0.95, 0.45));
        return withFlames(partsModel({{"house01", house}, {"flag01", flag}, {"flame01", {flameSheet(-0.2, 1.27, 1.6, 0.4, 0, 0.4)}}}, texture));
    }
    if (shape == "statue") {
        // A robed figure on a plinth, its right arm raised to hold the flame up before it.
        auto stone = joined({box(-0.4, -0.4, 0, 0.4, 0.4, 0.4), box(-0.46, -0.46, 0.4, 0.46, 0.46, 0.5),
                            rounded(-0.22, -0.16, 0.45, 0.22, 0.16, 1.25), rounded(-0.2, -0.13, 0.95, 0.2, 0.13, 1.45),
                            rounded(-0.11, -0.11, 1.42, 0.11, 0.11, 1.68), rounded(-0.32, -0.07, 0.9, -0.17, 0.07, 1.42),
                            cone({0.22, 0, 1.33}, 0.07, {0.02, -0.3, 1.8}, 6), cone({0.02, -0.3, 1.6}, 0.04, {0.0, -0.34, 1.85}, 5)});
        // The flame: two sheets crossed at its middle (drawn from both sides), so that it reads
        // whichever way the swaying statue stands to the view.
        std::vector<Quad> flame = {flameSheet(-0.2, -0.35, 1.8, 0.4, 0, 0.4), flameSheet(0, -0.55, 1.8, 0, 0.4, 0.4)};
        return withFlames(partsModel({{"bark01", stone}, {"flame02", flame}}, texture));
    }
    // The hero's travel models: the flying machine (a round hull with a domed cockpit, an H of
    // booms out to its four rotors, which the game fades by name), and the boat with its sail.
    if (shape == "wings") {
        // Three blades about a hub each, every rotor turned its own way so that they do not read
        // as one pattern repeated.
        auto rotor = [](double x, double y) { return rotorBlades(x, y, 0.7, 0.36, std::atan2(y, x) * 0.7); };
        // The booms are thin rods a few pixels across: a pebble's few faces round.
        auto hull = joined({rounded(-0.35, -0.6, 0, 0.35, 0.6, 0.45), rounded(-0.2, -0.05, 0.3, 0.2, 0.4, 0.6),
                           pebble(-0.06, -0.85, 0.5, 0.06, 0.85, 0.62), pebble(-0.9, -0.86, 0.58, 0.9, -0.74, 0.66),
                           pebble(-0.9, 0.74, 0.58, 0.9, 0.86, 0.66)});
        // A motor under each rotor at the booms' ends.
        for (double x : {-0.8, 0.8})
            for (double y : {-0.8, 0.8}) {
                auto motor = puff(x, y, 0.62, 0.09, 0.09, 0.08, -1e9, 8, 4);
                hull.insert(hull.end(), motor.begin(), motor.end());
            }
        return partsModel({{"body01", hull}, {"wheel01", rotor(-0.8, -0.8)},
                           {"wheel02", rotor(0.8, -0.8)}, {"wheel03", rotor(-0.8, 0.8)}, {"helix011", rotor(0.8, 0.8)}},
                          texture);
    }
    if (shape == "boat") {
        // A hull rounded below and pointed at the bow (+y) under a deck, a mast and its sail.
        auto hull = surface(14, 3, 0, 0.5, [](double u, double v) {
            double a = 2 * std::numbers::pi * u, phi = std::numbers::pi * (v - 0.5), c = std::cos(phi);
            double y = std::sin(a), bow = y > 0 ? 1 - 0.35 * y * y * (1 - c) : 1;
            return Vec3{0.6 * c * std::cos(a) * (y > 0 ? 1 - 0.5 * y * y : 1), 1.0 * c * y * bow, 0.36 + 0.36 * std::sin(phi)};
        });
        auto deck = puff(0, 0, 0.36, 0.58, 0.98, 0.015, -1e9, 14, 2);
        auto mast = cone({0, -0.05, 0.3}, 0.04, {0, -0.05, 1.65}, 4);
        hull.insert(hull.end(), deck.begin(), deck.end());
        hull.insert(hull.end(), mast.begin(), mast.end());
        return partsModel({{"hull01", hull}, {"sail01", {wall(0, -0.5, 0.35, 0, 1.0, 1.2), wall(0, 0.5, 0.35, 0, -1.0, 1.2)}}}, texture);
    }
    // The interactive objects of the 3D levels: a light plate 2 x 2 (rim "puzzle01", top
    // "puzzle02", which shows a fifth of a picture), a pillar with its flame "flame01" on top, a
    // piston block 4 x 4 and 2 high, and a rock of five stones that burst apart one by one.
    if (shape == "plate")
        return quadModel("Plate", {{"puzzle01", true, {wall(-1, 1, 0, 2, 0, 0.1), wall(1, -1, 0, -2, 0, 0.1), wall(1, 1, 0, 0, -2, 0.1), wall(-1, -1, 0, 0, 2, 0.1)}},
                                   {"puzzle02", true, {Quad{{-1, -1, 0.1}, {2, 0, 0}, {0, 2, 0}}}}},
                         texture, false);
    if (shape == "pillar") {
        // A round column on a wider foot, flaring under a flat top: its outline as (radius, height).
        static const double outline[][2] = {{0.45, 0}, {0.45, 0.12}, {0.3, 0.3}, {0.28, 1.9}, {0.38, 2.12}, {0.32, 2.2}, {0, 2.2}};
        constexpr int n = int(std::size(outline)) - 1;
        auto along = [](double v, int k) {
            int i = std::min(int(v * n), n - 1);
            double t = v * n - i;
            return outline[i][k] + (outline[i + 1][k] - outline[i][k]) * t;
        };
        return withFlames(partsModel({{"pilar01", lathe(
                                                      0, 0, 12, n, 0, 1, [=](double, double v) { return along(v, 0); }, [=](double v) { return along(v, 1); })},
                                      {"flame01", {flameSheet(-0.3, 0, 2.2, 0.6, 0, 0.6)}}},
                                     texture));
    }
    if (shape == "deflector") {
        // A mirror on a stone foot: a square pane standing along x in a bronze frame on a post,
        // so that its face reads whichever quarter it is turned to. The picture's first band is
        // the frame's bronze, its second the pane's glass.
        auto metal = [](std::vector<Quad> qs) { return inRegion(std::move(qs), 0, 0.03, 1, 0.22); };
        auto foot = lathe(0, 0, 10, 3, 0, 1, [](double, double v) { return v < 0.99 ? 0.42 - 0.12 * v : 0.0; },
                          [](double v) { return 0.18 * std::min(1.0, v * 1.4); });
        auto frame = joined({box(-0.05, -0.05, 0.15, 0.05, 0.05, 0.4), box(-0.5, -0.07, 0.4, 0.5, 0.07, 0.47),
                            box(-0.5, -0.07, 1.2, 0.5, 0.07, 1.27), box(-0.5, -0.07, 0.47, -0.43, 0.07, 1.2),
                            box(0.43, -0.07, 0.47, 0.5, 0.07, 1.2)});
        frame = metal(frame);
        frame.insert(frame.end(), foot.begin(), foot.end());
        auto pane = twoSided(inRegion({wall(-0.43, 0, 0.47, 0.86, 0, 0.73)}, 0, 0.28, 1, 0.47));
        return partsModel({{"frame01", frame}, {"mirror01", pane}}, texture);
    }
    if (shape == "hearth") {
        // The fire pit of a hall, three cells long: a ring of stones round a bed of embers, the
        // fire's crossed flames ("flame01") and the smoke hanging over it ("fog01"), which a hall
        // with a roof hides.
        std::vector<Quad> stones;
        for (int i = 0; i < 14; i++) {
            double a = 2 * std::numbers::pi * i / 14, x = 1.35 * std::cos(a), y = 0.48 * std::sin(a);
            double r = 0.16 + 0.03 * (i % 3);
            auto s = pebble(x - r, y - r, 0, x + r, y + r, 0.22 + 0.04 * (i % 2));
            stones.insert(stones.end(), s.begin(), s.end());
        }
        stones = inRegion(stones, 0, 0.03, 1, 0.22);
        auto embers = inRegion({Quad{{-1.2, -0.36, 0.05}, {2.4, 0, 0}, {0, 0.72, 0}}}, 0, 0.28, 1, 0.47);
        stones.insert(stones.end(), embers.begin(), embers.end());
        std::vector<Quad> flames;
        for (double x : {-0.7, 0.0, 0.7}) {
            flames.push_back(flameSheet(x - 0.3, 0, 0.05, 0.6, 0, 0.7));
            flames.push_back(flameSheet(x, -0.3, 0.05, 0, 0.6, 0.7));
        }
        auto fog = inRegion(puff(0, 0, 1.9, 1.6, 0.8, 0.18, -1e9, 10, 3), 0, 0.53, 1, 0.72);
        return withFlames(partsModel({{"hearth01", stones}, {"flame01", flames}, {"fog01", fog}}, texture));
    }
    if (shape == "lamp") {
        // A hall's lamp: an iron post on a foot under a lantern, its glass (the picture's second
        // band) between an iron base and a pointed cap.
        auto iron = inRegion(joined({box(-0.16, -0.16, 0, 0.16, 0.16, 0.12), box(-0.05, -0.05, 0.12, 0.05, 0.05, 1.5),
                                    box(-0.16, -0.16, 1.5, 0.16, 0.16, 1.56), box(-0.17, -0.17, 1.8, 0.17, 0.17, 1.86),
                                    cone({0, 0, 1.86}, 0.2, {0, 0, 2.06}, 4)}),
                             0, 0.03, 1, 0.22);
        auto glass = inRegion(box(-0.12, -0.12, 1.56, 0.12, 0.12, 1.8), 0, 0.28, 1, 0.47);
        return partsModel({{"lamp01", iron}, {"glass01", glass}}, texture);
    }
    if (shape == "shelf") {
        // A library's bookcase a cell long along y, its shelves of books (the picture's upper half)
        // on both long faces, its wooden case (the lower half) round them.
        auto books = inRegion(twoSided({wall(0.39, -0.47, 0.05, 0, 0.94, 2.1), wall(-0.39, 0.47, 0.05, 0, -0.94, 2.1)}), 0, 0.02, 1, 0.48);
        return quadModel("Shelf", {{"Case", true, inRegion(box(-0.38, -0.5, 0, 0.38, 0.5, 2.2), 0, 0.55, 1, 0.98)}, {"Books", true, books}},
                         texture, false);
    }
    if (shape == "hallwall") {
        // A cell of a hall's wall, four units of masonry: stacked unit blocks, so that every face
        // shows its picture's courses at their size.
        std::vector<Quad> stone;
        for (int z = 0; z < 4; z++) {
            auto b = box(-0.5, -0.5, z, 0.5, 0.5, z + 1);
            stone.insert(stone.end(), b.begin(), b.end());
        }
        return quadModel("Wall", {{"Stone", true, stone}}, texture, false);
    }
    // The pyramid's hall, in sandstone (sandTexture: coursed blocks on its first half, a painted
    // frieze on its second, its gold border at the frieze's foot): a cell of its walls nine units
    // high, up to the ceiling, the frieze round its fourth course; the top of four by four cells
    // of its masonry at that height; its ceiling over four by four cells, facing down only, so
    // that it closes the view from below and the camera above looks through it; a column from the
    // floor to the ceiling under a painted capital; a stepped pyramid of four tiers on the floor
    // under a gold capstone; and a bronze brazier with its fire ("flame01").
    if (shape == "sandwall") {
        std::vector<Quad> stone;
        for (int z = 0; z < 9; z++) {
            auto b = box(-0.5, -0.5, z, 0.5, 0.5, z + 1);
            b.pop_back();
            b = z == 3 ? inRegion(b, 0, 0.5, 1, 1) : inRegion(b, 0, 0, 1, 0.5);
            stone.insert(stone.end(), b.begin(), b.end());
        }
        auto top = inRegion({Quad{{-0.5, -0.5, 9}, {1, 0, 0}, {0, 1, 0}}}, 0, 0, 1, 0.5);
        stone.insert(stone.end(), top.begin(), top.end());
        return quadModel("Wall", {{"Stone", true, stone}}, texture, false);
    }
    if (shape == "sandtop" || shape == "sandceiling") {
        bool down = shape == "sandceiling";
        std::vector<Quad> cells;
        for (int x = 0; x < 4; x++)
            for (int y = 0; y < 4; y++)
                cells.push_back(down ? Quad{{x - 0.5, y - 0.5, 9}, {0, 1, 0}, {1, 0, 0}} : Quad{{x - 0.5, y - 0.5, 9}, {1, 0, 0}, {0, 1, 0}});
        if (!down) cells = inRegion(cells, 0, 0, 1, 0.5);
        return quadModel(down ? "Ceiling" : "Top", {{"Stone", true, cells}}, texture, false);
    }
    if (shape == "sandcolumn") {
        // Its outline as (radius, height): a square-edged foot, the shaft narrowing a little, the
        // capital flaring open under the abacus that meets the ceiling. The picture's lower three
        // quarters are the shaft's drums, its upper quarter the capital's painted bands.
        static const double shaft[][2] = {{0.46, 0}, {0.46, 0.3}, {0.34, 0.36}, {0.3, 6.9}, {0, 6.9}};
        static const double capital[][2] = {{0.3, 6.9}, {0.36, 7.5}, {0.52, 8.3}, {0.56, 8.6}, {0.5, 8.6}, {0.5, 9}, {0, 9}};
        auto turned = [](const double (*outline)[2], int n, double v0, double v1) {
            auto along = [=](double v, int k) {
                int i = std::min(int(v * n), n - 1);
                double t = v * n - i;
                return outline[i][k] + (outline[i + 1][k] - outline[i][k]) * t;
            };
            return inRegion(lathe(0, 0, 12, n, 0, 1, [=](double, double v) { return along(v, 0); }, [=](double v) { return along(v, 1); }),
                            0, v0, 1, v1);
        };
        auto column = turned(shaft, 4, 0, 0.75);
        auto top = turned(capital, 6, 0.75, 1);
        column.insert(column.end(), top.begin(), top.end());
        return quadModel("Column", {{"Stone", true, column}}, texture, false);
    }
    if (shape == "steppyramid") {
        std::vector<Quad> tiers;
        for (int i = 0; i < 4; i++) {
            auto b = box(-1.4 + 0.3 * i, -1.1 + 0.25 * i, 0.5 * i, 1.4 - 0.3 * i, 1.1 - 0.25 * i, 0.5 * (i + 1));
            tiers.insert(tiers.end(), b.begin(), b.end());
        }
        tiers = inRegion(tiers, 0, 0, 1, 0.5);
        // The capstone: four faces rising from the top tier's edge to its apex.
        const double hx = 0.5, hy = 0.35, z0 = 2, apex[3] = {0, 0, 2.7};
        const double corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
        std::vector<Quad> cap;
        for (int k = 0; k < 4; k++) {
            Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
            q.free = true;
            const double* a = corners[k];
            const double* b = corners[(k + 1) % 4];
            const double pts[4][3] = {{a[0], a[1], z0}, {b[0], b[1], z0}, {apex[0], apex[1], apex[2]}, {apex[0], apex[1], apex[2]}};
            for (int j = 0; j < 4; j++)
                for (int c = 0; c < 3; c++) q.p[j][c] = pts[j][c];
            cap.push_back(q);
        }
        cap = inRegion(cap, 0.01, 0.52, 0.09, 0.98);
        tiers.insert(tiers.end(), cap.begin(), cap.end());
        return quadModel("Pyramid", {{"Stone", true, tiers}}, texture, false);
    }
    if (shape == "brazier") {
        // A bowl of bronze (the picture's first band) on a foot, glowing coals (its second band)
        // in it under the fire's crossed flames.
        auto foot = lathe(0, 0, 10, 3, 0, 1, [](double, double v) { return v < 0.99 ? 0.3 - 0.18 * v : 0.0; },
                          [](double v) { return 0.9 * std::min(1.0, v * 1.1); });
        auto bowl = lathe(0, 0, 12, 4, 0, 1, [](double, double v) { return 0.12 + 0.38 * std::sqrt(v); },
                          [](double v) { return 0.85 + 0.35 * v; });
        auto bronze = inRegion(joined({foot, bowl}), 0, 0.03, 1, 0.22);
        auto coals = inRegion({Quad{{-0.42, -0.42, 1.1}, {0.84, 0, 0}, {0, 0.84, 0}}}, 0, 0.28, 1, 0.47);
        bronze.insert(bronze.end(), coals.begin(), coals.end());
        std::vector<Quad> flames = {flameSheet(-0.35, 0, 1.1, 0.7, 0, 0.8), flameSheet(0, -0.35, 1.1, 0, 0.7, 0.8)};
        return withFlames(partsModel({{"brazier01", bronze}, {"flame01", flames}}, texture));
    }
    if (shape == "piston") return quadModel("Piston", {{"body", true, box(-2, -2, 0, 2, 2, 2)}}, texture, false);
    if (shape == "rocks") {
        // Each stone's model stands at its centre, which the burst reads as where it flies from.
        // Each a lumpy round stone of few faces, bumped its own way.
        auto stone = [](double r, double h) {
            return surface(7, 4, 0, 1, [=](double u, double v) {
                double a = 2 * std::numbers::pi * u, phi = std::numbers::pi * (v - 0.5);
                double k = 1 + 0.14 * std::sin(3 * a + 7 * r) * std::cos(phi) + 0.1 * std::cos(2 * a + 11 * h) * std::sin(phi);
                return Vec3{r * k * std::cos(phi) * std::cos(a), r * k * std::cos(phi) * std::sin(a), h * std::sin(phi) * (phi < 0 ? 0.8 : 1)};
            });
        };
        return partsModel({{"stone01", stone(0.4, 0.45)}, {"stone02", stone(0.4, 0.55)}, {"stone03", stone(0.4, 0.4)},
                           {"stone04", stone(0.4, 0.5)}, {"stone05", stone(0.35, 0.35)}},
                          texture, {{-0.4, -0.4, 0.45}, {0.4, -0.4, 0.55}, {-0.4, 0.4, 0.4}, {0.4, 0.4, 0.5}, {0, 0, 1.25}});
    }
    if (shape == "splash") return quadModel("Splash", {{"Drop", true, {wall(-0.5, 0, 0, 1, 0, 1), wall(0, 0.5, 0, 0, -1, 1)}}}, texture, false);
    if (shape == "leafblack") return quadModel("Black", {{"Leaf", true, box(0, 0, 1.8, 1, 1, 2.4)}}, texture, false);
    if (shape == "leafside") return quadModel("Side", {{"Leaf", true, box(0, 0.5, 1.8, 1, 1, 2.2)}}, texture, false);
    if (shape == "leafcorner") return quadModel("Corner", {{"Leaf", true, box(0.5, 0.5, 1.8, 1, 1, 2.1)}}, texture, false);
    if (shape == "leafcurve") return quadModel("Curve", {{"Leaf", true, box(0, 0, 1.8, 1, 1, 2.2)}}, texture, false);
    // The monsters of the 3D levels, in named parts that their "partsanim" animations sway: a
    // spider (a round body, a head and four legs a side, each out and down to the floor), the
    // thread it hangs on (one unit down from its top, stretched by the game), a skeleton standing and the
    // same bones scattered on the floor, and a fish lying along x. Those the game turns (the spider,
    // the skeleton) are drawn facing +y or -y and turned to face +x (`facingX`).
    if (shape == "spider") {
        // A round body and head, each leg a thigh rising out to its knee and a shin down to the floor.
        std::vector<std::pair<const char*, std::vector<Quad>>> parts = {{"body01", rounded(-0.28, -0.3, 0.22, 0.28, 0.3, 0.55, 10, 5)},
                                                                        {"head01", pebble(-0.15, 0.26, 0.25, 0.15, 0.5, 0.47)}};
        static const char* const legs[8] = {"legL01", "legL02", "legL03", "legL04", "legR01", "legR02", "legR03", "legR04"};
        for (int i = 0; i < 8; i++) {
            double side = i < 4 ? -1 : 1, y = -0.27 + 0.18 * (i % 4), spread = (y + 0.0) * 0.5;
            Vec3 hip{side * 0.22, y, 0.4}, knee{side * 0.55, y + spread * 0.5, 0.62}, foot{side * 0.78, y + spread, 0};
            auto q = cone(hip, 0.045, knee, 4);
            auto shin = cone(knee, 0.04, foot, 4);
            q.insert(q.end(), shin.begin(), shin.end());
            parts.push_back({legs[i], q});
        }
        return partsModel(facingX(parts, 1), texture);
    }
    if (shape == "yarn") {
        // Silk that catches what little light there is: unlit, so that it shows in a dark vault
        // far from any lamp.
        auto d = partsModel({{"yarn01", box(-0.15, -0.05, -1, 0.15, 0.05, 0)}}, texture);
        for (auto& m : d->materials) m.flags &= ~hxd::fmt::hmd::bit(hxd::fmt::hmd::MaterialFlag::HasLighting);
        return d;
    }
    if (shape == "rat") {
        // Long and low: a pointed snout and round ears in front (+y, turned to +x), a thin tail trailing behind.
        return partsModel(facingX({{"body01", rounded(-0.17, -0.36, 0.08, 0.17, 0.3, 0.4, 10, 5)},
                           {"head01", pebble(-0.12, 0.22, 0.13, 0.12, 0.5, 0.37)},
                           {"snout01", cone({0, 0.44, 0.24}, 0.07, {0, 0.66, 0.2}, 6)},
                           {"earL01", pebble(-0.18, 0.3, 0.32, -0.04, 0.36, 0.5)},
                           {"earR01", pebble(0.04, 0.3, 0.32, 0.18, 0.36, 0.5)},
                           {"tail01", cone({0, -0.3, 0.18}, 0.035, {0, -0.98, 0.1}, 4)},
                           {"legL01", pebble(-0.15, 0.1, 0, -0.05, 0.22, 0.14)},
                           {"legR01", pebble(0.05, 0.1, 0, 0.15, 0.22, 0.14)},
                           {"legL02", pebble(-0.16, -0.28, 0, -0.05, -0.14, 0.14)},
                           {"legR02", pebble(0.05, -0.28, 0, 0.16, -0.14, 0.14)}}, 1),
                          texture);
    }
    if (shape == "blueshell") {
        // A stepped dome of shell, a small head poking out in front (+y, turned to +x), four stubby feet.
        // The dome is ribbed in six plates, cut in three bands from its rim to its crown.
        auto dome = [](double v0, double v1, int bands) { return ribbed(0, 0, 0.12, 0.46, 0.5, 6, v0, v1, bands); };
        auto rim = dome(0.5, 0.7, 2), belly = puff(0, 0, 0.14, 0.44, 0.44, 0.05, -1e9, 12, 2);
        rim.insert(rim.end(), belly.begin(), belly.end());
        return partsModel(facingX({{"shell01", rim},
                           {"shell02", dome(0.7, 0.86, 2)},
                           {"shell03", dome(0.86, 1, 2)},
                           {"head01", pebble(-0.12, 0.36, 0.1, 0.12, 0.64, 0.32)},
                           {"legL01", pebble(-0.36, 0.18, 0, -0.2, 0.34, 0.14)},
                           {"legR01", pebble(0.2, 0.18, 0, 0.36, 0.34, 0.14)},
                           {"legL02", pebble(-0.36, -0.34, 0, -0.2, -0.18, 0.14)},
                           {"legR02", pebble(0.2, -0.34, 0, 0.36, -0.18, 0.14)}}, 1),
                          texture);
    }
    if (shape == "skeleton")
        return partsModel(facingX({{"skull01", joined({rounded(-0.16, -0.17, 1.34, 0.16, 0.15, 1.64, 10, 5), pebble(-0.1, -0.2, 1.26, 0.1, 0.04, 1.42)})},
                           {"ribs01", ribbed(0, 0, 1.02, 0.24, 0.24, 5, 0.1, 0.9, 4)},
                           {"spine01", cone({0, 0.02, 0.55}, 0.05, {0, 0.02, 0.86}, 4)},
                           {"pelvis01", pebble(-0.2, -0.08, 0.5, 0.2, 0.08, 0.66)},
                           {"armL01", joined({pebble(-0.33, -0.04, 0.85, -0.23, 0.04, 1.22), pebble(-0.34, -0.05, 0.52, -0.24, 0.03, 0.88)})},
                           {"armR01", joined({pebble(0.23, -0.04, 0.85, 0.33, 0.04, 1.22), pebble(0.24, -0.05, 0.52, 0.34, 0.03, 0.88)})},
                           {"legL01", joined({pebble(-0.17, -0.04, 0.22, -0.07, 0.04, 0.56), pebble(-0.17, -0.05, 0, -0.07, 0.04, 0.26)})},
                           {"legR01", joined({pebble(0.07, -0.04, 0.22, 0.17, 0.04, 0.56), pebble(0.07, -0.05, 0, 0.17, 0.04, 0.26)})}}, -1),
                          texture);
    if (shape == "bones")
        return partsModel({{"skull01", rounded(-0.3, 0.1, 0, -0.02, 0.38, 0.28, 10, 5)},
                           {"ribs01", pebble(0.0, -0.25, 0, 0.42, -0.05, 0.16)},
                           {"armL01", pebble(-0.45, -0.3, 0, -0.1, -0.22, 0.07)},
                           {"legL01", pebble(0.1, 0.2, 0, 0.5, 0.28, 0.07)},
                           {"legR01", pebble(-0.1, -0.5, 0, 0.3, -0.42, 0.07)}},
                          texture);
    // The world map of the future: a cloud of round puffs floating three units up, flat
    // underneath (one part, so that a cloud is one mesh and the clouds of a model one draw), and a
    // bird lying along x (its flight) with a wing a side.
    if (shape == "cloud")
        return partsModel({{"cloud01", joined({puff(-0.38, 0, 3.1, 0.36, 0.28, 0.16, 3), puff(-0.6, 0.05, 3.05, 0.16, 0.16, 0.1, 3),
                                              puff(0.08, -0.03, 3.12, 0.42, 0.36, 0.23, 3), puff(0.0, 0.12, 3.2, 0.22, 0.2, 0.14, 3),
                                              puff(0.5, 0.02, 3.06, 0.3, 0.24, 0.16, 3), puff(0.68, -0.05, 3.03, 0.14, 0.14, 0.09, 3)})}},
                          texture);
    // A sword held in the hand's bone: a grip below the origin, a cross-guard, a long thin blade
    // standing up.
    if (shape == "sword")
        return partsModel({{"grip01", box(-0.04, -0.04, -0.22, 0.04, 0.04, 0)},
                           {"guard01", box(-0.05, -0.22, 0, 0.05, 0.22, 0.07)},
                           {"blade01", box(-0.02, -0.07, 0.07, 0.02, 0.07, 1.05)}},
                          texture);
    // The final room's scenery: a machine block, a tall column with its base and capital, the
    // wide two-step dais under the boss, a lattice of bars hanging high over the room, and a
    // laser fence (two posts and two beams between them).
    if (shape == "hallcube") return partsModel({{"cube01", box(-0.45, -0.45, 0, 0.45, 0.45, 0.9)}, {"cube02", box(-0.3, -0.3, 0.9, 0.3, 0.3, 1.05)}}, texture);
    if (shape == "hallpillar")
        return partsModel({{"base01", box(-0.45, -0.45, 0, 0.45, 0.45, 0.3)},
                           {"shaft01", box(-0.28, -0.28, 0.3, 0.28, 0.28, 3.3)},
                           {"capital01", box(-0.45, -0.45, 3.3, 0.45, 0.45, 3.6)}},
                          texture);
    if (shape == "hallcentre")
        return partsModel({{"step01", joined({box(-2.2, -2.2, 0, 2.2, 2.2, 0.08), box(-1.5, -1.5, 0.08, 1.5, 1.5, 0.16)})}}, texture);
    if (shape == "hallmatrix") {
        std::vector<Quad> bars;
        for (int i = -2; i <= 2; i++) {
            auto a = box(i * 1.2 - 0.06, -2.6, 5, i * 1.2 + 0.06, 2.6, 5.12), b = box(-2.6, i * 1.2 - 0.06, 5.12, 2.6, i * 1.2 + 0.06, 5.24);
            bars.insert(bars.end(), a.begin(), a.end());
            bars.insert(bars.end(), b.begin(), b.end());
        }
        return partsModel({{"matrix01", bars}}, texture);
    }
    if (shape == "laserframe")
        return partsModel({{"fence01", joined({box(-1.6, -0.1, 0, -1.4, 0.1, 1.6), box(1.4, -0.1, 0, 1.6, 0.1, 1.6),
                                                box(-1.4, -0.03, 0.5, 1.4, 0.03, 0.56), box(-1.4, -0.03, 1.05, 1.4, 0.03, 1.11)})}},
                          texture);
    // The breaker's block of the 3D levels: a cube a little short of two cells a side.
    if (shape == "block") return partsModel({{"block01", box(-0.9, -0.9, 0, 0.9, 0.9, 1.6)}}, texture);
    // A wing reaching out to one side (+y for `side` 1) from the body at height z: broad at the
    // shoulder, swept back to a point.
    auto wing = [](double side, double x, double z, double span, double chord) {
        return slab({x, side * 0.06, z}, {-0.25, side, 0.08}, {1, 0, 0},
                    {{0, -0.5 * chord}, {0.45 * span, -0.55 * chord}, {0.85 * span, -0.45 * chord}, {span, -0.3 * chord}, {0.7 * span, 0.1 * chord},
                     {0.3 * span, 0.35 * chord}, {0, 0.4 * chord}},
                    0.01);
    };
    if (shape == "bird")
        return partsModel({{"body01", joined({pebble(-0.25, -0.08, 0, 0.2, 0.08, 0.13), pebble(0.14, -0.06, 0.03, 0.3, 0.06, 0.15),
                                             cone({0.29, 0, 0.09}, 0.03, {0.36, 0, 0.08}, 4),
                                             slab({-0.2, 0, 0.07}, {-1, 0, 0.05}, {0, 1, 0}, {{0, -0.04}, {0.18, -0.09}, {0.2, 0.09}, {0, 0.04}}, 0.01)})},
                           {"wingL01", wing(1, 0.05, 0.07, 0.55, 0.24)},
                           {"wingR01", wing(-1, 0.05, 0.07, 0.55, 0.24)}},
                          texture);
    // The firebird: the bird's body and wings with a head, a beak, a crest and a wide tail fan.
    if (shape == "firebird") {
        std::vector<Quad> tail;
        for (int i = -2; i <= 2; i++) {
            double a = std::numbers::pi + 0.22 * i;
            auto f = slab({-0.22, 0, 0.09}, {std::cos(a), std::sin(a), 0.06}, {-std::sin(a), std::cos(a), 0},
                          {{0, -0.03}, {0.3, -0.06}, {0.42, 0}, {0.3, 0.06}, {0, 0.03}}, 0.01);
            tail.insert(tail.end(), f.begin(), f.end());
        }
        std::vector<Quad> head = pebble(0.2, -0.09, 0.05, 0.42, 0.09, 0.25);
        for (int i = 0; i < 3; i++) {
            auto c = cone({0.3 - 0.05 * i, 0, 0.22}, 0.03, {0.22 - 0.1 * i, 0, 0.36 - 0.03 * i}, 4);
            head.insert(head.end(), c.begin(), c.end());
        }
        return partsModel({{"body01", rounded(-0.28, -0.11, 0, 0.26, 0.11, 0.17, 10, 5)},
                           {"wingL01", wing(1, 0.0, 0.09, 0.7, 0.3)},
                           {"wingR01", wing(-1, 0.0, 0.09, 0.7, 0.3)},
                           {"head01", head},
                           {"beak01", cone({0.4, 0, 0.14}, 0.04, {0.54, 0, 0.11}, 4)},
                           {"tail01", tail}},
                          texture);
    }
    // A blob shadow: a flat square 2.5 units up (half a tile once scaled by a fifth), facing up.
    if (shape == "shadow") return partsModel({{"shadow01", {Quad{{-1.25, -1.25, 2.5}, {2.5, 0, 0}, {0, 2.5, 0}}}}}, texture);
    // The shoot-em-up's flying monsters, seen from above at an angle, facing +x: a pumpkin (a
    // ribbed round body cut in three bands, a curled stem and two leaf wings), a shell (a round
    // body, a domed lid over it and a pearl of an eye), a spiked ball (a round core bristling with
    // cones, two long ones crossing it), a wasp (a long round body, a head, two wide oval wings
    // and a sting); a puff of cloud centred on its origin, and a flat square for the bullets'
    // pictures. The bosses have shapes of their own with the same parts (which their animations
    // sway) and more: the pumpkin king crowned on a star of leaves, the great shell with a spired
    // whorl, a spiked rim, eyes on stalks and tentacles, the wasp matriarch with a banded abdomen,
    // two pairs of veined wings, a crowned head and legs.
    if (shape == "pumpkin" || shape == "pumpkinking") {
        bool king = shape == "pumpkinking";
        int lobes = king ? 10 : 8;
        // The flock's pumpkin, some thirty pixels tall in play, has two faces a lobe (its ridge and
        // its groove) and few bands, the leaves fewer points: a third of the king's triangles.
        int perLobe = king ? 4 : 2;
        auto body = [&](double v0, double v1, int bands) { return ribbed(0, 0, 0.45, 0.58, 0.36, lobes, v0, v1, bands, perLobe); };
        auto leaf = [king](double side, double turn, double length, double z) {
            double a = side * std::numbers::pi / 2 + turn;
            Vec3 along{std::cos(a), std::sin(a), 0.18}, across{-std::sin(a), std::cos(a), 0};
            Vec3 o{0.45 * std::cos(a), 0.45 * std::sin(a), z};
            double l = length;
            if (!king)
                return slab(o, along, across, {{0, 0}, {0.25 * l, -0.26 * l}, {0.7 * l, -0.26 * l}, {l, 0}, {0.7 * l, 0.26 * l}, {0.25 * l, 0.26 * l}},
                            0.012);
            return slab(o, along, across, {{0, 0}, {0.2 * l, -0.22 * l}, {0.55 * l, -0.3 * l}, {0.85 * l, -0.18 * l}, {l, 0}, {0.85 * l, 0.18 * l},
                                           {0.55 * l, 0.3 * l}, {0.2 * l, 0.22 * l}},
                        0.012);
        };
        std::vector<Quad> stem = cone({0, 0, 0.7}, 0.07, {0.06, 0.02, 1.02}, king ? 5 : 4);
        std::vector<std::pair<const char*, std::vector<Quad>>> parts = {{"body01", body(0, 0.3, king ? 2 : 1)},
                                                                        {"body02", body(0.3, 0.7, king ? 3 : 2)},
                                                                        {"body03", body(0.7, 1, 2)},
                                                                        {"stem01", stem}};
        if (!king) {
            parts.push_back({"leafL01", leaf(1, 0, 0.75, 0.5)});
            parts.push_back({"leafR01", leaf(-1, 0, 0.75, 0.5)});
            return partsModel(parts, texture);
        }
        // Fans of three leaves a side, a crown of five points round the stem, and a star of
        // pointed leaves under the body.
        parts.push_back({"leafL01", joined({leaf(1, -0.45, 0.8, 0.5), leaf(1, 0, 1.05, 0.55), leaf(1, 0.45, 0.8, 0.5)})});
        parts.push_back({"leafR01", joined({leaf(-1, -0.45, 0.8, 0.5), leaf(-1, 0, 1.05, 0.55), leaf(-1, 0.45, 0.8, 0.5)})});
        std::vector<Quad> crown = lathe(
            0, 0, 20, 1, 0, 1, [](double, double) { return 0.3; }, [](double v) { return 0.74 + 0.12 * v; });
        for (int i = 0; i < 5; i++) {
            double a = 2 * std::numbers::pi * i / 5;
            auto point = cone({0.3 * std::cos(a), 0.3 * std::sin(a), 0.84}, 0.09, {0.36 * std::cos(a), 0.36 * std::sin(a), 1.12}, 4);
            crown.insert(crown.end(), point.begin(), point.end());
        }
        parts.push_back({"crown01", crown});
        std::vector<Quad> collar;
        for (int i = 0; i < 8; i++) {
            double a = 2 * std::numbers::pi * (i + 0.5) / 8;
            auto p = slab({0.3 * std::cos(a), 0.3 * std::sin(a), 0.3}, {std::cos(a), std::sin(a), -0.1}, {-std::sin(a), std::cos(a), 0},
                          {{0, -0.14}, {0.3, -0.1}, {0.62, 0}, {0.3, 0.1}, {0, 0.14}}, 0.012);
            collar.insert(collar.end(), p.begin(), p.end());
        }
        parts.push_back({"collar01", collar});
        return partsModel(parts, texture);
    }
    // The flock's shell, spiked ball and wasp are some thirty pixels tall in play: their rounds have
    // few faces.
    if (shape == "shell")
        return partsModel({{"shell01", rounded(-0.7, -0.6, 0, 0.5, 0.6, 0.42, 8, 4)},
                           {"lid01", joined({rounded(-0.75, -0.65, 0.4, 0.45, 0.65, 0.58, 10, 4), pebble(-0.35, -0.3, 0.45, 0.15, 0.3, 0.62)})},
                           {"eye01", rounded(0.42, -0.13, 0.25, 0.7, 0.13, 0.5, 6, 4)}},
                          texture);
    if (shape == "greatshell") {
        // A fluted bowl with spines round its rim, a whorl rising to a spire, two eyes on stalks in
        // front and four tentacles reaching forward under them.
        std::vector<Quad> bowl = ribbed(-0.1, 0, 0.25, 0.72, 0.27, 9, 0, 1, 5);
        for (int i = 0; i < 9; i++) {
            double a = 2 * std::numbers::pi * i / 9;
            auto sp = cone({-0.1 + 0.66 * std::cos(a), 0.66 * std::sin(a), 0.27}, 0.07, {-0.1 + 1.02 * std::cos(a), 1.02 * std::sin(a), 0.42}, 5);
            bowl.insert(bowl.end(), sp.begin(), sp.end());
        }
        std::vector<Quad> whorl;
        for (int k = 0; k < 4; k++) {
            double t = k / 4.0, a = 2.2 * std::numbers::pi * t, r = 0.22 * (1 - t), s = 0.46 * (1 - 0.7 * t);
            auto p = puff(-0.15 + r * std::cos(a), r * std::sin(a), 0.5 + 0.24 * k, s, s, 0.16 * (1 - 0.4 * t), -1e9, 10, 5);
            whorl.insert(whorl.end(), p.begin(), p.end());
        }
        auto spire = cone({-0.2, 0.05, 1.2}, 0.1, {-0.22, 0.06, 1.55}, 6);
        whorl.insert(whorl.end(), spire.begin(), spire.end());
        std::vector<Quad> eyes;
        for (double side : {-1.0, 1.0}) {
            auto stalk = cone({0.35, side * 0.18, 0.35}, 0.06, {0.62, side * 0.3, 0.78}, 5);
            auto ball = puff(0.64, side * 0.31, 0.8, 0.1, 0.1, 0.1, -1e9, 8, 4);
            eyes.insert(eyes.end(), stalk.begin(), stalk.end());
            eyes.insert(eyes.end(), ball.begin(), ball.end());
        }
        std::vector<Quad> arms;
        for (int i = 0; i < 4; i++) {
            double y = -0.3 + 0.2 * i, out = i == 0 || i == 3 ? 0.15 : 0;
            auto arm = cone({0.45, y, 0.15}, 0.08, {1.05 - out, y * 1.6, 0.02}, 5);
            arms.insert(arms.end(), arm.begin(), arm.end());
        }
        return partsModel({{"shell01", bowl}, {"lid01", whorl}, {"eye01", eyes}, {"arms01", arms}}, texture);
    }
    if (shape == "spikeball") {
        // Long spikes crossing along x and y, two leaning up on the diagonal, one on top; the core
        // bristles with short ones between them.
        Vec3 c{0, 0, 0.5};
        auto spike = [&](double dx, double dy, double dz, double length, double r) {
            Vec3 d = unit({dx, dy, dz});
            return cone({c[0] + 0.24 * d[0], c[1] + 0.24 * d[1], c[2] + 0.24 * d[2]}, r,
                        {c[0] + length * d[0], c[1] + length * d[1], c[2] + length * d[2]}, length > 0.6 ? 5 : 4);
        };
        std::vector<Quad> core = puff(0, 0, 0.5, 0.3, 0.3, 0.3, -1e9, 8, 5);
        for (auto& d : std::vector<Vec3>{{1, -1, 0.3}, {-1, 1, 0.3}, {1, 1, -0.6}, {-1, -1, -0.6}, {0, 0, -1}, {1, 0, 0.9}, {-1, 0, 0.9},
                                         {0, 1, 0.9}, {0, -1, 0.9}}) {
            auto s = spike(d[0], d[1], d[2], 0.55, 0.08);
            core.insert(core.end(), s.begin(), s.end());
        }
        return partsModel({{"core01", core},
                           {"spike01", joined({spike(1, 0, 0, 0.92, 0.1), spike(-1, 0, 0, 0.92, 0.1)})},
                           {"spike02", joined({spike(0, 1, 0, 0.92, 0.1), spike(0, -1, 0, 0.92, 0.1)})},
                           {"spike03", spike(-1, -1, 0.7, 0.78, 0.09)},
                           {"spike04", spike(1, 1, 0.7, 0.78, 0.09)},
                           {"spike05", spike(0, 0, 1, 0.82, 0.09)}},
                          texture);
    }
    if (shape == "wasp")
        return partsModel({{"body01", joined({rounded(-0.95, -0.2, 0.28, 0.0, 0.2, 0.62, 8, 5), pebble(-0.1, -0.14, 0.33, 0.3, 0.14, 0.57)})},
                           {"head01", rounded(0.2, -0.22, 0.32, 0.58, 0.22, 0.66, 8, 4)},
                           {"wingL01", rounded(-0.55, 0.12, 0.59, 0.15, 1.1, 0.65, 10, 2)},
                           {"wingR01", rounded(-0.55, -1.1, 0.59, 0.15, -0.12, 0.65, 10, 2)},
                           {"sting01", rounded(-1.25, -0.05, 0.39, -0.85, 0.05, 0.49, 5, 2)}},
                          texture);
    if (shape == "matriarch") {
        // A long abdomen of swelling bands narrowing to a sting, a thorax with three legs a side
        // hanging under it, a head crowned with three points, antennae and jaws, and a pair of
        // long veined wings with a smaller pair behind on each side.
        std::vector<Quad> body = puff(-0.05, 0, 0.48, 0.26, 0.2, 0.17, -1e9, 10, 5);
        const double bands[][3] = {{-0.38, 0.25, 0.2}, {-0.7, 0.3, 0.24}, {-1.02, 0.27, 0.22}, {-1.3, 0.2, 0.17}};  // x, radius across, height
        for (auto& b : bands) {
            auto p = puff(b[0], 0, 0.46, 0.19, b[1], b[2], -1e9, 10, 5);
            body.insert(body.end(), p.begin(), p.end());
        }
        std::vector<Quad> legs;
        for (int i = 0; i < 3; i++)
            for (double side : {-1.0, 1.0}) {
                double x = 0.08 - 0.16 * i;
                auto l = cone({x, side * 0.12, 0.4}, 0.035, {x - 0.1, side * 0.42, 0.02}, 4);
                legs.insert(legs.end(), l.begin(), l.end());
            }
        std::vector<Quad> head = puff(0.36, 0, 0.52, 0.2, 0.24, 0.18, -1e9, 10, 5);
        for (int i = -1; i <= 1; i++) {
            auto p = cone({0.34, 0.12 * i, 0.66}, 0.05, {0.3, 0.16 * i, 0.9 - 0.06 * std::abs(i)}, 4);
            head.insert(head.end(), p.begin(), p.end());
        }
        for (double side : {-1.0, 1.0}) {
            auto feeler = cone({0.5, side * 0.08, 0.62}, 0.025, {0.92, side * 0.34, 0.9}, 4);
            auto jaw = cone({0.52, side * 0.09, 0.42}, 0.05, {0.7, side * 0.02, 0.4}, 4);
            head.insert(head.end(), feeler.begin(), feeler.end());
            head.insert(head.end(), jaw.begin(), jaw.end());
        }
        auto wings = [](double side) {
            std::vector<Quad> w;
            for (int k = 0; k < 2; k++) {
                double l = k == 0 ? 1.35 : 0.85, back = k == 0 ? 0.25 : 0.95;
                auto p = slab({0.0, side * 0.12, 0.66 - 0.02 * k}, {-std::sin(back), side * std::cos(back), 0.12}, {std::cos(back), side * std::sin(back), 0},
                              {{0, -0.05}, {0.3 * l, -0.17 * l}, {0.7 * l, -0.2 * l}, {0.95 * l, -0.1 * l}, {l, 0}, {0.9 * l, 0.1 * l}, {0.5 * l, 0.12 * l},
                               {0, 0.05}},
                              0.01);
                w.insert(w.end(), p.begin(), p.end());
            }
            return w;
        };
        auto sting = cone({-1.42, 0, 0.46}, 0.09, {-1.9, 0, 0.38}, 6);
        return partsModel({{"body01", body}, {"head01", head}, {"wingL01", wings(1)}, {"wingR01", wings(-1)}, {"sting01", sting}, {"legs01", legs}}, texture);
    }
    if (shape == "puff") {
        // A fifth of a unit across: the level scales its clouds 15 to 30 times. Seen from above and
        // unlit, a puff shows its ring round the middle: ten sides, but four bands from pole to
        // pole are enough.
        auto cloud = [](double cx, double cy, double cz, double rx, double ry, double rz) { return puff(cx, cy, cz, rx, ry, rz, -1e9, 10, 4); };
        return partsModel({{"cloud01", cloud(-0.055, 0, -0.002, 0.04, 0.035, 0.017)},
                           {"cloud02", joined({cloud(0.015, -0.005, 0.004, 0.055, 0.05, 0.022), cloud(0.0, 0.02, 0.008, 0.03, 0.025, 0.015)})},
                           {"cloud03", cloud(0.075, 0.005, -0.004, 0.035, 0.03, 0.015)}},
                          texture);
    }
    if (shape == "flat") return partsModel({{"bullet01", {Quad{{-0.5, -0.5, 0}, {1, 0, 0}, {0, 1, 0}}}}}, texture);
    if (shape == "fish") {
        // The tail and the fin are thin sheets, seen from both sides.
        Quad tail{{-0.55, 0, 0.15}, {-0.25, 0, -0.15}, {0, 0, 0.3}};
        return partsModel({{"body01", rounded(-0.5, -0.1, 0, 0.42, 0.1, 0.3, 10, 5)}, {"tail01", twoSided({tail})},
                           {"fin01", twoSided({wall(-0.15, 0, 0.3, 0.3, 0, 0.12)})}},
                          texture);
    }
    // The forest puzzle's creatures, facing +x: the dragon (a long body on four legs, a neck and a
    // horned head, two folded wings and a tail), the hopping runner (a round body on two big feet,
    // two long horns), the blocker (a squat robot on treads with a dome), the evil spirit (a
    // floating body that narrows to a wisp, a head with two horns and two long arms), the barrier
    // mushroom (a thick stem under a wide cap of two tiers), the walking mushroom (a small cap of
    // two tiers on a stem and two feet) and the squirrel (a small body and head with two ears
    // and a tall bushy tail).
    if (shape == "dragon")
        return partsModel({{"body01", rounded(-0.8, -0.5, 0.35, 0.6, 0.5, 1.1, 10, 5)},
                           {"neck01", cone({0.3, 0, 0.8}, 0.22, {1.0, 0, 1.62}, 6)},
                           {"head01", rounded(0.75, -0.3, 1.4, 1.35, 0.3, 1.8, 10, 5)},
                           {"hornL01", cone({0.86, 0.16, 1.72}, 0.07, {0.74, 0.28, 2.15}, 5)},
                           {"hornR01", cone({0.86, -0.16, 1.72}, 0.07, {0.74, -0.28, 2.15}, 5)},
                           {"wingL01", wing(1, -0.1, 1.0, 1.1, 0.6)},
                           {"wingR01", wing(-1, -0.1, 1.0, 1.1, 0.6)},
                           {"tail01", cone({-0.6, 0, 0.65}, 0.2, {-1.8, 0, 0.5}, 6)},
                           {"legL01", pebble(0.2, 0.12, 0, 0.5, 0.42, 0.7)},
                           {"legR01", pebble(0.2, -0.42, 0, 0.5, -0.12, 0.7)},
                           {"legL02", pebble(-0.65, 0.12, 0, -0.35, 0.42, 0.7)},
                           {"legR02", pebble(-0.65, -0.42, 0, -0.35, -0.12, 0.7)}},
                          texture);
    if (shape == "runner")
        return partsModel({{"body01", rounded(-0.6, -0.55, 0.25, 0.6, 0.55, 1.2, 10, 5)},
                           {"footL01", pebble(-0.3, 0.2, 0, 0.45, 0.55, 0.25)},
                           {"footR01", pebble(-0.3, -0.55, 0, 0.45, -0.2, 0.25)},
                           {"hornL01", cone({0.15, 0.3, 1.05}, 0.09, {0.1, 0.45, 2.0}, 5)},
                           {"hornR01", cone({0.15, -0.3, 1.05}, 0.09, {0.1, -0.45, 2.0}, 5)},
                           {"eye01", pebble(0.6, -0.25, 0.8, 0.68, 0.25, 1.0)}},
                          texture);
    if (shape == "blocker")
        return partsModel({{"treads01", box(-0.6, -0.6, 0, 0.6, 0.6, 0.3)},
                           {"body01", box(-0.45, -0.45, 0.3, 0.45, 0.45, 1.15)},
                           {"head01", box(-0.3, -0.3, 1.15, 0.3, 0.3, 1.45)},
                           {"eye01", box(0.3, -0.15, 1.22, 0.36, 0.15, 1.35)}},
                          texture);
    if (shape == "evil")
        return partsModel({{"wisp01", cone({0, 0, 0.85}, 0.3, {-0.15, 0, 0.15}, 8)},
                           {"body01", rounded(-0.45, -0.45, 0.7, 0.45, 0.45, 1.7, 10, 5)},
                           {"head01", rounded(-0.35, -0.35, 1.7, 0.35, 0.35, 2.25, 10, 5)},
                           {"hornL01", cone({0.02, 0.2, 2.1}, 0.08, {0.05, 0.36, 2.7}, 5)},
                           {"hornR01", cone({0.02, -0.2, 2.1}, 0.08, {0.05, -0.36, 2.7}, 5)},
                           {"armL01", pebble(-0.1, 0.45, 0.9, 0.1, 1.2, 1.1)},
                           {"armR01", pebble(-0.1, -1.2, 0.9, 0.1, -0.45, 1.1)}},
                          texture);
    if (shape == "mush")
        return partsModel({{"stem01", pebble(-0.35, -0.35, 0, 0.35, 0.35, 0.9)},
                           {"cap01", rounded(-1.1, -1.1, 0.9, 1.1, 1.1, 1.3, 10, 5)},
                           {"cap02", pebble(-0.7, -0.7, 1.3, 0.7, 0.7, 1.6)}},
                          texture);
    if (shape == "mushroom")
        return partsModel({{"footL01", pebble(-0.1, 0.08, 0, 0.15, 0.2, 0.1)},
                           {"footR01", pebble(-0.1, -0.2, 0, 0.15, -0.08, 0.1)},
                           {"stem01", pebble(-0.15, -0.15, 0.1, 0.15, 0.15, 0.45)},
                           {"cap01", rounded(-0.45, -0.45, 0.45, 0.45, 0.45, 0.7, 10, 5)},
                           {"cap02", pebble(-0.25, -0.25, 0.7, 0.25, 0.25, 0.85)},
                           {"eye01", pebble(0.15, -0.1, 0.3, 0.18, 0.1, 0.4)}},
                          texture);
    if (shape == "squirrel")
        return partsModel({{"body01", rounded(-0.2, -0.12, 0.08, 0.15, 0.12, 0.36, 10, 5)},
                           {"head01", rounded(0.1, -0.1, 0.3, 0.32, 0.1, 0.5, 10, 5)},
                           {"earL01", pebble(0.15, 0.03, 0.5, 0.21, 0.09, 0.62)},
                           {"earR01", pebble(0.15, -0.09, 0.5, 0.21, -0.03, 0.62)},
                           {"tail01", rounded(-0.48, -0.1, 0.2, -0.2, 0.1, 0.8, 10, 5)},
                           {"legL01", pebble(0.0, 0.06, 0, 0.1, 0.12, 0.08)},
                           {"legR01", pebble(0.0, -0.12, 0, 0.1, -0.06, 0.08)}},
                          texture);
    // A breakable shrub standing as an entity: a wide clump of leaves with a smaller one on top.
    if (shape == "shrub")
        return partsModel({{"leaves01", rounded(-0.45, -0.45, 0, 0.45, 0.45, 0.5, 10, 5)}, {"leaves02", pebble(-0.3, -0.3, 0.5, 0.3, 0.3, 0.8)}},
                          texture);
    if (auto m = card_models::cardModel(shape)) return m;
    return nullptr;
}

rt::Ref<Data> levelPiece(const std::string& shape, const std::string& texture) {
    auto d = piece(shape, texture);
    // The Vedid's shell, which the game scales by a half as the pumpkin and the spiked ball by
    // seven tenths, is drawn at 1.6 times its parts' size: seen from above it reads as large as
    // they do. The root's scale grows the parts and their sway together.
    if (d && shape == "shell") {
        auto& root = d->models[0].position;
        root.sx = root.sy = root.sz = 1.6;
    }
    return d;
}

namespace {

// A one-shot animation of `frames` at 30 a second: for each object, its position and its turn
// about z (radians) at frame k of n.
// An optional `scale` (uniform) is keyed as well; `axis` is the turn's axis (0 x, 1 y, 2 z), its
// angle kept within a half turn each way (the file keeps the quaternion's w positive).
struct Track {
    const char* object;
    std::function<std::array<double, 4>(double t)> at;  // x, y, z, angle for t from 0 to 1
    std::function<double(double t)> scale = nullptr;
    int axis = 2;
};
void addTrackAnimation(Data& d, std::vector<uint8_t>& data, const char* name, int frames, const std::vector<Track>& tracks) {
    Animation a;
    a.name = name;
    a.frames = frames;
    a.sampling = 30;
    a.loop = false;
    a.dataPosition = int(data.size());
    Block b;
    for (auto& tr : tracks) {
        int flags = bit(AnimationFlag::HasPosition) | bit(AnimationFlag::HasRotation);
        if (tr.scale) flags |= bit(AnimationFlag::HasScale);
        a.objects.push_back({tr.object, flags, std::nullopt});
        for (int k = 0; k < frames; k++) {
            double t = double(k) / (frames - 1);
            auto p = tr.at(t);
            double q[3] = {0, 0, 0};
            q[tr.axis] = std::sin(p[3] / 2);
            for (double f : {p[0], p[1], p[2], q[0], q[1], q[2]}) b.f32(f);
            if (tr.scale)
                for (int i = 0; i < 3; i++) b.f32(tr.scale(t));
        }
    }
    data.insert(data.end(), b.bytes.begin(), b.bytes.end());
    d.animations.push_back(a);
}

}  // namespace

rt::Ref<Data> emblem(const std::string& camera, const std::string& texture) {
    auto d = partsModel({{"emblem01", box(-0.8, -0.1, 0.2, 0.8, 0.1, 1.8)}, {"ring01", box(-1.2, -0.05, 0, 1.2, 0.05, 0.15)}}, texture);
    // The camera the summon films through, and what it looks at.
    addCamera(*d, camera, at(0, -8, 2.5), 68, at(0, 0, 1));
    std::vector<uint8_t> data(d->data->data.begin(), d->data->data.end());
    // The emblem turns a full circle while the camera closes in on it.
    addTrackAnimation(*d, data, "Take 001", 45,
                      {{"emblem01", [](double t) { return std::array<double, 4>{0, 0, 0, 2 * std::numbers::pi * t}; }},
                       {camera.c_str(), [](double t) { return std::array<double, 4>{0, -8 + 4.5 * t, 2.5 - 1.3 * t, 0}; }}});
    d->data = rt::Bytes::of(data);
    return d;
}

rt::Ref<Data> mushroom(const std::string& texture) {
    // A stalk "Cylinder001" (the part the flying one draws without fog) under a wide cap and its
    // crown; the bounce presses the cap down and lets it spring back.
    auto d = partsModel({{"Cylinder001", lathe(
                                              0, 0, 12, 2, 0, 1, [](double, double v) { return 0.17 - 0.04 * v + 0.03 * std::sin(std::numbers::pi * v); },
                                              [](double v) { return 0.45 * v; })},
                         {"cap01", lathe(
                                       0, 0, 16, 3, 0, 1, [](double, double v) { return v < 0.3 ? 0.5 * v / 0.3 : 0.5 + 0.06 * std::sin(std::numbers::pi * (v - 0.3) / 0.7); },
                                       [](double v) { return v < 0.3 ? 0.4 : 0.4 + 0.2 * (v - 0.3) / 0.7; })},
                         {"cap02", lathe(
                                       0, 0, 16, 3, 0, 1, [](double, double v) { return 0.5 * std::cos(std::numbers::pi / 2 * v); },
                                       [](double v) { return 0.6 + 0.2 * std::sin(std::numbers::pi / 2 * v); })}},
                        texture);
    std::vector<uint8_t> data(d->data->data.begin(), d->data->data.end());
    auto press = [](double t) { return std::array<double, 4>{0, 0, -0.15 * std::sin(std::numbers::pi * t), 0}; };
    addTrackAnimation(*d, data, "Take 001", 15, {{"cap01", press}, {"cap02", press}});
    d->data = rt::Bytes::of(data);
    return d;
}

rt::Ref<Data> fullscreenEmblem(const std::string& texture) {
    auto d = partsModel({{"fullscreen01", box(-1.5, -0.05, -1.5, 1.5, 0.05, 1.5)}}, texture);
    std::vector<uint8_t> data(d->data->data.begin(), d->data->data.end());
    // It flies up and turns half a circle.
    addTrackAnimation(*d, data, "Take 001", 30,
                      {{"fullscreen01", [](double t) { return std::array<double, 4>{0, 0, 3 * t, std::numbers::pi * t}; }}});
    d->data = rt::Bytes::of(data);
    return d;
}

rt::Ref<Data> pedestal(const std::string& texture, const std::string& topTexture) {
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
    d->materials.push_back(material("Top", topTexture.empty() ? nullptr : topTexture.c_str()));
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

namespace {

// Three crossed squares of half side `h` about (0, 0, cz), one in each axis plane, with their
// texture whole on each: a light seen the same from any side.
Geometry crossedSquares(Block& data, double h, double cz, double su = 1, double sv = 1) {
    Geometry g;
    g.vertexFormat = {{"position", 3}, {"normal", 3}, {"uv", 2}};
    g.vertexStride = 8;
    g.vertexPosition = data.pos();
    for (int axis = 0; axis < 3; axis++)
        for (int c = 0; c < 4; c++) {
            double u = c == 1 || c == 2 ? 1 : 0, v = c >= 2 ? 1 : 0, p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
            p[(axis + 1) % 3] = (2 * u - 1) * h;
            p[(axis + 2) % 3] = (2 * v - 1) * h;
            p[2] += cz;
            n[axis] = 1;
            for (double f : {p[0], p[1], p[2], n[0], n[1], n[2], u * su, v * sv}) data.f32(f);
            g.vertexCount++;
        }
    g.indexPosition = data.pos();
    for (int q = 0; q < 3; q++)
        for (int k : {0, 1, 2, 0, 2, 3}) data.u16(q * 4 + k);
    g.indexCounts = {18};
    g.bounds = {-h, -h, cz - h, h, h, cz + h};
    return g;
}

}  // namespace

rt::Ref<Data> orb(const std::string& core, const std::string& coreTexture, const std::string& halo,
                  const std::string& haloTexture) {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    // The core: a ball of radius 0.3, rings of latitude by meridians.
    const int rings = 6, around = 10;
    const double r = 0.3;
    Geometry ball;
    ball.vertexFormat = {{"position", 3}, {"normal", 3}, {"uv", 2}};
    ball.vertexStride = 8;
    ball.vertexPosition = data.pos();
    for (int i = 0; i <= rings; i++)
        for (int j = 0; j <= around; j++) {
            double th = std::numbers::pi * i / rings, ph = 2 * std::numbers::pi * j / around;
            double n[3] = {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
            for (double f : {r * n[0], r * n[1], r * n[2], n[0], n[1], n[2], double(j) / around, double(i) / rings})
                data.f32(f);
            ball.vertexCount++;
        }
    ball.indexPosition = data.pos();
    int count = 0;
    for (int i = 0; i < rings; i++)
        for (int j = 0; j < around; j++) {
            int a = i * (around + 1) + j, b = a + around + 1;
            for (int k : {a, b, a + 1, a + 1, b, b + 1}) data.u16(k), count++;
        }
    ball.indexCounts = {count};
    ball.bounds = {-r, -r, -r, r, r, r};
    d->geometries.push_back(ball);
    // The halo: three crossed squares of side 1.2 through the centre.
    d->geometries.push_back(crossedSquares(data, 0.6, 0));
    Material cm = material(core.c_str(), coreTexture.c_str());
    cm.flags = 0;
    d->materials.push_back(cm);
    Material hm = material(halo.c_str(), haloTexture.c_str());
    hm.blendMode = h2d::BlendMode::Alpha;
    hm.culling = h3d::mat::Face::None;
    hm.flags = 0;
    d->materials.push_back(hm);
    Model m;
    m.name = "Orb";
    m.position = at(0, 0, 1.1);
    m.geometry = 0;
    m.materials = std::vector<int>{0};
    d->models.push_back(m);
    Model g;
    g.name = "Halo";
    g.parent = 0;
    g.position = at(0, 0, 0);
    g.geometry = 1;
    g.materials = std::vector<int>{1};
    d->models.push_back(g);
    d->data = rt::Bytes::of(data.bytes);
    return d;
}

rt::Ref<Data> burst(const std::string& materialName, const std::string& texture, int frames, double height, double uSpan,
                    double vSpan, double half) {
    auto d = rt::create<Data>();
    d->version = 2;
    Block data;
    d->geometries.push_back(crossedSquares(data, half, height, uSpan, vSpan));
    Material m = material(materialName.c_str(), texture.c_str());
    m.blendMode = h2d::BlendMode::Alpha;
    m.culling = h3d::mat::Face::None;
    m.flags = 0;
    d->materials.push_back(m);
    Model b;
    b.name = materialName;  // the effects find their parts by name ("shield01")
    b.position = at(0, 0, 0);
    b.geometry = 0;
    b.materials = std::vector<int>{0};
    d->models.push_back(b);
    // Half a turn about the vertical axis over the animation, played once by the effects.
    Animation a = loopingAnimation(data, "Burst", frames);
    a.objects.push_back({materialName, bit(AnimationFlag::HasPosition) | bit(AnimationFlag::HasRotation), std::nullopt});
    for (int k = 0; k < frames; k++) {
        double angle = std::numbers::pi / 2 * k / frames;
        for (double f : {0.0, 0.0, 0.0, 0.0, 0.0, std::sin(angle / 2)}) data.f32(f);
    }
    d->animations.push_back(a);
    d->data = rt::Bytes::of(data.bytes);
    return d;
}

rt::Ref<rt::Bytes> encode(const Data& d) {
    auto out = rt::Bytes::alloc(0);
    rt::create<Writer>(out)->write(d);
    return out;
}

rt::Ref<hxd::Pixels> painted(int w, int h, const std::function<uint32_t(int, int)>& argb) {
    auto px = hxd::Pixels::alloc(w, h, hxd::PixelFormat::RGBA);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) px->setPixel(x, y, int32_t(argb(x, y)));
    return px;
}

rt::Ref<hxd::Pixels> opaque(int w, int h, const std::function<uint32_t(int, int)>& rgb) {
    return painted(w, h, [&rgb](int x, int y) { return 0xFF000000u | rgb(x, y); });
}

rt::Ref<hxd::Pixels> stripes(int w, int h, int bands, int a, int b) {
    return opaque(w, h, [=](int, int y) { return uint32_t((y / bands) % 2 ? b : a); });
}

rt::Ref<hxd::Pixels> treeTexture() {
    // Bark in the upper half, needles in the lower: streaks of two shades each.
    return opaque(16, 16, [](int x, int y) -> uint32_t {
        return y < 8 ? ((x + y / 3) % 4 == 0 ? 0x4A3220 : 0x6A4A30) : ((x * 3 + y) % 5 == 0 ? 0x2E7A3A : 0x245E2C);
    });
}

rt::Ref<hxd::Pixels> houseTexture() {
    return opaque(16, 16, [](int x, int y) -> uint32_t {
        if (x < 12) return y < 8 ? 0xB04830 : 0xE8DCC0;
        return y >= 8 ? 0x4A3222 : y == 3 || y == 4 ? 0xE8C040 : 0x2850A0;
    });
}

rt::Ref<hxd::Pixels> flameTexture() {
    constexpr int CELL = 32;
    constexpr double TAU = 2 * std::numbers::pi;
    return painted(4 * CELL, 4 * CELL, [=](int px, int py) -> uint32_t {
        int k = px / CELL + py / CELL * 4;
        double t = TAU * k / 16, u = (px % CELL + 0.5) / CELL, v = (py % CELL + 0.5) / CELL;
        // Up the flame from its foot (s = 0, low in the cell) to its tip (s = 1), which flickers;
        // the tongue sways further the higher it reaches.
        double length = 0.7 * (1 + 0.1 * std::sin(2 * t) + 0.05 * std::sin(3 * t + 1));
        double s = std::clamp((0.9 - v) / length, 0.0, 1.0);
        double half = 0.7 * std::sqrt(s) * std::pow(1 - s, 1.2), centre = 0.5 + 0.1 * std::pow(s, 1.5) * std::sin(t + 3 * s);
        double d = half > 0 ? std::abs(u - centre) / half : 2;  // 0 on its middle line, 1 at its edge
        double a = std::clamp((1 - d) / 0.3, 0.0, 1.0);
        // A pale yellow heart low down, through orange to a red rim; the ground around takes the
        // rim's colour, so that the filtered edge does not darken.
        double heat = std::clamp((1 - d) * (1.2 - s), 0.0, 1.0);
        auto mix = [](double a0, double a1, double f) { return a0 + (a1 - a0) * f; };
        double r = heat < 0.5 ? mix(0xD8, 0xFF, heat * 2) : 0xFF;
        double g = heat < 0.5 ? mix(0x30, 0x90, heat * 2) : mix(0x90, 0xF0, heat * 2 - 1);
        double b = heat < 0.5 ? 0x10 : mix(0x10, 0xA0, heat * 2 - 1);
        return uint32_t(255 * a + 0.5) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    });
}

rt::Ref<hxd::Pixels> figureTexture(int tunic, int hair, int legs) {
    // Four bands of four rows: trousers, tunic, skin, hair (the bands `bodyParts` samples).
    const int bands[4] = {legs, tunic, 0xF0C8A0, hair};
    return opaque(16, 16, [&bands](int, int y) { return uint32_t(bands[y / 4]); });
}

rt::Ref<hxd::Pixels> foliageTexture() {
    // Leaves: clumps of three greens, lit from above, no stripes.
    return opaque(16, 16, [](int x, int y) -> uint32_t {
        int h = (x * 7 + y * 13 + (x * y) % 5) % 9;
        return h < 2 ? 0x5AA048 : h < 6 ? 0x3C8034 : 0x2A6228;
    });
}

rt::Ref<hxd::Pixels> bankTexture() {
    // Two by four repeats of a bank 32 pixels high (x, from the water up) and 16 along (y): dark
    // wet mud at the foot, earth with a darker layer and pebbles, and the meadow's grass over the
    // edge, hanging down in tufts.
    return opaque(64, 64, [](int x, int y) -> uint32_t {
        int h = x % 32, a = y % 16;
        int n = (h * 7 + a * 13 + (h * a) % 5) % 9;
        int tuft = 27 - (a * 5 % 7) / 2;
        return h >= tuft             ? (n < 3 ? 0x6AAA54 : 0x5C9A48)
               : h >= tuft - 1       ? 0x3E6A30
               : h < 7               ? (n < 2 ? 0x4E3C2C : 0x3E3024)
               : h == 20 || h == 21  ? 0x5E4630
               : n == 0              ? 0x9A8A78
                                     : (n < 4 ? 0x7A5A3A : 0x6E5034);
    });
}

rt::Ref<hxd::Pixels> cliffTexture() {
    // Two by four repeats of a rock face 32 pixels high (x, from the foot up) and 16 along (y):
    // layers of sandstone, each a shade of its own, split by dark joints, with cracks down them
    // and the meadow's grass over the top edge.
    return opaque(64, 64, [](int x, int y) -> uint32_t {
        int h = x % 32, a = y % 16;
        int n = (h * 11 + a * 7 + (h * a) % 7) % 13;
        if (h >= 30 - (a * 3 % 5) / 2) return n < 4 ? 0x5C9A48 : 0x4C8A3C;
        if (h == 9 || h == 19) return 0x4A3826;                          // the joints between layers
        if ((h < 9 && a == 5) || (h > 9 && h < 19 && a == 12) || (h > 19 && a == 2)) return 0x56422E;  // cracks
        uint32_t layer = h < 9 ? 0x7A5C40 : h < 19 ? 0x8C6C4C : 0x96785A;
        return n == 0 ? 0xA88C6C : n < 3 ? layer - 0x0C0A08 : layer;
    });
}

rt::Ref<hxd::Pixels> backdropTexture(bool ridge) {
    // The backdrop's face from its skyline (the top row) to its foot: the far range snow over
    // blue-grey rock streaked down its gullies, paler towards the foot as the haze thickens; the
    // nearer cliffs a grass lip over layers of warm rock split by dark joints.
    return opaque(256, 64, [ridge](int x, int y) -> uint32_t {
        int n = (x * 13 + y * 7 + (x * y) % 11) % 17;
        auto mix = [](uint32_t a, uint32_t b, double t) {
            uint32_t r = 0;
            for (int s = 0; s < 24; s += 8) r |= uint32_t(((a >> s) & 255) * (1 - t) + ((b >> s) & 255) * t) << s;
            return r;
        };
        if (ridge) {
            double snow = 7 + 3 * std::sin(x * 0.21) + 2 * std::sin(x * 0.53 + 1);
            if (y < snow) return n < 3 ? 0xD8E4F0 : 0xF0F6FC;
            bool gully = y < snow + 6 && (x * 5 + y / 3) % 19 == 0;
            uint32_t rock = gully ? 0xC8D6E6 : n < 4 ? 0x8298B8 : 0x90A6C4;
            return mix(rock, 0xB8CCE0, y / 64.0 * 0.8);
        }
        if (y < 3 + (x * 3 % 4) / 2) return n < 5 ? 0x4C8A3C : 0x5C9A48;
        if (y % 14 == 13) return 0x5A4634;
        if ((x * 3 + y / 14 * 5) % 29 == 0) return 0x604C3A;
        uint32_t layer = (y / 14) % 2 ? 0x9C7C5C : 0x8A6C4E;
        return mix(n == 0 ? 0xB09070 : layer, 0xA0A8B8, y / 64.0 * 0.35);
    });
}

rt::Ref<hxd::Pixels> plateTexture() {
    // A light plate's top: speckled slate with a few blue glints, even all over, since the
    // light-walk's plates each show it shifted by fifths (their rims frame them); dark enough
    // that a lit plate, drawn twice as bright, still shows it.
    return opaque(16, 16, [](int x, int y) -> uint32_t {
        int n = (x * 7 + y * 13 + x * y * 3) % 17;
        return n == 0 ? 0x3060B0 : n < 4 ? 0x48505E : n < 6 ? 0x687080 : 0x586070;
    });
}

rt::Ref<hxd::Pixels> blockTexture() {
    // Dressed stone: courses of blocks of two greys in dark mortar, a chisel mark on some.
    return opaque(16, 16, [](int x, int y) -> uint32_t {
        int row = y / 4, col = (x + (row % 2) * 4) / 8;
        if (y % 4 == 3 || (x + (row % 2) * 4) % 8 == 7) return 0x3C4048;
        if ((x * 3 + y * 5) % 13 == 0) return 0x5E6470;
        return (row + col) % 2 ? 0x8A909C : 0x767C88;
    });
}

rt::Ref<hxd::Pixels> sandTexture() {
    // Its x runs up a wall, its y along it. First half: sandstone in courses half a unit high,
    // the joints staggered course by course, of three warm tones with darker grains. Second half:
    // the painted frieze, a gold border at its foot and a red one at its top round a row of
    // signs on the stone, in turn a stepped pyramid, a sun and a wave.
    return opaque(32, 64, [](int x, int y) -> uint32_t {
        if (y < 32) {
            int course = x / 16, along = (y + course * 8) % 16;
            if (x % 16 == 15 || along == 15) return 0x8A6E44;
            if ((x * 7 + y * 13) % 23 == 0) return 0xA8875A;
            static const uint32_t tones[] = {0xD8BC84, 0xCCAE76, 0xE0C690};
            return tones[(course + (y + course * 8) / 16) % 3];
        }
        int v = y - 32, sign = v / 16, cy = v % 16;
        if (x < 4) return x == 3 ? 0x9A7420 : 0xE8B840;
        if (x >= 27) return x == 27 ? 0x6A1E14 : 0xB0382A;
        int cx = x - 15;  // the sign's middle, up the wall
        bool ink = false;
        if (sign == 0) ink = cx > -8 && cx < 8 && std::abs(cy - 8) * 2 < (8 - cx) && ((cx + 8) % 4 != 3);
        else if (sign == 1) {
            int d2 = cx * cx + (cy - 8) * (cy - 8);
            ink = d2 <= 12 || (d2 >= 25 && d2 <= 40 && (cx == 0 || cy == 8 || std::abs(cx) == std::abs(cy - 8)));
        } else {
            int wave = (cy % 8 < 4 ? cy % 4 : 4 - cy % 4) * 2 - 4;
            ink = std::abs(cx - wave - 3) <= 1 || std::abs(cx - wave + 3) <= 1;
        }
        if (ink) return sign == 0 ? 0xE0A830 : sign == 1 ? 0xB03828 : 0x2A5AA0;
        return (x * 5 + y * 3) % 17 == 0 ? 0xC8AC74 : 0xDCC28C;
    });
}

rt::Ref<hxd::Pixels> ceilingTexture() {
    // A night-blue ceiling strewn with gold stars of five rays.
    return opaque(32, 32, [](int x, int y) -> uint32_t {
        static const int stars[][2] = {{6, 5}, {22, 9}, {13, 19}, {27, 25}, {4, 27}};
        for (auto& s : stars) {
            int dx = x - s[0], dy = y - s[1];
            if ((dx == 0 && std::abs(dy) <= 2) || (dy == 0 && std::abs(dx) <= 2) || (std::abs(dx) == 1 && std::abs(dy) == 1)) return 0xE8C048;
        }
        return (x + y) % 11 == 0 ? 0x1C2A5A : 0x182250;
    });
}

rt::Ref<hxd::Pixels> columnTexture() {
    // Its x runs round the column, its y up it. Lower three quarters: the shaft's sandstone drums;
    // upper quarter: the capital's painted bands, blue, gold and red with a pattern of leaves.
    return opaque(32, 32, [](int x, int y) -> uint32_t {
        if (y < 24) return y % 6 == 5 ? 0x9A7E52 : (x * 7 + y * 11) % 19 == 0 ? 0xB89A66 : (y / 6) % 2 ? 0xD4B880 : 0xDCC28C;
        if (y < 26) return 0xE8B840;
        if (y < 30) return (x + (y - 26) * 2) % 8 < 3 ? 0x2A8A5A : 0x2A5AA0;
        return 0xB0382A;
    });
}

rt::Ref<hxd::Pixels> shelfTexture() {
    // Upper half: a bookcase's face, its x up the case (three shelves between boards) and its y
    // along it, books of several colours and heights standing on each board; lower half: wood.
    static const uint32_t spines[] = {0x8A2A22, 0x2A4A7A, 0x2E6A3A, 0x9A7A2A, 0x5A2A5A, 0x7A4A2A, 0x2A5A6A};
    return opaque(32, 32, [](int x, int y) -> uint32_t {
        if (y >= 16) return (x + (y % 3) * 5) % 9 == 0 ? 0x4A3020 : (y % 5 == 0 ? 0x6A4630 : 0x7A5236);
        if (x == 0 || x == 10 || x == 21 || x == 31 || x == 1) return 0x5A3A24;
        int shelf = x < 10 ? 0 : x < 21 ? 1 : 2, foot = shelf == 0 ? 2 : shelf == 1 ? 11 : 22;
        int book = y / 2 + shelf * 5, top = foot + 5 + (book * 7 + shelf) % 4;
        if (x > top) return 0x241810;
        uint32_t c = spines[(book * 3 + shelf) % 7];
        return y % 2 == 1 && x == top - 1 ? 0xD8C890 : c;
    });
}

rt::Ref<hxd::Pixels> reedsTexture() {
    // Left half: a cattail, a brown head over a green stalk, clear around them; right half: a
    // leaf, dark at the foot and lighter to the tip with a pale middle line.
    return painted(16, 16, [](int x, int y) -> uint32_t {
        if (x >= 8) return 0xFF000000u | (x == 11 || x == 12 ? 0x9CC878 : y < 6 ? 0x6AA848 : y < 11 ? 0x4C8A3C : 0x3A6E2E);
        if (y < 6 && x >= 1 && x <= 6) return 0xFF000000u | (y == 0 ? 0x6A4A2A : 0x5A3A20);
        if (y >= 6 && (x == 3 || x == 4)) return 0xFF4A7A34;
        return 0;
    });
}

rt::Ref<hxd::Pixels> cylinderTexture() { return stripes(16, 16, 4, 0xE07020, 0xF0F0E0); }
rt::Ref<hxd::Pixels> pedestalTexture() {
    // Worked grey stone: a carved groove round each face's edge and a speckled middle, so that a
    // flat top reads as stone and not as one flat colour.
    return opaque(16, 16, [](int x, int y) -> uint32_t {
        if (x == 0 || y == 0 || x == 15 || y == 15) return 0x5C6470;
        if (x == 2 || y == 2 || x == 13 || y == 13) return 0x4A515C;
        int n = (x * 5 + y * 11 + x * y) % 13;
        return n == 0 ? 0x6A7280 : n < 3 ? 0x9AA2AE : 0x848C98;
    });
}

rt::Ref<hxd::Pixels> pedestalTop(const std::string& kind) {
    constexpr int N = 32;
    auto polar = [](int x, int y, double& r, double& a) {
        double dx = x + 0.5 - N / 2.0, dy = y + 0.5 - N / 2.0;
        r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
    };
    if (kind == "pod")
        // A recording pod's pad: dark steel, a ring of cyan lights about a round lens, a bolt in
        // each corner.
        return opaque(N, N, [&](int x, int y) -> uint32_t {
            double r = 0, a = 0;
            polar(x, y, r, a);
            if ((x == 3 || x == 28) && (y == 3 || y == 28)) return 0xA8B0BC;
            if (x == 0 || y == 0 || x == N - 1 || y == N - 1) return 0x22262E;
            if (r < 4) return r < 2 ? 0x9AD8F0 : 0x3C7890;
            if (r < 6) return 0x1C2028;
            if (r >= 10 && r < 13) return int(std::floor((a + std::numbers::pi) / (std::numbers::pi / 6))) % 2 ? 0x30B0D0 : 0x186878;
            if (r >= 13 && r < 14) return 0x1C2028;
            return (x / 4 + y / 4) % 2 ? 0x404858 : 0x3A4250;
        });
    // A portal drawn added to the ground behind it: black adds nothing, so the ground shows round a
    // blue swirl whose arms wind in to a brighter core. Blue is what the grass and the earth lack:
    // added to them it glows, where red and green would wash the ground out to white.
    return opaque(N, N, [&](int x, int y) -> uint32_t {
        double r = 0, a = 0;
        polar(x, y, r, a);
        if (r > 15) return 0;
        double arm = 0.5 + 0.5 * std::cos(3 * a + r * 0.7), fade = r < 12 ? 1 : (15 - r) / 3;
        double core = r < 5 ? (5 - r) / 5 : 0;
        double k = std::clamp(arm * arm * fade * 0.85 + core * 0.7, 0.0, 1.0);
        auto ch = [&](double lo, double hi) { return uint32_t(std::lround(std::clamp(lo + (hi - lo) * core, 0.0, 255.0) * k)); };
        return ch(0x18, 0x40) << 16 | ch(0x10, 0x48) << 8 | ch(0xD0, 0xF0);
    });
}

rt::Ref<hxd::Pixels> pedestalSides(const std::string& kind) {
    if (kind == "pod")
        // Steel panels with a row of small blue lights along the top.
        return opaque(16, 16, [](int x, int y) -> uint32_t {
            if (y <= 1) return 0x22262E;
            if (y <= 4) return x % 4 == 1 ? 0x40C0E0 : 0x2A3038;
            if (x == 7 || x == 8) return 0x2A3038;
            return y % 5 == 0 ? 0x4A5262 : 0x5A6272;
        });
    // The portal's rim: black, which adds nothing (the swirl lies on the ground).
    return opaque(16, 16, [](int, int) -> uint32_t { return 0; });
}

// ---- the futur's creatures and pick-up effects (`propModel`)

namespace {

// A band around the vertical axis of radius r from z0 to z1 in `n` flat faces looking out, the
// texture's width once round it.
std::vector<Quad> propBand(double r, double z0, double z1, int n) {
    std::vector<Quad> qs;
    for (int i = 0; i < n; i++) {
        double a0 = 2 * std::numbers::pi * i / n, a1 = 2 * std::numbers::pi * (i + 1) / n;
        Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        q.free = true;
        const double c[4][3] = {{r * std::cos(a0), r * std::sin(a0), z0}, {r * std::cos(a1), r * std::sin(a1), z0},
                                {r * std::cos(a1), r * std::sin(a1), z1}, {r * std::cos(a0), r * std::sin(a0), z1}};
        for (int k = 0; k < 4; k++) {
            for (int a = 0; a < 3; a++) q.p[k][a] = c[k][a];
            q.uv[k][0] = double(i + (k == 1 || k == 2)) / n, q.uv[k][1] = k >= 2 ? 1 : 0;
        }
        qs.push_back(q);
    }
    return qs;
}

// A flat ring facing up at height z between the radii r0 and r1.
std::vector<Quad> propDisc(double r0, double r1, double z, int n) {
    std::vector<Quad> qs;
    for (int i = 0; i < n; i++) {
        double a0 = 2 * std::numbers::pi * i / n, a1 = 2 * std::numbers::pi * (i + 1) / n;
        Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        q.free = true;
        const double c[4][2] = {{r0 * std::cos(a0), r0 * std::sin(a0)}, {r1 * std::cos(a0), r1 * std::sin(a0)},
                                {r1 * std::cos(a1), r1 * std::sin(a1)}, {r0 * std::cos(a1), r0 * std::sin(a1)}};
        for (int k = 0; k < 4; k++) {
            q.p[k][0] = c[k][0], q.p[k][1] = c[k][1], q.p[k][2] = z;
            q.uv[k][0] = double(i + (k >= 2)) / n, q.uv[k][1] = k == 1 || k == 2 ? 1 : 0;
        }
        qs.push_back(q);
    }
    return qs;
}

// A glowing see-through material: added light, lit by nothing, seen from both sides.
void propGlow(Material& m) {
    m.blendMode = h2d::BlendMode::Add;
    m.culling = h3d::mat::Face::None;
    m.flags = 0;
}

}  // namespace

rt::Ref<Data> propModel(const std::string& shape) {
    using Parts = std::vector<std::pair<const char*, std::vector<Quad>>>;
    if (shape == "slime") {
        // A jelly dome cut in four bands over its spreading skirt, two round eyes standing out of
        // its front (+y): the game never turns a 3D slime's model, so the front is the side the
        // camera of the top-down levels sees. The dome's outline: a flat foot out to the skirt's
        // edge (v to 0.15), then bulging up to its crown.
        auto jelly = [](double v0, double v1, int bands) {
            return surface(16, bands, v0, v1, [](double u, double v) {
                double a = 2 * std::numbers::pi * u, r, z;
                if (v < 0.15) {
                    r = 0.56 * v / 0.15, z = 0;
                } else {
                    double phi = (v - 0.15) / 0.85 * std::numbers::pi / 2;
                    r = 0.56 * std::cos(phi) * (1 + 0.1 * std::sin(2 * phi)), z = 0.72 * std::sin(phi);
                }
                return Vec3{r * std::cos(a), r * std::sin(a), z};
            });
        };
        // Round eyes, their picture laid on from the front so that the pupil looks out.
        auto eye = [](double x) {
            auto qs = puff(x, 0.46, 0.32, 0.1, 0.08, 0.1, -1e9, 8, 4);
            for (auto& q : qs)
                for (int k = 0; k < 4; k++) q.uv[k][0] = 0.5 + 0.5 * (q.p[k][0] - x) / 0.1, q.uv[k][1] = 0.5 - 0.5 * (q.p[k][2] - 0.32) / 0.1;
            return qs;
        };
        auto d = partsModel(Parts{{"body01", jelly(0, 0.3, 2)},
                                  {"body02", jelly(0.3, 0.55, 2)},
                                  {"body03", jelly(0.55, 0.8, 2)},
                                  {"body04", jelly(0.8, 1, 2)},
                                  {"eyeL01", eye(0.15)},
                                  {"eyeR01", eye(-0.15)}},
                            "slime.png");
        for (int i : {4, 5}) d->materials[size_t(i)].diffuseTexture = "eyes.png";
        return d;
    }
    if (shape == "top") {
        // A spinning top: a point, a cone widening to a broad rounded rim, a low crown and a
        // handle on its axis, all turned round it; its sides painted in sectors, so that its
        // turning shows.
        auto turned = [](double r0, double z0, double r1, double z1, int bands = 1, double bulge = 0) {
            return lathe(
                0, 0, 16, bands, 0, 1, [=](double, double v) { return r0 + (r1 - r0) * v + bulge * std::sin(std::numbers::pi * v); },
                [=](double v) { return z0 + (z1 - z0) * v; });
        };
        return partsModel(Parts{{"tip01", turned(0, 0, 0.08, 0.2)},
                                {"cone01", turned(0.08, 0.2, 0.3, 0.42)},
                                {"cone02", turned(0.3, 0.42, 0.52, 0.64)},
                                {"rim01", turned(0.52, 0.64, 0.5, 0.84, 3, 0.12)},
                                {"crown01", turned(0.5, 0.84, 0.08, 1.0, 2, 0.08)},
                                {"handle01", joined({turned(0.07, 1.0, 0.06, 1.42), turned(0.06, 1.42, 0, 1.5)})}},
                          "top.png");
    }
    if (shape == "potshards") {
        // A jar in pieces: six shards of its wall and its rim fly out from its place, tumbling,
        // and drop to the floor, once (24 frames).
        Parts parts;
        static const char* const names[6] = {"shard01", "shard02", "shard03", "shard04", "shard05", "shard06"};
        for (int i = 0; i < 6; i++) {
            double w = i % 2 ? 0.2 : 0.28;
            parts.push_back({names[i], box(-w, -0.04, -w * 0.8, w, 0.04, w * 0.8)});
        }
        parts.push_back({"rim01", box(-0.32, -0.32, -0.06, 0.32, 0.32, 0.06)});
        auto d = partsModel(parts, "pot.png");
        std::vector<uint8_t> data(d->data->data.begin(), d->data->data.end());
        std::vector<Track> tracks;
        for (int i = 0; i < 7; i++) {
            double a = 2 * std::numbers::pi * i / 6 + 0.4, reach = i == 6 ? 0.3 : 1.2 + 0.15 * (i % 3), up = i == 6 ? 0.6 : 0.7 + 0.2 * (i % 2);
            double z0 = i == 6 ? 0.6 : 0.25 + 0.1 * (i % 3);
            tracks.push_back({i < 6 ? names[i] : "rim01", [a, reach, up, z0, i](double t) {
                                  double z = std::max(0.04, z0 + up * 4 * t * (1 - t) - z0 * t);
                                  return std::array<double, 4>{reach * t * std::cos(a), reach * t * std::sin(a), z, (i + 1) * 2.5 * t};
                              }});
        }
        addTrackAnimation(*d, data, "Break", 24, tracks);
        d->data = rt::Bytes::of(data);
        return d;
    }
    if (shape == "itemglow") {
        // The light round the hero holding up a found thing: a ring on the floor, a taller thin
        // one at his waist and four pale shafts of light standing round him, turning slowly.
        static const char* const beams[4] = {"beam01", "beam02", "beam03", "beam04"};
        Parts parts = {{"ring01", propDisc(0.75, 1.0, 0.03, 16)}, {"ring02", propBand(0.7, 0.9, 1.0, 16)}};
        for (int i = 0; i < 4; i++) {
            double a = std::numbers::pi / 2 * i + std::numbers::pi / 4, x = 0.85 * std::cos(a), y = 0.85 * std::sin(a);
            parts.push_back({beams[i], {Quad{{x - 0.09 * std::sin(a), y + 0.09 * std::cos(a), 0}, {0.18 * std::sin(a), -0.18 * std::cos(a), 0}, {0, 0, 2.6}}}});
        }
        auto d = partsModel(parts, "glow.png");
        for (auto& m : d->materials) propGlow(m);
        std::vector<uint8_t> data(d->data->data.begin(), d->data->data.end());
        std::vector<Track> tracks = {{"ring01", [](double t) { return std::array<double, 4>{0, 0, 0, 2 * std::numbers::pi * t}; }},
                                     {"ring02", [](double t) { return std::array<double, 4>{0, 0, 0.3 * std::sin(2 * std::numbers::pi * t), -2 * std::numbers::pi * t}; }}};
        for (int i = 0; i < 4; i++)
            tracks.push_back({beams[i], [](double t) { return std::array<double, 4>{0, 0, 0, std::numbers::pi / 2 * t}; }});
        addTrackAnimation(*d, data, "Glow", 60, tracks);
        d->animations.back().loop = true;
        d->data = rt::Bytes::of(data);
        return d;
    }
    if (shape == "powerburst") {
        // An ally's new power landing: a wide circle on the ground ("circle01"), two star
        // curtains rising and turning through it ("star01", "star02") and two clods of earth
        // ("dirt01", "dirt02") thrown up and falling back, once (45 frames).
        Parts parts = {{"circle01", propDisc(0.3, 1.6, 0.04, 20)},
                       {"star01", propBand(0.9, 0, 0.8, 12)},
                       {"star02", propBand(0.55, 0, 1.2, 10)},
                       {"dirt01", box(-0.14, -0.14, -0.1, 0.14, 0.14, 0.1)},
                       {"dirt02", box(-0.1, -0.1, -0.08, 0.1, 0.1, 0.08)}};
        auto d = partsModel(parts, "power.png");
        for (int i = 0; i < 3; i++) propGlow(d->materials[size_t(i)]);
        for (int i : {3, 4}) d->materials[size_t(i)].diffuseTexture = "dirt.png";
        std::vector<uint8_t> data(d->data->data.begin(), d->data->data.end());
        auto clod = [](double a, double reach, double up) {
            return [a, reach, up](double t) {
                return std::array<double, 4>{reach * t * std::cos(a), reach * t * std::sin(a), std::max(0.1, up * 4 * t * (1 - t)), 6 * t};
            };
        };
        addTrackAnimation(*d, data, "Take 001", 45,
                          {{"circle01", [](double t) { return std::array<double, 4>{0, 0, 0, std::numbers::pi * t}; }},
                           {"star01", [](double t) { return std::array<double, 4>{0, 0, 1.6 * t, 2 * std::numbers::pi * t}; }},
                           {"star02", [](double t) { return std::array<double, 4>{0, 0, 2.2 * t, -2 * std::numbers::pi * t}; }},
                           {"dirt01", clod(0.6, 1.3, 1.1)},
                           {"dirt02", clod(3.5, 1.1, 0.9)}});
        d->data = rt::Bytes::of(data);
        return d;
    }
    if (shape == "levelring") {
        // A level gained: three rings of light climb the hero from his feet and widen as they
        // rise, and a column of light stands in their middle, once (60 frames).
        static const char* const rings[3] = {"ring01", "ring02", "ring03"};
        Parts parts;
        for (auto* r : rings) parts.push_back({r, propBand(0.6, 0, 0.18, 16)});
        // The column reads its own picture, full light up to near its top, where it fades out; its
        // rows are read from their middles (the picture repeats: its edge rows would mix with the
        // other end).
        // Wide enough to hold his head whole, the face turned to the camera.
        auto column = propBand(0.5, 0, 3.2, 10);
        for (auto& q : column)
            for (auto& uv : q.uv) uv[1] = uv[1] > 0 ? 15.5 / 16 : 0.5 / 16;
        parts.push_back({"column01", column});
        auto d = partsModel(parts, "levelup.png");
        for (auto& m : d->materials) propGlow(m);
        d->materials.back().diffuseTexture = "levelcolumn.png";
        std::vector<uint8_t> data(d->data->data.begin(), d->data->data.end());
        std::vector<Track> tracks;
        for (int i = 0; i < 3; i++)
            tracks.push_back({rings[i], [i](double t) {
                                  double u = std::clamp(t * 1.5 - i * 0.25, 0.0, 1.0);
                                  return std::array<double, 4>{0, 0, 3 * u, 2 * std::numbers::pi * u * (i % 2 ? -1 : 1)};
                              }});
        tracks.push_back({"column01", [](double t) { return std::array<double, 4>{0, 0, 0, std::numbers::pi * t}; }});
        addTrackAnimation(*d, data, "Take 001", 60, tracks);
        d->data = rt::Bytes::of(data);
        return d;
    }
    return nullptr;
}

std::vector<std::pair<std::string, rt::Ref<hxd::Pixels>>> propTextures(const std::string& shape) {
    // Horizontal bands (`stripes`), or vertical ones: the top's sectors and the light's streaks.
    auto columns = [](int w, int h, int band, int a, int b) {
        return opaque(w, h, [=](int x, int) { return uint32_t((x / band) % 2 ? b : a); });
    };
    // A light fading from full at its first row (the glows' foot) to nothing at its last (added
    // light: black shows nothing), in streaks; with `full`, full up to that row and fading above.
    auto fade = [](int w, int h, int c, int streak, int full = 0) {
        return opaque(w, h, [=](int x, int y) {
            double k = (y < full ? 1 : double(h - y) / (h - full)) * ((x / 2) % 2 ? 1 : 0.7);
            int col = (x / 2) % 4 == 0 ? streak : c, out = 0;
            for (int sh = 0; sh < 24; sh += 8) out |= int(((col >> sh) & 0xFF) * k) << sh;
            return uint32_t(out);
        });
    };
    if (shape == "slime") {
        // A dark violet jelly, a paler gleam near its top; white eyes with black pupils.
        auto body = opaque(16, 16, [](int x, int y) -> uint32_t { return y < 3 && x > 3 && x < 9 ? 0xA070D0 : y < 8 ? 0x5A2E82 : 0x3E1E60; });
        auto eyes = opaque(8, 8, [](int x, int y) -> uint32_t { return x >= 2 && x < 6 && y >= 2 && y < 6 ? 0x101010 : 0xF4F4F4; });
        return {{"slime.png", body}, {"eyes.png", eyes}};
    }
    if (shape == "top") return {{"top.png", columns(16, 16, 4, 0xD83020, 0xF0C830)}};
    if (shape == "potshards") return {{"pot.png", stripes(16, 16, 4, 0xB8642E, 0x8A4420)}};
    if (shape == "itemglow") return {{"glow.png", fade(16, 16, 0xFFE070, 0xFFFFFF)}};
    if (shape == "powerburst") return {{"power.png", fade(16, 16, 0x60C0FF, 0xE0F4FF)}, {"dirt.png", stripes(8, 8, 2, 0x5A4028, 0x6E5032)}};
    // The column's light: full from its foot up to its top fifth, fading out over that.
    if (shape == "levelring") return {{"levelup.png", fade(16, 16, 0x70F090, 0xF0FFF0)}, {"levelcolumn.png", fade(16, 16, 0x70F090, 0xF0FFF0, 13)}};
    return {};
}



// ---- the effects of the future

namespace effect_models {
namespace {

constexpr double TAU = 2 * std::numbers::pi;

// A part of an effect: its quads about its own origin, its picture, and whether it is a glow
// (alpha-blended, lit by nothing, both faces drawn) or a solid lit by the scene.
struct FxPart {
    const char* name;
    std::vector<Quad> quads;
    const char* texture;
    bool glow;
    std::array<double, 3> origin = {0, 0, 0};
};

rt::Ref<Data> effectParts(const std::vector<FxPart>& parts) {
    std::vector<std::pair<const char*, std::vector<Quad>>> ps;
    std::vector<std::array<double, 3>> origins;
    for (auto& p : parts) ps.push_back({p.name, p.quads}), origins.push_back(p.origin);
    auto d = partsModel(ps, "x.png", origins);
    for (size_t i = 0; i < parts.size(); i++) {
        auto& m = d->materials[i];
        m.diffuseTexture = parts[i].texture;
        if (!parts[i].glow) continue;
        m.blendMode = h2d::BlendMode::Alpha;
        m.culling = h3d::mat::Face::None;
        m.flags = 0;
    }
    return d;
}

// A face of four corners with the texture's corners (0,0) (1,0) (1,1) (0,1), or the ones given.
Quad corners(std::array<double, 3> a, std::array<double, 3> b, std::array<double, 3> c, std::array<double, 3> e,
             std::array<double, 8> uv = {0, 0, 1, 0, 1, 1, 0, 1}) {
    Quad q{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    q.free = true;
    const std::array<double, 3>* p[4] = {&a, &b, &c, &e};
    for (int k = 0; k < 4; k++)
        for (int i = 0; i < 3; i++) q.p[k][i] = (*p[k])[i];
    for (int k = 0; k < 4; k++) q.uv[k][0] = uv[size_t(2 * k)], q.uv[k][1] = uv[size_t(2 * k + 1)];
    return q;
}

// Three crossed squares of half side h about the origin: a glow seen alike from every side.
std::vector<Quad> crossed(double h) {
    return {corners({-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}), corners({-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}),
            corners({0, -h, -h}, {0, h, -h}, {0, h, h}, {0, -h, h})};
}

// The wall of a tube about the z axis from z0 to z1, `n` faces round, each face showing the
// picture's whole width (so a turn by one face is seamless), its top row at the top.
std::vector<Quad> tube(double r, double z0, double z1, int n) {
    std::vector<Quad> q;
    for (int i = 0; i < n; i++) {
        double a = TAU * i / n, b = TAU * (i + 1) / n;
        q.push_back(corners({r * std::cos(a), r * std::sin(a), z0}, {r * std::cos(b), r * std::sin(b), z0},
                            {r * std::cos(b), r * std::sin(b), z1}, {r * std::cos(a), r * std::sin(a), z1},
                            {0, 1, 1, 1, 1, 0, 0, 0}));
    }
    return q;
}

// A flat ring on the ground between radii r0 and r1, `n` faces round.
std::vector<Quad> ring(double r0, double r1, double z, int n) {
    std::vector<Quad> q;
    for (int i = 0; i < n; i++) {
        double a = TAU * i / n, b = TAU * (i + 1) / n;
        q.push_back(corners({r0 * std::cos(a), r0 * std::sin(a), z}, {r1 * std::cos(a), r1 * std::sin(a), z},
                            {r1 * std::cos(b), r1 * std::sin(b), z}, {r0 * std::cos(b), r0 * std::sin(b), z},
                            {0, 1, 0, 0, 1, 0, 1, 1}));
    }
    return q;
}

// A repeatable pseudo-random number in [0, 1) for the effects' scatter.
double scatter(int k, int salt) {
    uint32_t h = uint32_t(k) * 2654435761u ^ uint32_t(salt) * 40503u;
    h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
    return (h & 0xFFFF) / 65536.0;
}

// Adds a one-shot or looping animation "Take 001" of the tracks to the model.
void animate(Data& d, int frames, const std::vector<Track>& tracks, bool loop) {
    std::vector<uint8_t> data(d.data->data.begin(), d.data->data.end());
    addTrackAnimation(d, data, "Take 001", frames, tracks);
    d.animations.back().loop = loop;
    d.data = rt::Bytes::of(data);
}

// A monster's death: eight chunks of it thrown out in arcs, tumbling and shrinking away, over a
// puff of dust that swells and fades.
rt::Ref<Data> debris() {
    static const char* const names[8] = {"chunk01", "chunk02", "chunk03", "chunk04", "chunk05", "chunk06", "chunk07", "chunk08"};
    std::vector<FxPart> parts;
    std::vector<Track> tracks;
    for (int k = 0; k < 8; k++) {
        double s = 0.1 + 0.08 * scatter(k, 1);
        parts.push_back({names[k], box(-s, -s, -s, s, s, s), "debris.png", false});
        double dir = TAU * k / 8 + 0.5 * scatter(k, 2), reach = 0.9 + 0.7 * scatter(k, 3), up = 1.6 + 1.2 * scatter(k, 4);
        double spin = (k % 2 ? 1 : -1) * (1.5 + scatter(k, 5));
        tracks.push_back({names[k],
                          [dir, reach, up, spin](double t) {
                              double o = 1 - (1 - t) * (1 - t) * (1 - t);  // thrown hard, slowing
                              return std::array<double, 4>{reach * o * std::cos(dir), reach * o * std::sin(dir),
                                                           std::max(0.1, 0.5 + up * t - (up + 0.4) * t * t), spin * t};
                          },
                          [](double t) { return t < 0.6 ? 1.0 : std::max(0.0, 1 - (t - 0.6) / 0.4); }});
    }
    parts.push_back({"dust01", crossed(0.6), "[ALPHA]smoke.png", true});
    tracks.push_back({"dust01", [](double t) { return std::array<double, 4>{0, 0, 0.5 + 0.4 * t, 0.6 * t}; },
                      [](double t) { return t < 0.5 ? 0.6 + 1.6 * t : std::max(0.0, 1.4 * (1 - t) / 0.5); }});
    auto d = effectParts(parts);
    animate(*d, 36, tracks, false);
    return d;
}

// A puff of smoke: five soft balls swelling out and rising, then shrinking away.
rt::Ref<Data> smoke() {
    static const char* const names[5] = {"puff01", "puff02", "puff03", "puff04", "puff05"};
    std::vector<FxPart> parts;
    std::vector<Track> tracks;
    for (int k = 0; k < 5; k++) {
        parts.push_back({names[k], crossed(0.35), "[ALPHA]smoke.png", true});
        double dir = TAU * k / 5 + 0.4 * scatter(k, 7), reach = k == 4 ? 0.1 : 0.5 + 0.2 * scatter(k, 8);
        double rise = 0.5 + 0.6 * scatter(k, 9);
        tracks.push_back({names[k],
                          [dir, reach, rise](double t) {
                              double o = 1 - (1 - t) * (1 - t);  // fast out, slowing
                              return std::array<double, 4>{reach * o * std::cos(dir), reach * o * std::sin(dir), 0.4 + rise * o, dir};
                          },
                          [](double t) { return t < 0.4 ? 0.5 + 1.5 * t : 1.1 * (1 - t) / 0.6; }});
    }
    auto d = effectParts(parts);
    animate(*d, 30, tracks, false);
    return d;
}

// A cut bush's leaves: twelve leaves thrown up and out, turning, fluttering down and shrinking.
rt::Ref<Data> leaves() {
    static const char* const names[12] = {"leaf01", "leaf02", "leaf03", "leaf04", "leaf05", "leaf06",
                                          "leaf07", "leaf08", "leaf09", "leaf10", "leaf11", "leaf12"};
    std::vector<FxPart> parts;
    std::vector<Track> tracks;
    for (int k = 0; k < 12; k++) {
        // A pointed leaf, a little tilted, its picture's middle along its length.
        double len = 0.16 + 0.06 * scatter(k, 11), w = 0.07, tilt = 0.06 * (k % 3 - 1);
        parts.push_back({names[k],
                         {corners({0, -len, -tilt}, {w, 0, 0}, {0, len, tilt}, {-w, 0, 0}, {0.5, 0, 1, 0.5, 0.5, 1, 0, 0.5})},
                         "leaf.png",
                         false});
        double dir = TAU * k / 12 + 0.4 * scatter(k, 12), reach = 0.7 + 0.6 * scatter(k, 13), up = 1.2 + 0.8 * scatter(k, 14);
        double spin = (k % 2 ? 1 : -1) * (1.8 + scatter(k, 15));
        tracks.push_back({names[k],
                          [dir, reach, up, spin](double t) {
                              // Up fast, then drifting down slowly with a sway.
                              double z = t < 0.3 ? 0.4 + up * (1 - (1 - t / 0.3) * (1 - t / 0.3)) : 0.4 + up - (up + 0.2) * (t - 0.3) / 0.7;
                              double sway = 0.12 * std::sin(TAU * 2 * t);
                              double o = std::min(1.0, 1.4 * t);
                              return std::array<double, 4>{reach * o * std::cos(dir) + sway * std::sin(dir),
                                                           reach * o * std::sin(dir) - sway * std::cos(dir), std::max(0.05, z), spin * t};
                          },
                          [](double t) { return t < 0.75 ? 1.0 : std::max(0.0, 1 - (t - 0.75) / 0.25); }});
    }
    auto d = effectParts(parts);
    animate(*d, 45, tracks, false);
    return d;
}

// One mote of light lying flat, a unit wide: the game stretches it into the streaks of a
// teleport or an ally's arrival.
rt::Ref<Data> mote() { return effectParts({{"mote01", {corners({-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0})}, "[ALPHA]mote.png", true}}); }

// A breath of flame standing as a sheet facing the view (-y) while it flies; the game lays it
// flat where it lands and spreads it.
rt::Ref<Data> breath() {
    auto d = effectParts({{"breath01", {corners({-0.5, 0, -0.5}, {0.5, 0, -0.5}, {0.5, 0, 0.5}, {-0.5, 0, 0.5}, {0, 1, 1, 1, 1, 0, 0, 0})},
                           "[ALPHA]breath.png", true}});
    // It flickers: a slight sway back and forth.
    animate(*d, 20, {{"breath01", [](double t) { return std::array<double, 4>{0, 0, 0, 0.15 * std::sin(TAU * t)}; }, nullptr, 1}}, true);
    return d;
}

// A column of light from the floor up out of view: a wide sheath and a bright core, turning.
rt::Ref<Data> ray() {
    auto d = effectParts({{"ray01", tube(1.0, 0, 14, 12), "[ALPHA]ray.png", true}, {"ray02", tube(0.4, 0, 14, 12), "[ALPHA]ray.png", true}});
    animate(*d, 30,
            {{"ray01", [](double t) { return std::array<double, 4>{0, 0, 0, TAU / 12 * t}; }},
             {"ray02", [](double t) { return std::array<double, 4>{0, 0, 0, -TAU / 12 * t}; }}},
            true);
    return d;
}

// Light streaks rushing past while the room falls: thin strips of light, one long and two
// shorter ("streaks"), or chips of the room trailing light ("shards").
rt::Ref<Data> streaks(bool shards) {
    auto strip = [](double x, double y, double len, double w) {
        return std::vector<Quad>{corners({x - w, y, 0}, {x + w, y, 0}, {x + w, y, len}, {x - w, y, len}, {0, 1, 1, 1, 1, 0, 0, 0}),
                                 corners({x, y - w, 0}, {x, y + w, 0}, {x, y + w, len}, {x, y - w, len}, {0, 1, 1, 1, 1, 0, 0, 0})};
    };
    if (!shards)
        return effectParts({{"streak01", strip(0, 0, 8, 0.06), "[ALPHA]streak.png", true},
                            {"streak02", strip(0.7, 0.3, 5, 0.04), "[ALPHA]streak.png", true},
                            {"streak03", strip(-0.6, -0.4, 6, 0.05), "[ALPHA]streak.png", true}});
    std::vector<FxPart> parts;
    static const char* const chips[3] = {"shard01", "shard02", "shard03"};
    static const char* const trails[3] = {"trail01", "trail02", "trail03"};
    const double at[3][3] = {{0, 0, 2.6}, {0.8, 0.4, 1.8}, {-0.7, -0.2, 2.2}};
    for (int k = 0; k < 3; k++) {
        double s = 0.14 + 0.05 * k, x = at[k][0], y = at[k][1], z = at[k][2];
        parts.push_back({chips[k], box(x - s, y - s, z, x + s, y + s, z + 1.6 * s), "shard.png", false});
        parts.push_back({trails[k], strip(x, y, z, s * 0.6), "[ALPHA]streak.png", true});
    }
    return effectParts(parts);
}

// The final boss's force field: a see-through wall of light round the hall's middle, wide
// enough to hold the three crystals that span it (about nine units from him), over a glowing
// ring on the floor; its lattice drifts round.
rt::Ref<Data> field() {
    auto d = effectParts({{"field01", tube(9.5, 0, 3.2, 48), "[ALPHA]field.png", true},
                          {"field02", ring(9.2, 9.8, 0.03, 48), "[ALPHA]fieldring.png", true}});
    // Two faces a loop: the lattice (one cell a face) looks the same after it.
    animate(*d, 240, {{"field01", [](double t) { return std::array<double, 4>{0, 0, 0, TAU / 24 * t}; }}}, true);
    return d;
}

// The gravity rotator: a plinth, a post, and on it a wheel of two curved arrows turning in its
// own plane (facing the view) round a glowing core.
rt::Ref<Data> rotator() {
    std::vector<Quad> wheel;
    const int n = 16;
    const double r0 = 0.55, r1 = 0.72, th = 0.06;
    for (int i = 0; i < n; i++) {
        if (i % 8 == 7) continue;  // a gap before each arrow's head
        double a = TAU * i / n, b = TAU * (i + 1) / n;
        auto p = [&](double r, double ang, double y) { return std::array<double, 3>{r * std::cos(ang), y, r * std::sin(ang)}; };
        wheel.push_back(corners(p(r0, a, -th), p(r1, a, -th), p(r1, b, -th), p(r0, b, -th)));
        wheel.push_back(corners(p(r0, b, th), p(r1, b, th), p(r1, a, th), p(r0, a, th)));
        wheel.push_back(corners(p(r1, a, -th), p(r1, a, th), p(r1, b, th), p(r1, b, -th)));
        // Each arrow's head: a wide point at the end of its half of the wheel.
        if (i % 8 == 6) {
            double m = (r0 + r1) / 2, c = TAU * (i + 1.9) / n;
            for (double y : {-th, th})
                wheel.push_back(corners(p(r0 - 0.12, b, y), p(r1 + 0.12, b, y), p(m, c, y), p(m, c, y)));
        }
    }
    auto d = effectParts({{"base01", box(-0.75, -0.75, 0, 0.75, 0.75, 0.25), "rotator.png", false},
                          {"base02", box(-0.5, -0.5, 0.25, 0.5, 0.5, 0.4), "rotator.png", false},
                          {"post01", box(-0.1, -0.1, 0.4, 0.1, 0.1, 0.95), "rotator.png", false},
                          {"wheel01", wheel, "wheel.png", false, {0, 0, 1.7}},
                          {"core01", box(-0.16, -0.16, -0.16, 0.16, 0.16, 0.16), "[ALPHA]core.png", true, {0, 0, 1.7}}});
    // Half a turn a loop: the two arrows trade places.
    animate(*d, 60,
            {{"wheel01", [](double t) { return std::array<double, 4>{0, 0, 1.7, -TAU / 2 * t}; }, nullptr, 1},
             {"core01", [](double t) { return std::array<double, 4>{0, 0, 1.7, TAU / 4 * t}; }}},
            true);
    return d;
}

// The rotator's "active": its wheel spun half round at once as it turns the world, slowing to
// where its loop starts.
rt::Ref<Data> rotatorTurn() {
    auto d = rt::create<Data>();
    d->version = 2;
    d->data = rt::Bytes::of(std::vector<uint8_t>());
    animate(*d, 25,
            {{"wheel01", [](double t) { return std::array<double, 4>{0, 0, 1.7, -TAU / 2 * (1 - (1 - t) * (1 - t))}; }, nullptr, 1},
             {"core01", [](double) { return std::array<double, 4>{0, 0, 1.7, 0}; }, [](double t) { return 1 + 0.6 * std::sin(TAU / 2 * t); }}},
            false);
    d->animations.back().name = "active";
    return d;
}

}  // namespace
}  // namespace effect_models

rt::Ref<Data> effectModel(const std::string& shape) {
    using namespace effect_models;
    if (shape == "debris") return debris();
    if (shape == "smoke") return smoke();
    if (shape == "leaves") return leaves();
    if (shape == "puff") return burst("cloud01", "[ALPHA]cloud.png", 2, 0, 0.25, 0.25, 0.5);
    if (shape == "mote") return mote();
    if (shape == "breath") return breath();
    if (shape == "ray") return ray();
    if (shape == "streaks" || shape == "shards") return streaks(shape == "shards");
    if (shape == "field") return field();
    if (shape == "rotator") return rotator();
    if (shape == "rotatorturn") return rotatorTurn();
    return nullptr;
}

}  // namespace hmdsample
