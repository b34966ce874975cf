/*
 * Turns hand-built expression nodes into shader programs and checks the GLSL they give.
 * Expressions go into fn(), functions and variables into tree(), and TreeShader::make() wraps the
 * tree as a shader that list() or linkBehindOutput() can chain. From a linked program, glsl()
 * writes the two stage texts, which CompileBatch compiles at once on the GL context and keeps for
 * a later validator run. Text checks return a string that is empty on success, and the batch turns
 * any other result into a test failure.
 */
#include "shared/hxsl_trees.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "hxsl/Cache.h"
#include "hxsl/GlslOut.h"
#include "hxsl/SharedShader.h"
#include "hxsl/Tools.h"
#include "rt/Error.h"
#include "sdl/GL.h"

namespace hxtest {

using namespace hxsl;

const Type FLOAT(TypeKind::TFloat), INT(TypeKind::TInt), BOOL(TypeKind::TBool), VOID(TypeKind::TVoid);
const Type VEC2 = Type::tvec(2, VecType::VFloat), VEC3 = Type::tvec(3, VecType::VFloat), VEC4 = Type::tvec(4, VecType::VFloat);
const Type MAT4(TypeKind::TMat4), SAMPLER(TypeKind::TSampler2D);

// Takes an id from Tools::allocVarId on each call, so a declaration and its uses must share one V;
// calling this again with the same name makes another variable.
V var(const char* name, Type t, VarKind k, std::vector<VarQualifier> q) {
    auto v = ShaderVar::make(Tools::allocVarId(), name, t, k);
    if (!q.empty()) {
        v->hasQualifiers = true;
        v->qualifiers = std::move(q);
    }
    return v;
}

// Changes the caller's field objects by setting their parent, so a field should be given to one
// structure only.
V tstruct(const char* name, VarKind k, std::vector<V> fields) {
    auto s = var(name, Type::tstruct(fields), k);
    for (auto& f : fields) f->parent = s.get();
    return s;
}

E read(const V& v) { return ShaderExpr::tvar(v); }
E num(double f) { return ShaderExpr::tconst(hxsl::Const::cfloat(f), FLOAT); }
// The node takes the type of the target, not that of the value; nothing here compares the two.
E assign(const E& to, const E& value) { return ShaderExpr::binop(BinopKind::OpAssign, to, value, to->t); }
E assignOp(BinopKind o, const E& to, const E& value) { return ShaderExpr::binop(Binop::assignOp(o), to, value, to->t); }
E op(BinopKind o, const E& a, const E& b, Type t) { return ShaderExpr::binop(o, a, b, t); }
// The result type is the caller's word: the callee is typed VOID and the arguments are not looked
// at.
E call(TGlobal g, std::vector<E> args, Type t) { return ShaderExpr::call(ShaderExpr::tglobal(g, VOID), std::move(args), t); }
E swiz(const E& e, const char* comps) {
    std::vector<Component> regs;
    // The letter's place in "xyzw" becomes the component, so "zx" gives 2 and 0. Letters outside
    // these four are not accepted names here.
    for (const char* c = comps; *c; c++) regs.push_back(Component(std::string("xyzw").find(*c)));
    // A single component is typed FLOAT, not as a vector of size one.
    Type t = regs.size() == 1 ? FLOAT : Type::tvec(int(regs.size()), VecType::VFloat);
    return ShaderExpr::swiz(e, regs, t);
}
E block(std::vector<E> el) { return ShaderExpr::block(std::move(el), VOID); }
E decl(const V& v, const E& init) { return ShaderExpr::varDecl(v, init); }

rt::Ref<ShaderFunction> fn(FunctionKind k, const char* name, std::vector<E> body) {
    auto f = rt::create<ShaderFunction>();
    f->kind = k;
    // The function type has one overload, without arguments and returning VOID, to agree with ret
    // below.
    f->ref = var(name, Type::tfun({FunType{VOID, {}}}), VarKind::Function);
    f->ret = VOID;
    f->expr = block(std::move(body));
    return f;
}

rt::Ref<ShaderTree> tree(const char* name, std::vector<V> vars, std::vector<rt::Ref<ShaderFunction>> funs) {
    auto t = rt::create<ShaderTree>();
    t->name = name;
    t->vars = std::move(vars);
    t->funs = std::move(funs);
    return t;
}

rt::Ref<TreeShader> TreeShader::make(const rt::Ref<ShaderTree>& t, int priority) {
    rt::Ref<TreeShader> s(new TreeShader());
    s->shader = rt::create<SharedShader>(rt::String(""));
    // The tree goes in before initialize(), which gets no argument and so has to find it here.
    s->shader->data = t;
    s->shader->initialize();
    s->priority = priority;
    return s;
}

// The parameter values are not carried over: the new object starts with an empty map.
rt::Ref<TreeShader> TreeShader::sibling() const {
    rt::Ref<TreeShader> s(new TreeShader());
    s->shader = shader;
    s->priority = priority;
    return s;
}

rt::Value TreeShader::getParamValue(int index) {
    auto it = values.find(index);
    return it == values.end() ? rt::Value() : it->second;
}

double TreeShader::getParamFloatValue(int index) {
    auto v = getParamValue(index);
    return v.isNull() ? 0 : rt::fromValue<double>(v);
}

void TreeShader::updateConstants(Globals& globals) {
    // Cleared first, so that no bits of an earlier call remain when parameter values have changed.
    constBits = 0;
    updateConstantsFinal(globals);
}

rt::Ref<ShaderList> list(std::vector<rt::Ref<Shader>> shaders) {
    rt::Ref<ShaderList> head;
    // Built from the back, because each node is created with its successor: for a, b, c the nodes
    // are made c, b, a and head ends at a. An empty vector gives a null list.
    for (auto it = shaders.rbegin(); it != shaders.rend(); ++it) head = rt::create<ShaderList>(*it, head);
    return head;
}

std::string shaderError(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::Error& e) {
        // The shader error's own text is preferred; other runtime errors fall back to their
        // general message. Exceptions of other types pass through to the test.
        if (auto err = e.as<Error>()) return err->msg.utf8();
        return e.message().utf8();
    }
    return "(no failure)";
}

namespace {

// A deep enough copy of a stage for a second writer: the tree with its own function list.
rt::Ref<ShaderTree> treesStageCopy(const ShaderTree& t) {
    // The lists are copied, but the functions and variables in them stay shared with the original.
    auto c = rt::create<ShaderTree>();
    c->name = t.name;
    c->vars = t.vars;
    c->funs = t.funs;
    return c;
}

// Runs the validator once over all texts (the extension gives each file's stage); "" when all pass.
std::string treesValidate(const std::vector<std::pair<std::string, std::string>>& texts) {
    // A writable array, since mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/qv_glslXXXXXX";
    if (!mkdtemp(dir)) return "cannot make a temporary directory";
    std::string cmd = "glslangValidator";
    std::vector<std::string> files;
    for (size_t i = 0; i < texts.size(); i++) {
        std::string path = std::string(dir) + "/s" + std::to_string(i) + "." + texts[i].first;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the validator starts.
        std::ofstream(path) << texts[i].second;
        files.push_back(path);
        cmd += " " + path;
    }
    cmd += " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "cannot run glslangValidator";
    char b[512];
    while (fgets(b, sizeof b, p)) out += b;
    int rc = pclose(p);
    for (auto& f : files) std::remove(f.c_str());
    rmdir(dir);
    // The exit status decides, so output of a successful run is dropped. A silent failure gets a
    // fixed text, since an empty string would read as a pass.
    return rc == 0 ? std::string() : out.empty() ? "glslangValidator failed" : out;
}

std::string treesCompile(const std::string& vs, const std::string& fs) {
    using sdl::GL;
    std::string err;
    auto one = [&](int type, const std::string& text) {
        auto s = GL::createShader(type);
        GL::shaderSource(s, rt::String(text));
        GL::compileShader(s);
        if (GL::getShaderParameter(s, 0x8B81 /* COMPILE_STATUS */) != 1) err += GL::getShaderInfoLogBytes(s);
        return s;
    };
    // Both stages are compiled before the error test, so one result can carry both logs, the
    // vertex stage's first.
    auto v = one(0x8B31, vs), f = one(0x8B30, fs);
    if (!err.empty()) return err;
    auto p = GL::createProgram();
    GL::attachShader(p, v);
    GL::attachShader(p, f);
    GL::linkProgram(p);
    if (GL::getProgramParameter(p, 0x8B82 /* LINK_STATUS */) != 1) err = "link: " + GL::getProgramInfoLogBytes(p);
    GL::deleteShader(v);
    GL::deleteShader(f);
    return err;
}

}  // namespace

void expectConsts(const ShaderConst* c, const std::vector<ConstRow>& want) {
    for (auto& w : want) {
        // Ends the check when the chain is shorter than the table, before c is dereferenced below.
        ASSERT_TRUE(c) << w.name;
        EXPECT_EQ(c->v->name.utf8(), w.name);
        EXPECT_EQ(c->pos, w.pos) << w.name;
        EXPECT_EQ(c->bits, w.bits) << w.name;
        EXPECT_EQ(c->globalId != 0, w.global) << w.name;
        c = c->next.get();
    }
    EXPECT_FALSE(c);
}

std::pair<std::string, std::string> glsl(const RuntimeShader& r, double glES, int version) {
    GlslOut w;
    w.glES = glES;
    w.version = version;
    // The writer gets copies, so r keeps its own function lists whatever the writer does to them.
    // One writer serves both stages, vertex first.
    std::string v = w.run(*treesStageCopy(*r.vertex->data)).utf8();
    std::string f = w.run(*treesStageCopy(*r.fragment->data)).utf8();
    return {v, f};
}

rt::Ref<RuntimeShader> linkBehindOutput(const std::vector<rt::Ref<hxsl::Shader>>& shaders, std::vector<hxsl::Output> outputs) {
    hxsl::Globals g;
    for (auto& s : shaders) s->updateConstants(g);
    hxsl::Cache& cache = hxsl::Cache::get();
    auto head = rt::create<hxsl::ShaderList>(cache.getLinkShader(outputs), list(shaders));
    return cache.compileRuntimeShader(head.get());
}

void CompileBatch::add(const RuntimeShader& r, std::string label, bool es2Context) {
    static bool context = false;
    if (!context) {
        sdl::GL::makeOffscreenContext();
        context = true;
    }
    Program p{std::move(label), {}};
    for (auto [es, version] : {std::pair{2.0, 100}, std::pair{3.0, 300}, std::pair{3.2, 320}}) {
        auto [v, f] = glsl(r, es, version);
        // Both texts are kept before the skip below, so the validator still reads the version 100
        // pair when the context does not compile it.
        p.texts.push_back({"vert", v});
        p.texts.push_back({"frag", f});
        if (version == 100 && !es2Context) continue;
        std::string e = treesCompile(v, f);
        EXPECT_EQ(e, "") << p.label << (p.label.empty() ? "" : ": ") << "version " << version << ":\n" << v << "\n----\n" << f;
    }
    programs_.push_back(std::move(p));
}

void CompileBatch::check() {
    std::vector<std::pair<std::string, std::string>> texts;
    for (auto& p : programs_) texts.insert(texts.end(), p.texts.begin(), p.texts.end());
    // Emptied before validating, so the destructor's check after an explicit one finds nothing to
    // repeat. Three programs make one run over 18 files, six for each.
    std::vector<Program> programs = std::move(programs_);
    programs_.clear();
    if (texts.empty()) return;
    std::string batchError = treesValidate(texts);
    if (batchError.empty()) return;
    bool named = false;
    for (auto& p : programs) {
        std::string e = treesValidate(p.texts);
        if (e.empty()) continue;
        named = true;
        std::string all;
        for (auto& [stage, text] : p.texts) all += "---- " + stage + "\n" + text;
        ADD_FAILURE() << p.label << (p.label.empty() ? "" : ": ") << e << "\n" << all;
    }
    if (!named) ADD_FAILURE() << batchError;  // the run itself failed (no validator, no room)
}

void expectCompiles(const RuntimeShader& r, bool es2Context) {
    // The batch's destructor runs the validator when this function returns.
    CompileBatch one;
    one.add(r, "", es2Context);
}

}  // namespace hxtest
