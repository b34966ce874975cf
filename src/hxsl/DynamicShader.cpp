/*
 * Lays out storage for a shader's parameters from its shared data and reads it back by index or by
 * name. construct walks the variables once: a top-level parameter gets a slot in values, and a
 * leaf gets an access path whose position in accesses is its index. getParamValue follows that
 * path on each read, so a value stored by name through hscriptSet is seen by index too.
 * updateConstants reads through the same paths to pack constBits, then hands over to
 * updateConstantsFinal.
 */
#include "hxsl/DynamicShader.h"

#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "hxsl/Tools.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace hxsl {

QV_REFLECT(DynamicShader, "hxsl.DynamicShader") {
    b.constructor<rt::Ref<SharedShader>>();
    b.method("hscriptGet", &DynamicShader::hscriptGet);
    b.method("hscriptSet", &DynamicShader::hscriptSet);
}

namespace {

rt::Value initialValue(const Type& t) {
    switch (t.kind) {
        case TypeKind::TInt: return rt::Value(0);
        case TypeKind::TFloat: return rt::Value(0.0);
        case TypeKind::TBool: return rt::Value(false);
        // Vectors and matrices are created afresh per call, so two parameters do not start out
        // sharing one mutable object.
        case TypeKind::TVec: return rt::Value(rt::create<h3d::Vector>());
        case TypeKind::TMat3:
        case TypeKind::TMat4:
        case TypeKind::TMat3x4: {
            auto m = rt::create<h3d::Matrix>();
            m->identity();
            return rt::Value(m);
        }
        default: return rt::Value();
    }
}

}  // namespace

void DynamicShader::construct(rt::Ref<SharedShader> s) {
    shader = std::move(s);
    Super::construct();  // the description lookup finds `shader` set
    for (auto& v : shader->data->vars) addVarIndex(*v);
}

// Recurses through structs: access and owner are null at top level; for a field they give the path
// so far and the object that holds it. A first parameter p with fields a and b adds one object to
// values and the paths {0, [a]} and {0, [b]} to accesses.
void DynamicShader::addVarIndex(const ShaderVar& v, const Access* access, rt::Anon* owner) {
    if (v.kind != VarKind::Param) return;
    int pos = int(values.size());
    Access a;
    if (access) a = *access;
    if (v.type.kind == TypeKind::TStruct) {
        rt::Ref<rt::Anon> o(new rt::Anon());
        if (access) {
            owner->set(v.name, rt::Value(o));
        } else {
            values.push_back(rt::Value(o));
            a = Access{pos, true, {}};
            varNames[v.name] = pos;
        }
        for (auto& f : v.type.fields()) {
            // The siblings share this one path, so the name is popped once the field's leaves have
            // copied it.
            a.fields.push_back(f->name);
            addVarIndex(*f, &a, o.get());
            a.fields.pop_back();
        }
        return;
    }
    rt::Value init = initialValue(v.type);
    if (access) {
        owner->set(v.name, init);
    } else {
        varNames[v.name] = pos;
        values.push_back(init);
        a = Access{pos, false, {}};
    }
    varIndexes[v.id] = int(accesses.size());
    accesses.push_back(a);
}

rt::Value DynamicShader::getParamValue(int index) {
    if (index < 0 || size_t(index) >= accesses.size()) return rt::Value();
    const Access& a = accesses[size_t(index)];
    rt::Value v = values[size_t(a.index)];
    if (a.hasFields)
        for (auto& f : a.fields) v = rt::getField(v, f);
    return v;
}

double DynamicShader::getParamFloatValue(int index) { return getParamValue(index).toFloat(); }

void DynamicShader::updateConstants(Globals& globals) {
    constBits = 0;
    for (ShaderConst* c = shader->consts.get(); c; c = c->next.get()) {
        if (c->globalId != 0) continue;
        auto it = varIndexes.find(c->v->id);
        rt::Value value = it == varIndexes.end() ? rt::Value(0) : getParamValue(it->second);
        switch (c->v->type.kind) {
            case TypeKind::TInt: {
                uint32_t iv = uint32_t(value.toInt());
                // With bits = 3, 7 passes and 8 throws; a negative value turns into a large
                // unsigned one and throws too. The test against 32 keeps the shift defined.
                if (c->bits < 32 && (iv >> c->bits) != 0) rt::throwError("Constant outside range");
                constBits |= int(iv << c->pos);
                break;
            }
            case TypeKind::TBool:
                if (value.isBool() ? value.asBool() : value.toInt() != 0) constBits |= int(1u << c->pos);
                break;
            case TypeKind::TChannel: rt::throwError(rt::Value("TODO:" + Tools::toString(c->v->type)));
            default: rt::throwError("assert");
        }
    }
    updateConstantsFinal(globals);
}

rt::String DynamicShader::toString() const {
    return "DynamicShader<" + (shader && shader->data ? shader->data->name : rt::String("null")) + ">";
}

rt::Value DynamicShader::hscriptGet(const rt::String& name) {
    auto it = varNames.find(name);
    if (it != varNames.end()) return values[size_t(it->second)];
    return rt::get(rt::Value(rt::Ref<DynamicShader>(this)), name);
}

rt::Value DynamicShader::hscriptSet(const rt::String& name, const rt::Value& value) {
    auto it = varNames.find(name);
    if (it != varNames.end()) {
        // A struct is replaced whole, and getParamValue then looks up its fields by name in the
        // new object.
        values[size_t(it->second)] = value;
    } else if (name == "priority") {
        priority = value.toInt();
    } else {
        rt::throwError(rt::Value(toString() + " has no parameter " + name));
    }
    return value;
}

}  // namespace hxsl
