// Shader classes: one parsed description per class shared by its objects and subclasses, constant
// bits and their instances, parameters by name and index, globals and channels, the sorted shader
// list, the tree copy, and the failure texts.
#include <gtest/gtest.h>

#include "failure.h"
#include "shared/hxsl_trees.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Texture.h"
#include "hxsl/Serial.h"
#include "hxsl/Shader.h"
#include "hxsl/ShaderList.h"
#include "hxsl/Tools.h"
#include "rt/Reflect.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace hxsl_shader_test {

using namespace hxsl;
using rt::Ref;
using test::failure;

namespace {

const Type FLOAT(TypeKind::TFloat), INT(TypeKind::TInt), BOOL(TypeKind::TBool);
const Type VEC4 = Type::tvec(4, VecType::VFloat);

// The flag and the list are set together, and only when q holds something, so a variable built
// without qualifiers keeps both at their defaults.
Ref<ShaderVar> var(int id, const char* name, Type t, VarKind k, std::vector<VarQualifier> q = {}) {
    auto v = ShaderVar::make(id, name, t, k);
    if (!q.empty()) {
        v->hasQualifiers = true;
        v->qualifiers = std::move(q);
    }
    return v;
}

// test.shader.Tint: params amount, scale : Float, useTex : Bool const, mode : Int const (max 5),
// globals { time : Float, flag : Bool const, level : Int const (max 3) }, out : Vec4, and
// fragment() { if( useTex ) out = vec4(amount * scale) }.
rt::String tintDescription() {
    // The description uses negative ids, each distinct within the tree. Parsing gives the shared
    // description new ones, which is why a later test expects vars[0]->id to be above 0.
    auto amount = var(-1, "amount", FLOAT, VarKind::Param);
    auto scale = var(-2, "scale", FLOAT, VarKind::Param);
    auto useTex = var(-3, "useTex", BOOL, VarKind::Param, {VarQualifier(QualKind::Const)});
    // A maximum sets the width of the constant: values up to 5 need three bits, so mode takes bits
    // 1 to 3 after useTex.
    auto mode = var(-4, "mode", INT, VarKind::Param, {VarQualifier::constMax(5)});
    auto time = var(-6, "time", FLOAT, VarKind::Global);
    auto flag = var(-7, "flag", BOOL, VarKind::Global, {VarQualifier(QualKind::Const)});
    auto level = var(-8, "level", INT, VarKind::Global, {VarQualifier::constMax(3)});
    auto global = var(-5, "global", Type::tstruct({time, flag, level}), VarKind::Global);
    // The structure type is built from the fields, so their links back to it can only be set once
    // global exists. The tests look these fields up by the paths global.time, global.flag and
    // global.level.
    for (auto& f : global->type.fields()) f->parent = global.get();
    auto out = var(-9, "out", VEC4, VarKind::Output);
    auto fref = var(-10, "fragment", Type::tfun({FunType{Type(), {}}}), VarKind::Function);
    auto mul = ShaderExpr::binop(BinopKind::OpMult, ShaderExpr::tvar(amount), ShaderExpr::tvar(scale), FLOAT);
    auto assign = ShaderExpr::binop(BinopKind::OpAssign, ShaderExpr::tvar(out),
                                    ShaderExpr::call(ShaderExpr::tglobal(TGlobal::Vec4, Type()), {mul}, VEC4), VEC4);
    auto f = rt::create<ShaderFunction>();
    f->kind = FunctionKind::Fragment;
    f->ref = fref;
    // The if is the sole statement and has no else branch. ConstantBitsChooseInstances depends on
    // this: with useTex true, the specialised body comes down to the bare assignment.
    f->expr = ShaderExpr::block({ShaderExpr::tif(ShaderExpr::tvar(useTex), assign, nullptr)});
    auto t = rt::create<ShaderTree>();
    t->name = "test.shader.Tint";
    // The order here fixes the parameter indices: amount 0, scale 1, useTex 2, mode 3.
    // Tint::getParamValue has to follow the same order, while global, out and fragment take no
    // index.
    t->vars = {amount, scale, useTex, mode, global, out, fref};
    t->funs = {f};
    return Serial::write(*t);
}

// What a generated shader class looks like: one field per parameter, constants included.
class Tint : public Shader {
    // The bit layout in updateConstants and the indices in the getters are written by hand and
    // must agree with tintDescription. A change to the order or the maximum of a constant there
    // needs the same change here.
    QV_CLASS(Tint, Shader)
public:
    // SRC must be filled before the first Tint is created, so the tests start with setUp. The
    // objects then share the description held in _SHADER.
    static inline rt::String SRC;
    static inline Ref<SharedShader> _SHADER;

    double amount = 1, scale = 1;
    bool useTex = false;
    int mode = 0;

    // Constants answer here too, as bool and int values. An index past the last parameter gives a
    // null value instead of a failure.
    rt::Value getParamValue(int index) override {
        switch (index) {
            case 0: return rt::Value(amount);
            case 1: return rt::Value(scale);
            case 2: return rt::Value(useTex);
            case 3: return rt::Value(mode);
            default: return rt::Value();
        }
    }
    // Only the two Float parameters have an answer; useTex, mode and unknown indices give 0.
    double getParamFloatValue(int index) override { return index == 0 ? amount : index == 1 ? scale : 0; }
    void updateConstants(Globals& globals) override {
        // The bits are built up with |=, so they must start from zero or those of an earlier call
        // would stay set. With useTex true and mode 2 the class's own part is 1 | 4 = 5.
        constBits = 0;
        if (useTex) constBits |= 1 << 0;
        // The check must come before the shift. Three bits hold at most 7, and a mode of 9 would
        // become 18, which sets bit 4, the place of global.flag.
        checkConstRange("mode", mode, 7);
        constBits |= mode << 1;
        // Runs last, since it adds the global constants above the class's own bits and chooses the
        // instance that matches the complete value.
        updateConstantsFinal(globals);
    }
};

// A subclass without a description of its own.
class TintChild : public Tint {
    QV_CLASS(TintChild, Tint)
};

// A class whose description declares nothing it must override.
class Bare : public Shader {
    // Neither getParamValue nor updateConstants is overridden, so calls reach the versions in
    // Shader, which FailureTexts expects to end in "assert".
    QV_CLASS(Bare, Shader)
public:
    static inline rt::String SRC;
    static inline Ref<SharedShader> _SHADER;
};

// A class with one channel constant read from the globals: chanSrc : Channel (1 component).
class Chan : public Shader {
    QV_CLASS(Chan, Shader)
public:
    static inline rt::String SRC;
    static inline Ref<SharedShader> _SHADER;
    // The class has no constants of its own, so whatever ends up in constBits was packed from the
    // global chanSrc by updateConstantsFinal.
    void updateConstants(Globals& globals) override {
        constBits = 0;
        updateConstantsFinal(globals);
    }
};

class NoSource : public Shader {
    // There is no SRC member to find, so creating an object is already the failure that
    // FailureTexts checks.
    QV_CLASS(NoSource, Shader)
};

// Reserves global id 0 before any description is browsed, and sets the sources once.
void setUp() {
    static bool done = false;
    // The guard lets each test call setUp first, whether the tests run together, alone or in
    // another order.
    if (done) return;
    done = true;
    Globals::allocID("test.first");
    Tint::SRC = tintDescription();
    auto bare = rt::create<ShaderTree>();
    // The tree has a name and nothing else: no variables and no functions.
    bare->name = "test.shader.Bare";
    Bare::SRC = Serial::write(*bare);
    auto chan = rt::create<ShaderTree>();
    chan->name = "test.shader.Chan";
    // chanSrc is a global outside any structure, so its path is the plain name that the channel
    // test passes to Globals::set.
    chan->vars = {var(-1, "chanSrc", Type::channel(1), VarKind::Global)};
    Chan::SRC = Serial::write(*chan);
}

// Five Int constants without a maximum: 8 bits each.
rt::String wideDescription() {
    // Five times 8 bits makes 40, more than the 32 available. The variables share the name c but
    // have the distinct ids -1 to -5.
    auto t = rt::create<ShaderTree>();
    t->name = "test.Wide";
    for (int k = 0; k < 5; k++)
        t->vars.push_back(var(-1 - k, "c", INT, VarKind::Param, {VarQualifier(QualKind::Const)}));
    return Serial::write(*t);
}

// An instance has its own copies of the variables, and its params map is keyed by the ids of those
// copies. A test must therefore find the copy by name first; null means that the instance has no
// such variable.
Ref<ShaderVar> paramCopy(const ShaderInstance& inst, const char* name) {
    for (auto& v : inst.shader->vars)
        if (v->name == rt::String(name)) return v;
    return nullptr;
}

}  // namespace

// The field names registered here are what rt::setField and rt::getField resolve, and the
// constructor entry is what rt::createInstance needs to make a Tint by name.
QV_REFLECT(Tint, "test.shader.Tint") {
    b.constructor<>();
    b.field("amount", &Tint::amount);
    b.field("scale", &Tint::scale);
    b.field("useTex", &Tint::useTex);
    b.field("mode", &Tint::mode);
    b.staticField("SRC", &Tint::SRC);
    b.staticField("_SHADER", &Tint::_SHADER);
}
// No static fields are listed for the subclass, yet its objects are expected to carry the
// description of Tint.
QV_REFLECT(TintChild, "test.shader.TintChild") { b.constructor<>(); }
// No constructor is registered; the tests make this class with rt::create and not by name.
QV_REFLECT(Bare, "test.shader.Bare") {
    b.staticField("SRC", &Bare::SRC);
    b.staticField("_SHADER", &Bare::_SHADER);
}
QV_REFLECT(Chan, "test.shader.Chan") {
    b.staticField("SRC", &Chan::SRC);
    b.staticField("_SHADER", &Chan::_SHADER);
}
QV_REFLECT(NoSource, "test.shader.NoSource") {}

TEST(HxslShader, ObjectsAndSubclassesShareOneDescription) {
    setUp();
    auto a = rt::create<Tint>(), b = rt::create<Tint>();
    ASSERT_TRUE(a->shader);
    // These compare references, so they check that it is one and the same object and not merely an
    // equal description.
    EXPECT_EQ(a->shader, b->shader);
    EXPECT_EQ(a->shader, Tint::_SHADER);
    EXPECT_TRUE(a->constModified);
    EXPECT_EQ(a->priority, 0);
    auto c = rt::create<TintChild>();
    EXPECT_EQ(c->shader, a->shader);
    EXPECT_EQ(c->toString().utf8(), "test.shader.TintChild");
    // Made by name through the class record as well.
    auto d = rt::createInstance(rt::resolveClass("test.shader.Tint"), {});
    EXPECT_EQ(static_cast<Tint*>(d.get())->shader, a->shader);
    EXPECT_EQ(a->shader->data->name.utf8(), "test.shader.Tint");
    // The shader cache makes its own from the empty text and fills it itself.
    auto empty = rt::create<SharedShader>(rt::String(""));
    EXPECT_FALSE(empty->data);
    EXPECT_FALSE(empty->consts);
}

TEST(HxslShader, ConstantsTakeConsecutiveBitsAndGlobalsTheirPaths) {
    setUp();
    // The Tint is gone after this statement, and s keeps the description alive. Bits follow the
    // order of declaration: useTex bit 0, mode bits 1 to 3, flag bit 4, level bits 5 and 6, as a
    // maximum of 3 needs two.
    auto s = rt::create<Tint>()->shader;
    // Head first: the last declared constant.
    hxtest::expectConsts(s->consts.get(), {{"level", 5, 2, true}, {"flag", 4, 1, true}, {"mode", 1, 3, false}, {"useTex", 0, 1, false}});
    // time counts as a global although it is not constant and takes no bits.
    ASSERT_EQ(s->globals.size(), 3u);
    EXPECT_EQ(s->globals[0]->globalId, Globals::allocID("global.time"));
    EXPECT_EQ(s->globals[2]->globalId, Globals::allocID("global.level"));
    // ALL leads from an id back to its path, the reverse of allocID.
    EXPECT_EQ(Globals::ALL()[size_t(s->globals[1]->globalId)].utf8(), "global.flag");
    EXPECT_GT(s->data->vars[0]->id, 0);  // fresh run-time ids
}

TEST(HxslShader, ParametersByNameAndIndex) {
    setUp();
    auto a = rt::create<Tint>();
    // The value wraps the object itself, so fields set through o are seen by a->updateConstants
    // below.
    rt::Value o(a);
    EXPECT_TRUE(rt::setField(o, "amount", rt::Value(0.25)));
    EXPECT_TRUE(rt::setField(o, "mode", rt::Value(3)));
    EXPECT_EQ(rt::getField(o, "amount").toString().utf8(), "0.25");
    EXPECT_EQ(rt::fromValue<int>(rt::getField(o, "mode")), 3);
    Globals g;
    // The instance is chosen here, so this has to run before its params can be read.
    a->updateConstants(g);
    ASSERT_TRUE(a->instance);
    auto& inst = *a->instance;
    // Indices count the description's parameters in order, constants included.
    struct Row { const char* name; int index; };
    for (Row r : {Row{"amount", 0}, Row{"scale", 1}, Row{"useTex", 2}, Row{"mode", 3}}) {
        auto v = paramCopy(inst, r.name);
        ASSERT_TRUE(v) << r.name;
        ASSERT_TRUE(inst.params.count(v->id)) << r.name;
        EXPECT_EQ(inst.params.at(v->id), r.index) << r.name;
    }
    // Only the four parameters are entered; the global structure, the output and the function are
    // not.
    EXPECT_EQ(inst.params.size(), 4u);
    EXPECT_EQ(a->getParamFloatValue(0), 0.25);
    EXPECT_EQ(a->getParamFloatValue(2), 0);
    EXPECT_EQ(rt::fromValue<int>(a->getParamValue(3)), 3);
    EXPECT_TRUE(a->getParamValue(4).isNull());
}

TEST(HxslShader, ConstantBitsChooseInstances) {
    setUp();
    auto a = rt::create<Tint>(), b = rt::create<Tint>();
    // The cache belongs to the shared description, so other tests may have filled it already. The
    // final count of two more holds only while no earlier test has asked for these same two sets
    // of bits.
    size_t cached = a->shader->instanceCache.size();
    Globals g;
    a->useTex = true;
    a->mode = 2;
    a->updateConstants(g);
    // The value is 5. The globals flag and level are not set yet and add nothing.
    EXPECT_EQ(a->constBits, 1 | 2 << 1);
    b->useTex = true;
    b->mode = 2;
    b->updateConstants(g);
    EXPECT_EQ(a->instance, b->instance);
    g.set("global.flag", rt::Value(true));
    g.set("global.level", rt::Value(3));
    b->updateConstants(g);
    // With the globals set the value is 1 + 4 + 16 + 96 = 117.
    EXPECT_EQ(b->constBits, 1 | 2 << 1 | 1 << 4 | 3 << 5);
    // Only b was updated after the globals changed, so a still has the instance for 5.
    EXPECT_NE(a->instance, b->instance);
    EXPECT_NE(a->instance->id, b->instance->id);
    // The instance's tree is specialised (the if on the true constant leaves its assignment, the
    // one statement of the body) and has fresh variables.
    auto body = a->instance->shader->funs[0]->expr;
    EXPECT_EQ(body->kind, ExprKind::TBinop);
    EXPECT_EQ(body->op.kind, BinopKind::OpAssign);
    EXPECT_EQ(b->instance->shader->funs[0]->expr->kind, ExprKind::TBinop);
    EXPECT_NE(a->instance->shader->vars[0].get(), a->shader->data->vars[0].get());
    // Three updates add two entries, because the second one found the instance for 5 in the cache.
    EXPECT_EQ(a->shader->instanceCache.size(), cached + 2);
}

TEST(HxslShader, ChannelConstantsPackTextureAndSelection) {
    setUp();
    auto s = rt::create<Chan>();
    Globals g;
    s->updateConstants(g);  // unset: nothing packed
    EXPECT_EQ(s->constBits, 0);
    auto tex = [] {
        auto t = rt::createEmpty<h3d::mat::Texture>();
        // The format decides what a missing channel means. With the native format it packs as
        // PackedFloat; with the BGRA texture below the update fails.
        t->format = h3d::mat::Texture::nativeFormat;
        return t;
    };
    auto other = tex(), t1 = tex(), t2 = tex();
    other->format = hxd::PixelFormat::BGRA;
    // Builds the form in which a channel global is given: an object with the fields texture and
    // channel, where either may be null.
    auto record = [](Ref<h3d::mat::Texture> t, rt::Value ch) {
        auto r = rt::create<rt::Anon>();
        r->set("texture", rt::Value(t));
        r->set("channel", ch);
        return rt::Value(r);
    };
    struct Row { rt::Value v; int bits; };
    // The low three bits hold the selection and the channel id sits above them. Ids are given on
    // first use: the null texture gets 0, t1 gets 1 and t2 gets 2, so the last row finds t1 at 1
    // again.
    std::vector<Row> rows = {
        {record(nullptr, rt::Value()), (0 << 3) | int(Channel::Unknown)},
        {record(t1, rt::toValue(Channel::G)), (1 << 3) | int(Channel::G)},
        {record(t2, rt::Value()), (2 << 3) | int(Channel::PackedFloat)},
        {record(t1, rt::toValue(Channel::Unknown)), (1 << 3) | int(Channel::PackedFloat)},
    };
    // The rows share one Globals, so ids carry over from row to row and the order of the table
    // matters.
    for (auto& r : rows) {
        g.set("chanSrc", r.v);
        s->updateConstants(g);
        EXPECT_EQ(s->constBits, r.bits);
    }
    EXPECT_EQ(g.maxChannels, 3);
    g.set("chanSrc", record(other, rt::Value()));
    EXPECT_EQ(failure([&] { s->updateConstants(g); }), "Constant chanSrc does not define channel select value");
}

TEST(HxslShader, FailureTexts) {
    setUp();
    Globals g;
    auto t = rt::create<Tint>();
    struct Row { std::function<void()> f; const char* text; };
    // The rows share t and g and run in order: the second leaves mode at 9, so the third puts it
    // back to 0 before it can reach the check of global.level. A negative level gives the same
    // text as one that is too large.
    std::vector<Row> rows = {
        {[] { rt::create<NoSource>(); }, "test.shader.NoSource has no shader source"},
        {[&] { t->mode = 9; t->updateConstants(g); }, "mode is out of range 9>7"},
        {[&] { t->mode = 0; g.set("global.level", rt::Value(5)); t->updateConstants(g); },
         "Constant level is outside range (5 > 3)"},
        {[&] { g.set("global.level", rt::Value(-1)); t->updateConstants(g); },
         "Constant level is outside range (-1 > 3)"},
        {[] { rt::create<SharedShader>(wideDescription()); }, "test.Wide constants need more than 32 bits"},
        {[] { rt::create<Bare>()->getParamValue(0); }, "assert"},
        {[] { Globals g2; rt::create<Bare>()->updateConstants(g2); }, "assert"},
    };
    for (auto& r : rows) EXPECT_EQ(failure(r.f), r.text);
}

TEST(HxslGlobals, IdsAndChannels) {
    int a = Globals::allocID("test.path.a");
    // Ids are handed out in sequence, so this holds only if both paths are new here. Other code in
    // the process must not use them first.
    EXPECT_EQ(Globals::allocID("test.path.b"), a + 1);
    EXPECT_EQ(Globals::allocID("test.path.a"), a);
    EXPECT_EQ(Globals::MAP().at("test.path.b"), a + 1);
    Globals g;
    g.set("test.path.a", rt::Value(4));
    // The map of a Globals is keyed by id, not by path.
    EXPECT_EQ(rt::fromValue<int>(g.map.at(a)), 4);

    std::vector<Ref<h3d::mat::Texture>> tex;
    // One texture more than the eight ids that the table can give out.
    for (int i = 0; i < 9; i++) tex.push_back(rt::createEmpty<h3d::mat::Texture>());
    EXPECT_EQ(g.allocChannelID(tex[0]), 0);
    EXPECT_EQ(g.allocChannelID(tex[1]), 1);
    // A texture that already has an id gets it again, so maxChannels stays at 2.
    EXPECT_EQ(g.allocChannelID(tex[0]), 0);
    EXPECT_EQ(g.maxChannels, 2);
    for (int i = 2; i < 8; i++) EXPECT_EQ(g.allocChannelID(tex[size_t(i)]), i);
    EXPECT_EQ(failure([&] { g.allocChannelID(tex[8]); }), "Too many unique channels");
    // Only the count is reset. Entries past it no longer matter, so tex[8] takes id 0, which
    // tex[0] had.
    g.maxChannels = 0;  // a new link reuses the table
    EXPECT_EQ(g.allocChannelID(tex[8]), 0);
}

TEST(HxslShaderList, AddSortKeepsPriorityOrder) {
    setUp();
    auto make = [](int p) {
        auto s = rt::create<Tint>();
        s->setPriority(p);
        return s;
    };
    auto s0 = make(0), s1 = make(1), s2 = make(2);
    // An empty list is a null reference, which addSort accepts and turns into a first node.
    Ref<ShaderList> l;
    // The result must be stored each time because the head can change: s2 comes first, then s0
    // goes in front of it.
    for (auto& s : {s2, s0, s1}) l = ShaderList::addSort(s, l);
    // n has the same priority as s1 and is expected before it, so a new shader goes ahead of its
    // equals. The head stays s0, hence the unchanged return value.
    auto n = make(1);
    EXPECT_EQ(ShaderList::addSort(n, l), l);
    std::vector<Shader*> order;
    for (ShaderList* x = l.get(); x; x = x->next.get()) order.push_back(x->s.get());
    EXPECT_EQ(order, (std::vector<Shader*>{s0.get(), n.get(), s1.get(), s2.get()}));
    // A priority below all others gives a new head that links to the old list, while l still
    // refers to the old head.
    auto first = make(-1);
    auto head = ShaderList::addSort(first, l);
    EXPECT_EQ(head->s, first);
    EXPECT_EQ(head->next, l);
}

TEST(HxslClone, CopiesVariablesAndParentLinks) {
    auto x = var(-1, "x", FLOAT, VarKind::Input), y = var(-2, "y", FLOAT, VarKind::Input);
    auto in = var(-3, "input", Type::tstruct({x, y}), VarKind::Input, {VarQualifier(QualKind::Private)});
    x->parent = in.get();
    y->parent = in.get();
    // The array size refers to the variable x, so the copy must refer to the copied x and not to
    // this one.
    auto arr = var(-4, "arr", Type::array(FLOAT, SizeDecl::svar(x)), VarKind::Param);
    auto f = rt::create<ShaderFunction>();
    f->ref = var(-5, "vertex", Type::tfun({FunType{Type(), {}}}), VarKind::Function);
    // y is not in the vars of the tree. It is reached through the structure and through this body,
    // and both must end up at the same copy.
    f->expr = ShaderExpr::block({ShaderExpr::tvar(y)});
    auto t = rt::create<ShaderTree>();
    t->name = "test.Clone";
    t->vars = {x, in, arr};  // a field first: its structure is copied through the parent link
    t->funs = {f};

    auto c = Clone::shaderData(*t);
    EXPECT_EQ(c->name.utf8(), "test.Clone");
    auto cin = c->vars[1];
    ASSERT_EQ(cin->type.fields().size(), 2u);
    EXPECT_EQ(cin->type.fields()[0], c->vars[0]);
    EXPECT_NE(cin.get(), in.get());
    // The original has id -3; a positive id shows that the copy received a new one.
    EXPECT_GT(cin->id, 0);
    for (auto& fld : cin->type.fields()) EXPECT_EQ(fld->parent, cin.get());
    EXPECT_TRUE(cin->hasQualifiers);
    EXPECT_EQ(c->vars[2]->type.arraySize().v, c->vars[0]);
    EXPECT_EQ(c->funs[0]->expr->list[0]->v, cin->type.fields()[1]);
    EXPECT_NE(c->funs[0]->expr.get(), f->expr.get());
}

}  // namespace hxsl_shader_test
