/*
 * Parses an HMD header, front to back, into a Data record tree. The header has no field tags, so
 * the order of the read calls is the format, and one read added or dropped misplaces whatever
 * follows. readHeader sets the version first, since readProps depends on it, then reads
 * geometries, materials, models and animations, each list behind its count. The basic reads pass
 * through need, which keeps pos in step with the input, and count refuses a list too long for the
 * bytes left before memory is set aside for it. checkData runs last, when references between
 * records can be resolved.
 */
#include "hxd/fmt/hmd/Reader.h"

#include <cmath>
#include <cstring>

#include "format/tools/BytesInput.h"
#include "rt/StaticInit.h"
#include "rt/Value.h"

namespace hxd::fmt::hmd {

// Both tables turn a byte of a material record into an enum value by position. They are filled by
// the static initializer at the end and are empty until then.
std::vector<h2d::BlendMode> Reader::BLEND;
std::vector<h3d::mat::Face> Reader::CULLING;

namespace {

// Percent-encoding of a URL component: unreserved characters stay, every other UTF-8 byte is %XX.
std::string urlEncode(const std::string& s) {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned so that bytes from 0x80 up stay positive, as isalnum and the HEX lookup
    // need. The test of c before strchr matters because strchr also finds the ending zero, which
    // would let a zero byte through unencoded.
    for (unsigned char c : s) {
        if (std::isalnum(c) || (c && std::strchr("-_.!~*'()", c))) {
            out += char(c);
        } else {
            out += '%';
            // High half first: a space, 0x20, becomes %20.
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

}  // namespace

// Throws and does not return; callers go on as if the tested condition held. The reader does not
// know the file's path, so the message leaves it out.
void invalid(const std::string& what) { rt::throwError(rt::Value(rt::String("Invalid HMD data: " + what))); }

// size is that of the whole file while pos counts the bytes read here, so the input must stand at
// the start of the file.
void Reader::construct(rt::Ref<fs::FileInput> input) {
    i = std::move(input);
    size = i->f->get_size();
}

// Called before a read with its exact byte count. pos moves here and not in the read itself, so a
// read that bypasses need would falsify remaining and the data position check.
void Reader::need(int64_t n) {
    if (n > size - pos) format::tools::BytesInput::eof();
    pos += n;
}

int Reader::readU8() {
    need(1);
    return i->readByte() & 0xFF;
}

int Reader::readU16() {
    need(2);
    return i->readUInt16() & 0xFFFF;
}

int32_t Reader::readI32() {
    need(4);
    return i->readInt32();
}

double Reader::readF32() {
    need(4);
    return i->readFloat();
}

// minBytes is the least one record can take. With 500 bytes left, a count of 1000 records of 39
// bytes is refused, since 39000 do not fit. The product is 64-bit, so a huge count cannot wrap
// around and pass. Zero passes.
int Reader::count(int64_t n, int minBytes, const char* what) {
    std::string counted = std::string(what) + " count " + std::to_string(n);
    // Not even the first record fits: the file was cut, whatever the count says.
    if (n > 0 && minBytes > remaining())
        invalid("file cut short: " + counted + ", " + std::to_string(remaining()) + " bytes left");
    if (n < 0 || n * minBytes > remaining()) invalid(counted);
    return int(n);
}

Property Reader::readProperty() {
    int k = readU8();
    switch (k) {
        // This kind is followed by a float; the next two are a bare byte. An unknown kind cannot
        // be skipped, as its length is not known, so reading stops there.
        case 0: return Property::cameraFOVY(readF32());
        case 1: return {Property::HasMaterialFlags};
        case 2: return {Property::HasExtraTextures};
        default: rt::throwError(rt::Value(rt::String("Unknown property #" + std::to_string(k))));
    }
}

Props Reader::readProps() {
    // Version 1 has no property count byte at all, so none may be read. In version 2 a count of 0
    // gives the same result, no list.
    if (version == 1) return std::nullopt;
    int n = readU8();
    if (n == 0) return std::nullopt;
    std::vector<Property> props;
    props.reserve(size_t(count(n, 1, "property")));
    for (int k = 0; k < n; k++) props.push_back(readProperty());
    return props;
}

rt::String Reader::readName() {
    int len = readU8();
    // 255 marks a null name, which leaves 254 bytes as the longest. Length 0 is an empty name,
    // which differs from null: readSkin, for one, tells them apart.
    if (len == 255) return rt::String();
    need(len);
    return i->readString(len);
}

Position Reader::readPosition(bool hasScale) {
    Position p;
    p.x = readF32(), p.y = readF32(), p.z = readF32();
    p.qx = readF32(), p.qy = readF32(), p.qz = readF32();
    // The scale adds 12 bytes to the 24 of position and rotation. Without it the defaults of
    // Position stay.
    if (hasScale) p.sx = readF32(), p.sy = readF32(), p.sz = readF32();
    return p;
}

Bounds Reader::readBounds() {
    Bounds b;
    b.xMin = readF32(), b.yMin = readF32(), b.zMin = readF32();
    b.xMax = readF32(), b.yMax = readF32(), b.zMax = readF32();
    return b;
}

std::optional<Skin> Reader::readSkin() {
    rt::String name = readName();
    // The null name is how a model says it has no skin; nothing more of the skin follows in the
    // file.
    if (name.isNull()) return std::nullopt;
    Skin s;
    s.name = name;
    s.props = readProps();
    // props, name, parent, position without scale, bind
    int n = count(readU16(), propsBytes() + 1 + 2 + 24 + 2, "skin joint");
    s.joints.resize(size_t(n));
    for (int k = 0; k < n; k++) {
        SkinJoint& j = s.joints[size_t(k)];
        j.props = readProps();
        j.name = readName();
        int pid = readU16();
        // The top bit tells whether both of the joint's transforms carry a scale, and the lower 15
        // bits hold the parent plus one. 0x8003 means scaled with parent 2; 0 means a root, stored
        // as -1.
        bool hasScale = (pid & 0x8000) != 0;
        j.parent = (pid & 0x7FFF) - 1;
        // Parents come before their children; this also keeps every parent index inside the list.
        if (j.parent >= k) invalid("joint " + std::to_string(k) + " parent " + std::to_string(j.parent));
        j.position = readPosition(hasScale);
        // Also stored plus one: 0 becomes -1, an unbound joint, and no second transform follows
        // it.
        j.bind = readU16() - 1;
        if (j.bind >= 0) j.transpos = readPosition(hasScale);
    }
    int nsplit = count(readU8(), 2, "skin split");
    if (nsplit > 0) {
        s.split.emplace(size_t(nsplit));
        for (auto& sp : *s.split) {
            sp.materialIndex = readU8();
            int nj = count(readU8(), 2, "split joint");
            sp.joints.resize(size_t(nj));
            for (auto& j : sp.joints) {
                j = readU16();
                // An upper bound is enough, as readU16 gives no negative number. n counts this
                // skin's joints.
                if (j >= n) invalid("split joint " + std::to_string(j));
            }
        }
    }
    return s;
}

Geometry Reader::readGeometry() {
    Geometry g;
    g.props = readProps();
    // Counts and positions are taken as they come; checkData tests them through rangeFault once
    // the header is read.
    g.vertexCount = readI32();
    g.vertexStride = readU8();
    int nf = count(readU8(), 2, "vertex input");
    g.vertexFormat.resize(size_t(nf));
    for (auto& f : g.vertexFormat) {
        f.name = readName();
        f.format = readU8();
    }
    g.vertexPosition = readI32();
    int ng = count(readU8(), 4, "index group");
    g.indexCounts.resize(size_t(ng));
    for (auto& c : g.indexCounts) c = readI32();
    g.indexPosition = readI32();
    g.bounds = readBounds();
    return g;
}

Material Reader::readMaterial() {
    Material m;
    m.props = readProps();
    m.name = readName();
    m.diffuseTexture = readName();
    int blend = readU8();
    // A byte past the end of the table leaves the setting unset, so the material made from this
    // record keeps its default. Culling works the same way.
    if (size_t(blend) < BLEND.size()) m.blendMode = BLEND[size_t(blend)];
    int cull = readU8();
    if (size_t(cull) < CULLING.size()) m.culling = CULLING[size_t(cull)];
    double ka = readF32();
    // 1 stands for no alpha threshold and leaves killAlpha unset.
    if (ka != 1) m.killAlpha = ka;
    // The props read at the top decide whether these fields are in the file at all, flags before
    // the extra textures.
    if (hasProp(m.props, Property::HasMaterialFlags)) m.flags = readI32();
    if (hasProp(m.props, Property::HasExtraTextures)) {
        m.specularTexture = readName();
        m.normalMap = readName();
    }
    return m;
}

Model Reader::readModel() {
    Model m;
    m.props = readProps();
    m.name = readName();
    // Stored plus one, so 0 means no parent. The geometry number below works the same way, while
    // material numbers are stored as they are.
    m.parent = readI32() - 1;
    m.follow = readName();
    m.position = readPosition(true);
    m.geometry = readI32() - 1;
    if (m.geometry < -1) invalid("model geometry " + std::to_string(m.geometry));
    // A model without geometry ends here in the file: no material count and no skin name follow,
    // so reading on would eat into the next record.
    if (m.geometry < 0) return m;
    int nm = count(readU8(), 4, "model material");
    m.materials.emplace(size_t(nm));
    for (auto& k : *m.materials) k = readI32();
    m.skin = readSkin();
    return m;
}

Animation Reader::readAnimation() {
    Animation a;
    a.props = readProps();
    a.name = readName();
    a.frames = readI32();
    a.sampling = readF32();
    a.speed = readF32();
    int flags = readU8();
    a.loop = (flags & 1) != 0;
    a.dataPosition = readI32();
    int no = count(readI32(), 2, "animation object");
    a.objects.resize(size_t(no));
    for (auto& o : a.objects) {
        o.name = readName();
        o.flags = readU8();
        if (o.flags & bit(AnimationFlag::HasProps)) {
            int np = count(readU8(), 1, "animation property");
            o.props.emplace(size_t(np));
            for (auto& p : *o.props) p = readName();
        }
    }
    // Bit 1 of the flags means loop, bit 2 that an event list exists. That list comes after the
    // objects, so the flags are kept until here. An event takes at least 5 bytes: a 4-byte frame
    // and a name length.
    if (flags & 2) {
        int ne = count(readI32(), 5, "animation event");
        a.events.emplace(size_t(ne));
        for (auto& e : *a.events) {
            e.frame = readI32();
            e.data = readName();
        }
    }
    return a;
}

rt::Ref<Data> Reader::readHeader() {
    need(3);
    rt::String magic = i->readString(3);
    if (magic != rt::String("HMD")) {
        // A leading semicolon is how a text FBX file usually begins, so that case gets its own
        // message.
        if (magic.length() > 0 && magic.charCodeAt(0) == ';') rt::throwError(rt::Value(rt::String("FBX was not converted to HMD")));
        rt::throwError(rt::Value(rt::String("Invalid HMD header " + urlEncode(magic.utf8()))));
    }
    // Has to be set before the first readProps or propsBytes call, as both depend on it.
    version = readU8();
    if (version >= 3) rt::throwError(rt::Value(rt::String("Can't read HMD v" + std::to_string(version))));
    auto d = rt::create<Data>();
    d->version = version;
    d->dataPosition = readI32();
    d->props = readProps();
    int p = propsBytes();
    // The added numbers are the smallest record without its props. For a geometry: 4 for the
    // vertex count, 1 stride, 1 input count, 4 position, 1 group count, 4 index position and 24
    // bounds, 39 in all. A field added to a record must raise its number too.
    d->geometries.resize(size_t(count(readI32(), p + 39, "geometry")));
    for (auto& g : d->geometries) g = readGeometry();
    d->materials.resize(size_t(count(readI32(), p + 8, "material")));
    for (auto& m : d->materials) m = readMaterial();
    d->models.resize(size_t(count(readI32(), p + 46, "model")));
    for (auto& m : d->models) m = readModel();
    d->animations.resize(size_t(count(readI32(), p + 22, "animation")));
    for (auto& a : d->animations) a = readAnimation();
    checkData(*d);
    return d;
}

// Indexes between records and every range of the data block, checked once the header is whole.
void Reader::checkData(const Data& d) {
    // The block may not begin inside the header just read. Starting exactly at the end of the file
    // is allowed and means an empty block.
    if (d.dataPosition < pos || d.dataPosition > size) invalid("data position " + std::to_string(d.dataPosition));
    int64_t dataSize = size - d.dataPosition;
    // Compares against what is left after offset rather than adding, so large values cannot
    // overflow. In a block of 100 bytes, offset 96 takes a length of 4 but not 8.
    auto inData = [&](int64_t offset, int64_t len) { return offset >= 0 && len >= 0 && len <= dataSize - offset; };
    for (size_t k = 0; k < d.geometries.size(); k++) {
        std::string fault = d.geometries[k].rangeFault(dataSize);
        if (!fault.empty()) invalid("geometry " + std::to_string(k) + " " + fault);
    }
    // A node's transform that is not finite, or scales by 0, leaves nothing of what hangs on it.
    auto checkPosition = [](const Position& p, const std::string& at) {
        for (double v : {p.x, p.y, p.z, p.qx, p.qy, p.qz, p.sx, p.sy, p.sz})
            if (!std::isfinite(v)) invalid(at + " transform is not finite");
        if (p.sx == 0 || p.sy == 0 || p.sz == 0) invalid(at + " transform scales by 0");
    };
    for (size_t k = 0; k < d.models.size(); k++) {
        const Model& m = d.models[k];
        std::string at = "model " + std::to_string(k);
        checkPosition(m.position, at);
        if (m.skin)
            for (size_t j = 0; j < m.skin->joints.size(); j++) {
                const SkinJoint& joint = m.skin->joints[j];
                checkPosition(joint.position, at + " joint " + std::to_string(j));
                if (joint.transpos) checkPosition(*joint.transpos, at + " joint " + std::to_string(j) + " bind");
            }
        // Tests the upper bound alone: -1 means no geometry, and readModel has refused anything
        // lower.
        if (m.geometry >= int(d.geometries.size())) invalid(at + " geometry " + std::to_string(m.geometry));
        if (m.materials)
            for (int mat : *m.materials)
                if (mat < 0 || mat >= int(d.materials.size())) invalid(at + " material " + std::to_string(mat));
    }
    for (size_t k = 0; k < d.animations.size(); k++) {
        const Animation& a = d.animations[k];
        std::string at = "animation " + std::to_string(k);
        // Comes before the key data test, as the size of that data depends on the frame count, and
        // makeAnimation sizes its curves by it.
        if (a.frames < 1) invalid(at + " frames " + std::to_string(a.frames));
        // A sampling or speed that is no number would make every frame NaN.
        if (!(std::isfinite(a.sampling) && a.sampling > 0)) invalid(at + " sampling " + rt::Value(a.sampling).toString().utf8());
        if (!std::isfinite(a.speed)) invalid(at + " speed " + rt::Value(a.speed).toString().utf8());
        if (!inData(a.dataPosition, a.keyDataSize())) invalid(at + " key data outside the data block");
    }
}

}  // namespace hxd::fmt::hmd

QV_STATIC_INIT("hxd.fmt.hmd.Reader") {
    using hxd::fmt::hmd::Reader;
    // Cleared first, so that running the initializer again does not append a second set. A file's
    // byte picks the entry at that position in the order allEnums gives, so reordering either enum
    // changes what existing files mean.
    Reader::BLEND.clear();
    for (auto& v : rt::allEnums(&rt::EnumLink<h2d::BlendMode>::info())) Reader::BLEND.push_back(h2d::BlendMode(v->index));
    Reader::CULLING.clear();
    for (auto& v : rt::allEnums(&rt::EnumLink<h3d::mat::Face>::info())) Reader::CULLING.push_back(h3d::mat::Face(v->index));
}
