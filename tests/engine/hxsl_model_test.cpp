// Shader syntax tree: type sizes and texts, constant bits, qualifiers, side effects, the printer's
// text of small hand-built shaders, and the stored description written and read back.
#include <gtest/gtest.h>

#include "global/Serializer.h"
#include "hxsl/Printer.h"
#include "hxsl/Serial.h"
#include "hxsl/Tools.h"
#include "rt/Error.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace hxsl_model_test {

using namespace hxsl;
using rt::Ref;

namespace {
// Types shared by the helpers and the cases below; a type without components is built from its
// kind alone, a vector needs a count and a component kind.
const Type FLOAT(TypeKind::TFloat);
const Type VEC3 = Type::tvec(3, VecType::VFloat);
const Type VEC4 = Type::tvec(4, VecType::VFloat);

// Sets only id, name, type and kind. Callers add the rest by hand: the parent link of a
// structure's field, or hasQualifiers together with the qualifiers list.
Ref<ShaderVar> var(int id, const char* name, Type t, VarKind k) { return ShaderVar::make(id, name, t, k); }
Ref<ShaderExpr> fconst(double f) { return ShaderExpr::tconst(Const::cfloat(f), FLOAT); }
std::string str(const rt::String& s) { return s.utf8(); }

// A structure variable input { position : Vec3, normal : Vec3 } with its fields' parent links.
Ref<ShaderVar> inputStruct(int id) {
    // The field ids are fixed at 12 and 13 whatever id the structure gets; the path test below
    // expects them as position@12 and normal@13.
    auto pos = var(12, "position", VEC3, VarKind::Input), nrm = var(13, "normal", VEC3, VarKind::Input);
    auto in = var(id, "input", Type::tstruct({pos, nrm}), VarKind::Input);
    // The links can be set only now, because the structure's type needs the fields before the
    // structure itself exists. The printer follows them to write input.position instead of
    // position.
    pos->parent = in.get();
    nrm->parent = in.get();
    return in;
}

// vertex(): output.position = vec4(input.position * scale, 1.0) with a constant and a loop.
Ref<ShaderTree> sampleShader() {
    auto in = inputStruct(-1);
    auto scale = var(-4, "scale", FLOAT, VarKind::Param);
    // The flag is kept beside the list, so both are set together here and for count below.
    scale->hasQualifiers = true;
    scale->qualifiers = {VarQualifier::range(0, 2.5), VarQualifier(QualKind::Private)};
    auto count = var(-5, "COUNT", Type(TypeKind::TInt), VarKind::Param);
    count->hasQualifiers = true;
    count->qualifiers = {VarQualifier::constMax(7)};
    auto out = var(-6, "outPos", VEC4, VarKind::Output);
    auto i = var(-7, "i", Type(TypeKind::TInt), VarKind::Local);
    // The variable that stands for the function itself: its type is one overload without arguments
    // that returns Void. The function object refers to it through ref.
    auto vref = var(-8, "vertex", Type::tfun({FunType{Type(), {}}}), VarKind::Function);
    // The very object held by the structure's type, not a copy. The read-back test relies on this
    // when it compares the field and its use by pointer.
    auto pos = in->type.fields()[0];
    auto mul = ShaderExpr::binop(BinopKind::OpMult, ShaderExpr::tvar(pos), ShaderExpr::tvar(scale), VEC3);
    // The product is the node given a source position here, so the read-back test can check that
    // hasPos and p both survive storing.
    mul->hasPos = true;
    mul->p = {10, 24, "h3d/shader/Sample.hx"};
    // The callee carries the default type, Void; the result type Vec4 belongs to the call node.
    auto ctor = ShaderExpr::call(ShaderExpr::tglobal(TGlobal::Vec4, Type()), {mul, fconst(1)}, VEC4);
    auto assign = ShaderExpr::binop(BinopKind::OpAssign, ShaderExpr::tvar(out), ctor, VEC4);
    // The interval forms the loop's range and prints as 0 ... COUNT; its end is a variable rather
    // than a literal.
    auto range = ShaderExpr::binop(BinopKind::OpInterval, ShaderExpr::tconst(Const::cint(0), Type(TypeKind::TInt)),
                                   ShaderExpr::tvar(count), Type(TypeKind::TInt));
    // assignOp wraps a plain operator into its assigning form, so OpAdd prints as +=. The
    // components W, X print in the given order, as outPos.wx.
    auto add = ShaderExpr::binop(Binop::assignOp(BinopKind::OpAdd), ShaderExpr::tvar(out),
                                 ShaderExpr::swiz(ShaderExpr::tvar(out), {Component::W, Component::X}, VEC4), VEC4);
    auto loop = ShaderExpr::tfor(i, range, ShaderExpr::block({add}));
    auto f = rt::create<ShaderFunction>();
    f->ret = Type();
    f->kind = FunctionKind::Vertex;
    f->ref = vref;
    // The null is the missing else branch; the printed text then ends after discard.
    f->expr = ShaderExpr::block({assign, loop, ShaderExpr::tif(ShaderExpr::tconst(Const::cbool(true), Type(TypeKind::TBool)),
                                                                ShaderExpr::make(ExprKind::TDiscard, Type()), nullptr)});
    auto t = rt::create<ShaderTree>();
    t->name = "h3d.shader.Sample";
    // Tests address these by position: 0 is the structure, 1 the qualified scale, 3 the output.
    // Keep the order when adding variables.
    t->vars = {in, scale, count, out};
    t->funs = {f};
    return t;
}
}  // namespace

TEST(HxslTools, TypeSizesAndTexts) {
    // Used as an array length below. Its value is not known from the type, so that array has size
    // 0 while its text still shows N.
    auto n = var(1, "N", Type(TypeKind::TInt), VarKind::Param);
    // Sizes count components: Vec4[3] gives 4 * 3 = 12 and the structure of two Vec3 gives 3 + 3 =
    // 6. Bool, samplers and functions count 0, though BVec2 counts 2.
    struct Case {
        Type t;
        int size;
        const char* text;
    } cases[] = {
        {Type(TypeKind::TVoid), 0, "Void"},
        {Type(TypeKind::TInt), 1, "Int"},
        {Type(TypeKind::TBool), 0, "Bool"},
        {FLOAT, 1, "Float"},
        {Type::tvec(2, VecType::VBool), 2, "BVec2"},
        {VEC3, 3, "Vec3"},
        {Type::tvec(4, VecType::VInt), 4, "IVec4"},
        {Type(TypeKind::TMat3), 9, "Mat3"},
        {Type(TypeKind::TMat4), 16, "Mat4"},
        {Type(TypeKind::TMat3x4), 12, "Mat3x4"},
        {Type::bytes(4), 4, "Bytes4"},
        {Type(TypeKind::TSampler2D), 0, "Sampler2D"},
        {Type::channel(3), 3, "Channel"},
        {Type::tfun({}), 0, "Fun"},
        {Type::array(VEC4, SizeDecl::sconst(3)), 12, "Vec4[3]"},
        {Type::array(VEC4, SizeDecl::svar(n)), 0, "Vec4[N]"},
        {inputStruct(2)->type, 6, "{position : Vec3,normal : Vec3}"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Tools::size(c.t), c.size) << c.text;
        EXPECT_EQ(str(Tools::toString(c.t)), c.text);
    }
    EXPECT_EQ(str(Tools2::toString(TGlobal::Radians)), "radians");
    EXPECT_EQ(str(Tools2::toString(TGlobal::Texture2D)), "texture2D");
    EXPECT_EQ(str(Tools2::toString(TGlobal::LReflect)), "lReflect");
    EXPECT_EQ(str(Tools2::toString(TGlobal::Trace)), "trace");
}

TEST(HxslTools, ConstantBitsAndQualifiers) {
    auto withQ = [](Type t, std::vector<VarQualifier> q) {
        auto v = var(1, "v", t, VarKind::Param);
        // Keeps the flag in step with the list. It must read q before the next line moves it away.
        v->hasQualifiers = !q.empty();
        v->qualifiers = std::move(q);
        return v;
    };
    const Type INT(TypeKind::TInt);
    // With a maximum, the width is what the maximum itself needs in binary: 3 is 11 and takes 2
    // bits, 4 is 100 and takes 3, 0 takes none. Without one, a constant Int gets 8 bits and a
    // constant Float 0. Width and constness are separate answers: a plain Bool has 1 bit but is
    // not constant, and a channel is constant without any qualifier.
    struct Case {
        Ref<ShaderVar> v;
        int bits;
        bool isConst;
    } cases[] = {
        {withQ(Type(TypeKind::TBool), {}), 1, false},
        {withQ(Type::channel(1), {}), 6, true},
        {withQ(INT, {VarQualifier(QualKind::Const)}), 8, true},
        {withQ(INT, {VarQualifier::constMax(0)}), 0, true},
        {withQ(INT, {VarQualifier::constMax(1)}), 1, true},
        {withQ(INT, {VarQualifier::constMax(3)}), 2, true},
        {withQ(INT, {VarQualifier::constMax(4)}), 3, true},
        {withQ(INT, {VarQualifier::constMax(255)}), 8, true},
        {withQ(INT, {}), 0, false},
        {withQ(FLOAT, {VarQualifier(QualKind::Const)}), 0, true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Tools::getConstBits(*c.v), c.bits) << str(Tools::toString(c.v->type));
        EXPECT_EQ(Tools::isConst(*c.v), c.isConst);
    }
    // The named qualifier replaces the variable's own name v in getName; the variable below
    // without qualifiers answers its own name.
    auto v = withQ(FLOAT, {VarQualifier::named("other"), VarQualifier(QualKind::Private), VarQualifier::constMax(3)});
    EXPECT_EQ(str(Tools::getName(*v)), "other");
    EXPECT_EQ(str(Tools::getName(*var(1, "plain", FLOAT, VarKind::Local))), "plain");
    EXPECT_TRUE(Tools::hasQualifier(*v, QualKind::Private));
    EXPECT_FALSE(Tools::hasQualifier(*v, QualKind::Shared));
    // An equal named qualifier is in the list, and so is the equal constMax(3) of the next check,
    // yet both answers are false. Private, which holds no value, is found.
    EXPECT_FALSE(Tools::hasQualifier(*v, VarQualifier::named("other")));
    EXPECT_FALSE(Tools::hasQualifier(*v, VarQualifier::constMax(3)));
    // The counter is shared by the whole process, so the check is relative to its current value
    // and not to a fixed id.
    int before = Tools::UID;
    EXPECT_EQ(Tools::allocVarId(), before + 1);
}

TEST(HxslTools, SideEffectsFollowTheOperands) {
    auto x = ShaderExpr::tvar(var(1, "x", FLOAT, VarKind::Local));
    auto inc = ShaderExpr::unop(Unop::OpIncrement, x, FLOAT);
    auto assignOp = ShaderExpr::binop(Binop::assignOp(BinopKind::OpAdd), x, fconst(1), FLOAT);
    auto call = ShaderExpr::call(ShaderExpr::tglobal(TGlobal::Sin, Type()), {x}, FLOAT);
    // A call or an assignment counts wherever it sits: inside parentheses, or as one element of an
    // array. Return and break count too, even in an else or default branch. An increment of a
    // plain variable is expected to report no effect. A null default adds nothing.
    struct Case {
        Ref<ShaderExpr> e;
        bool effect;
    } cases[] = {
        {x, false},
        {inc, false},
        {assignOp, true},
        {ShaderExpr::binop(BinopKind::OpAdd, x, fconst(2), FLOAT), false},
        {ShaderExpr::paren(call), true},
        {ShaderExpr::block({x, fconst(1)}), false},
        {ShaderExpr::arrayDecl({x, assignOp}, FLOAT), true},
        {ShaderExpr::tif(x, x, ShaderExpr::ret(nullptr)), true},
        {ShaderExpr::tswitch(x, {{{fconst(1)}, x}}, nullptr), false},
        {ShaderExpr::tswitch(x, {{{fconst(1)}, x}}, ShaderExpr::make(ExprKind::TBreak, Type())), true},
    };
    for (auto& c : cases) EXPECT_EQ(Tools::hasSideEffect(*c.e), c.effect) << str(Printer::toString(*c.e));
}

TEST(HxslTools, MapRebuildsInIterOrder) {
    auto x = ShaderExpr::tvar(var(1, "x", FLOAT, VarKind::Local));
    // One case with two values, 1 and 2, and the body 3; the last argument is the default, 4.
    auto sw = ShaderExpr::tswitch(x, {{{fconst(1), fconst(2)}, fconst(3)}}, fconst(4));
    std::vector<std::string> seen;
    // The callback gets the parts, not the switch itself: subject, case values, case body,
    // default.
    Tools::iter(*sw, [&](const Ref<ShaderExpr>& e) { seen.push_back(str(Printer::toString(*e))); });
    EXPECT_EQ(seen, (std::vector<std::string>{"x", "1", "2", "3", "4"}));
    // Constants are replaced by doubled ones, and x is handed back as it is. So 1, 2, 3, 4 become
    // 2, 4, 6, 8.
    auto twice = Tools::map(*sw, [](const Ref<ShaderExpr>& e) {
        return e->kind == ExprKind::TConst ? fconst(e->c.f * 2) : e;
    });
    EXPECT_NE(twice.get(), sw.get());
    EXPECT_EQ(str(Printer::toString(*twice)), "switch( x) {\ncase 2, 4:\n\t6\ndefault:\n\t8\n}");
    // The source tree must still print its old numbers, which shows that map built new nodes
    // instead of changing these.
    EXPECT_EQ(str(Printer::toString(*sw)), "switch( x) {\ncase 1, 2:\n\t3\ndefault:\n\t4\n}");
}

TEST(HxslPrinter, PrintsShadersAndExpressions) {
    auto t = sampleShader();
    EXPECT_EQ(str(Printer::shaderToString(*t)),
              "@input var input : {var position : Vec3, var normal : Vec3};\n"
              "@range(0,2.5) @private @param var scale : Float;\n"
              "@const(7) @param var COUNT : Int;\n"
              "@output var outPos : Vec4;\n"
              "\n"
              "function vertex() : Void {\n"
              "\toutPos = vec4(input.position * scale, 1);\n"
              "\tfor( i in 0 ... COUNT ) {\n"
              "\t\toutPos += outPos.wx;\n"
              "\t};\n"
              "\tif( true ) discard;\n"
              "}\n\n");
    // Without variables: no leading empty line; arguments print with blanks inside the brackets.
    auto f = t->funs[0];
    // A local argument prints without a kind mark, a parameter with @param.
    auto a = var(3, "a", FLOAT, VarKind::Local), b = var(4, "b", FLOAT, VarKind::Param);
    f->args = {a, b};
    f->expr = ShaderExpr::block({});
    t->vars.clear();
    EXPECT_EQ(str(Printer::shaderToString(*t)),
              "function vertex( var a : Float, @param var b : Float ) : Void {}\n\n");
}

TEST(HxslPrinter, VariableIdsAndPaths) {
    auto in = inputStruct(5);
    auto pos = in->type.fields()[0];
    // The flag adds @id to each name on the path: 5 is the structure's id from above, 12 the
    // field's.
    EXPECT_EQ(str(Printer::toString(*ShaderExpr::tvar(pos), true)), "input@5.position@12");
    Printer p(true);
    // The second argument is the kind taken for granted: a variable of that kind prints without
    // its mark. Here input loses @input, as fields do inside a structure of their own kind.
    p.addVar(*in, VarKind::Input, u"", nullptr);
    EXPECT_EQ(str(rt::String(p.buffer)), "var input@5 : {var position@12 : Vec3, var normal@13 : Vec3}");
    // A member printed on its own (as after flattening) shows its full path.
    auto decl = ShaderExpr::varDecl(pos, fconst(0.1));
    EXPECT_EQ(str(Printer::toString(*decl)), "@input var input.position : Vec3 = 0.1");

    // The blanks around in belong to the operator's text. An assigning operator is the plain text
    // with = added, so << becomes <<=.
    struct Case {
        Binop op;
        const char* text;
    } ops[] = {{BinopKind::OpUShr, ">>>"}, {BinopKind::OpIn, " in "}, {BinopKind::OpArrow, "=>"},
               {Binop::assignOp(BinopKind::OpMult), "*="}, {Binop::assignOp(BinopKind::OpShl), "<<="}};
    for (auto& c : ops) EXPECT_EQ(str(Printer::opStr(c.op)), c.text);

    auto x = ShaderExpr::tvar(var(1, "x", FLOAT, VarKind::Local));
    // The last argument of twhile chooses the form: true tests before the body, false prints do
    // ... while. Numbers print with up to 15 significant digits, so 1/3 stops after fifteen
    // threes.
    struct ECase {
        Ref<ShaderExpr> e;
        const char* text;
    } exprs[] = {
        {ShaderExpr::block({}), "{}"},
        {ShaderExpr::twhile(x, ShaderExpr::make(ExprKind::TContinue, Type()), true), "while( x ) {\n\tcontinue\n}"},
        {ShaderExpr::twhile(x, ShaderExpr::make(ExprKind::TBreak, Type()), false), "do {\n\tbreak\n} while( x )"},
        {ShaderExpr::meta("unroll", {Const::cint(2), Const::cstring("s")}, x), "unroll(2, \"s\") x"},
        {ShaderExpr::unop(Unop::OpNegBits, x, FLOAT), "~x"},
        {ShaderExpr::array(x, ShaderExpr::tconst(Const::cnull(), Type()), FLOAT), "x[null]"},
        {ShaderExpr::ret(fconst(1e20)), "return 1e+20"},
        {fconst(1.0 / 3), "0.333333333333333"},
    };
    for (auto& c : exprs) EXPECT_EQ(str(Printer::toString(*c.e)), c.text);
}

TEST(HxslSerial, DescriptionReadsBackFieldForField) {
    auto t = sampleShader();
    rt::String text = Serial::write(*t);
    // Begins as the stored descriptions do: the field name, then the class's full name.
    EXPECT_EQ(str(text).rfind("oy4:namey17:h3d.shader.Sample", 0), 0u) << str(text);
    // Strings are stored with their length in front: hxsl.Type has 9 characters.
    EXPECT_NE(str(text).find("y9:hxsl.Type"), std::string::npos);

    auto back = Serial::read(text);
    // A field that write left out would be missing from both texts and pass here, so the checks
    // below also compare the result with t.
    EXPECT_EQ(str(Serial::write(*back)), str(text));
    // Printed with ids, so that a changed variable id shows as well.
    EXPECT_EQ(str(Printer::shaderToString(*back, true)), str(Printer::shaderToString(*t, true)));
    // One object per variable: the declaration, its reads and its structure's parent link.
    auto in = back->vars[0];
    auto pos = in->type.fields()[0];
    EXPECT_EQ(pos->parent, in.get());
    // The first statement, outPos = vec4(...): e1 is the target, e2 the call, and the call's list
    // holds the arguments, the product first.
    auto assign = back->funs[0]->expr->list[0];
    EXPECT_EQ(assign->e1->v.get(), back->vars[3].get());
    EXPECT_EQ(assign->e2->list[0]->e1->v.get(), pos.get());
    EXPECT_TRUE(assign->e2->list[0]->hasPos);
    EXPECT_TRUE(assign->e2->list[0]->p == (ShaderPos{10, 24, "h3d/shader/Sample.hx"}));
    EXPECT_EQ(back->vars[1]->qualifiers, t->vars[1]->qualifiers);
    EXPECT_TRUE(back->funs[0]->ref->type == t->funs[0]->ref->type);
}

TEST(HxslSerial, MalformedDescriptionsFailClearly) {
    // In this format a lone n is a stored null, so there is no tree to return.
    const char* texts[] = {
        "oy4:namey1:ay4:funsahy4:varsajy9:hxsl.Type:0:0hg",  // a type where a variable belongs
        "n",
        "oy4:namey1:ay4:funsahy4:varsaoy4:namey1:vy2:idi1y4:kindjy12:hxsl.VarKind:9:0y4:typejy9:hxsl.Type:0:0ghg",
    };
    for (auto t : texts) {
        try {
            Serial::read(t);
            // Reached only if read returned normally. It records the failure without leaving the
            // loop, so the remaining texts are still tried.
            ADD_FAILURE() << t;
        } catch (const rt::Error& e) {
            EXPECT_FALSE(e.message().isNull());
        }
    }
}

}  // namespace hxsl_model_test
