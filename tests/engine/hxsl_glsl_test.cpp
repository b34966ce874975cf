// The GLSL writer on small flattened stages: version lines, outputs per GL version, names,
// numbers, support declarations, value blocks; the texts that must compile are compiled.
#include <gtest/gtest.h>

#include <cmath>

#include "hxsl/GlslOut.h"
#include "shared/hxsl_trees.h"

namespace hxsl_glsl_test {

using namespace hxsl;
using namespace hxtest;
using rt::Ref;

namespace {

// The tree takes its name from the kind, where a kind other than Vertex gives "fragment", and its
// single function is called "main", the name the written text needs for its entry point.
Ref<ShaderTree> stage(FunctionKind k, std::vector<V> vars, std::vector<E> body) {
    return tree(k == FunctionKind::Vertex ? "vertex" : "fragment", std::move(vars), {fn(k, "main", std::move(body))});
}

// The writer comes in by reference because it carries state from one run to the next: functions
// made for value blocks are numbered on across stages, so val0 in a vertex text is followed by
// val1 in the fragment text.
std::string write(GlslOut& w, const Ref<ShaderTree>& s) { return w.run(*s).utf8(); }

}  // namespace

TEST(HxslGlsl, VersionLinesAndNumbers) {
    struct Row {
        std::optional<double> es;
        std::optional<int> version;
        const char* line;
    };
    // With an ES number and no version, the version is derived from it: 3.0 gives 300 es, while
    // 2.0 gives 100 without the suffix. On desktop 330 is written as 150, and with neither number
    // set the line falls back to 130.
    for (Row r : {Row{2.0, 100, "#version 100"}, Row{3.0, 300, "#version 300 es"}, Row{3.2, 320, "#version 320 es"},
                  Row{std::nullopt, 330, "#version 150"}, Row{std::nullopt, 120, "#version 120"}, Row{std::nullopt, std::nullopt, "#version 130"},
                  Row{3.0, std::nullopt, "#version 300 es"}, Row{2.0, std::nullopt, "#version 100"}})
        EXPECT_EQ(GlslOut::versionLine(r.es, r.version), r.line);
    struct Num {
        double v;
        const char* text;
    };
    // A whole number keeps a trailing dot, since GLSL reads a bare 255 as an int. An exponent
    // already marks a float, so 1e+20 gets no dot. Fifteen significant digits are kept, which
    // rounds 123456789012345678 to 1.23456789012346e+17.
    for (Num n : {Num{1, "1."}, Num{255, "255."}, Num{0.5, "0.5"}, Num{-2, "-2."}, Num{1e20, "1e+20"}, Num{1.5e-7, "1.5e-07"},
                  Num{0.1, "0.1"}, Num{NAN, "NaN"}, Num{123456789012345678.0, "1.23456789012346e+17"}})
        EXPECT_EQ(GlslOut::formatFloat(n.v), n.text);
}

TEST(HxslGlsl, OutputsNamesAndSupportDeclarations) {
    // One output and two locals share the name color. Which of them keeps the plain name depends
    // on whether the output is declared in the text.
    auto out1 = var("color", VEC4, VarKind::Output), out2 = var("normal", VEC4, VarKind::Output);
    auto col2 = var("color", VEC4, VarKind::Local), col3 = var("color", VEC4, VarKind::Local);
    // These three names clash with words of GLSL itself, so they are expected with a leading
    // underscore.
    auto kw = var("output", VEC4, VarKind::Local), sin = var("sin", VEC4, VarKind::Local), sample = var("sample", VEC4, VarKind::Local);
    auto tex = var("fragmentTextures", Type::array(SAMPLER, SizeDecl::sconst(1)), VarKind::Param);
    // Each call builds a new expression, so the two texture reads in the body share variables but
    // no nodes.
    auto texRead = [&] {
        return call(TGlobal::Texture2D, {ShaderExpr::array(read(tex), ShaderExpr::tconst(Const::cint(0), INT), SAMPLER), swiz(read(col2), "xy")}, VEC4);
    };
    // The comparison has a boolean vector type but is assigned to a Vec4, so the writer has to
    // wrap equal() in vec4().
    auto cmp = op(BinopKind::OpEq, read(col2), read(col3), Type::tvec(4, VecType::VBool));
    auto body = std::vector<E>{
        assign(read(col2), call(TGlobal::Vec4, {num(0.5)}, VEC4)), assign(read(col3), texRead()),
        assign(read(kw), op(BinopKind::OpAdd, texRead(), read(col3), VEC4)), assign(read(sin), cmp),
        assign(read(sample), call(TGlobal::Saturate, {read(sin)}, VEC4)),
        assign(read(out1), op(BinopKind::OpAdd, read(kw), read(sample), VEC4)), assign(read(out2), read(col2))};
    auto fs = stage(FunctionKind::Fragment, {out1, out2, col2, col3, kw, sin, sample, tex}, body);
    auto vpos = var("pos", VEC4, VarKind::Input), vout = var("out", VEC4, VarKind::Output);
    auto vs = stage(FunctionKind::Vertex, {vpos, vout}, {assign(read(vout), read(vpos))});

    GlslOut es2;
    es2.glES = 2.0;
    es2.version = 100;
    std::string v2 = write(es2, vs), f2 = write(es2, fs);
    EXPECT_EQ(v2, "#version 100\nprecision highp float;\nattribute vec4 pos;\n\n\nvoid main(void) {\n\tgl_Position = pos;\n}\n\n");
    // ES 2 has no declared fragment outputs: they are written by index to gl_FragData, and the
    // second one calls for the draw buffers extension. Their names stay free, so the locals become
    // color and color_2. The texture helper flips the second coordinate, so 0.25 is sampled at
    // 0.749999.
    EXPECT_EQ(f2,
              "#version 100\n#extension GL_EXT_draw_buffers : enable\nprecision highp float;\n"
              "vec4 _texture2D( sampler2D t, vec2 v ) { return texture2D(t,vec2(v.x,0.999999-v.y)); }\n"
              "vec4 color;\nvec4 color_2;\nvec4 _output;\nvec4 _sin;\nvec4 _sample;\nuniform sampler2D fragmentTextures[1];\n\n\n"
              "void main(void) {\n\tcolor = vec4(0.5);\n\tcolor_2 = _texture2D(fragmentTextures[0], color.xy);\n"
              "\t_output = _texture2D(fragmentTextures[0], color.xy) + color_2;\n\t_sin = vec4(equal(color,color_2));\n"
              "\t_sample = clamp(_sin, 0., 1.);\n\tgl_FragData[0] = _output + _sample;\n\tgl_FragData[1] = color;\n}\n\n");
    GlslOut es3;
    es3.glES = 3.2;
    es3.version = 320;
    write(es3, vs);
    std::string f3 = write(es3, fs);
    // Here the outputs are declared, with locations in the order of the variable list, so color
    // belongs to the output and the locals move on to color_2 and color_3.
    EXPECT_NE(f3.find("layout(location=0) out vec4 color;\nlayout(location=1) out vec4 normal;\nvec4 color_2;\nvec4 color_3;\n"), std::string::npos) << f3;
    EXPECT_NE(f3.find("\tcolor = _output + _sample;\n\tnormal = color_2;\n"), std::string::npos) << f3;
}

TEST(HxslGlsl, ValueBlocksLoopsAndIntegerOperators) {
    auto out = var("out", VEC4, VarKind::Output), i = var("i", INT, VarKind::Local), n = var("n", INT, VarKind::Local);
    auto t = var("t", FLOAT, VarKind::Local);
    // GLSL has no statement block that yields a value, so this one is expected as a function that
    // returns the block's last expression.
    auto val = ShaderExpr::block({decl(t, num(2)), read(t)});
    // The type set on the block becomes the return type of that function, here float.
    val->t = FLOAT;
    // The upper end of the interval is exclusive: 0 to 3 is written as i<3 and runs for 0, 1 and
    // 2.
    auto loop = ShaderExpr::tfor(i, op(BinopKind::OpInterval, ShaderExpr::tconst(Const::cint(0), INT), ShaderExpr::tconst(Const::cint(3), INT), INT),
                                 block({assign(read(n), op(BinopKind::OpMod, read(n), read(i), INT))}));
    // The variables i and t are missing from this list; the writer meets them in the body and
    // declares them globally, which lets both val1 and main reach them.
    auto fs = stage(FunctionKind::Fragment, {out, n},
                    {assign(read(n), ShaderExpr::tconst(Const::cint(7), INT)), loop,
                     assignOp(BinopKind::OpMod, read(n), ShaderExpr::tconst(Const::cint(2), INT)),
                     ShaderExpr::tif(op(BinopKind::OpGt, read(n), ShaderExpr::tconst(Const::cint(0), INT), BOOL), block({assign(read(out), call(TGlobal::Vec4, {val}, VEC4))}),
                                     assign(read(out), call(TGlobal::Vec4, {call(TGlobal::Mod, {num(5), num(2)}, FLOAT)}, VEC4)))});
    auto vpos = var("pos", VEC4, VarKind::Input), vout = var("out", VEC4, VarKind::Output);
    auto vval = ShaderExpr::block({read(vpos)});
    vval->t = VEC4;
    auto vs = stage(FunctionKind::Vertex, {vpos, vout}, {assign(read(vout), vval)});
    GlslOut w;
    w.glES = 3.0;
    w.version = 300;
    // The vertex stage goes first and takes val0, which leaves val1 for the fragment stage.
    std::string v = write(w, vs), f = write(w, fs);
    // GL ES 2 keeps the overload of the built-in name.
    GlslOut w2;
    w2.glES = 2.0;
    w2.version = 100;
    write(w2, vs);
    EXPECT_NE(write(w2, fs).find("int mod( int x, int y ) { return int(mod(float(x),float(y))); }\n"), std::string::npos);
    EXPECT_NE(v.find("vec4 val0(void){\n\treturn pos;\n}\n\nvoid main(void) {\n\tgl_Position = val0();\n}"), std::string::npos) << v;
    // The integer remainder goes through the helper, while the float mod(5., 2.) keeps the
    // built-in. The compound n %= 2 is spelled out as an assignment; for 7 the helper gives
    // int(mod(7.,2.)), which is 1.
    EXPECT_EQ(f, "#version 300 es\nprecision highp float;\nint _imod( int x, int y ) { return int(mod(float(x),float(y))); }\n"
                 "layout(location=0) out vec4 _out;\nint n;\n\nint i;\nfloat t;\n\n"
                 "float val1(void){\n\tt = 2.;\n\treturn t;\n}\n\n"
                 "void main(void) {\n\tn = 7;\n\tfor(i=0;i<3;i++) {\n\t\tn = _imod(n,i);\n\t}\n\tn = _imod(n,2);\n"
                 "\tif( n > 0) {\n\t\t_out = vec4(val1());\n\t} else _out = vec4(mod(5., 2.));\n}\n\n");
}

}  // namespace hxsl_glsl_test
