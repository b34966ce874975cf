// The stages between the specialised trees and the GLSL text: the linker's merging, renaming and
// segment selection, the stage splitter, dead code elimination and flattening, each shown on small
// hand-built trees.
#include <gtest/gtest.h>

#include "hxsl/Dce.h"
#include "hxsl/Flatten.h"
#include "hxsl/Linker.h"
#include "hxsl/Printer.h"
#include "hxsl/Splitter.h"
#include "hxsl/Tools.h"
#include "shared/hxsl_trees.h"

namespace hxsl_link_test {

using namespace hxsl;
using namespace hxtest;
using rt::Ref;

namespace {

std::string printed(const ShaderTree& t) { return Printer::shaderToString(t).utf8(); }
std::string printed(const ShaderExpr& e) { return Printer::toString(e).utf8(); }

// Each variable becomes one string such as "pos:Input", so a single list comparison covers the
// order, the names and the kinds together.
std::vector<std::string> names(const std::vector<Ref<ShaderVar>>& vs) {
    std::vector<std::string> out;
    // The kind's number is looked up in the enum's runtime information to get its constructor
    // name.
    for (auto& v : vs) out.push_back(v->name.utf8() + ":" + rt::EnumLink<VarKind>::info().ctor(int(v->kind)).name.utf8());
    return out;
}

// The lookup goes by full path, such as "s.x" for a field, and gives nullptr when the linker made
// no variable of that path. The result comes straight from the linker's map, so use it while that
// linker is alive.
const linker::AllocatedVar* merged(const Linker& l, const char* path) {
    auto it = l.varMap.find(rt::String(path));
    return it == l.varMap.end() ? nullptr : it->second;
}

// A linked program "out" with the given variables and stage bodies, as the splitter receives it.
Ref<ShaderTree> linkedProgram(std::vector<V> vars, std::vector<E> vertex, std::vector<E> fragment) {
    // The vertex function comes first and the fragment function second, the same order in which
    // the linker returns them. Either body may be empty.
    return tree("out", std::move(vars),
                {fn(FunctionKind::Vertex, "vertex", std::move(vertex)), fn(FunctionKind::Fragment, "fragment", std::move(fragment))});
}

}  // namespace

TEST(HxslLinker, VariablesMergeByPathOrStayApart) {
    struct Case {
        const char* name;
        // The trees are made by a function, so each case builds its own variables at the moment it
        // runs.
        std::function<std::vector<Ref<ShaderTree>>()> trees;
        std::string error;                 // expected failure, or ""
        std::vector<std::string> paths;    // merged paths expected
    };
    // One variable and no functions is enough here: variables are merged even when no code uses
    // them.
    auto one = [](const char* tn, V v) { return tree(tn, {v}, {}); };
    std::vector<Case> cases = {
        {"same Var shared", [&] { return std::vector{one("a", var("v", VEC4, VarKind::Var)), one("b", var("v", VEC4, VarKind::Var))}; }, "", {"v"}},
        {"type mismatch names the later type first",
         [&] { return std::vector{one("a", var("v", VEC4, VarKind::Var)), one("b", var("v", VEC3, VarKind::Var))}; },
         "'v' type does not match : Vec3 should be Vec4", {}},
        {"kind mismatch",
         [&] { return std::vector{one("a", var("v", VEC4, VarKind::Var)), one("b", var("v", VEC4, VarKind::Global))}; },
         "'v' kind does not match : Global should be Var", {}},
        {"a Local merges with any kind",
         [&] { return std::vector{one("a", var("v", VEC4, VarKind::Global)), one("b", var("v", VEC4, VarKind::Local))}; }, "", {"v"}},
        {"parameters never share",
         [&] {
             // The Shared qualifier on the third parameter changes nothing: it still gets a name
             // of its own. Numbering starts at 2, so the three become color, color2 and color3.
             return std::vector{one("a", var("color", VEC4, VarKind::Param)), one("b", var("color", VEC4, VarKind::Param)),
                                one("c", var("color", VEC4, VarKind::Param, {VarQualifier(QualKind::Shared)}))};
         },
         "", {"color", "color2", "color3"}},
        {"a private Var is never shared",
         [&] { return std::vector{one("a", var("v", VEC4, VarKind::Var)), one("b", var("v", VEC4, VarKind::Var, {VarQualifier(QualKind::Private)}))}; },
         "", {"v", "v2"}},
        {"structure fields merge by path",
         [&] {
             // Both trees declare a structure s, one with x and one with y. The result is one s
             // holding both fields, listed after the structure itself.
             return std::vector{tree("a", {tstruct("s", VarKind::Local, {var("x", FLOAT, VarKind::Local)})}, {}),
                                tree("b", {tstruct("s", VarKind::Local, {var("y", VEC2, VarKind::Local)})}, {})};
         },
         "", {"s", "s.x", "s.y"}},
    };
    for (auto& c : cases) {
        // A linker keeps the variables it has merged, so each case starts with a new one and sees
        // its own paths alone.
        Linker l;
        auto trees = c.trees();
        // The failure's message is captured as text, and a link that succeeds gives "(no
        // failure)". The linked tree is not needed, because the merged variables are read from the
        // linker itself.
        std::string err = shaderError([&] { l.link(trees); });
        if (!c.error.empty()) {
            EXPECT_EQ(err, c.error) << c.name;
            // After an expected failure the paths are not compared, since the link stopped
            // partway.
            continue;
        }
        EXPECT_EQ(err, "(no failure)") << c.name;
        std::vector<std::string> got;
        // The variables are listed in the order in which they were merged, and the comparison
        // below depends on that order.
        for (auto& a : l.allVars) got.push_back(a->path.utf8());
        EXPECT_EQ(got, c.paths) << c.name;
    }
    // Renamed parameters keep their tree's position; the variable takes the new name too.
    Linker l;
    l.link({tree("a", {var("color", VEC4, VarKind::Param)}, {}), tree("b", {var("color", VEC4, VarKind::Param)}, {})});
    EXPECT_EQ(merged(l, "color2")->v->name.utf8(), "color2");
    EXPECT_EQ(merged(l, "color")->instanceIndex, 0);
    EXPECT_EQ(merged(l, "color2")->instanceIndex, 1);
}

TEST(HxslLinker, TheSameTreeTwiceLinksAsTwoCopies) {
    // One tree object is linked twice, so both instances start from the very same parameter p, and
    // the linker has to tell them apart by instance index.
    auto p = var("p", VEC4, VarKind::Param);
    auto t = tree("t", {p}, {});
    Linker l;
    l.link({t, t});
    auto* second = merged(l, "p2");
    // The pointer is null if no p2 was made, so the test stops here before reading through it.
    ASSERT_TRUE(second);
    EXPECT_EQ(second->instanceIndex, 1);
    ASSERT_EQ(second->merged.size(), 2u);
    // The instance's own variable comes first: its id is the one the instance numbers.
    EXPECT_EQ(second->merged[0], p);
    // The second instance got a variable of its own, which is what allows it to be called p2 while
    // p keeps its name.
    EXPECT_NE(second->merged[1], p);
    // The shared p heads both entries. Its id alone therefore matches two linked variables, and
    // only together with the instance index, 0 or 1, does it name one of them.
    EXPECT_EQ(merged(l, "p")->merged[0], p);
}

namespace {

// Trees writing and reading a Local "v" in their fragment functions, linked in the given order
// (earlier trees get lower segment priorities and are computed later).
std::string linkedFragment(std::vector<Ref<ShaderTree>> trees) {
    Linker l;
    // The trees' order is the whole point: a tree placed later in the list has its code placed
    // earlier in the result. The fragment function is at index 1.
    auto out = l.link(trees);
    return printed(*out->funs[1]->expr);
}

// The body is a plain function pointer, so a lambda passed here cannot capture anything. Each
// writer makes its own variable v, and the linker joins them by path because they are all Locals
// of the same type.
Ref<ShaderTree> writer(const char* name, E (*body)(const V&)) {
    auto v = var("v", VEC4, VarKind::Local);
    return tree(name, {v}, {fn(FunctionKind::Fragment, "fragment", {body(v)})});
}

// Writing an output is what makes this segment needed; the writers of v are then pulled in because
// it reads v.
Ref<ShaderTree> reader() {
    auto v = var("v", VEC4, VarKind::Local);
    auto o = var("o", VEC4, VarKind::Output);
    return tree("r", {v, o}, {fn(FunctionKind::Fragment, "fragment", {assign(read(o), read(v))})});
}

}  // namespace

TEST(HxslLinker, ReadersTakeTheWritersComputedLast) {
    // Each writer sets v from a different constant, so the linked text shows which of them were
    // chosen.
    auto w1 = writer("w1", [](const V& v) { return assign(read(v), call(TGlobal::Vec4, {num(1)}, VEC4)); });
    auto w2 = writer("w2", [](const V& v) { return assign(read(v), call(TGlobal::Vec4, {num(2)}, VEC4)); });
    auto w3 = writer("w3", [](const V& v) { return assign(read(v), call(TGlobal::Vec4, {num(3)}, VEC4)); });
    // The compound assignment reads v as well as writing it, so this segment depends on v itself,
    // unlike the plain writers.
    auto up = writer("up", [](const V& v) { return assignOp(BinopKind::OpMult, read(v), call(TGlobal::Vec4, {num(3)}, VEC4)); });
    // Segment priorities 0 (reader), 1, 2, 3: the reader takes the priority-3 writer alone.
    EXPECT_EQ(linkedFragment({reader(), w1, w2, w3}), "{\n\tv = vec4(3);\n\to = v;\n}");
    // An update reads the value before it: it pulls in the next writer too.
    EXPECT_EQ(linkedFragment({reader(), w1, w2, up}), "{\n\tv = vec4(2);\n\tv *= vec4(3);\n\to = v;\n}");
}

TEST(HxslLinker, SegmentsAndErrors) {
    auto o = var("o", VEC4, VarKind::Output);
    auto x = var("x", VEC4, VarKind::Var);
    // A Var that is read must be written by some segment. The message names the variable and then
    // the reader as tree and function.
    EXPECT_EQ(shaderError([&] { Linker().link({tree("t", {o, x}, {fn(FunctionKind::Vertex, "vertex", {assign(read(o), read(x))})})}); }),
              "Variable x required by t.vertex is missing initializer");
    // Variables of these kinds get their values from outside the program, so reading them without
    // a writer is no error.
    for (VarKind k : {VarKind::Global, VarKind::Input, VarKind::Param}) {
        auto g = var("g", VEC4, k);
        EXPECT_EQ(shaderError([&] { Linker().link({tree("t", {o, g}, {fn(FunctionKind::Vertex, "vertex", {assign(read(o), read(g))})})}); }),
                  "(no failure)");
    }
    // A segment nothing needs is dropped unless it discards; equal local names become distinct.
    auto t = var("t", VEC4, VarKind::Local), t2 = var("t", VEC4, VarKind::Local), unused = var("u", VEC4, VarKind::Local);
    // This tree writes the output, so its segment is needed. Its local is named t, like the one in
    // the discarding tree.
    auto keep = tree("k", {o}, {fn(FunctionKind::Fragment, "fragment",
                                   {decl(t, call(TGlobal::Vec4, {num(1)}, VEC4)), assign(read(o), read(t))})});
    // Nothing reads u, and the segment has no output and no discard, so the whole of it goes.
    auto drop = tree("d", {unused}, {fn(FunctionKind::Fragment, "fragment", {assign(read(unused), call(TGlobal::Vec4, {num(2)}, VEC4))})});
    // No later code uses this result either, but a discard affects the whole fragment, so the
    // segment stays.
    auto disc = tree("x", {}, {fn(FunctionKind::Fragment, "fragment",
                                  {decl(t2, call(TGlobal::Vec4, {num(1)}, VEC4)), ShaderExpr::make(ExprKind::TDiscard, VOID)})});
    Linker l;
    // The discarding tree is last in the list, so its code comes first and its local takes the
    // name t. The local of the tree k follows and is renamed t2, both where it is declared and
    // where it is read.
    auto out = l.link({keep, drop, disc});
    EXPECT_EQ(printed(*out->funs[1]->expr), "{\n\tvar t : Vec4 = vec4(1);\n\tdiscard;\n\tvar t2 : Vec4 = vec4(1);\n\to = t2;\n}");
    EXPECT_EQ(t->name.utf8(), "t") << "the instances' own locals keep their names";
    // A Helper function is refused even when its body is empty. The message ends with the
    // function's name, not with the tree's name h.
    EXPECT_EQ(shaderError([&] { Linker().link({tree("h", {}, {fn(FunctionKind::Helper, "helper", {})})}); }),
              "Unexpected helper function in linker helper");
}

TEST(HxslSplitter, VariablesMoveBetweenStages) {
    auto in = var("pos", VEC4, VarKind::Input);
    auto out = var("out", VEC4, VarKind::Output);
    // Both start as Local. The one read by the fragment code must cross the stages and becomes a
    // Var, while the other stays Local.
    auto shared = var("shared", VEC4, VarKind::Local), vonly = var("vonly", VEC4, VarKind::Local);
    // These two are declared as Var, yet neither may stay one in the vertex stage: the fragment
    // code does not read the first, and the vertex code reads the second back after writing it.
    auto unusedVar = var("unusedVar", VEC4, VarKind::Var), readBack = var("back", VEC4, VarKind::Var);
    // The input uv is read in the fragment stage alone, which has no access to vertex inputs, and
    // changed is written by both stages.
    auto fragIn = var("uv", VEC2, VarKind::Input), changed = var("changed", VEC4, VarKind::Var);
    auto prog = linkedProgram({in, out, shared, vonly, unusedVar, readBack, fragIn, changed},
                              {assign(read(vonly), read(in)), assign(read(shared), read(vonly)), assign(read(unusedVar), read(in)),
                               assign(read(readBack), read(in)), assign(read(readBack), op(BinopKind::OpAdd, read(readBack), read(in), VEC4)),
                               assign(read(changed), read(in))},
                              {assignOp(BinopKind::OpMult, read(changed), read(readBack)),
                               assign(read(out), op(BinopKind::OpMult, read(shared), read(changed), VEC4)),
                               assign(read(out), op(BinopKind::OpAdd, read(out), call(TGlobal::Vec4, {read(fragIn), num(0), num(0)}, VEC4), VEC4))});
    Splitter s;
    auto r = s.split(*prog);
    // Each demoted or forwarded variable shows here: unusedVar and back are now Local, back2
    // carries the value of back across, and uv appears twice, once as the Input and once as the
    // Var that forwards it.
    EXPECT_EQ(names(r.vertex->vars), (std::vector<std::string>{"pos:Input", "shared:Var", "vonly:Local", "unusedVar:Local", "back:Local",
                                                                "uv:Input", "changed:Var", "back2:Var", "uv:Var"}));
    // The fragment side keeps its output and the four variables that cross over. The input uv is
    // gone, and reads of it go to the Var of the same name.
    EXPECT_EQ(names(r.fragment->vars), (std::vector<std::string>{"out:Output", "shared:Var", "changed:Var", "back2:Var", "uv:Var"}));
    // The forwarding copies stand at the end, after the last write, so back2 receives pos + pos
    // and not the first value of back. In the last line, uv = uv, the target is the Var and the
    // source is the Input.
    EXPECT_EQ(printed(*r.vertex->funs[0]->expr),
              "{\n\tvonly = pos;\n\tshared = vonly;\n\tunusedVar = pos;\n\tback = pos;\n\tback = back + pos;\n\tchanged = pos;\n"
              "\tback2 = back;\n\tuv = uv;\n}");
    // A fragment shader cannot write to a varying, so changed is copied into a local at the very
    // start and later reads and writes use changed2. Its declaration has to come first, because
    // the first statement already reads it.
    EXPECT_EQ(printed(*r.fragment->funs[0]->expr),
              "{\n\tvar changed2 : Vec4 = changed;\n\tchanged2 *= back2;\n\tout = shared * changed2;\n\tout = out + vec4(uv, 0, 0);\n}");
}

TEST(HxslSplitter, ChecksAndNames) {
    auto out = var("out", VEC4, VarKind::Output);
    auto x = var("x", VEC4, VarKind::Local), v = var("v", VEC4, VarKind::Var);
    // The compound assignment reads x before anything has written it, which counts as a use
    // without initialization even though the same statement also writes x.
    EXPECT_EQ(shaderError([&] { Splitter().split(*linkedProgram({out, x}, {assignOp(BinopKind::OpAdd, read(x), read(x)), assign(read(out), read(x))}, {})); }),
              "Variable x is used without being initialized");
    // The vertex body is empty, so the value that the fragment code reads from v would never be
    // set.
    EXPECT_EQ(shaderError([&] { Splitter().split(*linkedProgram({out, v}, {}, {assign(read(out), read(v))})); }),
              "Varying v is not written by vertex shader");
    // Clashing names: the second takes 2; a name ending in digits continues from its number.
    auto c1 = var("c", VEC4, VarKind::Local), c2 = var("c", VEC4, VarKind::Local), c3 = var("c2", VEC4, VarKind::Local);
    auto d1 = var("d7", VEC4, VarKind::Local), d2 = var("d7", VEC4, VarKind::Local);
    auto in = var("in", VEC4, VarKind::Input);
    // Each variable is assigned from the one before, starting at the input. That way none is read
    // uninitialized, and the splitter meets them in the listed order, which decides who keeps a
    // name.
    auto prog = linkedProgram({in, out, c1, c2, c3, d1, d2},
                              {assign(read(c1), read(in)), assign(read(c2), read(c1)), assign(read(c3), read(c2)),
                               assign(read(d1), read(c3)), assign(read(d2), read(d1)), assign(read(out), read(d2))},
                              {});
    auto r = Splitter().split(*prog);
    // The names are read from the original variables, because the splitter renames in place,
    // unlike the linker. The third variable finds c2 taken and becomes c3; the second d7 counts on
    // to d8.
    EXPECT_EQ(c1->name.utf8() + " " + c2->name.utf8() + " " + c3->name.utf8() + " " + d1->name.utf8() + " " + d2->name.utf8(), "c c2 c3 d7 d8");
}

TEST(HxslSplitter, ClashingNamesCountOnInDecimal) {
    // Locals named in this order, each assigned from the previous: the names they end with.
    struct Case {
        std::vector<const char*> names;
        const char* expected;
    };
    // The first candidate is the name's own number, written without leading zeros, and it rises by
    // one until it is free. So a second g9 becomes g10, but a second f007 becomes f7, which is
    // free at once. A name that is still unused is kept as written, such as z00. The long rows
    // exceed a 64-bit integer, so the counting has to carry through the decimal digits.
    const std::vector<Case> cases = {
        {{"g9", "g9"}, "g9 g10"},
        {{"f007", "f007"}, "f007 f7"},
        {{"z0", "z0", "z00"}, "z0 z1 z00"},
        {{"e99999999999999999999", "e99999999999999999999"}, "e99999999999999999999 e100000000000000000000"},
        {{"h123456789012345678901234567890", "h123456789012345678901234567890", "h123456789012345678901234567890"},
         "h123456789012345678901234567890 h123456789012345678901234567891 h123456789012345678901234567892"},
    };
    for (auto& cs : cases) {
        auto in = var("in", VEC4, VarKind::Input), out = var("out", VEC4, VarKind::Output);
        std::vector<V> vars = {in, out};
        std::vector<E> body;
        // The chain starts at the input, so the first local has an initialized source.
        V prev = in;
        for (const char* n : cs.names) {
            auto v = var(n, VEC4, VarKind::Local);
            vars.push_back(v);
            body.push_back(assign(read(v), read(prev)));
            prev = v;
        }
        // The last local goes to the output, so the chain ends in a write that the stage really
        // delivers.
        body.push_back(assign(read(out), read(prev)));
        auto prog = linkedProgram(vars, body, {});
        std::string got;
        try {
            Splitter().split(*prog);
            // The first two entries are the input and the output, so the names to compare start at
            // index 2.
            for (size_t i = 2; i < vars.size(); i++) got += (i > 2 ? " " : "") + vars[i]->name.utf8();
        } catch (...) {
            // An exception, for instance from reading a very long number, becomes a wrong result
            // for this row and leaves the other rows to run.
            got = "threw";
        }
        EXPECT_EQ(got, cs.expected) << cs.names[0];
    }
}

TEST(HxslDce, RemovesWhatNoOutputNeeds) {
    // The order of the inputs matters: one that stands before a needed input is kept even if
    // nothing reads it, and the first stays even when none is needed. Needing a and c therefore
    // keeps b, while needing a alone drops b and c.
    auto a = var("a", VEC4, VarKind::Input), b = var("b", VEC4, VarKind::Input), c = var("c", VEC4, VarKind::Input);
    auto out = var("out", VEC4, VarKind::Output), fout = var("color", VEC4, VarKind::Output);
    // The variable dead is never read, so assignments to it should go. The parameter cond appears
    // only in conditions, so it survives only if a condition does.
    auto dead = var("dead", VEC4, VarKind::Local), cond = var("cond", FLOAT, VarKind::Param), k = var("k", FLOAT, VarKind::Param);
    struct Case {
        const char* name;
        std::vector<E> vertex, fragment;
        std::vector<std::string> vars;
        std::string vertexCode, fragmentCode;
    };
    // A condition stays for the sake of what it guards. Guarding a discard or a write to color
    // keeps the test and cond with it. Guarding only a write to dead removes the whole statement,
    // and cond then disappears from the variables too.
    std::vector<Case> cases = {
        {"first and third input needed: all three stay",
         {assign(read(out), op(BinopKind::OpAdd, read(a), read(c), VEC4))}, {assign(read(fout), read(k) )},
         {"a:Input", "b:Input", "c:Input", "out:Output", "k:Param", "color:Output"}, "{\n\tout = a + c;\n}", "{\n\tcolor = k;\n}"},
        {"only the first needed",
         {assign(read(out), read(a)), assign(read(dead), read(b))}, {assign(read(fout), read(k))},
         {"a:Input", "out:Output", "k:Param", "color:Output"}, "{\n\tout = a;\n}", "{\n\tcolor = k;\n}"},
        {"none needed: the first stays", {assign(read(out), call(TGlobal::Vec4, {num(1)}, VEC4))}, {assign(read(fout), read(k))},
         {"a:Input", "out:Output", "k:Param", "color:Output"}, "{\n\tout = vec4(1);\n}", "{\n\tcolor = k;\n}"},
        {"a discard keeps its condition",
         {assign(read(out), read(a))},
         {ShaderExpr::tif(op(BinopKind::OpGt, read(cond), num(0), BOOL), ShaderExpr::make(ExprKind::TDiscard, VOID), nullptr),
          assign(read(fout), read(k))},
         {"a:Input", "out:Output", "cond:Param", "k:Param", "color:Output"}, "{\n\tout = a;\n}", "{\n\tif( cond > 0 ) discard;\n\tcolor = k;\n}"},
        {"a conditional assigning dropped variables goes whole",
         {assign(read(out), read(a))},
         {ShaderExpr::tif(op(BinopKind::OpGt, read(cond), num(0), BOOL), assign(read(dead), read(a)), nullptr), assign(read(fout), read(k))},
         {"a:Input", "out:Output", "k:Param", "color:Output"}, "{\n\tout = a;\n}", "{\n\tcolor = k;\n}"},
        {"a condition of a needed assignment is kept",
         {assign(read(out), read(a))},
         {assign(read(fout), read(k)), ShaderExpr::tif(op(BinopKind::OpGt, read(cond), num(0), BOOL), assign(read(fout), read(a)), nullptr)},
         {"a:Input", "out:Output", "cond:Param", "k:Param", "color:Output"}, "{\n\tout = a;\n}", "{\n\tcolor = k;\n\tif( cond > 0 ) color = a;\n}"},
    };
    for (auto& cs : cases) {
        // Both trees are given more variables than the code needs, so the result shows that unused
        // ones are removed from the lists and not just from the code.
        auto vt = tree("vertex", {a, b, c, out, dead, cond, k}, {fn(FunctionKind::Vertex, "vertex", cs.vertex)});
        auto ft = tree("fragment", {fout, dead, cond, k}, {fn(FunctionKind::Fragment, "fragment", cs.fragment)});
        Dce d;
        auto r = d.dce(vt, ft);
        std::vector<std::string> vs = names(r.vertex->vars), fs = names(r.fragment->vars);
        // The lists of both stages are joined and repeated entries removed, because a variable may
        // be kept in both. Only membership is compared afterwards, so the order does not matter.
        vs.insert(vs.end(), fs.begin(), fs.end());
        std::vector<std::string> uniq;
        for (auto& n : vs)
            if (std::find(uniq.begin(), uniq.end(), n) == uniq.end()) uniq.push_back(n);
        EXPECT_EQ(printed(*r.vertex->funs[0]->expr), cs.vertexCode) << cs.name;
        EXPECT_EQ(printed(*r.fragment->funs[0]->expr), cs.fragmentCode) << cs.name;
        // The check runs in two directions: this line finds expected variables that are missing,
        // and the next one finds variables that should have been dropped.
        for (auto& w : cs.vars) EXPECT_NE(std::find(uniq.begin(), uniq.end(), w), uniq.end()) << cs.name << " keeps " << w;
        for (auto& u : uniq) EXPECT_NE(std::find(cs.vars.begin(), cs.vars.end(), u), cs.vars.end()) << cs.name << " drops " << u;
    }
}

TEST(HxslFlatten, PacksParametersIntoVectors) {
    // The sizes in floats are 1, 3, 2, 1 and 4, chosen so that the first two fill a vector exactly
    // and the next two leave one float over.
    auto pa = var("a", FLOAT, VarKind::Param), pb = var("b", VEC3, VarKind::Param), pc = var("c", VEC2, VarKind::Param);
    auto pd = var("d", FLOAT, VarKind::Param), pe = var("e", VEC4, VarKind::Param);
    auto out = var("out", VEC4, VarKind::Output);
    auto sum = call(TGlobal::Vec4, {read(pa), read(pb)}, VEC4);
    auto stage = tree("fragment", {out, pa, pb, pc, pd, pe},
                      {fn(FunctionKind::Fragment, "fragment",
                          {assign(read(out), op(BinopKind::OpAdd, sum, call(TGlobal::Vec4, {read(pc), read(pd), read(pd)}, VEC4), VEC4)),
                           assign(read(out), read(pe))})});
    Flatten f;
    // The last argument decides whether number constants are moved into a packed array. It is
    // false here, so they stay in the code and consts is left empty.
    auto r = f.flatten(*stage, FunctionKind::Fragment, false);
    // There must be exactly one group of slots before the first is read by index.
    ASSERT_EQ(f.allocData.size(), 1u);
    std::vector<std::string> slots;
    // A slot is written as name, position and size, the last two counted in floats. A slot without
    // a variable is padding and shows as a dash.
    for (auto& a : f.allocData[0].second) slots.push_back((a->v ? a->v->name.utf8() : std::string("-")) + "@" + std::to_string(a->pos) + "+" + std::to_string(a->size));
    // The slot of d ends at 7, and e needs four floats in one vector. The float at 7 is therefore
    // filled, and e starts at 8. The total of 12 floats gives the three vectors declared in the
    // text below.
    EXPECT_EQ(slots, (std::vector<std::string>{"a@0+1", "b@1+3", "c@4+2", "d@6+1", "-@7+1", "e@8+4"}));
    // A position divided by four gives the vector, and the remainder gives the first component. So
    // b at 1 with size 3 reads vector 0 as yzw, and d at 6 reads vector 1 as z. A full vector such
    // as e needs no swizzle.
    EXPECT_EQ(printed(*r), "@output var out : Vec4;\n@param var fragmentParams : Vec4[3];\n\nfunction fragment() : Void {\n"
                           "\tout = vec4(fragmentParams[0].x, fragmentParams[0].yzw) + vec4(fragmentParams[1].xy, fragmentParams[1].z, fragmentParams[1].z);\n"
                           "\tout = fragmentParams[2];\n}\n\n");
    EXPECT_FALSE(f.consts);

    // A matrix after a float starts on the next vector; an int reads through a conversion.
    auto m = var("m", MAT4, VarKind::Param), i = var("i", INT, VarKind::Param), g = var("g", VEC4, VarKind::Global, {VarQualifier(QualKind::PerObject)});
    // A channel is sampled as a texture too, so it shares one sampler array with tex instead of
    // taking room among the packed floats.
    auto tex = var("tex", SAMPLER, VarKind::Param), chan = var("chan", Type::channel(1), VarKind::Global);
    auto stage2 = tree("vertex", {out, pa, m, i, g, tex, chan},
                       {fn(FunctionKind::Vertex, "vertex",
                           {assign(read(out), op(BinopKind::OpMult, read(g), read(m), VEC4)),
                            assign(read(out), call(TGlobal::Vec4, {read(pa), read(i)}, VEC4)),
                            assign(read(out), call(TGlobal::Texture2D, {read(tex), swiz(read(out), "xy")}, VEC4)),
                            assign(read(out), call(TGlobal::Texture2D, {read(chan), swiz(read(out), "xy")}, VEC4))})});
    Flatten f2;
    auto r2 = f2.flatten(*stage2, FunctionKind::Vertex, false);
    std::string text = printed(*r2);
    // The float a and the int i share vector 0, the matrix fills vectors 1 to 4, and the global g
    // takes vector 5, which makes six. The int is declared after the matrix but still goes into
    // the room left behind a.
    EXPECT_NE(text.find("@param var vertexParams : Vec4[6];"), std::string::npos) << text;
    EXPECT_NE(text.find("@param var vertexTextures : Sampler2D[2];"), std::string::npos) << text;
    // The matrix is put together again from its four vectors at each place where it is read.
    EXPECT_NE(text.find("out = vertexParams[5] * mat4(vertexParams[1], vertexParams[2], vertexParams[3], vertexParams[4]);"), std::string::npos) << text;
    // The packed array holds floats only, so the int at position 1 is read as the y component and
    // converted back.
    EXPECT_NE(text.find("out = vec4(vertexParams[0].x, toInt(vertexParams[0].y));"), std::string::npos) << text;
    // The channel (a global) comes before the parameter texture: globals first.
    EXPECT_NE(text.find("texture2D(vertexTextures[1], out.xy)"), std::string::npos) << text;
    EXPECT_NE(text.find("texture2D(vertexTextures[0], out.xy)"), std::string::npos) << text;
}

TEST(HxslFlatten, ArrayReadsAndTheirErrors) {
    auto out = var("out", VEC4, VarKind::Output), idx = var("i", FLOAT, VarKind::Param);
    auto arr4 = var("arr", Type::array(VEC4, SizeDecl::sconst(4)), VarKind::Param);
    auto mats = var("mats", Type::array(MAT4, SizeDecl::sconst(2)), VarKind::Param);
    auto floats = var("fl", Type::array(FLOAT, SizeDecl::sconst(3)), VarKind::Param);
    // The output is put in front of the given variables, so the parameters are packed in the order
    // the caller lists them. Only the function's text is returned, without the declarations.
    auto flat = [&](std::vector<V> vars, E body) {
        vars.insert(vars.begin(), out);
        return printed(*Flatten().flatten(*tree("fragment", vars, {fn(FunctionKind::Fragment, "fragment", {body})}), FunctionKind::Fragment, false)->funs[0]->expr);
    };
    // Parameters mats (32 floats) at 0, then arr at 32 (vector 8), then i.
    EXPECT_EQ(flat({mats, arr4, idx}, assign(read(out), ShaderExpr::array(read(arr4), read(idx), VEC4))),
              "{\n\tout = fragmentParams[toInt(fragmentParams[12].x) + 8];\n}");
    // The two matrices take vectors 0 to 7, so i sits at vector 8. A matrix spans four vectors, so
    // the index is multiplied by 4 and the rows are found at offsets 0 to 3: index 1 reads vectors
    // 4 to 7.
    EXPECT_EQ(flat({mats, idx}, assign(read(out), op(BinopKind::OpMult, read(out), ShaderExpr::array(read(mats), read(idx), MAT4), VEC4))),
              "{\n\tout = out * mat4(fragmentParams[toInt(fragmentParams[8].x) * 4], fragmentParams[toInt(fragmentParams[8].x) * 4 + 1], "
              "fragmentParams[toInt(fragmentParams[8].x) * 4 + 2], fragmentParams[toInt(fragmentParams[8].x) * 4 + 3]);\n}");
    // A constant index can be resolved at once: element 2 is float 2 of the array, the z component
    // of vector 0.
    EXPECT_EQ(flat({floats}, assign(read(out), call(TGlobal::Vec4, {ShaderExpr::array(read(floats), ShaderExpr::tconst(Const::cint(2), INT), FLOAT)}, VEC4))),
              "{\n\tout = vec4(fragmentParams[0].z);\n}");
    // With a computed index the component would have to be chosen while the shader runs, which a
    // fixed swizzle cannot do, so elements smaller than a vector are refused.
    EXPECT_EQ(shaderError([&] { flat({floats, idx}, assign(read(out), call(TGlobal::Vec4, {ShaderExpr::array(read(floats), read(idx), FLOAT)}, VEC4))); }),
              "Dynamic access to an Array which size is not 4 components-aligned is not allowed");
    // The valid indexes of a three-element array are 0 to 2. A constant 3 is caught while
    // flattening and does not read whatever is packed behind the array.
    EXPECT_EQ(shaderError([&] { flat({floats}, assign(read(out), call(TGlobal::Vec4, {ShaderExpr::array(read(floats), ShaderExpr::tconst(Const::cint(3), INT), FLOAT)}, VEC4))); }),
              "Reading outside array bounds");
    // The body does not read the flag at all: the failure comes from giving the declared parameter
    // a place, before any use of it matters.
    EXPECT_EQ(shaderError([&] { flat({var("flag", BOOL, VarKind::Param)}, assign(read(out), read(out))); }), "Bool size unknown for type VFloat");
    // An array that is not packed keeps its read; a packed index inside it is rewritten.
    auto local = var("loc", Type::array(VEC4, SizeDecl::sconst(2)), VarKind::Local);
    // The array stays a local, and the index is the lone parameter at position 0. No toInt is
    // added around it, in contrast to an index into the packed array.
    EXPECT_EQ(flat({local, idx}, assign(read(out), ShaderExpr::array(read(local), read(idx), VEC4))), "{\n\tout = loc[fragmentParams[0].x];\n}");
    // A 4-by-4 matrix read as 3-by-4 keeps its first three vectors.
    auto m = var("m", MAT4, VarKind::Param);
    EXPECT_EQ(flat({m}, assign(read(out), call(TGlobal::Mat3x4, {read(m)}, Type(TypeKind::TMat3x4)))),
              "{\n\tout = mat3x4(fragmentParams[0], fragmentParams[1], fragmentParams[2]);\n}");
}

TEST(HxslFlatten, Vec3ArrayElementsStraddlingTwoVectors) {
    // Packed three floats apart, elements 1 and 2 of a Vec3[4] each take the end of one vector and
    // the start of the next.
    auto out = var("out", VEC4, VarKind::Output);
    // Four elements of three floats make 12 floats, so the whole array fits in three vectors
    // without padding.
    auto arr = var("arr", Type::array(VEC3, SizeDecl::sconst(4)), VarKind::Param);
    auto flat = [&](E value) {
        // The element is widened to a Vec4 with a constant 1 so that it can be assigned to the
        // output.
        auto body = assign(read(out), call(TGlobal::Vec4, {value, num(1)}, VEC4));
        auto stage = tree("fragment", {out, arr}, {fn(FunctionKind::Fragment, "fragment", {body})});
        return printed(*Flatten().flatten(*stage, FunctionKind::Fragment, false)->funs[0]->expr);
    };
    // Element i starts at float 3 * i. Element 1 covers floats 3 to 5, which are the w of vector 0
    // and the xy of vector 1; element 2 covers 6 to 8, the zw of vector 1 and the x of vector 2.
    // Elements 0 and 3 lie within one vector, so a single swizzle reads them.
    const char* elements[] = {"fragmentParams[0].xyz", "vec3(fragmentParams[0].w, fragmentParams[1].xy)",
                              "vec3(fragmentParams[1].zw, fragmentParams[2].x)", "fragmentParams[2].yzw"};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(flat(ShaderExpr::array(read(arr), ShaderExpr::tconst(Const::cint(i), INT), VEC3)),
                  std::string("{\n\tout = vec4(") + elements[i] + ", 1);\n}");
}

TEST(HxslFlatten, ConstantsToAGlobalArray) {
    auto out = var("out", VEC4, VarKind::Output);
    // The value 0.5 appears twice here and once more in the pack call below, to show that equal
    // constants share one place.
    auto body = assign(read(out), call(TGlobal::Vec4, {num(0.5), num(0.5), num(1)}, VEC4));
    Flatten f;
    auto r = f.flatten(*tree("fragment", {out}, {fn(FunctionKind::Fragment, "fragment", {body, assign(read(out), call(TGlobal::Pack, {num(0.5)}, VEC4))})}),
                       FunctionKind::Fragment, true);
    // The list exists only when constants were asked for, so the test makes sure of it before
    // reading it.
    ASSERT_TRUE(f.consts);
    // The single values 0.5 and 1 come first, and two zeros fill up their vector. The pack call
    // adds two full vectors: the powers of 255 from 1 to 16581375, then three times 1/255 and a 0.
    // Each vector has to start at a multiple of four, which is why the padding is needed.
    EXPECT_EQ(*f.consts, (std::vector<double>{0.5, 1, 0, 0, 1, 255, 65025, 16581375, 1 / 255., 1 / 255., 1 / 255., 0}));
}

TEST(HxslLinker, InitialisationStatementsTakeTheStageOfTheirUse) {
    auto pos = var("pos", VEC4, VarKind::Input), o0 = var("o0", VEC4, VarKind::Output), o1 = var("o1", VEC4, VarKind::Output);
    auto k = var("k", VEC4, VarKind::Param), a = var("a", VEC4, VarKind::Local), p = var("p", VEC4, VarKind::Local);
    // One init function holds two unrelated statements. The linker has to treat each as a segment
    // of its own, because they end up in different stages.
    auto init = fn(FunctionKind::Init, "__init__", {assign(read(a), read(k)), assign(read(p), read(pos))});
    auto t = tree("t", {pos, o0, o1, k, a, p},
                  {init, fn(FunctionKind::Vertex, "vertex", {assign(read(o0), read(p))}), fn(FunctionKind::Fragment, "fragment", {assign(read(o1), read(a))})});
    // The linker is kept in a variable because its segment list is read after linking.
    Linker l;
    auto out = l.link({t});
    // Reading only a parameter puts a statement in the fragment stage; the vertex code pulls the other.
    EXPECT_EQ(printed(*out->funs[0]->expr), "{\n\tp = pos;\n\to0 = p;\n}");
    // Only the statement that sets a is pulled in here, since the fragment code never reads p.
    EXPECT_EQ(printed(*out->funs[1]->expr), "{\n\ta = k;\n\to1 = a;\n}");
    std::vector<std::string> segs;
    // The stage of a segment can be unset, and then a question mark is shown, so a segment that
    // never received a stage would stand out in the comparison.
    for (auto& s : l.shaders) segs.push_back(s->name.utf8() + (s->vertex ? (*s->vertex ? ":v" : ":f") : ":?"));
    // The init segments carry the index of their statement: 0 is a = k and 1 is p = pos. Reading
    // the input pos ties statement 1 to the vertex stage, and it is listed before statement 0,
    // although it comes later in the source.
    EXPECT_EQ(segs, (std::vector<std::string>{"t.vertex:v", "t.fragment:f", "t.__init__1:v", "t.__init__0:f"}));
}

}  // namespace hxsl_link_test
