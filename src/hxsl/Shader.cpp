/*
 * Binds a shader object to its class's shared program and picks the specialised instance that fits
 * its constants. Construction searches the class records for a description and leaves the parsed
 * result on the class that owns the text. Later, a subclass's updateConstants packs its per-object
 * constants into constBits, and updateConstantsFinal ORs in those read from Globals. The finished
 * word is the key into the shared instance cache.
 */
#include "hxsl/Shader.h"

#include <string>

#include "h3d/mat/Texture.h"
#include "hxsl/Tools.h"
#include "rt/Reflect.h"
#include "rt/Error.h"

namespace hxsl {

QV_REFLECT(Shader, "hxsl.Shader") {
    b.field("priority", &Shader::priority);
    b.field("shader", &Shader::shader);
    b.field("instance", &Shader::instance);
    b.field("constBits", &Shader::constBits);
    b.field("constModified", &Shader::constModified);
    b.method("setPriority", &Shader::setPriority);
}

namespace {
// Takes 64 bits so that an unsigned bound such as 4294967295 prints as itself and not as -1.
rt::String num(int64_t v) { return rt::String(std::to_string(v)); }
}  // namespace

void Shader::construct() {
    priority = 0;
    initialize();
}

void Shader::initialize() {
    // Raised before the early return, so a call that finds the shader already set still marks the
    // constants as modified.
    constModified = true;
    if (shader) return;
    const rt::ClassInfo* cl = getClass();
    shader = rt::fromValue<rt::Ref<SharedShader>>(cl->getStatic("_SHADER"));
    if (shader) return;
    // The statics are found through the base records, so the class that carries the description
    // also carries the shared shader.
    const rt::ClassInfo* owner = cl;
    rt::String src;
    while (owner) {
        src = rt::fromValue<rt::String>(owner->getStatic("SRC"));
        if (!src.isNull()) break;
        owner = owner->super();
    }
    if (!owner) rt::throwError(rt::Value(cl->name() + " has no shader source"));
    shader = rt::fromValue<rt::Ref<SharedShader>>(owner->getStatic("_SHADER"));
    if (!shader) {
        shader = rt::create<SharedShader>(src);
        // Stored on the class that supplied the text, not on cl, so sibling classes inheriting
        // that text reach the same SharedShader and its instance cache.
        owner->setStatic("_SHADER", rt::Value(shader));
    }
}

rt::Value Shader::getParamValue(int) { rt::throwError("assert"); }
double Shader::getParamFloatValue(int) { rt::throwError("assert"); }
bool Shader::getParamObject(int, rt::Object*&) { return false; }
void Shader::updateConstants(Globals&) { rt::throwError("assert"); }

rt::String Shader::toString() const { return getClass()->name(); }

void Shader::checkConstRange(const char* name, int value, int max) {
    // Cast to unsigned, a negative value becomes huge and fails the same test: with max 7, 0 to 7
    // pass, while 8 and -1 fail.
    if (uint32_t(value) > uint32_t(max))
        rt::throwError(rt::Value(rt::String(name) + " is out of range " + num(value) + ">" + num(max)));
}

// Only ORs bits in and clears none, so on entry constBits must hold the per-object constants and
// zeros at the positions of the global ones.
void Shader::updateConstantsFinal(Globals& globals) {
    for (ShaderConst* c = shader->consts.get(); c; c = c->next.get()) {
        if (c->globalId == 0) continue;
        auto it = globals.map.find(c->globalId);
        // An unset global reads as null, which leaves the constant's bits at zero: 0 for an Int,
        // false for a Bool.
        rt::Value value = it == globals.map.end() ? rt::Value() : it->second;
        const ShaderVar& v = *c->v;
        switch (v.type.kind) {
            case TypeKind::TInt: {
                int iv = value.isNull() ? 0 : rt::fromValue<int>(value);
                // Shifting a 32-bit value by 32 is undefined, so the full width is handled apart
                // here and in the test below. With 4 bits max is 15; 16 >> 4 is 1 and fails, as
                // does a negative value.
                uint32_t max = c->bits >= 32 ? 0xFFFFFFFFu : (1u << c->bits) - 1;
                if (c->bits < 32 && (uint32_t(iv) >> c->bits) != 0)
                    rt::throwError(rt::Value("Constant " + v.name + " is outside range (" + num(iv) + " > " +
                                             num(max) + ")"));
                constBits |= int(uint32_t(iv) << c->pos);
                break;
            }
            case TypeKind::TBool:
                if (!value.isNull() && rt::fromValue<bool>(value)) constBits |= 1 << c->pos;
                break;
            case TypeKind::TChannel: {
                if (value.isNull()) break;
                auto tex = rt::fromValue<rt::Ref<h3d::mat::Texture>>(rt::getField(value, "texture"));
                Channel sel = Channel::Unknown;
                if (tex) {
                    rt::Value ch = rt::getField(value, "channel");
                    // An explicit channel wins. Without one, only a native-format texture has a
                    // default, chosen by the size n of the declared type.
                    if (!ch.isNull()) sel = rt::fromValue<Channel>(ch);
                    if (sel == Channel::Unknown) {
                        bool native = tex->format == h3d::mat::Texture::nativeFormat;
                        if (v.type.n == 1 && native) sel = Channel::PackedFloat;
                        else if (v.type.n == 3 && native) sel = Channel::PackedNormal;
                        else rt::throwError(rt::Value("Constant " + v.name + " does not define channel select value"));
                    }
                }
                // The low three bits hold the selector and the bits above them the texture's index
                // in this link, so index 2 contributes 16 | sel.
                constBits |= ((globals.allocChannelID(tex) << 3) | int(sel)) << c->pos;
                break;
            }
            default: rt::throwError("assert");
        }
    }
    // Comparing `instance` as well makes an instance replaced from outside count as a change, even
    // when bits and shared shader are the same.
    if (instance.get() == chosen_ && chosen_ && chosenBits_ == constBits && chosenFrom_ == shader) return;
    auto it = shader->instanceCache.find(constBits);
    instance = it != shader->instanceCache.end() ? it->second : shader->makeInstance(constBits);
    chosenFrom_ = shader;
    chosen_ = instance.get();
    chosenBits_ = constBits;
}

}  // namespace hxsl
