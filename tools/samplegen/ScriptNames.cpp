#include "ScriptNames.h"

#include <sstream>
#include <stdexcept>
#include <vector>

#include "hscript/Expr.h"
#include "hscript/Parser.h"
#include "hscript/Words.h"
#include "logic/Script.h"
#include "logic/ScriptGlobals.h"
#include "rt/Error.h"

namespace samplegen {
namespace script_names {
namespace {

using hscript::Expr;
using hscript::ExprKind;
using hscript::ExprRef;

bool hasPrefix(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// What the level runner binds before the script runs: the API's operations (a leading "_" dropped
// but "__new__" kept), each synchronous one also in its waiting form, and its own few names.
const std::set<std::string>& apiNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> s = {"null", "true", "false", "trace", "PI", "global", "this", "hero"};
        auto add = [&](std::string n) {
            if (hasPrefix(n, "_") && n != "__new__") n = n.substr(1);
            s.insert(n);
            if (!hasPrefix(n, "a_")) s.insert("a_" + n);
        };
        for (auto& op : logic::ScriptGlobals::operations()) add(op.name);
        for (const char* n : {"trace", "closeEnding", "_timeFXEnd"}) add(n);
        return s;
    }();
    return names;
}

// Every node with its line: its own, or that of the nearest node around it that has one.
template <class F>
void visit(const ExprRef& e, const F& f, int32_t line = 0) {
    if (!e) return;
    if (e->line) line = e->line;
    f(*e, line);
    visit(e->e1, f, line);
    visit(e->e2, f, line);
    visit(e->e3, f, line);
    for (auto& c : e->list) visit(c, f, line);
    for (auto& a : e->args) visit(a.value, f, line);
    for (auto& o : e->fields) visit(o.e, f, line);
    for (auto& c : e->cases) {
        for (auto& v : c.values) visit(v, f, line);
        visit(c.expr, f, line);
    }
}

}  // namespace
}  // namespace script_names

void checkScriptNames(const std::string& file, const std::string& text, const std::set<std::string>& levelNames) {
    using namespace script_names;
    hscript::Parser parser;
    ExprRef tree;
    try {
        tree = parser.parseString(rt::String(text));
    } catch (const rt::Error& e) {
        throw std::runtime_error(file + ":" + std::to_string(parser.line) + ": " +
                                 hscript::parseFailureWords(e, parser.line, text).utf8());
    }
    // The names are those of the tree the game runs: calls in waiting functions name "a_" forms.
    auto runner = rt::create<logic::Script>(rt::String(file), rt::String(file));
    ExprRef run = runner->buildAsync(tree);
    // Declared anywhere in the script: the interpreter makes an undeclared assignment a global.
    std::set<std::string> declared;
    visit(run, [&](const Expr& e, int32_t) {
        switch (e.kind) {
            case ExprKind::EVar:
            case ExprKind::EFor:
            case ExprKind::ETry:
                if (!e.name.isNull()) declared.insert(e.name.utf8());
                break;
            case ExprKind::EFunction:
                if (!e.name.isNull()) declared.insert(e.name.utf8());
                for (auto& a : e.args) declared.insert(a.name.utf8());
                break;
            case ExprKind::EBinop:
                if (hscript::eqAscii(e.name, "=") && e.e1 && e.e1->kind == ExprKind::EIdent) declared.insert(e.e1->name.utf8());
                break;
            default: break;
        }
    });
    // A library that its loader gives more names says so in a line "// binds: NAME ...".
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        size_t at = l.find("// binds:");
        if (at == std::string::npos) continue;
        std::istringstream names(l.substr(at + 9));
        for (std::string n; names >> n;) {
            declared.insert(n);
            declared.insert("a_" + n);
        }
    }
    const std::set<std::string>& api = apiNames();
    visit(run, [&](const Expr& e, int32_t line) {
        if (e.kind != ExprKind::EIdent) return;
        std::string n = e.name.utf8();
        if (declared.count(n) || api.count(n) || levelNames.count(n)) return;
        if (hasPrefix(n, "a_") && levelNames.count(n.substr(2))) return;
        std::string shown = hasPrefix(n, "a_") && !declared.count(n.substr(2)) && !api.count(n.substr(2)) ? n.substr(2) : n;
        throw std::runtime_error(file + ":" + std::to_string(line) + ": unknown name '" + shown +
                                 "': the script does not declare it, the script API does not bind it and no level gives it");
    });
    runner->dispose();
}

}  // namespace samplegen
