/*
 * Turns a loaded FBX scene into one hmd::Data object whose models, materials, skins, geometries
 * and animations refer to a single shared byte buffer, dataOut. toHMD drives the work: it sets
 * filePath, d and dataOut, then calls addModels and, if loadAnimation returns one, makeAnimation.
 * addModels rearranges the object tree so that a skinned mesh takes the place of its skeleton,
 * then numbers the objects and calls makeMaterial, makeSkin and buildGeom for the meshes.
 * buildGeom and makeAnimation append raw numbers to dataOut and record the offset where they
 * began, so their bytes must be written in the order the records describe. Materials and
 * geometries are shared between models by FBX id.
 */
#include "hxd/fmt/fbx/HMDOut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

#include "h3d/Matrix.h"
#include "h3d/Quat.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/anim/Skin.h"
#include "hxd/fmt/fbx/FbxTools.h"
#include "rt/Error.h"

namespace hxd::fmt::fbx {

namespace {

constexpr double kOutPi = 3.141592653589793;

[[noreturn]] void outFail(const rt::String& text) { rt::throwError(rt::Value(text)); }

rt::String outPropName(const rt::Ref<FbxNode>& p) { return FbxTools::toString(FbxTools::prop(p, 0)); }

// Appends the value as a 32-bit float in the memory order of the machine. Minus zero compares
// equal to 0, so the assignment below turns it into plus zero and both give the same bytes.
void outF32(rt::Bytes& out, double v) {
    float f = float(v);
    if (f == 0) f = 0;  // no negative zero
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    out.data.insert(out.data.end(), b, b + 4);
}

// Writes the low byte first: 0x1234 becomes 34 12. Bits above the sixteenth are dropped, so
// callers must pass values that fit.
void outU16(rt::Bytes& out, int v) {
    out.data.push_back(uint8_t(v & 0xFF));
    out.data.push_back(uint8_t((v >> 8) & 0xFF));
}

// The vertical field of view of a horizontal angle in degrees, at an aspect ratio.
double outVerticalFov(double fov, double ratio) {
    // Halves the angle, scales its tangent by the aspect ratio and doubles the result. With 90
    // degrees and a ratio of 16/9, tan(45°) = 1 becomes 0.5625, whose arctangent is about 29.36
    // degrees, so the vertical angle is about 58.7.
    return 2 * std::atan(std::tan(fov * 0.5 * kOutPi / 180) / ratio) * 180 / kOutPi;
}

// Reads an element, or gives zero when k is negative or past the end. buildGeom relies on this for
// short layers, so an incomplete list yields zeros instead of a read out of bounds.
template <class T>
T outAt(const std::vector<T>& v, int64_t k) {
    return k >= 0 && k < int64_t(v.size()) ? v[size_t(k)] : T(0);
}

}  // namespace

HMDOut::HMDOut(rt::String fileName) : BaseLibrary(std::move(fileName)) {}

// Copies the bits and does not convert the number. The result can therefore be a NaN, which the
// finite check and the welding in buildGeom have to allow for.
float HMDOut::int32tof(int32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Decides by name alone whether a joint is kept, and keeps everything when optimizeSkin is off.
// "Bip001 Spine" is dropped, while plain "Bip001" is too short for the first pattern and stays.
bool HMDOut::keepJoint(const rt::String& name) {
    if (!optimizeSkin) return true;
    std::string s = name.utf8();
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Biped joints ("Bip00N ...") and numbered bones ("BoneNNN") carry no weight of their own.
    if (s.size() >= 7 && s.compare(0, 5, "Bip00") == 0 && digit(s[5]) && s[6] == ' ') return false;
    // The length must be exactly seven: "Bone012" is dropped, "Bone012 L" is kept.
    if (s.size() == 7 && s.compare(0, 4, "Bone") == 0 && digit(s[4]) && digit(s[5]) && digit(s[6])) return false;
    return true;
}

// Gives the texture path relative to the resource folder where it can, with forward slashes, or a
// null string when there is no texture or no file name. Callers test for null to tell whether a
// texture exists.
rt::String HMDOut::makeTexturePath(const rt::Ref<FbxNode>& texture) {
    if (!texture) return rt::String();
    rt::String path = FbxTools::toString(FbxTools::prop(FbxTools::get(texture, rt::String("FileName")), 0));
    if (path.isNull() || path.length() == 0) return rt::String();
    path = path.replace(rt::String("\\"), rt::String("/"));
    if (absoluteTexturePath) return path;
    // filePath is lower case and ends in a slash, so the comparison ignores case while the
    // returned part keeps its own. With filePath "c:/game/res/", the file "C:/Game/Res/ui/A.png"
    // gives "ui/A.png".
    if (!filePath.isNull() && path.toLowerCase().startsWith(filePath)) return path.substr(filePath.length());
    // Fallback for scenes saved under another folder: whatever follows the first "/res/" is used,
    // and 5 is the length of that text. This search is case sensitive.
    int k = path.indexOf(rt::String("/res/"));
    if (k >= 0) return path.substr(k + 5);
    return path;
}

// Starts from default flags and back-face culling, lets the node's properties change them, then
// adds the textures. Until the end an unset blendMode means that nothing has chosen one yet, and
// the opacity and alpha texture rules apply just in that case.
hmd::Material HMDOut::makeMaterial(const rt::Ref<FbxNode>& node) {
    hmd::Material m;
    m.name = FbxTools::getName(node);
    m.culling = h3d::mat::Face::Back;
    m.flags = hmd::Material::DEFAULT_FLAGS;
    bool flagsSet = false;
    const rt::String prefix("3dsMax|quilm|_");
    for (auto& p : FbxTools::getAll(node, rt::String("Properties70.P"))) {
        rt::String name = outPropName(p);
        // In a P entry the name is value 0 and the data is value 4.
        const FbxProp* value = FbxTools::prop(p, 4);
        if (name == "Opacity") {
            double v = FbxTools::toFloat(value);
            // An opacity strictly between 0.98 and 1, such as 0.99, acts as a marker for additive
            // blending. A blend property later in the list still replaces it.
            if (v < 1 && v > 0.98 && !m.blendMode) m.blendMode = h2d::BlendMode::Add;
        } else if (name.startsWith(prefix)) {
            rt::String key = name.substr(prefix.length());
            if (key == "blend") {
                // The stored number is one higher than the case tested here: 2 gives None, 3
                // Alpha, 4 Add and 5 SoftAdd. Anything else, 1 included, clears the mode so that
                // the later rules can choose it.
                int v = FbxTools::toInt(value) - 1;
                static const h2d::BlendMode modes[] = {h2d::BlendMode::None, h2d::BlendMode::Alpha, h2d::BlendMode::Add,
                                                       h2d::BlendMode::SoftAdd};
                if (v >= 1 && v <= 4) m.blendMode = modes[v - 1];
                else m.blendMode.reset();
            } else if (key == "decal") {
                if (FbxTools::toInt(value) == 1) m.flags |= hmd::bit(hmd::MaterialFlag::IsVolumeDecal);
            } else if (key == "killAlpha") {
                if (FbxTools::toInt(value) == 1) m.killAlpha = 1;
            } else if (key == "killAlphaThreshold") {
                // The order of the properties matters: the threshold replaces the value 1 set by
                // killAlpha, and is ignored if killAlpha has not been seen before it.
                if (m.killAlpha) m.killAlpha = FbxTools::toFloat(value);
            } else if (key == "lighting") {
                if (FbxTools::toInt(value) == 0) m.flags &= ~hmd::bit(hmd::MaterialFlag::HasLighting);
            } else if (key == "shadows") {
                // 4 stops receiving shadows, 3 stops casting them and 2 stops both; other values
                // leave the defaults.
                int v = FbxTools::toInt(value);
                if (v == 4) m.flags &= ~hmd::bit(hmd::MaterialFlag::ReceiveShadows);
                else if (v == 3) m.flags &= ~hmd::bit(hmd::MaterialFlag::CastShadows);
                else if (v == 2)
                    m.flags &= ~(hmd::bit(hmd::MaterialFlag::ReceiveShadows) | hmd::bit(hmd::MaterialFlag::CastShadows));
            } else if (key == "twoSided") {
                if (FbxTools::toInt(value) == 1) m.culling = h3d::mat::Face::None;
            } else if (key == "wrap") {
                if (FbxTools::toInt(value) == 1) m.flags |= hmd::bit(hmd::MaterialFlag::TextureWrap);
            } else {
                outFail(rt::String("Unknown quilm property ") + key);
            }
            // Reached for any recognised prefixed property, even one whose value changed nothing,
            // so the material is marked as carrying explicit flags.
            flagsSet = true;
        }
    }
    rt::Ref<FbxNode> diffuse = getSpecChild(node, rt::String("DiffuseColor"));
    if (diffuse) {
        rt::String path = makeTexturePath(diffuse);
        if (!path.isNull()) m.diffuseTexture = path;
    }
    m.normalMap = makeTexturePath(getSpecChild(node, rt::String("NormalMap")));
    // SpecularFactor wins over SpecularColor, which is looked up just when the first is missing.
    rt::Ref<FbxNode> spec = getSpecChild(node, rt::String("SpecularFactor"));
    if (!spec) spec = getSpecChild(node, rt::String("SpecularColor"));
    m.specularTexture = makeTexturePath(spec);
    if (!m.normalMap.isNull() || !m.specularTexture.isNull()) {
        if (!m.props) m.props.emplace();
        m.props->push_back({hmd::Property::HasExtraTextures});
    }
    rt::Ref<FbxNode> transparent = getSpecChild(node, rt::String("TransparentColor"));
    if (transparent) {
        rt::String alphaFile = FbxTools::toString(FbxTools::prop(FbxTools::get(transparent, rt::String("FileName")), 0));
        if (!alphaFile.isNull() && alphaFile.length() > 0) {
            rt::String diffuseFile;
            if (diffuse) diffuseFile = FbxTools::toString(FbxTools::prop(FbxTools::get(diffuse, rt::String("FileName")), 0));
            // Colour and alpha must come from one image, since the material has no separate alpha
            // texture here. The names are compared without regard to case, and a missing diffuse
            // file fails too.
            if (diffuseFile.isNull() || diffuseFile.toLowerCase() != alphaFile.toLowerCase())
                outFail(rt::String("Alpha texture that is different from diffuse is not supported in HMD"));
            int dot = alphaFile.lastIndexOf(rt::String("."));
            rt::String ext = dot >= 0 ? alphaFile.substr(dot + 1).toLowerCase() : alphaFile.toLowerCase();
            // JPEG images have no alpha channel, so they do not switch on alpha blending. A mode
            // chosen by the properties above is kept as well.
            if (!m.blendMode && ext != "jpg" && ext != "jpeg") m.blendMode = h2d::BlendMode::Alpha;
        }
    }
    if (flagsSet) {
        if (!m.props) m.props.emplace();
        m.props->push_back({hmd::Property::HasMaterialFlags});
    }
    // Has to come last, because setting the default earlier would hide the unset state that the
    // rules above test.
    if (!m.blendMode) m.blendMode = h2d::BlendMode::None;
    return m;
}

// Expands the polygons into one vertex per corner, welds equal vertexes and splits the polygons
// into triangles. Everything is collected in memory first, then appended to out as the vertex
// block followed by the index lists. The skin may be null; if it has been split, its groups choose
// the index lists instead of the materials.
HMDOut::BuiltGeometry HMDOut::buildGeom(Geometry& geom, h3d::anim::Skin* skin, rt::Bytes& out) {
    const std::vector<double>& vertices = geom.getVertices();
    std::shared_ptr<std::vector<double>> normals = geom.getNormals();
    std::shared_ptr<std::vector<double>> tangents = geom.getTangents(true);
    std::vector<Geometry::UVLayer> uvs = geom.getUVs();
    std::optional<Geometry::ColorLayer> colors = geom.getColors();
    // A colour layer whose values are all at least 0.99 is treated as plain white and left out,
    // which saves three words per vertex. The fourth component of each colour takes part in this
    // test although it is not written.
    if (colors) {
        bool below = false;
        for (double c : *colors->values)
            if (c < 0.99) below = true;
        if (!below) colors.reset();
    }
    std::vector<int32_t>* mats = geom.getMaterials();
    // The packed form holds one joint per byte of a 32-bit word, so four is the most that fits.
    if (skin && (bonesPerVertex < 1 || bonesPerVertex > 4)) outFail(rt::String("assert"));
    const bool split = skin && skin->splitJoints;

    BuiltGeometry res;
    hmd::Geometry& g = res.g;
    // The order of these inputs must match the order in which the corner loop below fills v, since
    // nothing but the running position w ties them together.
    g.vertexFormat.emplace_back(rt::String("position"), 3);
    g.vertexFormat.emplace_back(rt::String("normal"), 3);
    if (tangents) g.vertexFormat.emplace_back(rt::String("tangent"), 3);
    for (size_t k = 0; k < uvs.size(); k++)
        g.vertexFormat.emplace_back(k == 0 ? rt::String("uv") : rt::String("uv") + rt::String(std::to_string(k + 1)), 2);
    if (colors) g.vertexFormat.emplace_back(rt::String("color"), 3);
    if (skin) {
        g.vertexFormat.emplace_back(rt::String("weights"), bonesPerVertex);
        g.vertexFormat.emplace_back(rt::String("indexes"), floatSkinIndexes ? bonesPerVertex : 9);
    }
    int stride = 0;
    // The input each word belongs to, for messages; every word but a packed joint word is a number.
    std::vector<rt::String> inputAt;
    for (auto& f : g.vertexFormat) {
        stride += f.size();
        inputAt.insert(inputAt.end(), size_t(f.size()), f.name);
    }
    g.vertexStride = stride;
    // The packed joint word is the last word of a vertex, so leaving out one word at the end is
    // enough. An input added after the joint indexes would break the finite check.
    const int valueWords = skin && !floatSkinIndexes ? stride - 1 : stride;

    rt::Ref<h3d::Matrix> m = geom.getGeomMatrix();
    double inf = std::numeric_limits<double>::infinity();
    double xMin = inf, yMin = inf, zMin = inf, xMax = -inf, yMax = -inf, zMax = -inf;

    // Index lists per material slot, made on first use; with a split skin one per split.
    std::map<int, std::vector<uint16_t>> lists;
    // Makes a list for each split up front, so that a split without triangles still gets its entry
    // in indexCounts and the counts stay in step with splitJoints.
    if (split)
        for (size_t k = 0; k < skin->splitJoints->size(); k++) lists[int(k)];
    int triangle = 0;
    std::vector<float> vbuf;
    std::unordered_map<int64_t, std::vector<int>> welded;
    int vertexCount = 0;
    std::vector<float> v(size_t(stride), 0.f);

    std::vector<int32_t>& polys = geom.getPolygons();
    std::vector<int> corners;
    int start = 0, polygon = 0;
    // The last corner of a polygon is stored as a negative number, so nothing happens until one is
    // found and the corners from start to pos are then handled together. A tail that is never
    // closed by a negative number yields no polygon.
    for (int pos = 0; pos < int(polys.size()); pos++) {
        if (polys[size_t(pos)] >= 0) continue;
        corners.clear();
        for (int c = start; c <= pos; c++) {
            int32_t raw = polys[size_t(c)];
            // Undoes the end marker: -4 stands for control point 3. Widening to 64 bits first
            // keeps the negation of the smallest 32-bit integer from overflowing.
            int64_t i = raw < 0 ? -int64_t(raw) - 1 : raw;
            size_t w = 0;
            double x = outAt(vertices, 3 * i), y = outAt(vertices, 3 * i + 1), z = outAt(vertices, 3 * i + 2);
            if (m) {
                // Row vector times matrix, with the translation in the fourth row. The results go
                // to new variables because each line still needs the old x, y and z.
                double x2 = x * m->_11 + y * m->_21 + z * m->_31 + m->_41;
                double y2 = x * m->_12 + y * m->_22 + z * m->_32 + m->_42;
                double z2 = x * m->_13 + y * m->_23 + z * m->_33 + m->_43;
                x = x2, y = y2, z = z2;
            }
            // Bounds are taken after the geometric matrix and cover just the points that polygons
            // use; stray control points do not widen them.
            xMin = std::min(xMin, x), yMin = std::min(yMin, y), zMin = std::min(zMin, z);
            xMax = std::max(xMax, x), yMax = std::max(yMax, y), zMax = std::max(zMax, z);
            v[w++] = float(x), v[w++] = float(y), v[w++] = float(z);
            // Normals and tangents hold three values per polygon corner, so they are read by c,
            // while position and skin data belong to the control point and are read by i.
            for (int k = 0; k < 3; k++) v[w++] = float(outAt(*normals, 3 * int64_t(c) + k));
            if (tangents)
                for (int k = 0; k < 3; k++) v[w++] = float(outAt(*tangents, 3 * int64_t(c) + k));
            for (auto& uv : uvs) {
                // The layer's index maps the polygon corner to a UV pair. V is then flipped, so
                // 0.25 is written as 0.75.
                int64_t k = outAt(*uv.index, c);
                v[w++] = float(outAt(*uv.values, 2 * k));
                v[w++] = float(1 - outAt(*uv.values, 2 * k + 1));
            }
            if (colors) {
                int64_t k = outAt(*colors->index, c);
                // Colours are stored four values apart, of which the first three are written.
                for (int j = 0; j < 3; j++) v[w++] = float(outAt(*colors->values, 4 * k + j));
            }
            if (skin) {
                // Weights and joints lie in runs of bonesPerVertex per control point: with 3 per
                // vertex, control point 5 starts at 15.
                int64_t base = i * bonesPerVertex;
                for (int b = 0; b < bonesPerVertex; b++) v[w++] = float(outAt(skin->vertexWeights, base + b));
                if (floatSkinIndexes) {
                    // The float form stores three times the joint index, so joint 5 is written as
                    // 15.
                    for (int b = 0; b < bonesPerVertex; b++) v[w++] = float(outAt(skin->vertexJoints, base + b) * 3);
                } else {
                    uint32_t word = 0;
                    // The first joint goes to the lowest byte: joints 1, 2 and 3 give 0x00030201.
                    // The mask keeps a larger index from spilling into its neighbour.
                    for (int b = 0; b < bonesPerVertex; b++) word |= (uint32_t(outAt(skin->vertexJoints, base + b)) & 0xFF) << (8 * b);
                    v[w++] = int32tof(int32_t(word));
                }
            }
            // A number too large for 32 bits or a NaN in the text would give infinite bounds and
            // vertexes that never weld; the packed joint word is bits, not a number.
            for (int k = 0; k < valueWords; k++)
                if (!std::isfinite(v[size_t(k)]))
                    outFail(rt::String("Geometry ") + FbxTools::getName(geom.getRoot()) + rt::String(" of ") + fileName +
                            rt::String(" has a non-finite ") + inputAt[size_t(k)] + rt::String(" at polygon vertex ") +
                            rt::String(std::to_string(c)));
            // Welding: equal vertexes (as 32-bit floats) are emitted once.
            double sum = 0;
            // Equal vertexes have equal sums and so land in the same bucket: a sum of 12.345 gives
            // key 1234. Different vertexes may share a key, so the full comparison below decides.
            for (float f : v) sum += double(f);
            // Only a packed word read as a float can make the sum a NaN.
            int64_t key = std::isfinite(sum) ? int64_t(std::trunc(std::fmod(sum * 100, 268435455.0))) : 0;
            std::vector<int>& bucket = welded[key];
            int found = -1;
            // The byte comparison is there for the packed joint word: read as a float it may be a
            // NaN, which is not equal even to itself, and such vertexes would never weld.
            auto same = [](float a, float b) { return a == b || std::memcmp(&a, &b, 4) == 0; };
            for (int e : bucket)
                if (std::equal(v.begin(), v.end(), vbuf.begin() + ptrdiff_t(e) * stride, same)) {
                    found = e;
                    break;
                }
            if (found < 0) {
                // Tested before adding, so exactly MAX_VERTEXES vertexes still pass. The limit
                // matters because the corners are cut down to 16-bit indexes below.
                if (vertexCount >= MAX_VERTEXES)
                    outFail(rt::String("Geometry ") + FbxTools::getName(geom.getRoot()) + rt::String(" of ") + fileName +
                            rt::String(" has more than ") + rt::String(std::to_string(MAX_VERTEXES)) +
                            rt::String(" distinct vertexes"));
                found = vertexCount++;
                vbuf.insert(vbuf.end(), v.begin(), v.end());
                bucket.push_back(found);
            }
            corners.push_back(found);
        }
        int n = int(corners.size());
        // A polygon with fewer than three corners makes no triangle and does not advance the
        // triangle counter, though its corners have already entered the vertex list and the
        // bounds.
        if (n >= 3) {
            int slot = 0;
            // A material layer with a single entry applies to the whole geometry; otherwise there
            // is one entry per polygon. Without a layer the slot is 0.
            if (mats) slot = mats->size() == 1 ? (*mats)[0] : outAt(*mats, polygon);
            if (slot < 0)
                outFail(rt::String("Invalid material index ") + rt::String(std::to_string(slot)) + rt::String(" in ") + fileName);
            // A fan around the last corner: corners 0 1 2 3 give the triangles 0 3 1 and 1 3 2.
            // The order must agree with Geometry::getIndexes, because triangleGroups was computed
            // from its triangles and is looked up here by the running count.
            for (int k = 0; k + 2 < n; k++) {
                std::vector<uint16_t>& list = split ? lists[outAt(skin->triangleGroups, triangle)] : lists[slot];
                list.push_back(uint16_t(corners[size_t(k)]));
                list.push_back(uint16_t(corners[size_t(n - 1)]));
                list.push_back(uint16_t(corners[size_t(k + 1)]));
                triangle++;
            }
        }
        start = pos + 1;
        polygon++;
    }

    g.vertexCount = vertexCount;
    // Without vertexes the extremes are still infinite, so the bounds are left at their defaults.
    if (vertexCount > 0) g.bounds = hmd::Bounds{xMin, yMin, zMin, xMax, yMax, zMax};
    g.vertexPosition = out.length();
    for (float f : vbuf) outF32(out, f);
    g.indexPosition = out.length();
    // materials runs parallel to indexCounts and names the slot of each index list. With a split
    // skin it stays null, and addModels then keeps the model's full material list.
    if (!split) res.materials.emplace();
    // The map iterates in ascending key order, which fixes the order of the index lists in the
    // buffer. Their lengths are all that marks where one ends and the next begins.
    for (auto& [slot, list] : lists) {
        if (!split) res.materials->push_back(slot);
        g.indexCounts.push_back(int(list.size()));
        for (uint16_t i : list) outU16(out, i);
    }
    return res;
}

// Splits a matrix into translation, rotation and scale, taking the scale from the lengths of the
// first three rows. The rows must not have zero length, because they are divided by it.
hmd::Position HMDOut::makePosition(const h3d::Matrix& m) {
    hmd::Position p;
    double sx = std::sqrt(m._11 * m._11 + m._12 * m._12 + m._13 * m._13);
    double sy = std::sqrt(m._21 * m._21 + m._22 * m._22 + m._23 * m._23);
    double sz = std::sqrt(m._31 * m._31 + m._32 * m._32 + m._33 * m._33);
    double det = m._11 * (m._22 * m._33 - m._23 * m._32) - m._12 * (m._21 * m._33 - m._23 * m._31) +
                 m._13 * (m._21 * m._32 - m._22 * m._31);
    // A negative determinant means mirroring, which a quaternion cannot hold. Negating all three
    // scales moves it there: a mirror on x alone becomes scale -1 -1 -1 with a half turn about x.
    if (det < 0) sx = -sx, sy = -sy, sz = -sz;
    // The rotation is read from the rows with their scale taken out: read from scaled rows it
    // would come out turned by a wrong angle.
    h3d::Matrix r;
    r.load(m);
    r._11 /= sx, r._12 /= sx, r._13 /= sx;
    r._21 /= sy, r._22 /= sy, r._23 /= sy;
    r._31 /= sz, r._32 /= sz, r._33 /= sz;
    auto q = rt::create<h3d::Quat>();
    q->initRotateMatrix(r);
    q->normalize();
    // Only x, y and z are stored. A quaternion and its negative are the same rotation, so w is
    // made non-negative and can be recovered from the other three.
    if (q->w < 0) q->set(-q->x, -q->y, -q->z, -q->w);
    p.x = round(m._41), p.y = round(m._42), p.z = round(m._43);
    p.qx = round(q->x), p.qy = round(q->y), p.qz = round(q->z);
    p.sx = round(sx), p.sy = round(sy), p.sz = round(sz);
    return p;
}

// Runs the whole conversion. The path is the resource folder used to shorten texture names and may
// be null; without geometry, no models are written, just the animation if there is one.
rt::Ref<hmd::Data> HMDOut::toHMD(const rt::String& path, bool includeGeometry) {
    // This changes the library object itself, so keepJoint goes on accepting every joint after the
    // call.
    if (!includeGeometry) optimizeSkin = false;
    leftHandConvert();
    autoMerge();
    if (!path.isNull()) {
        rt::String p = path.replace(rt::String("\\"), rt::String("/")).toLowerCase();
        if (!p.endsWith(rt::String("/"))) p += rt::String("/");
        // Stored in lower case with a closing slash, as makeTexturePath expects, so "C:\Game\Res"
        // becomes "c:/game/res/". It must be set before addModels, which makes the materials.
        filePath = p;
    } else {
        filePath = rt::String();
    }
    d = rt::create<hmd::Data>();
    d->version = 2;
    dataOut = rt::Bytes::of({});
    addModels(includeGeometry);
    if (rt::Ref<h3d::anim::LinearAnimation> anim = loadAnimation()) d->animations.push_back(makeAnimation(*anim));
    d->data = dataOut;
    return d;
}

namespace {

// Removes the object from its parent's list and does nothing for a root. The erase may drop a
// reference and the object is still written to afterwards, so the caller must hold a reference of
// its own.
void outDetach(TmpObject& o) {
    if (!o.parent) return;
    auto& siblings = o.parent->childs;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (it->get() == &o) {
            siblings.erase(it);
            break;
        }
    o.parent = nullptr;
}

// Walks up from the parent of o, so an object is not its own ancestor.
bool outIsAncestor(const TmpObject* a, const TmpObject* o) {
    for (const TmpObject* p = o->parent; p; p = p->parent)
        if (p == a) return true;
    return false;
}

}  // namespace

// Works in two stages. The first builds the joints and binds each skeleton to its mesh, moving
// objects in the tree; the second walks the changed tree again and writes one model per object.
// With includeGeometry false it stops after the first stage.
void HMDOut::addModels(bool includeGeometry) {
    Hierarchy h = buildHierarchy();
    rt::Ref<TmpObject> root = h.root;

    std::vector<TmpObject*> objects, joints, skins;
    std::vector<TmpObject*> bound;
    bool secondWalk = false;
    auto isBound = [&](TmpObject* o) { return std::find(bound.begin(), bound.end(), o) != bound.end(); };
    // Sorts the tree into three lists, parents before children. In the first walk a non-joint with
    // a joint child counts as a skeleton; in the second just those that were bound do, so an
    // unbound skeleton is written as an ordinary object.
    auto classify = [&](auto& self, TmpObject* o) -> void {
        if (o->isJoint) {
            joints.push_back(o);
        } else if (secondWalk) {
            (isBound(o) ? skins : objects).push_back(o);
        } else {
            bool hasJointChild = false;
            for (auto& c : o->childs)
                if (c->isJoint) hasJointChild = true;
            (hasJointChild ? skins : objects).push_back(o);
        }
        for (auto& c : o->childs) self(self, c.get());
    };
    classify(classify, root.get());

    for (TmpObject* o : joints) {
        if (o->isMesh) outFail(rt::String("assert"));
        auto j = rt::create<h3d::anim::Joint>();
        j->index = FbxTools::getId(o->model);
        j->name = FbxTools::getName(o->model);
        getDefaultMatrixes(o->model);
        o->joint = j;
        if (o->parent) {
            // The walk put parents first, so the parent's joint already exists. Below a non-joint
            // object the pointer is null, which makes this a root joint.
            j->parent = o->parent->joint.get();
            if (o->parent->isJoint && o->parent->joint) o->parent->joint->subs.push_back(j);
        }
    }

    for (TmpObject* s : skins) {
        // The first cluster bound to a joint below the skin object, depth first.
        auto findCluster = [&](auto& self, TmpObject* o) -> rt::Ref<FbxNode> {
            for (auto& c : o->childs) {
                if (!c->isJoint) continue;
                rt::Ref<FbxNode> cluster = getParent(c->model, rt::String("Deformer"), true);
                if (cluster) return cluster;
                if (rt::Ref<FbxNode> below = self(self, c.get())) return below;
            }
            return nullptr;
        };
        rt::Ref<FbxNode> cluster = findCluster(findCluster, s);
        // One cluster is enough: it leads to the deformer, from there to the geometry and then to
        // the model. If any link is missing the skeleton stays unbound.
        if (!cluster) continue;
        rt::Ref<FbxNode> deformer = getParent(cluster, rt::String("Deformer"));
        std::vector<rt::Ref<FbxNode>> geoms = getParents(deformer, rt::String("Geometry"));
        if (geoms.empty()) continue;
        if (geoms.size() > 1) outFail(rt::String("Single skin applied to multiple geometries not supported"));
        std::vector<rt::Ref<FbxNode>> models = getParents(geoms[0], rt::String("Model"));
        if (models.empty()) continue;
        if (models.size() > 1) outFail(rt::String("Single skin applied to multiple models not supported"));
        TmpObject* mesh = nullptr;
        for (TmpObject* o : objects)
            if (o->model == models[0]) mesh = o;
        if (!mesh) continue;
        // Moving a mesh below its own skeleton would make the tree a loop.
        if (mesh != s->parent && outIsAncestor(mesh, s))
            outFail(FbxTools::getName(mesh->model) + rt::String(" is skinned by a skeleton below it in ") + fileName);

        bound.push_back(s);
        mesh->skin = rt::Ref<TmpObject>(s);
        if (!s->model) s->model = mesh->model;
        ignoreMissingObject(FbxTools::getName(mesh->model));

        // The lists hold raw pointers, and detaching erases the tree's own reference, so both
        // objects are held here while they move.
        rt::Ref<TmpObject> keepMesh(mesh), keepSkin(s);
        // The mesh takes the skeleton's place. A root with mesh M and skeleton S, where S has
        // joint J and plain child D, ends as root with M, M with D, and M.skin pointing to S with
        // J alone. If S was the root itself, M becomes the new root.
        if (mesh != s->parent) {
            outDetach(*mesh);
            if (s->parent) {
                s->parent->childs.push_back(keepMesh);
                mesh->parent = s->parent;
            } else {
                root = keepMesh;
            }
        }
        outDetach(*s);
        std::vector<rt::Ref<TmpObject>> kept;
        for (auto& c : s->childs) {
            if (c->isJoint) {
                kept.push_back(c);
            } else {
                mesh->childs.push_back(c);
                c->parent = mesh;
            }
        }
        s->childs = std::move(kept);
    }

    if (!includeGeometry) return;

    // A root without a model that has one child adds nothing and is skipped. Clearing the parent
    // pointer matters: otherwise the child would look up the index of a root that is not in the
    // list.
    if (root->childs.size() == 1 && !root->model) {
        rt::Ref<TmpObject> only = root->childs[0];
        root = only;
        root->parent = nullptr;
    }
    if (!root->model && root->childs.empty()) outFail(rt::String("No model to convert in ") + fileName);
    objects.clear();
    joints.clear();
    skins.clear();
    secondWalk = true;
    classify(classify, root.get());

    // Control points per FBX geometry, for the skins.
    std::unordered_map<int32_t, int32_t> geometryVertexes;
    // this->root is the FBX document; the local root is the object tree. Three coordinates make
    // one control point.
    for (auto& g : FbxTools::getAll(this->root, rt::String("Objects.Geometry")))
        geometryVertexes[FbxTools::getId(g)] =
            int32_t(FbxTools::getFloats(FbxTools::get(g, rt::String("Vertices"))).size() / 3);
    std::unordered_map<int32_t, rt::Ref<h3d::anim::Skin>> skinMap;

    // Geometries shared by FBX geometry id: their number and material slots.
    struct Shared {
        int gid;
        std::optional<std::vector<int>> materials;
    };
    std::unordered_map<int32_t, Shared> geoms;
    std::unordered_map<int32_t, int> materialIds;

    // Each pass adds exactly one entry to d->models or fails, so an object's index is also its
    // model number. Parents come first, so their index is already set when a child reads it.
    for (size_t j = 0; j < objects.size(); j++) {
        TmpObject& o = *objects[j];
        o.index = int32_t(j);
        hmd::Model model;
        if (o.model) model.name = FbxTools::getName(o.model);
        if (!o.parent || o.parent->isJoint) model.parent = -1;
        else model.parent = o.parent->index;
        // An object below a joint has no parent model and follows the joint by name instead.
        if (o.parent && o.parent->isJoint && o.parent->model) model.follow = FbxTools::getName(o.parent->model);

        // A skinned mesh stands where its skeleton stood, so it uses the skeleton's default
        // transform. A skeleton without a model of its own was given the mesh's model during
        // binding.
        rt::Ref<FbxNode> defModel = o.skin ? o.skin->model : o.model;
        rt::Ref<DefaultMatrixes> def = defModel ? getDefaultMatrixes(defModel) : rt::Ref<DefaultMatrixes>(new DefaultMatrixes());
        hmd::Position& pos = model.position;
        // Mirrors the x axis, to agree with the rotation that toQuaternion(true) gives below.
        if (def->trans) pos.x = -def->trans->x, pos.y = def->trans->y, pos.z = def->trans->z;
        if (def->scale) pos.sx = def->scale->x, pos.sy = def->scale->y, pos.sz = def->scale->z;
        rt::Ref<h3d::Quat> q = def->toQuaternion(true);
        q->normalize();
        if (q->w < 0) q->set(-q->x, -q->y, -q->z, -q->w);
        pos.qx = q->x, pos.qy = q->y, pos.qz = q->z;

        if (o.model && FbxTools::getType(o.model) == "Camera") {
            rt::Ref<FbxNode> attr = getChild(o.model, rt::String("NodeAttribute"));
            // These apply when the camera does not give its own values: a horizontal angle of 45
            // degrees and a 16:9 picture.
            double fov = 45, ratio = 1.7777777777777777;
            for (auto& p : FbxTools::getAll(attr, rt::String("Properties70.P"))) {
                rt::String pn = outPropName(p);
                if (pn == "FieldOfView") fov = FbxTools::toFloat(FbxTools::prop(p, 4));
                else if (pn == "FilmAspectRatio") ratio = FbxTools::toFloat(FbxTools::prop(p, 4));
            }
            if (!model.props) model.props.emplace();
            model.props->push_back(hmd::Property::cameraFOVY(outVerticalFov(fov, ratio)));
        }
        model.geometry = -1;
        if (!o.isMesh) {
            d->models.push_back(std::move(model));
            continue;
        }

        std::vector<int> mats;
        for (auto& mat : getChilds(o.model, rt::String("Material"))) {
            int32_t id = FbxTools::getId(mat);
            // A material used by several models is converted once and its number reused. The
            // position in mats is still the slot number that the geometry refers to.
            auto it = materialIds.find(id);
            if (it != materialIds.end()) {
                mats.push_back(it->second);
                continue;
            }
            int num = int(d->materials.size());
            d->materials.push_back(makeMaterial(mat));
            materialIds[id] = num;
            mats.push_back(num);
        }
        rt::Ref<FbxNode> gnode = getChild(o.model, rt::String("Geometry"));

        rt::Ref<h3d::anim::Skin> skin;
        if (o.skin) {
            std::vector<rt::Ref<h3d::anim::Joint>> rootJoints;
            for (auto& c : o.skin->childs)
                if (c->isJoint && c->joint) rootJoints.push_back(c->joint);
            skin = createSkin(skinMap, geometryVertexes, rootJoints, bonesPerVertex);
            if (int64_t(skin->boundJoints.size()) > maxBonesPerSkin) {
                Geometry geom(this, gnode);
                Geometry::Indexes tri = geom.getIndexes();
                std::vector<int32_t> corners;
                corners.reserve(tri.idx.size());
                // Turns each triangle corner into its control point, since skin weights are stored
                // per control point.
                for (int32_t k : tri.idx) corners.push_back(outAt(tri.vidx, k));
                std::vector<int32_t> byTriangle;
                if (mats.size() > 1) byTriangle = geom.getMaterialByTriangle();
                // The split has to happen before makeSkin and buildGeom, which both read
                // splitJoints. Triangle materials are passed just when the model has more than
                // one, so that they can take part in the grouping.
                skin->split(maxBonesPerSkin, corners, mats.size() > 1 ? &byTriangle : nullptr);
            }
            model.skin = makeSkin(*skin, *o.skin);
        }

        int32_t gid = FbxTools::getId(gnode);
        auto git = geoms.find(gid);
        // The first model to use a geometry writes its bytes. Later ones reuse the entry and its
        // slots, but map those slots to their own materials.
        if (git == geoms.end()) {
            Geometry geom(this, gnode);
            BuiltGeometry built = buildGeom(geom, skin.get(), *dataOut);
            git = geoms.emplace(gid, Shared{int(d->geometries.size()), std::move(built.materials)}).first;
            d->geometries.push_back(std::move(built.g));
        }
        model.geometry = git->second.gid;
        if (mats.empty()) {
            hmd::Material def0;
            def0.name = rt::String("default");
            def0.blendMode = h2d::BlendMode::None;
            def0.culling = h3d::mat::Face::Back;
            def0.flags = hmd::Material::DEFAULT_FLAGS;
            mats.push_back(int(d->materials.size()));
            d->materials.push_back(std::move(def0));
        }
        // Keeps one material per index list: slots 0 and 2 with materials 4, 5, 7 give 4 and 7.
        if (git->second.materials) {
            std::vector<int> remapped;
            for (int s : *git->second.materials) remapped.push_back(outAt(mats, s));
            mats = std::move(remapped);
        }
        model.materials = std::move(mats);
        d->models.push_back(std::move(model));
    }
}

// Writes the joints in the order of allJoints, with parents given by index and -1 for a root
// joint, then the joint groups if the skin was split.
hmd::Skin HMDOut::makeSkin(h3d::anim::Skin& skin, TmpObject& skinObject) {
    hmd::Skin out;
    out.name = FbxTools::getName(skinObject.model);
    for (auto& j : skin.allJoints) {
        hmd::SkinJoint sj;
        sj.name = j->name;
        sj.parent = j->parent ? j->parent->index : -1;
        sj.bind = j->bindIndex;
        sj.position = makePosition(*j->defMat);
        if (j->transPos) {
            hmd::Position p = makePosition(*j->transPos);
            // makePosition puts its scale before the rotation. That suits a matrix without scale;
            // otherwise the branch below takes the scale from the other side.
            if (p.sx == 1 && p.sy == 1 && p.sz == 1) {
                sj.transpos = p;
            } else {
                // The scale is taken out of the rows before the rotation is read.
                rt::Ref<h3d::Matrix> m = j->transPos->clone();
                m->transpose();
                // The rows of the transposed matrix are the columns of transPos, so these lengths
                // are the scale applied after the rotation. Once it is divided out and the matrix
                // turned back, makePosition reads the rotation, and the scale is put in
                // afterwards.
                double sx = std::sqrt(m->_11 * m->_11 + m->_12 * m->_12 + m->_13 * m->_13);
                double sy = std::sqrt(m->_21 * m->_21 + m->_22 * m->_22 + m->_23 * m->_23);
                double sz = std::sqrt(m->_31 * m->_31 + m->_32 * m->_32 + m->_33 * m->_33);
                double det = m->_11 * (m->_22 * m->_33 - m->_23 * m->_32) - m->_12 * (m->_21 * m->_33 - m->_23 * m->_31) +
                             m->_13 * (m->_21 * m->_32 - m->_22 * m->_31);
                if (det < 0) sx = -sx, sy = -sy, sz = -sz;
                m->prependScale(1 / sx, 1 / sy, 1 / sz);
                m->transpose();
                hmd::Position q = makePosition(*m);
                q.sx = round(sx), q.sy = round(sy), q.sz = round(sz);
                sj.transpos = q;
            }
        }
        out.joints.push_back(std::move(sj));
    }
    if (skin.splitJoints) {
        out.split.emplace();
        for (auto& sp : *skin.splitJoints) {
            hmd::SkinSplit s;
            s.materialIndex = sp.material;
            // An empty place in a split's joint list is written as joint 0, so positions in the
            // list do not shift.
            for (auto& j : sp.joints) s.joints.push_back(j ? j->index : 0);
            out.split->push_back(std::move(s));
        }
    }
    return out;
}

// Appends the animation's numbers object by object: first the frames, with position, rotation and
// scale side by side, then UVs, alphas and property values. The flags record which of these exist,
// so each flag must be set exactly when its numbers are written.
hmd::Animation HMDOut::makeAnimation(h3d::anim::LinearAnimation& anim) {
    hmd::Animation a;
    a.name = anim.name;
    a.loop = true;
    a.speed = 1;
    a.sampling = anim.sampling;
    a.frames = anim.frameCount;
    // Taken before anything is written, as the start of this animation's numbers.
    a.dataPosition = dataOut->length();
    if (animationEvents) {
        a.events.emplace();
        for (auto& e : *animationEvents) a.events->push_back(hmd::AnimationEvent{e.frame.value_or(0), e.data});
    }
    std::vector<h3d::anim::LinearObject*> objs;
    for (auto& o : anim.objects)
        if (auto* lo = dynamic_cast<h3d::anim::LinearObject*>(o.get())) objs.push_back(lo);
    // Sorting by name makes the output order independent of the loading order; objects with the
    // same name keep theirs.
    std::stable_sort(objs.begin(), objs.end(), [](auto* x, auto* y) { return x->objectName < y->objectName; });
    rt::Bytes& out = *dataOut;
    for (auto* o : objs) {
        hmd::AnimationObject ho;
        ho.name = o->objectName;
        if (o->frames) {
            ho.flags |= hmd::bit(hmd::AnimationFlag::HasPosition);
            if (o->hasRotation) ho.flags |= hmd::bit(hmd::AnimationFlag::HasRotation);
            if (o->hasScale) ho.flags |= hmd::bit(hmd::AnimationFlag::HasScale);
            if (o->frames->size() == 1) ho.flags |= hmd::bit(hmd::AnimationFlag::SinglePosition);
            for (const h3d::anim::LinearFrame& f : *o->frames) {
                outF32(out, f.tx), outF32(out, f.ty), outF32(out, f.tz);
                if (o->hasRotation) {
                    double len = std::sqrt(f.qx * f.qx + f.qy * f.qy + f.qz * f.qz + f.qw * f.qw);
                    // Dividing by a negative length also flips the sign, so w is non-negative and
                    // need not be stored. For (0, 0, 1.2, -1.6) the length 2 becomes -2, and x, y,
                    // z are written as 0, 0, -0.6.
                    if (f.qw < 0) len = -len;
                    outF32(out, round(f.qx / len)), outF32(out, round(f.qy / len)), outF32(out, round(f.qz / len));
                }
                if (o->hasScale) outF32(out, f.sx), outF32(out, f.sy), outF32(out, f.sz);
            }
        }
        if (o->uvs) {
            ho.flags |= hmd::bit(hmd::AnimationFlag::HasUV);
            for (double v : *o->uvs) outF32(out, v);
        }
        if (o->alphas) {
            ho.flags |= hmd::bit(hmd::AnimationFlag::HasAlpha);
            for (double v : *o->alphas) outF32(out, v);
        }
        if (o->propValues) {
            ho.flags |= hmd::bit(hmd::AnimationFlag::HasProps);
            if (!ho.props) ho.props.emplace();
            ho.props->push_back(o->propName);
            for (double v : *o->propValues) outF32(out, v);
        }
        a.objects.push_back(std::move(ho));
    }
    return a;
}

}  // namespace hxd::fmt::fbx
