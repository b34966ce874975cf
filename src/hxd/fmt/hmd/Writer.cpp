/*
 * Turns a Data record into bytes by calling small write helpers in one fixed field order, which
 * the reading side has to match because most fields carry no tag. The helpers append to whatever
 * buffer out holds, so write() can aim them at a scratch buffer for the header and then at the
 * caller's output. They also share version, which write() sets before the first property list. A
 * refused value throws, and all such checks come before the caller's output receives its first
 * byte.
 */
#include "hxd/fmt/hmd/Writer.h"

#include <cstring>
#include <string>
#include "rt/Error.h"

namespace hxd::fmt::hmd {

namespace {
[[noreturn]] void fail(const std::string& text) { rt::throwError(rt::Value(rt::String(text))); }
}  // namespace

void Writer::construct(rt::Ref<rt::Bytes> output) { out = std::move(output); }

void Writer::writeU16(int v) {
    writeByte(v & 0xFF);
    writeByte((v >> 8) & 0xFF);
}

// Low byte first. The unsigned cast makes negative values shift as plain bits: -2 becomes FE FF FF
// FF.
void Writer::writeI32(int32_t v) {
    for (int k = 0; k < 4; k++) writeByte(int(uint32_t(v) >> (8 * k)) & 0xFF);
}

void Writer::writeFloat(double v) {
    float f = float(v);
    int32_t i;
    // Copies the bit pattern instead of converting the number, so 1.0 is stored as 00 00 80 3F.
    std::memcpy(&i, &f, 4);
    writeI32(i);
}

// Takes 64 bits so that container sizes are compared before they are narrowed; 300 against a
// maximum of 255 throws instead of becoming 44.
int Writer::fit(int64_t v, int64_t max, const char* what) {
    if (v < 0 || v > max) fail(std::string("Can't write HMD: ") + what + " " + std::to_string(v) + " out of range");
    return int(v);
}

// No payload length is stored, so a new kind that carries a value needs its own branch here and a
// matching one in the reader.
void Writer::writeProperty(const Property& p) {
    writeByte(int(p.kind));
    if (p.kind == Property::CameraFOVY) writeFloat(p.fovY);
}

void Writer::writeProps(const Props& props) {
    // Version 1 has no property byte at all: even a zero count would shift every field after it.
    if (version == 1) {
        if (props) fail("Properties not supported in HMDv1");
        return;
    }
    if (!props) {
        writeByte(0);
        return;
    }
    // A count of 0 reads back as absent, which is the closest the format has to an empty list.
    writeByte(fit(int64_t(props->size()), 254, "property count"));
    for (auto& p : *props) writeProperty(p);
}

// The length counts UTF-8 bytes, not characters. It stops at 254 because 255 marks a null name; an
// empty name is length 0 and stays distinct from null.
void Writer::writeName(const rt::String& name) {
    if (name.isNull()) {
        writeByte(255);
        return;
    }
    std::string s = name.utf8();
    if (s.size() > 254) fail("Can't write HMD: name longer than 254 bytes: " + s.substr(0, 32) + "...");
    writeByte(int(s.size()));
    out->data.insert(out->data.end(), s.begin(), s.end());
}

// Nothing here records whether the scale follows, so the caller must store that itself or always
// pass the same choice. The size is 24 bytes without scale and 36 with it.
void Writer::writePosition(const Position& p, bool hasScale) {
    writeF32(p.x), writeF32(p.y), writeF32(p.z);
    writeF32(p.qx), writeF32(p.qy), writeF32(p.qz);
    if (hasScale) writeF32(p.sx), writeF32(p.sy), writeF32(p.sz);
}

void Writer::writeBounds(const Bounds& b) {
    writeF32(b.xMin), writeF32(b.yMin), writeF32(b.zMin);
    writeF32(b.xMax), writeF32(b.yMax), writeF32(b.zMax);
}

void Writer::writeSkin(const std::optional<Skin>& skin) {
    if (!skin) {
        writeByte(255);
        return;
    }
    // A null name would be written as 255, the same byte that marks an absent skin, so it is
    // stored as empty.
    writeName(skin->name.isNull() ? rt::String("") : skin->name);
    writeProps(skin->props);
    writeU16(fit(int64_t(skin->joints.size()), 0xFFFF, "joint count"));
    for (auto& j : skin->joints) {
        writeProps(j.props);
        writeName(j.name);
        // One flag covers both positions of the joint, so a scale in either makes both carry one.
        bool hasScale = !j.position.hasUnitScale() || (j.transpos && !j.transpos->hasUnitScale());
        // The parent is stored plus one, making -1 a 0, and the top bit holds the scale flag,
        // hence the 0x7FFF limit. Parent 4 with scale gives 0x8005.
        writeU16(fit(j.parent + 1, 0x7FFF, "joint parent") | (hasScale ? 0x8000 : 0));
        writePosition(j.position, hasScale);
        writeU16(fit(j.bind + 1, 0xFFFF, "joint bind"));
        // A bind of -1 was stored as 0 and has no second position; a bound joint must write one,
        // so a missing transpos becomes a default Position.
        if (j.bind >= 0) writePosition(j.transpos ? *j.transpos : Position(), hasScale);
    }
    const auto& split = skin->split;
    writeByte(split ? fit(int64_t(split->size()), 255, "split count") : 0);
    if (split)
        for (auto& s : *split) {
            writeByte(fit(s.materialIndex, 255, "split material"));
            writeByte(fit(int64_t(s.joints.size()), 255, "split joint count"));
            for (int j : s.joints) writeU16(fit(j, 0xFFFF, "split joint"));
        }
}

void Writer::write(const Data& d) {
    version = d.version;
    if (version > 2) fail("Can't write HMD v" + std::to_string(version));
    rt::Ref<rt::Bytes> file = out;
    out = rt::Bytes::alloc(0);
    // The caller's output comes back even when a record is refused half way.
    struct Restore {
        Writer* w;
        rt::Ref<rt::Bytes> file;
        ~Restore() { w->out = file; }
    } restore{this, file};

    writeProps(d.props);
    writeI32(int32_t(d.geometries.size()));
    for (auto& g : d.geometries) {
        writeProps(g.props);
        writeI32(g.vertexCount);
        writeByte(fit(g.vertexStride, 255, "vertex stride"));
        writeByte(fit(int64_t(g.vertexFormat.size()), 255, "vertex input count"));
        for (auto& f : g.vertexFormat) {
            writeName(f.name);
            writeByte(fit(f.format, 255, "vertex format"));
        }
        writeI32(g.vertexPosition);
        writeByte(fit(int64_t(g.indexCounts.size()), 255, "index group count"));
        for (int c : g.indexCounts) writeI32(c);
        writeI32(g.indexPosition);
        writeBounds(g.bounds);
    }
    writeI32(int32_t(d.materials.size()));
    for (auto& m : d.materials) {
        writeProps(m.props);
        writeName(m.name);
        writeName(m.diffuseTexture);
        if (!m.blendMode || !m.culling) fail("Can't write HMD: material without blend mode or culling");
        writeByte(int(*m.blendMode));
        writeByte(int(*m.culling));
        writeF32(m.killAlpha ? *m.killAlpha : 1.0);
        // Flags and extra textures are written only when the material's property list announces
        // them; values set without the property are dropped.
        if (hasProp(m.props, Property::HasMaterialFlags)) writeI32(m.flags);
        if (hasProp(m.props, Property::HasExtraTextures)) {
            writeName(m.specularTexture);
            writeName(m.normalMap);
        }
    }
    writeI32(int32_t(d.models.size()));
    for (auto& m : d.models) {
        writeProps(m.props);
        writeName(m.name);
        writeI32(m.parent + 1);
        writeName(m.follow);
        writePosition(m.position, true);
        writeI32(m.geometry + 1);
        // A model without geometry ends here, with no material count or skin byte, even if those
        // fields are set.
        if (m.geometry < 0) continue;
        const size_t nm = m.materials ? m.materials->size() : 0;
        writeByte(fit(int64_t(nm), 255, "model material count"));
        if (m.materials)
            for (int k : *m.materials) writeI32(k);
        writeSkin(m.skin);
    }
    writeI32(int32_t(d.animations.size()));
    for (auto& a : d.animations) {
        writeProps(a.props);
        writeName(a.name);
        writeI32(a.frames);
        writeF32(a.sampling);
        writeF32(a.speed);
        // Bit 0 is loop and bit 1 says an event list follows, so a looping animation with events
        // stores 3. An empty but present list still sets its bit and writes a count of 0.
        writeByte((a.loop ? 1 : 0) | (a.events ? 2 : 0));
        writeI32(a.dataPosition);
        writeI32(int32_t(a.objects.size()));
        for (auto& o : a.objects) {
            writeName(o.name);
            writeByte(fit(o.flags, 255, "animation flags"));
            if (o.flags & bit(AnimationFlag::HasProps)) {
                const size_t np = o.props ? o.props->size() : 0;
                writeByte(fit(int64_t(np), 255, "animation property count"));
                if (o.props)
                    for (auto& p : *o.props) writeName(p);
            }
        }
        if (a.events) {
            writeI32(int32_t(a.events->size()));
            for (auto& e : *a.events) {
                writeI32(e.frame);
                writeName(e.data);
            }
        }
    }

    rt::Ref<rt::Bytes> header = out;
    out = file;
    if (!out) rt::throwError(rt::Value(rt::String("Null access")));
    const int dataLength = d.data ? d.data->length() : 0;
    if (int64_t(header->length()) + 12 + dataLength > INT32_MAX) fail("Can't write HMD: file larger than 2 GiB");
    out->data.insert(out->data.end(), {'H', 'M', 'D'});
    writeByte(version);
    // The 12 bytes are the magic (3), version (1), this size (4) and the data length (4), so the
    // value is also where the data block starts, counted from the magic: a 100-byte header gives
    // 112.
    writeI32(header->length() + 12);
    out->data.insert(out->data.end(), header->data.begin(), header->data.end());
    writeI32(dataLength);
    if (d.data) out->data.insert(out->data.end(), d.data->data.begin(), d.data->data.end());
}

}  // namespace hxd::fmt::hmd
