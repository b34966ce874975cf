// qornval-serial: a maintainer's look into tagged text files.
//   qornval-serial print FILE      the value as indented, readable text
//   qornval-serial roundtrip FILE  the value read and written again, on standard output
// Classes are found in the program's registry; a class name it does not know becomes an unknown-class record
// that keeps the name and the fields in their order, so that such a file still prints and writes
// back unchanged. Enumerations must be known. A file that cannot be read ends with the reader's
// failure text and status 1.
#include <sys/stat.h>
#include <unistd.h>  // isatty

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>

#include "global/Date.h"
#include "global/List.h"
#include "global/Serializer.h"
#include "global/Unserializer.h"
#include "hxd/Save.h"
#include "rt/Startup.h"
#include "rt/rt.h"

namespace {

using rt::String;
using rt::Value;

// An instance of a class the program does not know: its fields kept as a dynamic record, which
// the writer writes back in the order they were read.
class UnknownInstance : public rt::Anon {
public:
    // The class record is not owned here: the resolver that made it keeps it alive, so it must
    // outlive the instance.
    explicit UnknownInstance(rt::ClassInfo* c) : class_(c) {}
    // Reporting Instance instead of Anon takes the value past the Anon case in Printer::value to
    // the class branch, which prints the class name before the fields.
    rt::Type valueType() const override { return rt::Type::Instance; }
    rt::ClassInfo* getClass() const override { return class_; }

private:
    rt::ClassInfo* class_;
};

// The registry, with an unknown-class record for every class name it lacks.
class PermissiveResolver : public Unserializer::Resolver {
public:
    // The program's own classes come first. An unknown name gets its record once and the same one
    // afterwards, so all instances of that class share one ClassInfo.
    rt::ClassInfo* resolveClass(const String& name) const override {
        if (rt::ClassInfo* c = rt::resolveClass(name)) return c;
        auto it = unknown_.find(name);
        if (it != unknown_.end()) return it->second.get();
        rt::Ref<rt::ClassInfo> c(new rt::ClassInfo(name, nullptr, false));
        rt::ClassInfo* raw = c.get();
        // The factory captures the plain pointer, since a Ref would make the record hold itself.
        // The pointer stays valid because the map below keeps the record.
        c->setFactories(nullptr, [raw] { return rt::Ref<rt::Object>(new UnknownInstance(raw)); });
        unknown_.emplace(name, c);
        return raw;
    }
    rt::EnumInfo* resolveEnum(const String& name) const override { return rt::resolveEnum(name); }
    bool isUnknown(const rt::ClassInfo* c) const {
        // Records are compared by identity, not by name.
        for (auto& [name, r] : unknown_)
            if (r.get() == c) return true;
        return false;
    }

private:
    // Mutable because resolveClass is const in the interface and yet adds records. This map owns
    // what the unknown instances point to.
    mutable std::unordered_map<String, rt::Ref<rt::ClassInfo>> unknown_;
};

// Gives the string in double quotes on a single row, working through its UTF-16 units one at a
// time.
std::string quoted(const String& s) {
    std::string out = "\"";
    for (char16_t c : s.view()) {
        switch (c) {
            case u'"': out += "\\\""; break;
            case u'\\': out += "\\\\"; break;
            case u'\n': out += "\\n"; break;
            case u'\r': out += "\\r"; break;
            case u'\t': out += "\\t"; break;
            default:
                if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
                    char tmp[8];
                    std::snprintf(tmp, sizeof tmp, "\\u%04X", unsigned(c));
                    out += tmp;
                } else {
                    rt::appendUtf8(out, c);
                }
        }
    }
    return out + "\"";
}

// Builds the readable text by recursion, everything appending to one string. A value is written
// where the text stands; whoever wants it on a new row calls line first. The depth counts nesting,
// at two spaces a level.
class Printer {
public:
    explicit Printer(const PermissiveResolver& r) : resolver_(r) {}

    std::string print(const Value& v) {
        out_.clear();
        value(v, 0);
        out_ += "\n";
        return out_;
    }

private:
    void line(int depth) {
        out_ += "\n";
        out_.append(size_t(depth) * 2, ' ');
    }

    // Kinds with a type of their own return from inside the switch; the others fall out of it and
    // are told apart by class below.
    void value(const Value& v, int depth) {
        switch (v.type()) {
            case rt::Type::Null: out_ += "null"; return;
            case rt::Type::Bool: out_ += v.asBool() ? "true" : "false"; return;
            case rt::Type::Int: out_ += std::to_string(v.asInt()); return;
            case rt::Type::Float: {
                // Floats keep a point so that they read apart from ints.
                std::string f = rt::floatToString(v.asNumber()).utf8();
                // "3" becomes "3.0", while a text with a point, an exponent or the letters of NaN
                // or Infinity is left alone.
                if (f.find_first_of(".eNI") == std::string::npos) f += ".0";
                out_ += f;
                return;
            }
            case rt::Type::String: out_ += quoted(v.asString()); return;
            case rt::Type::Array: return array(*v.as<rt::Array>(), depth);
            case rt::Type::Anon: return fields(v, depth);
            case rt::Type::Class: out_ += "class " + v.toString().utf8(); return;
            case rt::Type::Enum: out_ += "enum " + v.toString().utf8(); return;
            case rt::Type::EnumValue: {
                auto e = v.as<rt::EnumValue>();
                out_ += e->info->name().utf8() + "." + e->constructorName().utf8();
                // A constructor without parameters gets no parentheses; otherwise the parameters
                // follow on the same row, at the depth of the enum value itself.
                if (e->params.empty()) return;
                out_ += "(";
                for (size_t i = 0; i < e->params.size(); i++) {
                    if (i) out_ += ", ";
                    value(e->params[i], depth);
                }
                out_ += ")";
                return;
            }
            case rt::Type::StringMap: {
                auto m = v.as<rt::StringMap>();
                out_ += "StringMap {";
                m->map.forEach([&](const String& k, const Value& x) { entry(quoted(k), x, depth); });
                close(m->size(), "}", depth);
                return;
            }
            case rt::Type::IntMap: {
                auto m = v.as<rt::IntMap>();
                out_ += "IntMap {";
                // Integer keys stay unquoted, so key 1 reads apart from the string key "1".
                m->map.forEach([&](int32_t k, const Value& x) { entry(std::to_string(k), x, depth); });
                close(m->size(), "}", depth);
                return;
            }
            case rt::Type::ObjectMap: {
                auto m = v.as<rt::ObjectMap>();
                out_ += "ObjectMap {";
                // Keys here can be values with structure of their own, so they are printed
                // recursively; entry takes only a finished key text.
                m->map.forEach([&](const Value& k, const Value& x) {
                    line(depth + 1);
                    value(k, depth + 1);
                    out_ += " => ";
                    value(x, depth + 1);
                });
                close(m->size(), "}", depth);
                return;
            }
            case rt::Type::Bytes: return bytes(*v.as<rt::Bytes>(), depth);
            default: break;
        }
        // Date and List are tried before the class branch, which takes whatever has a class and
        // lists its fields.
        if (auto d = v.as<Date>()) {
            out_ += "Date " + d->toString().utf8() + " (" + rt::floatToString(d->time).utf8() + " ms)";
        } else if (auto l = v.as<List>()) {
            out_ += "List [";
            for (auto& x : l->items) {
                line(depth + 1);
                value(x, depth + 1);
            }
            close(l->items.size(), "]", depth);
        } else if (rt::ClassInfo* c = rt::getClass(v)) {
            out_ += c->name().utf8() + (resolver_.isUnknown(c) ? " (class unknown to the program) " : " ");
            fields(v, depth);
        } else {
            out_ += v.toString().utf8();
        }
    }

    void entry(const std::string& key, const Value& x, int depth) {
        line(depth + 1);
        out_ += key + " => ";
        value(x, depth + 1);
    }

    // The bracket gets a row of its own only when something was printed inside, so an empty
    // container stays on one row, as in "StringMap {}".
    void close(size_t count, const char* bracket, int depth) {
        if (count) line(depth);
        out_ += bracket;
    }

    // Prints the fields of dynamic records and of class instances alike. The count is kept while
    // printing because an instance's fields are spread over its chain of classes.
    void fields(const Value& v, int depth) {
        out_ += "{";
        size_t count = 0;
        auto field = [&](const String& name, const Value& x) {
            line(depth + 1);
            out_ += name.utf8() + ": ";
            value(x, depth + 1);
            count++;
        };
        // Unknown instances derive from Anon and hold their fields there, in the order read; their
        // class record has none registered.
        if (auto a = v.as<rt::Anon>()) {
            for (auto& [name, x] : a->fields()) field(name, x);
        } else {
            // Goes from the instance's own class up to its bases, so inherited fields come after
            // the class's own.
            for (const rt::ClassInfo* k = rt::getClass(v); k; k = k->super())
                for (auto& f : k->fields()) field(f.name, f.get(v.object()));
        }
        close(count, "}", depth);
    }

    // Shortens runs of nulls: 1, null, null, null, 2 prints as the rows "1", "null x 3" and "2".
    // The loop header has no increment because a step covers either one item or a whole run.
    void array(const rt::Array& a, int depth) {
        out_ += "[";
        const auto& items = a.items;
        for (size_t i = 0; i < items.size();) {
            line(depth + 1);
            size_t run = 0;
            while (i + run < items.size() && items[i + run].isNull()) run++;
            // A single null is printed by value like other items.
            if (run > 1) {
                out_ += "null x " + std::to_string(run);
                i += run;
                continue;
            }
            value(items[i], depth + 1);
            i++;
        }
        close(items.size(), "]", depth);
    }

    // Prints the size, then the bytes in hex, 32 to a row: 40 bytes give a row of 32 and a row of
    // 8. No bracket closes them, and empty data leaves just "Bytes(0)".
    void bytes(const rt::Bytes& b, int depth) {
        out_ += "Bytes(" + std::to_string(b.data.size()) + ")";
        for (size_t i = 0; i < b.data.size(); i++) {
            if (i % 32 == 0) line(depth + 1);
            char tmp[4];
            std::snprintf(tmp, sizeof tmp, "%02x", b.data[i]);
            out_ += tmp;
            // No blank follows the last byte of a row or of the data.
            if (i % 32 != 31 && i + 1 < b.data.size()) out_ += ' ';
        }
    }

    // Only a reference, so the resolver must outlive the printer. It has to be the one the value
    // was read with, or unknown classes would not be recognised.
    const PermissiveResolver& resolver_;
    std::string out_;
};

const char* const kUsage =
    "usage: qornval-serial print FILE      print the value of a tagged text file\n"
    "       qornval-serial roundtrip FILE  read it and write it again to standard output\n";

int usage() {
    std::fputs(kUsage, stderr);
    // Status 2 marks a wrong command line, apart from status 1 for a file that fails.
    return 2;
}

// One line naming the file and the reason.
int failure(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "%s\n", rt::inputFailure("qornval-serial", path, reason).c_str());
    return 1;
}

// Reads the file, decodes it and writes one of the two forms. The output is complete in memory
// before the first byte is written, so a failure in decoding or encoding leaves standard output
// empty.
int run(const std::string& command, const std::string& path) {
    std::string text;
    auto read = hxd::Save::readFileChecked(path);
    if (read.found != hxd::Save::Found::Value) {
        if (!read.problem.empty()) return failure(path, read.problem);
        struct stat st;
        // With no problem text from the reader, stat supplies the reason: the system's error if
        // the path can't be looked up, otherwise that it is no regular file.
        return failure(path, ::stat(path.c_str(), &st) != 0 ? std::strerror(errno) : "not a regular file");
    }
    text = std::move(read.bytes);
    // Declared outside the try block so that it outlives the value, whose unknown instances point
    // to its class records.
    auto resolver = rt::create<PermissiveResolver>();
    try {
        Value v = Unserializer::run(String(text), resolver);
        if (command == "print") {
            std::string out = Printer(*resolver).print(v);
            // Main lets only two commands through, so the other branch is always "roundtrip".
            std::fwrite(out.data(), 1, out.size(), stdout);
        } else {
            std::string out = Serializer::run(v).utf8();
            // The line's end is added for a terminal only. Into a file or pipe goes exactly the
            // serializer's text, which can then be compared byte for byte with the input.
            if (isatty(1)) out += "\n";
            std::fwrite(out.data(), 1, out.size(), stdout);
        }
    } catch (const rt::Error& e) {
        // Only the runtime's errors are reported against the file; other exceptions pass on out of
        // this function.
        return failure(path, e.message().utf8());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) return usage();
    std::string command = argv[1];
    // Checked before the runtime is set up, so a mistyped command ends at once.
    if (command != "print" && command != "roundtrip") return usage();
    std::string path = argv[2];
    return rt::guardMain("qornval-serial", [&] {
        return rt::runWithStack(rt::kGameStackSize, [&] {
            // Must come before run, whose resolver looks in the registry first: a class not
            // registered by then would be treated as unknown.
            rt::Registry::registerAll();
            return run(command, path);
        });
    });
}
