/*
 * Prints a shader tree holding one function as GLSL source text. run() is the entry: it writes the
 * interface variables, walks the function body, then joins the pieces. addExpr prints a node as a
 * statement and addValue prints it where a value is needed, and the two call each other down the
 * tree. Text gathers in buf_, which is swapped out while a separate function is built; on the way
 * decls_ collects helper functions and directives, exprValues_ collects functions made from block
 * values, and locals_ collects variables to declare at the top. varName depends on isVertex_ and
 * outIndexes, so run() settles both before the body is printed.
 */
#include "hxsl/GlslOut.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hxsl/Printer.h"
#include "hxsl/Tools.h"
#include "rt/Error.h"

namespace hxsl {

namespace {

// Indexed by int(TGlobal), so the order must follow that enum. An entry too many fails to compile,
// but a missing one leaves a null pointer at the end, which KWDS() would then turn into a string.
// Names such as _texture2D and _mat3x4 are not GLSL built-ins: addGlobal declares them when they
// are used.
const char* const GLSL_GLOBAL_NAMES[TGLOBAL_COUNT] = {
    "radians", "degrees", "sin", "cos", "tan", "asin", "acos", "atan", "pow", "exp", "log", "exp2", "log2", "sqrt",
    "inversesqrt", "abs", "sign", "floor", "ceil", "fract", "mod", "min", "max", "clamp", "mix", "step", "smoothstep",
    "length", "distance", "dot", "cross", "normalize", "reflect", "_texture2D", "textureCube", "int", "float", "bool",
    "vec2", "vec3", "vec4", "ivec2", "ivec3", "ivec4", "bvec2", "bvec3", "bvec4", "mat2", "mat3", "mat4", "_mat3x4",
    "saturate", "pack", "unpack", "packNormal", "unpackNormal", "dFdx", "dFdy", "fwidth", "textureCubeLod",
    "_texture2DLod", "channelRead", "trace"};

// Reserved words of GLSL ES 3 and built-in functions the text itself calls: a variable of that
// name would not compile (or would hide the function).
const char* const GLSL_ES3_RESERVED[] = {
    "in", "centroid", "smooth", "layout", "sample", "patch", "buffer", "shared", "coherent", "restrict", "readonly",
    "writeonly", "precise", "subroutine", "common", "partition", "active", "filter", "resource", "noperspective",
    "texture", "textureLod", "texture2D", "texture2DLodEXT", "textureCubeLodEXT", "texture2DLod", "main", "uint",
    "uvec2", "uvec3", "uvec4", "mat2", "mat3", "mat4", "while", "for", "do", "if", "else", "switch", "case", "default",
    "break", "continue", "return", "true", "false", "lowp", "sampler2D", "samplerCube", "sampler3D", "struct", "equal",
    "notEqual", "greaterThan", "greaterThanEqual", "lessThan", "lessThanEqual", "m3x4mult", "_mat3", "_ushr",
    "_vec2", "_vec3", "_vec4", "val", "interface", "inline", "static", "extern", "public", "cast", "enum", "class",
    "typedef", "output", "superp", "sizeof", "namespace", "using", "highp", "_imod"};

std::string glslNum(long v) { return std::to_string(v); }

}  // namespace

// Words a variable may not take as its name. Repeats in the list do no harm, since KWDS() folds it
// into a set.
const std::vector<const char*>& GlslOut::KWD_LIST() {
    static const std::vector<const char*> list = {
        "input", "output", "discard", "dvec2", "dvec3", "dvec4", "hvec2", "hvec3", "hvec4", "fvec2", "fvec3",
        "fvec4", "int", "float", "bool", "long", "short", "double", "half", "fixed", "unsigned", "superp", "lowp",
        "mediump", "highp", "precision", "invariant", "discard", "struct", "asm", "union", "template", "this",
        "packed", "goto", "sizeof", "namespace", "noline", "volatile", "external", "flat", "input", "output", "out",
        "attribute", "const", "uniform", "varying", "inout", "void"};
    return list;
}

// Joins the three word lists once, on the first call, and hands out the same set afterwards. The
// names of the globals belong in it because a variable called "mix" or "pack" would hide the
// function the text calls.
const std::unordered_set<std::string>& GlslOut::KWDS() {
    static const std::unordered_set<std::string> set = [] {
        std::unordered_set<std::string> s;
        for (const char* w : KWD_LIST()) s.insert(w);
        for (const char* w : GLSL_GLOBAL_NAMES) s.insert(w);
        for (const char* w : GLSL_ES3_RESERVED) s.insert(w);
        return s;
    }();
    return set;
}

const char* GlslOut::GLOBALS(TGlobal g) { return GLSL_GLOBAL_NAMES[int(g)]; }

// Gives a literal that GLSL reads as a float. "%.15g" drops a trailing ".0", and GLSL takes a bare
// "1" for an int, so a point is added when there is neither a point nor an exponent: 1 gives "1.",
// 0.5 stays "0.5", 1e20 stays "1e+20".
std::string GlslOut::formatFloat(double f) {
    if (std::isnan(f)) return "NaN";
    char b[64];
    std::snprintf(b, sizeof b, "%.15g", f);
    std::string s = b;
    if (s.find('.') == std::string::npos && s.find('e') == std::string::npos && s.find("inf") == std::string::npos) s += ".";
    return s;
}

// With glES set, the "es" suffix goes to versions above 150, so 300 gives "#version 300 es" while
// 100 gives "#version 100". Without glES the version is capped at 150 (330 gives "#version 150"),
// and 130 is used when none is known.
std::string GlslOut::versionLine(std::optional<double> glES, std::optional<int> version) {
    if (glES) {
        // A context of unknown language version takes the one its GL ES version implies.
        int v = version ? *version : (*glES <= 2 ? 100 : 300);
        return "#version " + glslNum(v) + (v > 150 ? " es" : "");
    }
    if (version) return "#version " + glslNum(std::min(*version, 150));
    return "#version 130";
}

// Adds a top-level text once, comparing the whole string, so callers may ask for the same helper
// at each use. Directives go to the front, ahead of any code, and the latest one lands first;
// run() relies on this for the version line. Other texts keep the order of their first request, so
// a type has to be requested before a helper that uses it.
void GlslOut::decl(const std::string& text) {
    if (std::find(decls_.begin(), decls_.end(), text) != decls_.end()) return;
    if (!text.empty() && text[0] == '#') decls_.insert(decls_.begin(), text);
    else decls_.push_back(text);
}

// Prints a type with no variable name. An array comes out as "vec4[8]" here, whereas addVar puts
// the size after the name.
void GlslOut::addType(const Type& t) {
    switch (t.kind) {
        case TypeKind::TVoid: add("void"); break;
        case TypeKind::TInt: add("int"); break;
        case TypeKind::TBool: add("bool"); break;
        case TypeKind::TFloat: add("float"); break;
        case TypeKind::TString: add("string"); break;
        case TypeKind::TVec:
            add(t.vec == VecType::VInt ? "ivec" : t.vec == VecType::VBool ? "bvec" : "vec");
            add(glslNum(t.n));
            break;
        case TypeKind::TMat3: add("mat3"); break;
        case TypeKind::TMat4: add("mat4"); break;
        case TypeKind::TMat3x4:
            // The matrix type is a struct of the text itself, so naming it must also bring in its
            // declaration.
            decl(MAT34);
            add("_mat3x4");
            break;
        case TypeKind::TBytes: add("vec" + glslNum(t.n)); break;
        case TypeKind::TSampler2D: add("sampler2D"); break;
        case TypeKind::TSamplerCube: add("samplerCube"); break;
        case TypeKind::TStruct:
            add("struct { ");
            for (auto& f : t.fields()) {
                addVar(*f);
                add(";");
            }
            add(" }");
            break;
        case TypeKind::TFun: add("function"); break;
        case TypeKind::TArray: {
            addType(t.elem());
            add("[");
            const SizeDecl& s = t.arraySize();
            // The size may be another shader variable, printed under the name varName gives it, so
            // it agrees with that variable's own declaration.
            if (s.isVar) add(varName(*s.v));
            else add(glslNum(s.n));
            add("]");
            break;
        }
        case TypeKind::TChannel: add("channel" + glslNum(t.n)); break;
    }
}

// Prints "type name" without the closing semicolon, which callers add. Arrays are split up to get
// the form "vec4 name[8]".
void GlslOut::addVar(const ShaderVar& v) {
    if (v.type.kind == TypeKind::TArray) {
        addType(v.type.elem());
        add(" ");
        add(varName(v));
        add("[");
        const SizeDecl& s = v.type.arraySize();
        if (s.isVar) add(varName(*s.v));
        else add(glslNum(s.n));
        add("]");
        return;
    }
    addType(v.type);
    add(" ");
    add(varName(v));
}

// Gives the GLSL name of a variable, the same at each call because it is stored by id. run() does
// not clear varNames or allNames, so a second run on the same object keeps the names already
// given, and a variable shared by two stages matches by name.
std::string GlslOut::varName(const ShaderVar& v) {
    if (v.kind == VarKind::Output) {
        // These outputs are built into the language and are neither declared nor recorded in the
        // name maps. outIndexes is empty when there are fewer than two fragment outputs, which
        // selects gl_FragColor; otherwise the index is the output's place among the outputs.
        if (isVertex_) return "gl_Position";
        if (es2()) {
            if (!outIndexes) return "gl_FragColor";
            auto it = outIndexes->find(v.id);
            return "gl_FragData[" + glslNum(it == outIndexes->end() ? 0 : it->second) + "]";
        }
    }
    auto it = varNames.find(v.id);
    if (it != varNames.end()) return it->second.utf8();
    std::string n = v.name.utf8();
    // The prefix comes before the collision test, so the changed name is tested too. Two different
    // variables called "color" become "color" and "color_2", and a third becomes "color_3".
    if (KWDS().count(n)) n = "_" + n;
    if (allNames.count(n)) {
        int k = 2;
        while (allNames.count(n + "_" + glslNum(k))) k++;
        n += "_" + glslNum(k);
    }
    varNames[v.id] = rt::String(n);
    allNames[n] = v.id;
    return n;
}

// Tells whether the printed statement ends in a closing brace and so needs no semicolon. A for or
// while takes the answer from its body; a do loop ends in "while( ... )" and does need one.
bool GlslOut::isBlock(const ShaderExpr& e) {
    switch (e.kind) {
        case ExprKind::TBlock: return true;
        case ExprKind::TFor: return isBlock(*e.e2);
        case ExprKind::TWhile: return e.normalWhile && isBlock(*e.e2);
        default: return false;
    }
}

// An if falls under the semicolon case even when its body is a block; the extra ";" is then an
// empty statement.
void GlslOut::newLine(const ShaderExpr& e) { add(isBlock(e) ? "\n" : ";\n"); }

// Prints the name of a global function and requests whatever it needs at the top of the text.
// Cases that return have printed a name of their own; those that break go on to the table name at
// the end.
void GlslOut::addGlobal(TGlobal g) {
    switch (g) {
        case TGlobal::Texture2D:
            // Sampling goes through a wrapper that flips the vertical coordinate: v.y = 0.25 reads
            // the texture at 0.749999. The Lod variant must flip in the same way, or the two would
            // read different rows.
            decl(std::string("vec4 _texture2D( sampler2D t, vec2 v ) { return ") + (es2() ? "texture2D" : "texture") +
                 "(t,vec2(v.x,0.999999-v.y)); }");
            add("_texture2D");
            return;
        case TGlobal::TextureCube: add(es2() ? "textureCube" : "texture"); return;
        case TGlobal::Texture2DLod:
            if (es2()) decl("#extension GL_EXT_shader_texture_lod : enable");
            decl(std::string("vec4 _texture2DLod( sampler2D t, vec2 v, float lod ) { return ") +
                 (es2() ? "texture2DLodEXT" : glES ? "textureLod" : "texture2DLod") + "(t,vec2(v.x,0.999999-v.y),lod); }");
            add("_texture2DLod");
            return;
        case TGlobal::TextureCubeLod:
            if (es2() && (!version || *version <= 100)) {
                decl("#extension GL_EXT_shader_texture_lod : enable");
                decl("vec4 textureCubeLod( samplerCube t, vec3 coord, float lod ) { return textureCubeLodEXT(t,coord,lod); }");
            }
            add(es2() ? "textureCubeLod" : "textureLod");
            return;
        case TGlobal::Mat3x4: decl(MAT34); break;
        case TGlobal::Pack:
            // Spreads a value from 0 up to, but not including, 1 over four channels; fract would
            // take 1 itself to 0. Each channel gives up the part the next one carries: 0.5 has
            // fractions of .5 in all four, and x becomes .5 - .5/255. In unpack the subtracted
            // parts cancel out and 0.5 comes back, so the factors of both must change together.
            decl("vec4 pack( float v ) { vec4 color = fract(v * vec4(1, 255, 255.*255., 255.*255.*255.)); return color - "
                 "color.yzww * vec4(1. / 255., 1. / 255., 1. / 255., 0.); }");
            break;
        case TGlobal::Unpack:
            decl("float unpack( vec4 color ) { return dot(color,vec4(1., 1. / 255., 1. / (255. * 255.), 1. / (255. * 255. * "
                 "255.))); }");
            break;
        // Maps each component from -1..1 to 0..1, so -1 gives 0 and 0 gives 0.5. unpackNormal
        // reverses this and normalizes, which makes up for the length lost to rounding in a
        // texture.
        case TGlobal::PackNormal: decl("vec4 packNormal( vec3 v ) { return vec4((v + vec3(1.)) * vec3(0.5),1.); }"); break;
        case TGlobal::UnpackNormal:
            decl("vec3 unpackNormal( vec4 v ) { return normalize((v.xyz - vec3(0.5)) * vec3(2.)); }");
            break;
        case TGlobal::DFdx:
        case TGlobal::DFdy:
        case TGlobal::Fwidth: decl("#extension GL_OES_standard_derivatives:enable"); break;
        default: break;
    }
    add(GLOBALS(g));
}

// Prints a node where GLSL expects an expression. Blocks and ifs need another form there than as
// statements; everything else goes to addExpr.
void GlslOut::addValue(const ShaderExpr& e, const std::string& tabs) {
    switch (e.kind) {
        case ExprKind::TBlock: {
            // GLSL has no block expressions, so the block becomes a function "valN" and the call
            // "valN()" stands in its place. The function takes no arguments, which works because
            // run() declares locals at global scope, where it can read and write them.
            std::string name = "val" + glslNum(exprIds++);
            std::string saved;
            // Sets the caller's half-written line aside, so that the function is built in an empty
            // buffer.
            saved.swap(buf_);
            addType(e.t);
            add(" " + name + "(void)");
            // The tree is const, so the last statement is turned into a return in a copy.
            auto body = e.shallowCopy();
            body->t = Type();
            if (!body->list.empty()) {
                auto last = body->list.back();
                auto r = ShaderExpr::ret(last);
                r->t = e.t;
                body->list.back() = r;
            }
            addExpr(*body, "");
            // A block nested in this one has already pushed its own function by now, so it is
            // defined before the function that calls it, as GLSL requires.
            exprValues_.push_back(buf_);
            buf_.swap(saved);
            add(name + "()");
            return;
        }
        case ExprKind::TIf:
            add("( ");
            addValue(*e.e1, tabs);
            add(" ) ? ");
            addValue(*e.e2, tabs);
            add(" : ");
            if (e.e3) addValue(*e.e3, tabs);
            return;
        case ExprKind::TMeta: addValue(*e.e1, tabs); return;
        default: addExpr(e, tabs);
    }
}

// Prints a remainder as a call, with t being the result type. The integer form goes through the
// float mod, which rounds the quotient down, so the result takes the sign of the divisor: -1 mod 3
// gives 2, where C++ gives -1.
void GlslOut::addModCall(const ShaderExpr& a, const ShaderExpr& b, const Type& t, const std::string& tabs) {
    if (t.kind == TypeKind::TInt) {
        // GLSL ES 3 refuses a function that overloads a built-in: there it takes a name of its own.
        bool own = glES && !es2();
        decl(own ? "int _imod( int x, int y ) { return int(mod(float(x),float(y))); }"
                 : "int mod( int x, int y ) { return int(mod(float(x),float(y))); }");
        add(own ? "_imod(" : "mod(");
        addValue(a, tabs);
        add(",");
        addValue(b, tabs);
        add(")");
        return;
    }
    add("mod(");
    addValue(a, tabs);
    add(", ");
    addValue(b, tabs);
    add(")");
}

// Prints a binary operation, first trying the cases for which GLSL has no operator of the same
// meaning. The plain form adds no parentheses: grouping comes from TParenthesis nodes, so a tree
// built by code must contain them where precedence matters.
void GlslOut::addBinop(const ShaderExpr& e, const std::string& tabs) {
    const ShaderExpr &l = *e.e1, &r = *e.e2;
    bool vec3 = l.t.kind == TypeKind::TVec && l.t.n == 3 && l.t.vec == VecType::VFloat;
    auto m3x4 = [&] {
        decl(MAT34);
        // Extends the vector with w = 1 and takes its dot product with each row, so the fourth
        // column is a translation: row a = (1,0,0,5) and v = (2,0,0) give x = 7. MAT34 is
        // requested first because the signature uses its type.
        decl("vec3 m3x4mult( vec3 v, _mat3x4 m) { vec4 ve = vec4(v,1.0); return vec3(dot(m.a,ve),dot(m.b,ve),dot(m.c,ve)); }");
        add("m3x4mult(");
        addValue(l, tabs);
        add(",");
        addValue(r, tabs);
        add(")");
    };
    BinopKind k = e.op.kind;
    if (k == BinopKind::OpMult && vec3 && r.t.kind == TypeKind::TMat3x4) return m3x4();
    // The product is a function call, so "v *= m" is written out as "v = m3x4mult(v,m)", with the
    // left side printed twice.
    if (k == BinopKind::OpAssignOp && e.op.assign == BinopKind::OpMult && vec3 && r.t.kind == TypeKind::TMat3x4) {
        addValue(l, tabs);
        add(" = ");
        return m3x4();
    }
    if (k == BinopKind::OpAssignOp && e.op.assign == BinopKind::OpMod) {
        addValue(l, tabs);
        add(" = ");
        return addModCall(l, r, e.t, tabs);
    }
    bool cmp = k == BinopKind::OpEq || k == BinopKind::OpNotEq || k == BinopKind::OpGt || k == BinopKind::OpGte ||
               k == BinopKind::OpLt || k == BinopKind::OpLte;
    // The GLSL operators do not compare vectors by component, so the built-in functions do it and
    // the vec constructor turns true and false into 1 and 0: (1,5,2) < (3,3,3) gives (1,0,1).
    if (cmp && l.t.kind == TypeKind::TVec && r.t.kind == TypeKind::TVec) {
        // Indexed by distance from OpEq, so the six comparison kinds must stay adjacent in
        // BinopKind and in this order.
        static const char* const fn[] = {"equal", "notEqual", "greaterThan", "greaterThanEqual", "lessThan", "lessThanEqual"};
        add("vec" + glslNum(l.t.n) + "(" + fn[int(k) - int(BinopKind::OpEq)] + "(");
        addValue(l, tabs);
        add(",");
        addValue(r, tabs);
        add("))");
        return;
    }
    if (k == BinopKind::OpUShr) {
        // Shifts in zeros by way of uint, since >> on a negative int copies the sign bit: -1
        // shifted by 28 gives 15.
        decl("int _ushr( int i, int j ) { return int(uint(i) >> uint(j)); }");
        add("_ushr(");
        addValue(l, tabs);
        add(",");
        addValue(r, tabs);
        add(")");
        return;
    }
    if (k == BinopKind::OpMod) return addModCall(l, r, e.t, tabs);
    addValue(l, tabs);
    add(" " + Printer::opStr(e.op).utf8() + " ");
    addValue(r, tabs);
}

// Prints a call. Three globals are caught first, because their text depends on the argument or
// result type or has no function behind it; other callees are printed through addValue, which
// leads to addGlobal and its helper declarations.
void GlslOut::addCall(const ShaderExpr& e, const std::string& tabs) {
    const ShaderExpr& f = *e.e1;
    if (f.kind == ExprKind::TGlobal) {
        if (f.g == TGlobal::Mod && e.list.size() == 2 && e.t.kind == TypeKind::TInt)
            return addModCall(*e.list[0], *e.list[1], e.t, tabs);
        if (f.g == TGlobal::Mat3 && e.list.size() == 1 && e.list[0]->t.kind == TypeKind::TMat3x4) {
            decl(MAT34);
            // The rows a, b and c become the columns of the mat3. GLSL computes vector * matrix as
            // dot products with the columns, so the result matches m3x4mult without the
            // translation.
            decl("mat3 _mat3( _mat3x4 v ) { return mat3(v.a.xyz,v.b.xyz,v.c.xyz); }");
            add("_mat3(");
            addValue(*e.list[0], tabs);
            add(")");
            return;
        }
        if (f.g == TGlobal::Saturate && e.list.size() == 1) {
            add("clamp(");
            addValue(*e.list[0], tabs);
            add(", 0., 1.)");
            return;
        }
    }
    addValue(f, tabs);
    add("(");
    for (size_t i = 0; i < e.list.size(); i++) {
        if (i) add(", ");
        addValue(*e.list[i], tabs);
    }
    add(")");
}

// Prints a node as a statement, or as an expression whose form is the same in both places. tabs is
// the indentation of the enclosing line; no newline or semicolon is added at the end, as that is
// left to newLine.
void GlslOut::addExpr(const ShaderExpr& e, const std::string& tabs) {
    switch (e.kind) {
        case ExprKind::TConst:
            switch (e.c.kind) {
                case ConstKind::CNull: add("null"); break;
                case ConstKind::CBool: add(e.c.b ? "true" : "false"); break;
                case ConstKind::CInt: add(glslNum(e.c.i)); break;
                case ConstKind::CFloat: add(formatFloat(e.c.f)); break;
                case ConstKind::CString: add("\"" + e.c.s.utf8() + "\""); break;
            }
            break;
        case ExprKind::TVar: add(varName(*e.v)); break;
        case ExprKind::TGlobal: addGlobal(e.g); break;
        case ExprKind::TParenthesis:
            add("(");
            addValue(*e.e1, tabs);
            add(")");
            break;
        case ExprKind::TBlock:
            add("{\n");
            for (auto& x : e.list) {
                add(tabs + "\t");
                // Statements go to addExpr and not addValue, so a nested block stays a block in
                // braces and does not become a function.
                addExpr(*x, tabs + "\t");
                newLine(*x);
            }
            add(tabs + "}");
            break;
        case ExprKind::TVarDecl:
            // The declaration moves to the top of the text and an assignment is all that stays
            // here, so that functions made from block values can see the variable too.
            locals_[e.v->id] = e.v;
            if (e.e1) {
                add(varName(*e.v) + " = ");
                addValue(*e.e1, tabs);
            } else {
                add("/*var*/");
            }
            break;
        case ExprKind::TBinop: addBinop(e, tabs); break;
        case ExprKind::TUnop: {
            static const char* const ops[] = {"++", "--", "!", "-", "~"};
            add(ops[int(e.uop)]);
            addValue(*e.e1, tabs);
            break;
        }
        case ExprKind::TCall: addCall(e, tabs); break;
        case ExprKind::TSwiz: {
            // GLSL cannot swizzle a scalar, so f.xxx becomes _vec3(f). Passing f to a helper
            // evaluates it once, where "vec3(f,f,f)" would repeat the expression. A scalar has no
            // component but x, so any other is an error.
            if (e.e1->t.kind == TypeKind::TFloat) {
                for (Component c : e.regs)
                    if (c != Component::X) rt::throwError("assert");
                size_t n = e.regs.size();
                if (n == 1) {
                    addValue(*e.e1, tabs);
                } else if (n >= 2 && n <= 4) {
                    std::string f = "_vec" + glslNum(long(n));
                    std::string v = "vec" + glslNum(long(n));
                    std::string args = "v";
                    for (size_t i = 1; i < n; i++) args += ",v";
                    decl(v + " " + f + "( float v ) { return " + v + "(" + args + "); }");
                    add(f + "(");
                    addValue(*e.e1, tabs);
                    add(")");
                } else {
                    rt::throwError("assert");
                }
                break;
            }
            addValue(*e.e1, tabs);
            add(".");
            // Relies on the Component values running from 0 to 3 in the order x, y, z, w.
            for (Component c : e.regs) add(std::string(1, "xyzw"[int(c)]));
            break;
        }
        case ExprKind::TIf:
            add("if( ");
            addValue(*e.e1, tabs);
            add(") ");
            addExpr(*e.e2, tabs);
            if (e.e3) {
                // A body without braces must end its statement before "else"; after a closing
                // brace a semicolon would cut the else off from its if.
                if (!isBlock(*e.e2)) add(";");
                add(" else ");
                addExpr(*e.e3, tabs);
            }
            break;
        case ExprKind::TDiscard: add("discard"); break;
        case ExprKind::TReturn:
            if (e.e1) {
                add("return ");
                addValue(*e.e1, tabs);
            } else {
                add("return");
            }
            break;
        case ExprKind::TFor: {
            locals_[e.v->id] = e.v;
            const ShaderExpr& it = *e.e1;
            // An interval is the one iterator accepted. Its upper bound is exclusive, so 0...3
            // runs with 0, 1 and 2, and the bound's text is evaluated again before each pass.
            if (it.kind != ExprKind::TBinop || it.op.kind != BinopKind::OpInterval) rt::throwError("assert");
            std::string n = varName(*e.v);
            add("for(" + n + "=");
            addValue(*it.e1, tabs);
            add(";" + n + "<");
            addValue(*it.e2, tabs);
            add(";" + n + "++) ");
            addExpr(*e.e2, tabs);
            break;
        }
        case ExprKind::TWhile:
            if (e.normalWhile) {
                add("while( ");
                addValue(*e.e1, tabs);
                add(" ) ");
                addExpr(*e.e2, tabs);
            } else {
                add("do ");
                addExpr(*e.e2, tabs + "\t");
                add(" while( ");
                addValue(*e.e1, tabs);
                add(" )");
            }
            break;
        case ExprKind::TSwitch: add("switch(...)"); break;
        case ExprKind::TContinue: add("continue"); break;
        case ExprKind::TBreak: add("break"); break;
        case ExprKind::TArray:
            addValue(*e.e1, tabs);
            add("[");
            addValue(*e.e2, tabs);
            add("]");
            break;
        case ExprKind::TArrayDecl:
            add("[");
            for (size_t i = 0; i < e.list.size(); i++) {
                if (i) add(", ");
                addValue(*e.list[i], tabs);
            }
            add("]");
            break;
        // Stays in statement form, unlike the same case in addValue, so a block under metadata
        // keeps its braces.
        case ExprKind::TMeta: addExpr(*e.e1, tabs); break;
    }
}

// Produces the complete text for one stage. The tree must hold exactly one function, which becomes
// main; any kind other than Vertex is treated as a fragment stage. The state of the last run is
// cleared first, except for the names given to variables.
rt::String GlslOut::run(const ShaderTree& s) {
    locals_.clear();
    decls_.clear();
    buf_.clear();
    exprValues_.clear();
    decl("precision highp float;");
    if (s.funs.size() != 1) rt::throwError("assert");
    const ShaderFunction& f = *s.funs[0];
    isVertex_ = f.kind == FunctionKind::Vertex;
    int outCount = 0;
    outIndexes = std::unordered_map<int, int>();
    for (auto& vp : s.vars) {
        const ShaderVar& v = *vp;
        switch (v.kind) {
            case VarKind::Global:
            case VarKind::Param: add("uniform "); break;
            case VarKind::Input: add(es2() ? "attribute " : "in "); break;
            case VarKind::Var: add(es2() ? "varying " : isVertex_ ? "out " : "in "); break;
            case VarKind::Output:
                if (es2()) {
                    (*outIndexes)[v.id] = outCount++;
                    // Skips the declaration, since gl_FragColor and gl_FragData are built in, but
                    // counts the output to give it an index. The vertex output is skipped below
                    // for the same reason.
                    continue;
                }
                if (isVertex_) continue;
                // Locations follow the order of the outputs in s.vars: the first is 0, the next 1.
                if (glES) add("layout(location=" + glslNum(outCount++) + ") ");
                add("out ");
                break;
            case VarKind::Local: break;
            case VarKind::Function: continue;
        }
        for (auto& q : v.qualifiers)
            if (q.kind == QualKind::Precision) add(q.prec == Prec::Low ? "lowp " : q.prec == Prec::Medium ? "mediump " : "highp ");
        addVar(v);
        add(";\n");
    }
    add("\n");
    // With a single output, varName has to give gl_FragColor, so the map is dropped here, before
    // the body is printed.
    if (outCount < 2) outIndexes.reset();
    else if (!isVertex_ && es2()) decl("#extension GL_EXT_draw_buffers : enable");

    std::string head;
    // The body is printed before the locals are declared, because walking it is what fills
    // locals_. The interface declarations wait in head meanwhile.
    head.swap(buf_);
    add("void main(void) {\n");
    if (f.expr->kind == ExprKind::TBlock) {
        for (auto& x : f.expr->list) {
            add("\t");
            addExpr(*x, "\t");
            newLine(*x);
        }
    } else {
        addExpr(*f.expr, "");
    }
    add("}");
    // main goes in last, after the functions it calls.
    exprValues_.push_back(buf_);
    buf_.swap(head);

    std::vector<rt::Ref<ShaderVar>> locals;
    for (auto& [id, v] : locals_) locals.push_back(v);
    // Sorted by name, then by id, so the text does not depend on the iteration order of locals_
    // and the same tree gives the same source.
    std::sort(locals.begin(), locals.end(), [](const rt::Ref<ShaderVar>& a, const rt::Ref<ShaderVar>& b) {
        int c = a->name.compare(b->name);
        return c != 0 ? c < 0 : a->id < b->id;
    });
    for (auto& v : locals) {
        addVar(*v);
        add(";\n");
    }
    add("\n");
    for (auto& t : exprValues_) add(t + "\n\n");
    // Requested last so that it lands in front of any extension lines: GLSL wants #version before
    // everything else. The declarations and functions in buf_ then go to the end, after the
    // helpers they use.
    decl(versionLine(glES, version));
    decls_.push_back(buf_);
    buf_.clear();
    std::string out;
    for (size_t i = 0; i < decls_.size(); i++) {
        if (i) out += "\n";
        out += decls_[i];
    }
    return rt::String(out);
}

}  // namespace hxsl
