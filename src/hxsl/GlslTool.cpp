/*
 * Turns shader class specs from the command line into the GLSL text of one linked program.
 * glslCommand reads the options, has every spec made into a shader instance with its constants
 * set, chains the instances into a list and links that list behind an output shader. One GlslOut
 * then writes the vertex stage and the fragment stage, and the text goes to the stream or to two
 * files. Failures up to that point travel as exceptions to glslCommand, which turns them into a
 * message and exit status 1.
 */
#include "hxsl/GlslTool.h"

#include <fstream>

#include "hxsl/Cache.h"
#include "hxsl/GlslOut.h"
#include "hxsl/Shader.h"
#include "hxsl/ShaderList.h"
#include "rt/Error.h"
#include "rt/rt.h"

namespace hxsl {

namespace {

const char* const GLSL_TOOL_USAGE =
    "usage: qornval-shader glsl [--version 100|300|320] [--out DIR] CLASS[(const=value,...)] ...\n";

// "true", "false", an integer or a number.
rt::Value glslToolValue(const std::string& s) {
    if (s == "true") return rt::Value(true);
    if (s == "false") return rt::Value(false);
    size_t used = 0;
    try {
        // stol stops at the first character it can't use, so "used" tells whether the whole text
        // was an integer: "12" gives the int 12, while "1.5" stops after the 1 and is read again
        // as a number.
        long v = std::stol(s, &used);
        if (used == s.size() && v >= INT32_MIN && v <= INT32_MAX) return rt::Value(int(v));
        double d = std::stod(s, &used);
        if (used == s.size()) return rt::Value(d);
    } catch (const std::exception&) {
    }
    throw std::runtime_error("Invalid value '" + s + "'");
}

rt::Ref<Shader> glslToolShader(const std::string& spec) {
    std::string name = spec, consts;
    size_t open = spec.find('(');
    if (open != std::string::npos) {
        if (spec.back() != ')') throw std::runtime_error("Invalid shader '" + spec + "'");
        name = spec.substr(0, open);
        // For "A(x=1)" open is 1 and the length is 6 - 1 - 2 = 3, which leaves "x=1" without its
        // brackets.
        consts = spec.substr(open + 1, spec.size() - open - 2);
    }
    rt::ClassInfo* cl = rt::resolveClass(rt::String(name));
    if (!cl) throw std::runtime_error("Unknown shader class " + name);
    auto obj = rt::createInstance(cl, {});
    rt::Ref<Shader> s = obj.cast<Shader>();
    if (!s) throw std::runtime_error(name + " is not a shader class");
    size_t p = 0;
    while (p < consts.size()) {
        size_t e = consts.find(',', p);
        std::string kv = consts.substr(p, e == std::string::npos ? std::string::npos : e - p);
        p = e == std::string::npos ? consts.size() : e + 1;
        size_t eq = kv.find('=');
        if (eq == std::string::npos) throw std::runtime_error("Invalid constant '" + kv + "'");
        std::string key = kv.substr(0, eq);
        if (!rt::setField(rt::Value(s), rt::String(key), glslToolValue(kv.substr(eq + 1))))
            throw std::runtime_error(name + " has no field " + key);
    }
    return s;
}

}  // namespace

int glslCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int version = 320;
    std::string dir;
    std::vector<std::string> classes;
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] == "--version" && i + 1 < args.size()) {
            version = std::atoi(args[++i].c_str());
            if (version != 100 && version != 300 && version != 320) {
                err << GLSL_TOOL_USAGE;
                return 2;
            }
        } else if (args[i] == "--out" && i + 1 < args.size()) {
            dir = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            err << GLSL_TOOL_USAGE;
            return 2;
        } else {
            classes.push_back(args[i]);
        }
    }
    if (classes.empty()) {
        err << GLSL_TOOL_USAGE;
        return 2;
    }
    try {
        rt::Ref<ShaderList> drawn;
        // Each new node goes in front of the list, so walking the classes backwards puts the first
        // one named at the head.
        for (auto it = classes.rbegin(); it != classes.rend(); ++it) drawn = rt::create<ShaderList>(glslToolShader(*it), drawn);
        Globals globals;
        // The instances must have taken their constants from the shared Globals before the list is
        // linked.
        for (ShaderList* l = drawn.get(); l; l = l->next.get()) l->s->updateConstants(globals);
        Cache& cache = Cache::get();
        auto head = rt::create<ShaderList>(cache.getLinkShader({Output::val("output.color")}), drawn);
        RuntimeShader* r = cache.link(head.get());
        GlslOut w;
        w.glES = version == 100 ? 2.0 : version == 300 ? 3.0 : 3.2;
        w.version = version;
        // Declarators run left to right, which is what puts the vertex run before the fragment run
        // on the shared writer.
        std::string vs = w.run(*r->vertex->data).utf8(), fs = w.run(*r->fragment->data).utf8();
        if (dir.empty()) {
            out << "// shader.vert\n" << vs << "// shader.frag\n" << fs;
            return 0;
        }
        for (auto [name, text] : {std::pair{"/shader.vert", &vs}, std::pair{"/shader.frag", &fs}}) {
            std::ofstream f(dir + name, std::ios::binary);
            f << *text;
            // Tested after the write, so a file that couldn't be opened ends up here too. A vertex
            // file that was already written stays.
            if (!f) {
                err << "Cannot write " << dir << name << "\n";
                return 1;
            }
        }
        return 0;
    } catch (const rt::Error& e) {
        if (auto se = e.as<Error>()) err << se->msg.utf8() << "\n";
        else err << e.message().utf8() << "\n";
    } catch (const std::exception& e) {
        err << e.what() << "\n";
    }
    return 1;
}

}  // namespace hxsl
