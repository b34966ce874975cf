// Shader class generator: source -> checked tree -> stored description and C++ parts.
#include "hxsl/Generator.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>

#include "hxsl/Checker.h"
#include "hxsl/Serial.h"
#include "hxsl/Tools.h"
#include "rt/Error.h"
#include "rt/Stack.h"

namespace hxsl {

namespace {

// The file's text into out; else why it cannot be read.
std::string readSourceFile(const std::string& path, std::string& out) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::strerror(errno ? errno : EIO);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::strerror(EIO);
    out = ss.str();
    return "";
}

// A dotted class name's parts joined by `sep`, the last followed by `lastSuffix`; a module part
// ("_Copy") holds no folder or namespace, so it is left out.
std::string joinClassParts(const std::string& className, const char* sep, const char* lastSuffix) {
    std::string out, part;
    std::vector<std::string> parts;
    std::stringstream ss(className);
    while (std::getline(ss, part, '.')) parts.push_back(part);
    for (size_t i = 0; i < parts.size(); i++) {
        bool last = i + 1 == parts.size();
        if (!last && !parts[i].empty() && parts[i][0] == '_') continue;
        out += parts[i];
        out += last ? lastSuffix : sep;
    }
    return out;
}

// "h3d.pass._Copy.CopyShader" -> "h3d/pass/CopyShader.hxsl"
std::string classSourcePath(const std::string& className) {
    return joinClassParts(className, "/", Generator::EXTENSION);
}

bool pathEndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string pathFileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct SourceLoader {
    std::vector<std::string>& errors;
    LoadedSource out;
    int depth = 0;

    void error(const Error& e) {
        std::string text;
        for (auto& [name, t] : out.files)
            if (e.hasPos && rt::String(name) == e.pos.file) text = t;
        errors.push_back(Parser::describe(e, text));
    }

    // Parses and checks one file (its base first); false after an error.
    bool load(const std::string& path, ShaderSource& result, const std::string& expectedClass) {
        if (++depth > 16) {
            errors.push_back(path + ": base classes nest too deep");
            return false;
        }
        std::string text;
        if (std::string why = readSourceFile(path, text); !why.empty()) {
            errors.push_back(path + ": " + why);
            return false;
        }
        out.paths.push_back(path);
        rt::String className, baseName;
        std::string display = pathFileName(path), root;
        try {
            Parser::header(text, rt::String(display), className, baseName);
        } catch (const rt::Error& err) {
            out.files.emplace_back(display, text);
            if (auto e = err.as<Error>()) error(*e);
            else errors.push_back(display + ": " + err.message().utf8());
            return false;
        }
        size_t slash = path.find_last_of('/');
        root = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        if (!className.isNull()) {
            std::string rel = classSourcePath(className.utf8());
            if (pathEndsWith(path, rel) && (path.size() == rel.size() || path[path.size() - rel.size() - 1] == '/')) {
                root = path.substr(0, path.size() - rel.size());
                display = rel;
            }
        }
        if (!expectedClass.empty() && className.utf8() != expectedClass) {
            errors.push_back(display + ": the file of " + expectedClass + " declares " +
                             (className.isNull() ? std::string("no class") : className.utf8()));
            return false;
        }
        ShaderSource base;
        bool hasBase = !baseName.isNull();
        if (hasBase && !load(root + classSourcePath(baseName.utf8()), base, baseName.utf8())) return false;
        out.files.emplace_back(display, text);
        try {
            result = Parser::parse(text, rt::String(display), hasBase ? &base : nullptr);
        } catch (const rt::Error& err) {
            if (auto e = err.as<Error>()) error(*e);
            else errors.push_back(display + ": " + err.message().utf8());
            return false;
        }
        auto errs = Checker::checkAll(result);
        for (auto& e : errs) error(*e);
        return errs.empty();
    }
};

std::string cppIdent(const std::string& s) {
    std::string r;
    for (char c : s) r += (std::isalnum((unsigned char)c) ? c : '_');
    return r;
}

std::string genNumber(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    std::string s = buf;
    if (s.find_first_of(".eni") == std::string::npos) s += ".0";
    return s;
}

// The numbers of a constant initial value, components in order (a scalar gives one).
void defaultValues(const ShaderExpr& e, std::vector<double>& out) {
    switch (e.kind) {
        case ExprKind::TConst:
            if (e.c.kind == ConstKind::CInt) out.push_back(e.c.i);
            else if (e.c.kind == ConstKind::CFloat) out.push_back(e.c.f);
            else if (e.c.kind == ConstKind::CBool) out.push_back(e.c.b ? 1 : 0);
            return;
        case ExprKind::TParenthesis: defaultValues(*e.e1, out); return;
        case ExprKind::TUnop: {
            std::vector<double> inner;
            defaultValues(*e.e1, inner);
            for (double d : inner) out.push_back(-d);
            return;
        }
        case ExprKind::TCall: {
            std::vector<double> parts;
            for (auto& a : e.list) defaultValues(*a, parts);
            int n = e.t.kind == TypeKind::TVec ? e.t.n : 1;
            if (parts.size() == 1)
                for (int i = 0; i < n; i++) out.push_back(parts[0]);
            else
                out.insert(out.end(), parts.begin(), parts.end());
            return;
        }
        default: return;
    }
}

std::string cppLiteral(const std::string& s) {
    std::string out = "\n        \"";
    size_t col = 0;
    for (char c : s) {
        if (col >= 100) {
            out += "\"\n        \"";
            col = 0;
        }
        if (c == '"' || c == '\\') out += '\\';
        out += c;
        col++;
    }
    return out + "\"";
}

struct GenParam {
    rt::Ref<ShaderVar> v;
    int index;
    bool own;
    std::string cppType;
};

}  // namespace

std::string Generator::cppName(const std::string& className) { return joinClassParts(className, "::", ""); }

LoadedSource Generator::load(const std::string& path, std::vector<std::string>& errors) {
    SourceLoader l{errors, {}, 0};
    size_t before = errors.size();
    ShaderSource s;
    if (l.load(path, s, "") && errors.size() == before) l.out.source = std::move(s);
    return std::move(l.out);
}

GeneratedShader Generator::generate(const std::string& path, std::vector<std::string>& errors) {
    size_t before = errors.size();
    LoadedSource s = load(path, errors);
    if (errors.size() != before) return {};
    if (s.source.className.isNull()) {
        errors.push_back(path + ": a shader class source starts with \"class a.b.Name;\"");
        return {};
    }
    try {
        auto g = generate(s, path);
        return g;
    } catch (const rt::Error& e) {
        errors.push_back(s.files.back().first + ": " + e.message().utf8());
        return {};
    }
}

GeneratedShader Generator::generate(const LoadedSource& s, const std::string& relPath) {
    const ShaderSource& src = s.source;
    const ShaderTree& tree = *src.tree;
    GeneratedShader g;
    g.className = src.className.utf8();
    g.cppName = cppName(g.className);
    g.macro = "QV_SHADER_" + cppIdent(g.cppName);  // "::" gives "__"
    g.inputs = s.paths;
    std::string cls = g.cppName.substr(g.cppName.rfind("::") == std::string::npos ? 0 : g.cppName.rfind("::") + 2);
    (void)relPath;

    // Parameters in index order, and where the class's own ones begin.
    std::vector<GenParam> params;
    bool needVector = false, needMatrix = false, needTexture = false;
    for (size_t i = 0; i < tree.vars.size(); i++) {
        auto& v = tree.vars[i];
        bool own = int(i) >= src.ownVars;
        if (v->kind != VarKind::Param) {
            for (auto& f : v->type.fields())
                if (f->kind == VarKind::Param) rt::throwError(rt::Value("Parameter structure " + v->name + " is not supported in a class"));
            continue;
        }
        std::string t;
        switch (v->type.kind) {
            case TypeKind::TBool: t = "bool"; break;
            case TypeKind::TInt: t = "int"; break;
            case TypeKind::TFloat: t = "double"; break;
            case TypeKind::TString: t = "rt::String"; break;
            case TypeKind::TVec: t = "rt::Ref<h3d::Vector>"; needVector = true; break;
            case TypeKind::TMat3:
            case TypeKind::TMat4:
            case TypeKind::TMat3x4: t = "rt::Ref<h3d::Matrix>"; needMatrix = true; break;
            case TypeKind::TSampler2D:
            case TypeKind::TSamplerCube: t = "rt::Ref<h3d::mat::Texture>"; needTexture = true; break;
            case TypeKind::TArray: t = "rt::Ref<rt::Array>"; break;
            default:
                rt::throwError(rt::Value("Parameter " + v->name + " of type " + Tools::toString(v->type) +
                                         " is not supported in a class (a channel is read from the globals)"));
        }
        params.push_back({v, int(params.size()), own, t});
    }

    // Constant bits as SharedShader lays them out: declaration order, globals and fields included.
    struct ConstBit {
        const ShaderVar* v;
        int pos, bits;
    };
    std::vector<ConstBit> consts;
    int nextPos = 0;
    std::function<void(const ShaderVar&)> browse = [&](const ShaderVar& v) {
        if (v.type.kind == TypeKind::TStruct) {
            for (auto& f : v.type.fields()) browse(*f);
            return;
        }
        int width = Tools::isConst(v) ? Tools::getConstBits(v) : 0;
        if (width <= 0) return;
        if (nextPos + width > 32) rt::throwError(rt::Value(g.className + " constants need more than 32 bits"));
        consts.push_back({&v, nextPos, width});
        nextPos += width;
    };
    for (auto& v : tree.vars) browse(*v);

    g.src = Serial::write(tree);

    // ---- the header: includes, then the members as one macro for the class body ----
    std::ostringstream h;
    h << "// Generated by qv_shadergen from " << s.files.back().first << ": do not edit.\n";
    h << "#pragma once\n\n#include \"hxsl/Shader.h\"\n";
    if (needVector) h << "#include \"h3d/Vector.h\"\n";
    if (needMatrix) h << "#include \"h3d/Matrix.h\"\n";
    if (needTexture) h << "#include \"h3d/mat/Texture.h\"\n";
    h << "\n// The members of " << g.cppName << " that follow from its declarations.\n";
    h << "#define " << g.macro << " \\\n";
    h << "public: \\\n";
    h << "    static inline rt::String SRC; \\\n";
    h << "    static inline rt::Ref<hxsl::SharedShader> _SHADER; \\\n";
    for (auto& p : params) {
        if (!p.own) continue;
        h << "    " << p.cppType << " " << p.v->name.utf8();
        if (p.cppType == "bool") h << " = false";
        else if (p.cppType == "int") h << " = 0";
        else if (p.cppType == "double") h << " = 0";
        h << "; \\\n";
        if (Tools::isConst(*p.v))
            h << "    void set_" << p.v->name.utf8() << "(" << p.cppType << " v) { " << p.v->name.utf8()
              << " = v; constModified = true; } \\\n";
    }
    h << "    void construct(); \\\n";
    h << "    void initParams(); \\\n";
    h << "    rt::Value getParamValue(int index) override; \\\n";
    h << "    double getParamFloatValue(int index) override; \\\n";
    h << "    bool getParamObject(int index, rt::Object*& out) override; \\\n";
    h << "    void updateConstants(hxsl::Globals& globals) override; \\\n";
    h << "    static void reflectShader(rt::ClassBuilder<" << cls << ">& b);\n";
    g.header = h.str();

    // ---- the definitions ----
    std::ostringstream b;
    b << "// Generated by qv_shadergen from " << s.files.back().first << ": do not edit.\n";
    b << "// Parameters by index:";
    for (auto& p : params) b << " " << p.index << " " << p.v->name.utf8();
    b << (params.empty() ? " none" : "") << ".\n// Constant bits:";
    for (auto& c : consts) b << " " << c.v->name.utf8() << " " << c.pos << (c.bits > 1 ? "-" + std::to_string(c.pos + c.bits - 1) : "");
    b << (consts.empty() ? " none" : "") << ".\n\n";
    b << "#include \"rt/Reflect.h\"\n\n";  // the reflection block below registers members
    const std::string& C = g.cppName;

    b << "void " << C << "::initParams() {\n";
    for (auto& p : params) {
        if (!p.own) continue;
        std::string n = p.v->name.utf8();
        std::vector<double> vals;
        auto d = src.defaults.find(p.v.get());
        if (d != src.defaults.end()) defaultValues(*d->second, vals);
        switch (p.v->type.kind) {
            case TypeKind::TVec: {
                // Components beyond the type's size keep the vector's own defaults (0, 0, 0, 1).
                b << "    " << n << " = rt::create<h3d::Vector>(";
                for (size_t i = 0; i < vals.size(); i++) b << (i ? ", " : "") << genNumber(vals[i]);
                b << ");\n";
                break;
            }
            case TypeKind::TMat3:
            case TypeKind::TMat4:
            case TypeKind::TMat3x4: {
                // The identity, then the given values row by row (three columns for a Mat3).
                b << "    " << n << " = rt::create<h3d::Matrix>();\n    " << n << "->identity();\n";
                size_t cols = p.v->type.kind == TypeKind::TMat3 ? 3 : 4;
                for (size_t i = 0; i < vals.size() && i / cols < 4; i++)
                    b << "    " << n << "->_" << (i / cols + 1) << (i % cols + 1) << " = " << genNumber(vals[i]) << ";\n";
                break;
            }
            case TypeKind::TArray: b << "    " << n << " = rt::Array::of(std::vector<rt::Value>{});\n"; break;
            case TypeKind::TFloat:
                if (!vals.empty()) b << "    " << n << " = " << genNumber(vals[0]) << ";\n";
                break;
            case TypeKind::TInt:
                if (!vals.empty()) b << "    " << n << " = " << int(vals[0]) << ";\n";
                break;
            case TypeKind::TBool:
                if (!vals.empty()) b << "    " << n << " = " << (vals[0] != 0 ? "true" : "false") << ";\n";
                break;
            default: break;
        }
    }
    b << "}\n\n";

    b << "void " << C << "::construct() {\n    initParams();\n    Super::construct();\n}\n\n";

    b << "rt::Value " << C << "::getParamValue(int index) {\n    switch (index) {\n";
    for (auto& p : params) b << "        case " << p.index << ": return rt::Value(" << p.v->name.utf8() << ");\n";
    b << "        default: return rt::Value();\n    }\n}\n\n";

    b << "double " << C << "::getParamFloatValue(int index) {\n";
    bool anyFloat = false;
    for (auto& p : params) anyFloat = anyFloat || p.v->type.kind == TypeKind::TFloat;
    if (anyFloat) {
        b << "    switch (index) {\n";
        for (auto& p : params)
            if (p.v->type.kind == TypeKind::TFloat) b << "        case " << p.index << ": return " << p.v->name.utf8() << ";\n";
        b << "        default: return 0;\n    }\n";
    } else {
        b << "    (void)index;\n    return 0;\n";
    }
    b << "}\n\n";

    b << "bool " << C << "::getParamObject(int index, rt::Object*& out) {\n";
    bool anyObject = false;
    for (auto& p : params) anyObject = anyObject || p.cppType.starts_with("rt::Ref<");
    if (anyObject) {
        b << "    switch (index) {\n";
        for (auto& p : params)
            if (p.cppType.starts_with("rt::Ref<"))
                b << "        case " << p.index << ": out = " << p.v->name.utf8() << ".get(); return true;\n";
        b << "        default: return false;\n    }\n";
    } else {
        b << "    (void)index;\n    (void)out;\n    return false;\n";
    }
    b << "}\n\n";

    b << "void " << C << "::updateConstants(hxsl::Globals& globals) {\n    constBits = 0;\n";
    for (auto& c : consts) {
        if (c.v->kind != VarKind::Param) continue;  // globals are added by updateConstantsFinal
        std::string n = c.v->name.utf8();
        if (c.v->type.kind == TypeKind::TBool) {
            b << "    if (" << n << ") constBits |= int(1u << " << c.pos << ");\n";
        } else {
            uint32_t max = c.bits >= 32 ? 0xFFFFFFFFu : (1u << c.bits) - 1;
            b << "    checkConstRange(\"" << n << "\", " << n << ", " << max << ");\n";
            b << "    constBits |= int(uint32_t(" << n << ") << " << c.pos << ");\n";
        }
    }
    b << "    updateConstantsFinal(globals);\n}\n\n";

    b << "void " << C << "::reflectShader(rt::ClassBuilder<" << cls << ">& b) {\n";
    b << "    SRC = rt::String(" << cppLiteral(g.src.utf8()) << ");\n";
    for (auto& p : params) {
        if (!p.own) continue;
        std::string n = p.v->name.utf8();
        b << "    b.field(\"" << n << "\", &" << C << "::" << n << ");\n";
        if (Tools::isConst(*p.v)) b << "    b.method(\"set_" << n << "\", &" << C << "::set_" << n << ");\n";
    }
    b << "    b.staticField(\"SRC\", &" << C << "::SRC);\n";
    b << "    b.staticField(\"_SHADER\", &" << C << "::_SHADER);\n}\n";
    g.body = b.str();
    return g;
}

}  // namespace hxsl
