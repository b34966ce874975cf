/*
 * Turns shader lists into programs and writes the floats and textures those programs read.
 * compileShaders comes first: the program it returns records, per stage, where globals, parameters
 * and textures go. fillGlobals looks values up by id in the globals map, while fillParams finds
 * shader objects by list position and so needs the same list in the same order. Floats, vectors
 * and matrices held by shaders have direct paths; fillRec handles the other values, recursing
 * through structs and arrays.
 */
#include "h3d/pass/ShaderManager.h"

#include <algorithm>
#include <string>

#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/mat/Texture.h"
#include "h3d/shader/Buffers.h"
#include "hxsl/RuntimeShader.h"
#include "hxsl/SharedShader.h"
#include "hxsl/Tools.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "rt/StaticInit.h"

QV_REFLECT(h3d::pass::ShaderManager, "h3d.pass.ShaderManager") {
    b.constructor<>();
    b.staticField("STRICT", &h3d::pass::ShaderManager::STRICT);
}

QV_STATIC_INIT("h3d.pass.ShaderManager") { h3d::pass::ShaderManager::STRICT = true; }

namespace h3d::pass {

namespace shadermanager_detail {

[[noreturn]] void failType(const hxsl::Type& t) { rt::throwError(rt::String("assert ") + hxsl::Tools::toString(t)); }

[[noreturn]] void missingGlobal(const rt::String& path) { rt::throwError(rt::String("Missing global value ") + path); }

// Ensures room for count floats at pos: pos 8 and count 4 need a size of 12. It never shrinks the
// vector, so floats already there survive.
inline void put(std::vector<float>& out, int pos, int count) {
    if (out.size() < size_t(pos + count)) out.resize(size_t(pos + count));
}

// The four components of a vector value; other objects are read by field name.
void vectorOf(const rt::Value& v, double c[4]) {
    // Real vectors skip the lookup by name. Either way four components are read, even when the
    // caller keeps fewer.
    if (auto* vec = dynamic_cast<const Vector*>(v.object())) {
        c[0] = vec->x, c[1] = vec->y, c[2] = vec->z, c[3] = vec->w;
        return;
    }
    static const rt::String names[4] = {"x", "y", "z", "w"};
    for (int i = 0; i < 4; i++) c[i] = rt::get(v, names[i]).toFloat();
}

const Matrix& matrixOf(const rt::Value& v) {
    // A null object fails the cast too, so it ends in the same error as a wrong class.
    auto* m = dynamic_cast<const Matrix*>(v.object());
    if (!m) rt::throwError(rt::String("Can't cast ") + v.typeName() + " to h3d.Matrix");
    return *m;
}

// Columns of the matrix: `rows` values of each of `cols` columns, padded to 4 when pad is set.
int writeMatrix(const Matrix& m, int cols, int rows, bool pad, std::vector<float>& out, int pos) {
    // Reading a[r * 4 + c] with r innermost turns row-major storage into columns. Each column
    // takes four floats, so three columns return 12 and four return 16. With 3 columns of 4 rows
    // the first is _11, _21, _31, _41; with 3 padded rows the fourth float is 0.
    const double* a = m.values();  // row-major _11.._44
    int n = cols * 4;
    put(out, pos, n);
    float* o = out.data() + pos;
    for (int c = 0; c < cols; c++)
        for (int r = 0; r < 4; r++) o[c * 4 + r] = r < rows ? float(a[r * 4 + c]) : pad ? 0.f : float(a[r * 4 + c]);
    return n;
}

// The shader that supplies a slot's values, by the slot's list position (AllocParam::shaderAt
// over the list, from a table of the list's shaders by position).
hxsl::Shader* shaderAt(const std::vector<hxsl::Shader*>& byPos, int instance) {
    // Position 1 is the first shader of the caller's list. Position 0, the output shader, and
    // positions past the end give null.
    return instance >= 1 && size_t(instance) < byPos.size() ? byPos[size_t(instance)] : nullptr;
}

rt::Value paramValue(const hxsl::AllocParam& p, const std::vector<hxsl::Shader*>& byPos, hxsl::Globals& globals,
                     hxsl::Shader** owner) {
    // A per-object global comes from the globals map, not from a shader. owner is left untouched
    // in that case, which is how callers tell the two sources apart when they check for a missing
    // parameter.
    if (p.perObjectGlobal) {
        auto it = globals.map.find(p.perObjectGlobal->gid);
        if (it == globals.map.end()) missingGlobal(p.perObjectGlobal->path);
        if (p.type.kind == hxsl::TypeKind::TChannel) return rt::get(it->second, rt::String("texture"));
        return it->second;
    }
    hxsl::Shader* s = shaderAt(byPos, p.instance);
    if (!s) rt::throwError(rt::String("Missing shader ") + rt::String(std::to_string(p.instance).c_str()) + " for " + p.name);
    *owner = s;
    return s->getParamValue(p.index);
}

[[noreturn]] void missingParam(const hxsl::Shader& s, const hxsl::AllocParam& p) {
    rt::throwError(rt::String("Missing param value ") + s.toString() + "." + p.name);
}

// A shader's vector or matrix parameter written straight from the object its field holds, without
// making a value of it; false (nothing written) for other kinds, and for shaders that do not give
// their parameters as objects: the caller then reads the value.
bool fillObjectParam(const hxsl::AllocParam& p, const std::vector<hxsl::Shader*>& byPos, std::vector<float>& out) {
    using hxsl::TypeKind;
    TypeKind k = p.type.kind;
    // Kinds refused here, and vector sizes outside 1 to 4, go back to the caller, whose fillRec
    // path either writes them or raises the type error.
    if (k != TypeKind::TVec && k != TypeKind::TMat3 && k != TypeKind::TMat4 && k != TypeKind::TMat3x4) return false;
    if (k == TypeKind::TVec && (p.type.n < 1 || p.type.n > 4)) return false;
    hxsl::Shader* s = shaderAt(byPos, p.instance);
    rt::Object* o = nullptr;
    if (!s || !s->getParamObject(p.index, o)) return false;
    // The shader did answer, but its field is null: that is an error, not a reason to fall back to
    // the value path.
    if (!o) missingParam(*s, p);
    switch (k) {
        case TypeKind::TVec: {
            const auto& v = *static_cast<const Vector*>(o);
            const double c[4] = {v.x, v.y, v.z, v.w};
            put(out, p.pos, p.type.n);
            for (int i = 0; i < p.type.n; i++) out[size_t(p.pos + i)] = float(c[i]);
            return true;
        }
        case TypeKind::TMat3: writeMatrix(*static_cast<const Matrix*>(o), 3, 3, true, out, p.pos); return true;
        case TypeKind::TMat4: writeMatrix(*static_cast<const Matrix*>(o), 4, 4, false, out, p.pos); return true;
        // Only TMat3x4 can arrive here, since the filter at the top lets no other kind through.
        default: writeMatrix(*static_cast<const Matrix*>(o), 3, 4, false, out, p.pos); return true;
    }
}

}  // namespace shadermanager_detail

using namespace shadermanager_detail;

void ShaderManager::construct(std::optional<std::vector<hxsl::Output>> outputs) {
    shaderCache = &hxsl::Cache::get();
    globals = rt::create<hxsl::Globals>();
    // The node has to exist before setOutput, which only replaces the shader inside it.
    currentOutput = rt::create<hxsl::ShaderList>(nullptr, nullptr);
    setOutput(std::move(outputs));
}

void ShaderManager::setOutput(std::optional<std::vector<hxsl::Output>> outputs) {
    if (!outputs) outputs = std::vector<hxsl::Output>{hxsl::Output::val("output.color")};
    // A new output shader takes effect at the next compileShaders; programs already returned are
    // not changed by this.
    currentOutput->s = shaderCache->getLinkShader(*outputs);
}

hxsl::RuntimeShader* ShaderManager::compileShaders(hxsl::ShaderList* shaders) {
    globals->maxChannels = 0;
    // Constants are brought up to date before the link so that it works from their current values.
    // An empty list skips the loop and links with the output shader alone.
    for (hxsl::ShaderList* l = shaders; l; l = l->next.get()) l->s->updateConstants(*globals);
    return shaderCache->linkBehind(*currentOutput->s, shaders);
}

// The result is what the caller advances by. For float, vec4 and 3x4 matrix arrays it is the
// declared size, even if fewer floats were written.
int ShaderManager::fillRec(const rt::Value& v, const hxsl::Type& t, std::vector<float>& out, int pos) {
    using hxsl::TypeKind;
    switch (t.kind) {
        case TypeKind::TInt:
        case TypeKind::TFloat:
            // Integers are stored as floats too, one slot each.
            put(out, pos, 1);
            out[size_t(pos)] = float(v.toFloat());
            return 1;
        case TypeKind::TVec: {
            if (t.n < 1 || t.n > 4) failType(t);
            double c[4];
            vectorOf(v, c);
            put(out, pos, t.n);
            for (int i = 0; i < t.n; i++) out[size_t(pos + i)] = float(c[i]);
            return t.n;
        }
        case TypeKind::TMat3: return writeMatrix(matrixOf(v), 3, 3, true, out, pos);
        case TypeKind::TMat4: return writeMatrix(matrixOf(v), 4, 4, false, out, pos);
        case TypeKind::TMat3x4: return writeMatrix(matrixOf(v), 3, 4, false, out, pos);
        case TypeKind::TStruct: {
            int n = 0;
            // Fields are packed one after another without alignment gaps: a float followed by a
            // three-component vector land at pos and pos + 1, and the struct returns 4.
            for (auto& f : t.fields()) n += fillRec(rt::get(v, f->name), f->type, out, pos + n);
            return n;
        }
        case TypeKind::TArray: {
            const hxsl::SizeDecl& size = t.arraySize();
            // The element count must be a number by now; a size still given by a variable cannot
            // be laid out.
            if (size.isVar) failType(t);
            int n = size.n;
            const hxsl::Type& e = t.elem();
            auto* arr = dynamic_cast<const rt::Array*>(v.object());
            // A value that is not an array counts as length 0, so nothing is written for it.
            int len = arr ? arr->length() : 0;
            if (e.kind == TypeKind::TFloat) {
                // Extra items are ignored and missing ones leave the floats in out as they were:
                // two items for a declared size of 4 write two floats and return 4.
                int k = std::min(len, n);
                put(out, pos, k);
                for (int i = 0; i < k; i++) out[size_t(pos + i)] = float(arr->items[size_t(i)].toFloat());
                return n;
            }
            if (e.kind == TypeKind::TVec && e.n == 4 && e.vec == hxsl::VecType::VFloat) {
                // The first null item ends the copy, even if later items are set. Elements are 4
                // floats apart, so item 2 starts at pos + 8.
                for (int i = 0; i < n && i < len && !arr->items[size_t(i)].isNull(); i++) fillRec(arr->items[size_t(i)], e, out, pos + 4 * i);
                return 4 * n;
            }
            if (e.kind == TypeKind::TMat3x4) {
                for (int i = 0; i < n && i < len && !arr->items[size_t(i)].isNull(); i++)
                    writeMatrix(matrixOf(arr->items[size_t(i)]), 3, 4, false, out, pos + 12 * i);
                // Each matrix takes 3 columns of 4 floats, hence the stride of 12.
                return 12 * n;
            }
            // Other element types have no fixed stride here, so it is taken from the last element
            // written: 3 declared elements of 2 floats return 6 even if only two were given. With
            // no element written the result is 0.
            int at = pos, last = 0;
            for (int i = 0; i < n && i < len && !arr->items[size_t(i)].isNull(); i++) {
                last = fillRec(arr->items[size_t(i)], e, out, at);
                at += last;
            }
            return n * last;
        }
        default: failType(t);
    }
}

void ShaderManager::fillGlobals(shader::Buffers& buf, const hxsl::RuntimeShader& s) {
    for (int stage = 0; stage < 2; stage++) {
        const hxsl::RuntimeShaderData& d = stage == 0 ? *s.vertex : *s.fragment;
        std::vector<float>& out = stage == 0 ? buf.vertex.globals : buf.fragment.globals;
        // The program's own list drives the loop, so values in the map that it does not use cost
        // nothing, and one it needs but cannot find stops the fill with an error.
        for (const hxsl::AllocGlobal* g = d.globals.get(); g; g = g->next.get()) {
            auto it = globals->map.find(g->gid);
            if (it != globals->map.end()) {
                fillRec(it->second, g->type, out, g->pos);
                continue;
            }
            // Constants belong to the program rather than to the map, so their absence there is
            // expected; for another path, or without constants, it is an error.
            if (g->path != "__consts__" || !d.consts) missingGlobal(g->path);
            // The program's own constants, written as the float array they are declared as.
            const std::vector<double>& c = *d.consts;
            // A fixed declared size caps the copy: 6 constants declared as an array of 4 write 4
            // floats.
            int n = g->type.kind == hxsl::TypeKind::TArray && !g->type.arraySize().isVar
                        ? std::min(int(c.size()), g->type.arraySize().n)
                        : int(c.size());
            put(out, g->pos, n);
            for (int i = 0; i < n; i++) out[size_t(g->pos + i)] = float(c[size_t(i)]);
        }
    }
}

void ShaderManager::fillParams(shader::Buffers& buf, const hxsl::RuntimeShader& s, const hxsl::ShaderList* shaders) {
    // The table is a member so that its storage is reused from call to call. It holds plain
    // pointers that are refilled on each call, and the caller's list keeps the shaders alive
    // meanwhile.
    std::vector<hxsl::Shader*>& byPos = shadersByPos_;
    byPos.assign(1, nullptr);  // position 0: the output shader, which has no parameters
    // A shader's index here must equal the instance number stored in the program's parameters,
    // which is why the order of the list matters.
    for (const hxsl::ShaderList* l = shaders; l; l = l->next.get()) byPos.push_back(l->s.get());
    for (int stage = 0; stage < 2; stage++) {
        const hxsl::RuntimeShaderData& d = stage == 0 ? *s.vertex : *s.fragment;
        shader::ShaderBuffers& b = stage == 0 ? buf.vertex : buf.fragment;
        for (const hxsl::AllocParam* p = d.params.get(); p; p = p->next.get()) {
            // Plain floats are read straight from the shader, without building a value. Integers
            // and per-object globals take the general path below.
            if (!p->perObjectGlobal && p->type.kind == hxsl::TypeKind::TFloat) {
                hxsl::Shader* sh = shaderAt(byPos, p->instance);
                if (!sh) rt::throwError(rt::String("Missing shader for ") + p->name);
                put(b.params, p->pos, 1);
                b.params[size_t(p->pos)] = float(sh->getParamFloatValue(p->index));
                continue;
            }
            if (!p->perObjectGlobal && fillObjectParam(*p, byPos, b.params)) continue;
            hxsl::Shader* owner = nullptr;
            rt::Value v = paramValue(*p, byPos, *globals, &owner);
            // owner is set only when a shader supplied the value, so this error can name it; a
            // null global is not reported here.
            if (v.isNull() && owner) missingParam(*owner, *p);
            fillRec(v, p->type, b.params, p->pos);
        }
        // One counter runs through both lists, so cube textures follow the 2D ones: after three 2D
        // textures the first cube map takes slot 3. It starts again at 0 for the other stage.
        size_t slot = 0;
        for (int cube = 0; cube < 2; cube++) {
            for (const hxsl::AllocParam* p = cube ? d.texturesCube.get() : d.textures2D.get(); p; p = p->next.get()) {
                rt::Ref<mat::Texture> t;
                rt::Object* o = nullptr;
                hxsl::Shader* sh = p->perObjectGlobal ? nullptr : shaderAt(byPos, p->instance);
                // Shaders that give the texture as an object avoid the value path. Per-object
                // globals have no shader here and go to the other branch, as does a missing
                // shader, for which paramValue throws.
                if (sh && sh->getParamObject(p->index, o)) {
                    if (!o && STRICT) missingParam(*sh, *p);
                    t = static_cast<mat::Texture*>(o);
                } else {
                    hxsl::Shader* owner = nullptr;
                    rt::Value v = paramValue(*p, byPos, *globals, &owner);
                    if (v.isNull() && owner && STRICT) missingParam(*owner, *p);
                    t = v.as<mat::Texture>();
                }
                if (!t) t = cube ? mat::Texture::defaultCubeTexture() : mat::Texture::fromColor(0xFF00FF);
                if (b.tex.size() <= slot) b.tex.resize(slot + 1);
                b.tex[slot++] = std::move(t);
            }
        }
    }
}

}  // namespace h3d::pass
