// The sample generator's ordered JSON value, its writer and a small reader.
#include "DataJson.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace samplegen::data {

namespace json_impl {
namespace {

// Turns a Json tree into text and text back into a tree, and encodes bytes as base64. Writing is a
// recursive walk that appends to one string; parsing is a recursive descent that moves one
// position through the text and builds values as it goes. Both rest on the ordered member list
// kept by the set and find methods below, so members come out in the order they went in. Faults
// throw std::runtime_error, and those of the reader carry the caller's source position and a
// character number.
void writeString(std::string& out, const std::string& s) {
    out += '"';
    // The loop takes bytes as unsigned: as a signed char, a UTF-8 byte above 0x7F would be
    // negative and pass for a control character below.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += char(c);  // UTF-8 passes as it is
                }
        }
    }
    out += '"';
}

void writeFloat(std::string& out, double v) {
    if (!std::isfinite(v)) throw std::runtime_error("JSON has no form for a number that is not finite");
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string text(buf, r.ptr);
    // A whole value such as 3.0 comes out of to_chars as "3", which would read back as an Int; the
    // added ".0" keeps its kind. Text with a point or an exponent already reads as a Float.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    out += text;
}

// The caller has already indented the line on which the value starts, so `depth` serves only the
// lines inside a container (depth + 1) and its closing bracket (depth).
void write(std::string& out, const Json& v, int depth) {
    auto indent = [&](int d) { out.append(size_t(d), '\t'); };
    switch (v.kind()) {
        case Json::Kind::Null: out += "null"; break;
        case Json::Kind::Bool: out += v.asBool() ? "true" : "false"; break;
        case Json::Kind::Int: out += std::to_string(v.asInt()); break;
        case Json::Kind::Float: writeFloat(out, v.asFloat()); break;
        case Json::Kind::String: writeString(out, v.asString()); break;
        case Json::Kind::Array:
            if (v.items().empty()) {
                out += "[]";
                break;
            }
            out += "[\n";
            for (size_t i = 0; i < v.items().size(); i++) {
                indent(depth + 1);
                write(out, v.items()[i], depth + 1);
                out += i + 1 < v.items().size() ? ",\n" : "\n";
            }
            indent(depth);
            out += ']';
            break;
        case Json::Kind::Object:
            if (v.members().empty()) {
                out += "{}";
                break;
            }
            out += "{\n";
            for (size_t i = 0; i < v.members().size(); i++) {
                indent(depth + 1);
                writeString(out, v.members()[i].first);
                out += ": ";
                write(out, v.members()[i].second, depth + 1);
                out += i + 1 < v.members().size() ? ",\n" : "\n";
            }
            indent(depth);
            out += '}';
            break;
    }
}

// Recursive descent over one text; `where` names the source line for messages.
class Reader {
public:
    Reader(std::string_view text, const std::string& where) : s_(text), where_(where) {}

    // Reads exactly one value. Text such as "1 2" fails at character 3 instead of losing its tail.
    Json document() {
        Json v = value(0);
        space();
        if (pos_ != s_.size()) fail("unexpected text after the value");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error(where_ + ": JSON: " + what + " at character " + std::to_string(pos_ + 1));
    }
    void space() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) pos_++;
    }
    // Skips blanks first, and they stay skipped even when the character is not there and the
    // result is false.
    bool eat(char c) {
        space();
        if (pos_ < s_.size() && s_[pos_] == c) {
            pos_++;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!eat(c)) fail(std::string("expected '") + c + "'");
    }
    // Looks at no character after the word: "truex" matches here, and the leftover "x" is caught
    // by whoever expects a comma, a bracket or the end.
    bool word(std::string_view w) {
        if (s_.substr(pos_, w.size()) != w) return false;
        pos_ += w.size();
        return true;
    }

    Json value(int depth) {
        // Bounds the recursion, and so the stack. The outermost value has depth 0, so a value
        // inside 64 containers is read and one inside 65 fails.
        if (depth > 64) fail("nested too deeply");
        space();
        if (pos_ >= s_.size()) fail("missing value");
        char c = s_[pos_];
        if (c == '{') {
            pos_++;
            Json o = Json::object();
            if (eat('}')) return o;
            // After a comma another member must follow, so a trailing comma before '}' fails in
            // string().
            do {
                space();
                std::string key = string();
                expect(':');
                // A repeated key keeps its first place and takes the last value:
                // {"a":1,"b":2,"a":3} gives a = 3, then b = 2.
                o.set(key, value(depth + 1));
            } while (eat(','));
            expect('}');
            return o;
        }
        if (c == '[') {
            pos_++;
            Json a = Json::array();
            if (eat(']')) return a;
            do a.push(value(depth + 1));
            while (eat(','));
            expect(']');
            return a;
        }
        if (c == '"') return Json(string());
        if (word("true")) return Json(true);
        if (word("false")) return Json(false);
        if (word("null")) return Json();
        // Anything not recognised above ends up here, so a stray character, or the ']' after a
        // trailing comma, is reported as "expected a value".
        return number();
    }

    // Expects the opening quote at the current position and skips no blanks itself; that is why
    // the member loop calls space() before it.
    std::string string() {
        if (pos_ >= s_.size() || s_[pos_] != '"') fail("expected a string");
        pos_++;
        std::string out;
        while (true) {
            if (pos_ >= s_.size()) fail("unterminated string");
            char c = s_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) fail("unterminated string");
            char e = s_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                default: fail(std::string("unsupported escape \\") + e);
            }
        }
    }

    // Gathers a loose run of number characters and leaves the strict check to from_chars. A point,
    // an exponent or an inner sign makes it a Float, so "2" is an Int and "2.0" a Float.
    Json number() {
        size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') pos_++;
        bool isFloat = false;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '.' || c == 'e' || c == 'E' || c == '+' || (c == '-' && pos_ > start)) isFloat = true;
            else if (c < '0' || c > '9') break;
            pos_++;
        }
        std::string_view t = s_.substr(start, pos_ - start);
        if (t.empty() || t == "-") fail("expected a value");
        if (isFloat) {
            double d = 0;
            auto r = std::from_chars(t.data(), t.data() + t.size(), d);
            // The end pointer must reach the end of the run: in "1-2" from_chars stops after the
            // 1, and the whole is refused.
            if (r.ec != std::errc() || r.ptr != t.data() + t.size()) fail("bad number");
            return Json(d);
        }
        int64_t i = 0;
        auto r = std::from_chars(t.data(), t.data() + t.size(), i);
        // Also refuses whole numbers outside the range of int64_t; they don't fall back to a
        // Float.
        if (r.ec != std::errc() || r.ptr != t.data() + t.size()) fail("bad number");
        return Json(i);
    }

    std::string_view s_;
    // A reference, like the view above it: both texts must outlive the reader. parseJson uses the
    // reader up within one expression.
    const std::string& where_;
    size_t pos_ = 0;
};

}  // namespace
}  // namespace json_impl

// The returned reference points into the member vector, so a later set that appends a member can
// leave it dangling.
Json& Json::set(const std::string& key, Json v) {
    for (auto& m : members_)
        if (m.first == key) return m.second = std::move(v);
    members_.emplace_back(key, std::move(v));
    return members_.back().second;
}

// A linear search, null when the key is absent or the value is no object. The pointer lasts only
// until members are added.
const Json* Json::find(std::string_view key) const {
    for (auto& m : members_)
        if (m.first == key) return &m.second;
    return nullptr;
}

Json* Json::find(std::string_view key) {
    for (auto& m : members_)
        if (m.first == key) return &m.second;
    return nullptr;
}

std::string writeJson(const Json& v) {
    std::string out;
    json_impl::write(out, v, 0);
    out += '\n';
    return out;
}

Json parseJson(std::string_view text, const std::string& where) { return json_impl::Reader(text, where).document(); }

std::string base64(const std::vector<uint8_t>& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for fewer than two bytes. Three
    // bytes make four characters: 77, 97, 110 give "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t n = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += alphabet[(n >> s) & 63];
    }
    // One or two bytes are left over, and missing ones count as zero bits: 77 alone gives "TQ==",
    // and 77, 97 give "TWE=".
    if (size_t rest = bytes.size() - i) {
        uint32_t n = uint32_t(bytes[i]) << 16 | (rest > 1 ? uint32_t(bytes[i + 1]) << 8 : 0);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += rest > 1 ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace samplegen::data
