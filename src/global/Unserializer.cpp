/*
 * Reads tagged text back into values by recursive descent: unserialize takes one tag letter at
 * pos, and the helper for that tag reads the rest and leaves pos just after the item. Strings read
 * go into scache and objects into cache, and later items refer to both by index, so entries must
 * be added in the order the Serializer counts them. Names of classes and enumerations become types
 * only through the resolver. Bad text ends in a thrown error, with pos and the tables left where
 * they were.
 */
#include "global/Unserializer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "global/Date.h"
#include "global/List.h"
#include "global/SerialFormat.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "rt/Error.h"
#include "rt/Map.h"
#include "rt/Stack.h"
#include "rt/StaticInit.h"

rt::Ref<Unserializer::Resolver> Unserializer::DEFAULT_RESOLVER;
rt::String Unserializer::BASE64;
std::vector<int> Unserializer::CODES;

namespace {

// Marked as not returning, so that a function such as unserialize can end in a failure without a
// value to return.
[[noreturn]] void fail(const char* text) { rt::throwError(text); }
[[noreturn]] void fail(const rt::String& text) { rt::throwError(rt::Value(text)); }

// Looks names up in the runtime's own registry and not in a list of allowed types. Reached through
// registryResolver.
class RegistryResolver : public Unserializer::Resolver {
public:
    rt::ClassInfo* resolveClass(const rt::String& name) const override { return rt::resolveClass(name); }
    rt::EnumInfo* resolveEnum(const rt::String& name) const override { return rt::resolveEnum(name); }
};

rt::String textOf(const rt::Value& v) { return v.isString() ? v.asString() : v.toString(); }

}  // namespace

QV_STATIC_INIT("Unserializer") {
    // The default list starts empty: until types are added to it, a reader without its own
    // resolver fails on each class or enumeration name.
    Unserializer::DEFAULT_RESOLVER = rt::create<Unserializer::AllowList>();
    Unserializer::BASE64 = rt::String(serial::kBase64);
    Unserializer::CODES.clear();
}

// ---- resolvers ----

rt::ClassInfo* Unserializer::AllowList::resolveClass(const rt::String& name) const {
    auto it = classes_.find(name);
    // Null means the name is not on the list; needClass turns that into an error.
    return it == classes_.end() ? nullptr : it->second;
}

rt::EnumInfo* Unserializer::AllowList::resolveEnum(const rt::String& name) const {
    auto it = enums_.find(name);
    return it == enums_.end() ? nullptr : it->second;
}

Unserializer::AllowList& Unserializer::AllowList::allow(rt::ClassInfo& c) {
    // Keyed by the type's own name, so allowing it twice changes nothing. Only the address is
    // kept, so the info must outlive the list. Returning the list lets calls be chained.
    classes_[c.name()] = &c;
    return *this;
}

Unserializer::AllowList& Unserializer::AllowList::allow(rt::EnumInfo& e) {
    enums_[e.name()] = &e;
    return *this;
}

rt::Ref<Unserializer::Resolver> Unserializer::registryResolver() {
    // Made on the first call and shared by all later callers.
    static rt::Ref<Resolver> r = rt::create<RegistryResolver>();
    return r;
}

// ---- reader ----

void Unserializer::construct(const rt::String& text) {
    buf = text;
    pos = 0;
    length = text.length();
    // Null selects the default resolver, so a reader can be used without a call to setResolver.
    setResolver(nullptr);
}

rt::Value Unserializer::run(const rt::String& text) { return run(text, nullptr); }

// Reads a single item from the start of the text; what follows it is not looked at.
rt::Value Unserializer::run(const rt::String& text, const rt::Ref<Resolver>& resolver) {
    auto u = rt::create<Unserializer>(text);
    u->setResolver(resolver);
    return u->unserialize();
}

void Unserializer::setResolver(const rt::Ref<Resolver>& r) {
    if (r) {
        resolver_ = r;
        return;
    }
    // Covers a reader made while no default is set; the list made here then serves later readers
    // too.
    if (!DEFAULT_RESOLVER) DEFAULT_RESOLVER = rt::create<AllowList>();
    resolver_ = DEFAULT_RESOLVER;
}

// Inverts the alphabet into a table indexed by character code, just long enough for the highest
// one. Codes in between that are not in the alphabet stay 0.
void Unserializer::initCodes() {
    if (BASE64.isNull()) BASE64 = rt::String(serial::kBase64);
    std::vector<int> codes;
    for (int i = 0; i < BASE64.length(); i++) {
        int c = BASE64[i];
        if (size_t(c) >= codes.size()) codes.resize(size_t(c) + 1, 0);
        codes[size_t(c)] = i;
    }
    CODES = std::move(codes);
}

// Stops at the first character that is not a digit and leaves pos on it. A minus counts only in
// first place, and no digits at all give 0. With the wrap, "2147483648" reads as -2147483648, so
// callers that need a count test for a negative result.
int Unserializer::readDigits() {
    uint32_t k = 0;  // wraps at 32 bits, as the format's ints do
    bool negative = false;
    int start = pos;
    while (true) {
        int c = at(pos);
        if (c == '-' && pos == start) {
            negative = true;
            pos++;
            continue;
        }
        if (c < '0' || c > '9') break;
        k = k * 10 + uint32_t(c - '0');
        pos++;
    }
    // Negated while still unsigned, as the lowest int has no positive counterpart to negate.
    return negative ? int32_t(0u - k) : int32_t(k);
}

double Unserializer::readFloat() {
    int start = pos;
    while (true) {
        int c = at(pos);
        // The range from "+" to "9" also holds "," and "/". pos passes the whole run even when
        // only its start is a number: "1.5/2" gives 1.5 with pos after the 2.
        if ((c >= '+' && c <= '9') || c == 'e' || c == 'E') {
            pos++;
        } else {
            break;
        }
    }
    std::string text;
    text.reserve(size_t(pos - start));
    for (int i = start; i < pos; i++) text.push_back(char(buf[i]));
    // The longest leading number; a "+" sign is accepted, nothing at all gives NaN.
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars takes no leading "+", so it is skipped here, but not before a second sign: "+-5"
    // stays invalid and gives NaN.
    if (b != e && *b == '+' && b + 1 != e && b[1] != '+' && b[1] != '-') b++;
    double f = 0;
    auto r = std::from_chars(b, e, f);
    if (r.ec == std::errc::invalid_argument) return NAN;
    // from_chars leaves f unset when the number is out of range, and strtod supplies the limit:
    // "1e999" becomes infinity. text is terminated, as strtod needs.
    if (r.ec == std::errc::result_out_of_range) return std::strtod(b, nullptr);
    return f;
}

// Gives v the next reference index and marks it as still being read. cache and complete_ run in
// parallel, and the caller passes the index to done once the value is whole.
size_t Unserializer::remember(const rt::Value& v) {
    cache.push_back(v);
    complete_.push_back(0);
    return cache.size() - 1;
}

// A name is a full item, so it can be an `R` reference to a string read earlier, and it takes one
// level of nesting.
rt::String Unserializer::readName() { return textOf(unserialize()); }

rt::Value Unserializer::unserialize() {
    serial::DepthGuard guard(depth_);
    if (depth_ > limits.maxDepth) fail("Nesting too deep");
    rt::checkStack();
    int c = at(pos++);
    switch (c) {
        case 'n': return rt::Value();
        case 't': return rt::Value(true);
        case 'f': return rt::Value(false);
        case 'z': return rt::Value(0);
        case 'i': return rt::Value(readDigits());
        case 'd': return rt::Value(readFloat());
        case 'k': return rt::Value(double(NAN));
        case 'm': return rt::Value(-double(INFINITY));
        case 'p': return rt::Value(double(INFINITY));
        case 'y': {
            int len = readDigits();
            // The length is compared with what is left of the text, since pos + len could overflow
            // for a large len. It counts encoded characters: "y5:a%20b" moves pos by 5 and yields
            // three characters.
            if (at(pos++) != ':' || len < 0 || length - pos < len) fail("Invalid string length");
            rt::String s = decodeString(pos, len);
            pos += len;
            scache.push_back(s);
            return rt::Value(s);
        }
        case 'R': {
            // An index can only point back, at a string already read.
            int n = readDigits();
            if (n < 0 || size_t(n) >= scache.size()) fail("Invalid string reference");
            return rt::Value(scache[size_t(n)]);
        }
        case 'r': {
            int n = readDigits();
            // An object still being read would be its own part: refused, so that every graph a
            // reader returns is free of cycles (counted references could never free one).
            if (n < 0 || size_t(n) >= cache.size() || (!complete_[size_t(n)] && !allowOpenReferences))
                fail("Invalid reference");
            return cache[size_t(n)];
        }
        case 'a':
            return readContainer<rt::Array>([&](rt::Array& a) {
                while (true) {
                    int k = at(pos);
                    if (k == 'h') break;
                    if (k == 'u') {
                        pos++;
                        int n = readDigits();
                        // A negative count (a wrapped 2^31, say) or one past the budget is a bad text.
                        nulls_ += n;
                        if (n < 0 || nulls_ > limits.maxNulls) fail("Invalid null run");
                        // The new items are default values, which are null: "u3" adds three of
                        // them.
                        a.items.resize(a.items.size() + size_t(n));
                    } else {
                        a.items.push_back(unserialize());
                    }
                }
                pos++;
            });
        case 'o': return readContainer<rt::Anon>([&](rt::Anon& o) { unserializeObject(rt::Value(&o)); });
        case 'c': return readInstance(false);
        case 'C': return readInstance(true);
        case 'w': return readEnum(false);
        case 'j': return readEnum(true);
        case 'A': return rt::Value(needClass(readName()));
        case 'B': return rt::Value(needEnum(readName()));
        case 'b':
            return readContainer<rt::StringMap>([&](rt::StringMap& m) {
                while (at(pos) != 'h') {
                    rt::Value key = unserialize();
                    // String maps take only string keys; the text could hold any item here.
                    if (!key.isString()) fail("Invalid object key");
                    m.set(key.asString(), unserialize());
                }
                pos++;
            });
        case 'q':
            return readContainer<rt::IntMap>([&](rt::IntMap& m) {
                int k = at(pos++);
                // A ":" announces each pair. The closing `h` is consumed by the read that ends the
                // loop, so no further step over it is needed, unlike in the other containers.
                while (k == ':') {
                    int key = readDigits();
                    m.set(key, unserialize());
                    k = at(pos++);
                }
                if (k != 'h') fail("Invalid IntMap format");
            });
        case 'M':
            return readContainer<rt::ObjectMap>([&](rt::ObjectMap& m) {
                while (at(pos) != 'h') {
                    // Read in a statement of its own: both reads move pos, and the order in which
                    // arguments are evaluated is not fixed.
                    rt::Value key = unserialize();
                    m.set(key, unserialize());
                }
                pos++;
            });
        case 'l':
            return readContainer<List>([&](List& l) {
                while (at(pos) != 'h') l.add(unserialize());
                pos++;
            });
        case 'v': {
            rt::Ref<Date> d;
            bool localForm = true;
            // Four digits and a "-" mean local date text of 19 characters, and anything else is
            // milliseconds, the form the Serializer writes: "v1000" is one second after 1970.
            for (int i = 0; i < 4; i++) localForm = localForm && at(pos + i) >= '0' && at(pos + i) <= '9';
            if (localForm && at(pos + 4) == '-') {
                d = Date::fromString(buf.substr(pos, 19));
                pos += 19;
            } else {
                int start = pos;
                double ms = readFloat();
                if (!std::isfinite(ms)) fail(rt::String("Invalid date format : ") + buf.substring(start, pos));
                d = Date::fromTime(ms);
            }
            // A date has no parts, so it is complete as soon as it is remembered.
            done(remember(rt::Value(d)));
            return rt::Value(d);
        }
        case 's': {
            int len = readDigits();
            if (at(pos++) != ':' || len < 0 || length - pos < len) fail("Invalid bytes length");
            auto bytes = decodeBytes(pos, len);
            pos += len;
            done(remember(rt::Value(bytes)));
            return rt::Value(bytes);
        }
        // The item after `x` is a value to throw: reading it raises that value as an error.
        case 'x': throw rt::Error(unserialize());
        default: break;
    }
    // Back onto the tag, so that the message gives the position of the character itself.
    pos--;
    rt::String ch = c < 0 ? rt::String("") : rt::String(std::u16string_view(std::u16string(1, char16_t(c))));
    fail(rt::String("Invalid char ") + ch + rt::String(" at position ") + rt::String(std::to_string(pos)));
}

rt::ClassInfo* Unserializer::needClass(const rt::String& name) const {
    rt::ClassInfo* cl = resolver_->resolveClass(name);
    if (!cl) fail(rt::String("Class not found ") + name);
    return cl;
}

rt::EnumInfo* Unserializer::needEnum(const rt::String& name) const {
    rt::EnumInfo* e = resolver_->resolveEnum(name);
    if (!e) fail(rt::String("Enum not found ") + name);
    return e;
}

rt::Value Unserializer::readInstance(bool custom) {
    rt::String name = readName();
    rt::ClassInfo* cl = needClass(name);
    rt::Ref<rt::Object> o = rt::createEmptyInstance(cl);
    if (!o) fail(rt::String("Class not found ") + name);  // allowed, but not creatable by name
    rt::Value v(o);
    // After the name and before the fields, the same point at which serializeInstance registers
    // the object, so indexes inside the fields agree.
    size_t index = remember(v);
    if (custom) {
        const rt::ClassInfo::Method* hook = cl->findMethod(rt::String("hxUnserialize"));
        if (!hook) fail("Invalid custom data");
        rt::Value self(this);
        hook->call(o.get(), std::span<const rt::Value>(&self, 1));
        // The hook must read exactly the data its counterpart wrote, leaving pos on the `g`.
        if (at(pos++) != 'g') fail("Invalid custom data");
    } else {
        unserializeObject(v);
    }
    // Only now may an `r` item refer to this object, unless allowOpenReferences is set.
    done(index);
    return v;
}

rt::Value Unserializer::readEnum(bool byIndex) {
    rt::String name = readName();
    rt::EnumInfo* e = needEnum(name);
    rt::String ctor;
    if (byIndex) {
        pos++;  // the ":" before the index
        int index = readDigits();
        // Checked before the lookup, which needs an index from 0 to count - 1.
        if (index < 0 || index >= e->count())
            fail(rt::String("Unknown enum index ") + name + rt::String("@") + rt::String(std::to_string(index)));
        ctor = e->ctor(index).name;
    } else {
        ctor = readName();
    }
    rt::Value v = unserializeEnum(e, ctor);
    // Enumeration values join the cache after their parameters, as the writer counts them.
    done(remember(v));
    return v;
}

// Reads name and value pairs into an object that already exists, up to and including the closing
// `g`.
void Unserializer::unserializeObject(const rt::Value& o) {
    while (true) {
        if (pos >= length) fail("Invalid object");
        if (at(pos) == 'g') break;
        rt::Value key = unserialize();
        if (!key.isString()) fail("Invalid object key");
        rt::Value v = unserialize();
        // A name the object cannot take ends the reading, so a text that names a field its class
        // lacks is refused and not partly applied without notice.
        if (!rt::setField(o, key.asString(), v)) {
            rt::ClassInfo* cl = rt::getClass(o);
            fail((cl ? cl->name() : o.typeName()) + rt::String(" does not have field ") + key.asString());
        }
    }
    pos++;
}

rt::Value Unserializer::unserializeEnum(rt::EnumInfo* e, const rt::String& ctor) {
    // The ":" stands before the parameter count, and a constructor without parameters has ":0".
    if (at(pos++) != ':') fail("Invalid enum format");
    int n = readDigits();
    std::vector<rt::Value> params;
    for (int i = 0; i < n; i++) params.push_back(unserialize());
    return rt::createEnum(e, ctor, params);
}

rt::String Unserializer::decodeString(int start, int len) const {
    std::u16string_view src = buf.view().substr(size_t(start), size_t(len));
    // Most direct case: with nothing to decode, the text is copied as it stands, up to a unit 0.
    if (src.find_first_of(u"%+") == std::u16string_view::npos) return rt::String(src.substr(0, src.find(u'\0')));
    std::u16string out;
    out.reserve(src.size());
    size_t i = 0;
    auto escapeAt = [&](size_t p) -> int {
        // An escape has to fit completely before the end of this string, so it never borrows
        // characters from the next item.
        if (p + 3 > src.size() || src[p] != u'%') return -1;
        int h = rt::hexDigit(src[p + 1]), l = rt::hexDigit(src[p + 2]);
        return h < 0 || l < 0 ? -1 : h * 16 + l;
    };
    // A byte that must follow a leading one: "%" and two hexadecimal digits, else malformed.
    auto next = [&]() -> int {
        int b = escapeAt(i);
        if (b < 0) fail("Malformed URL encoded");
        i += 3;
        return b;
    };
    while (i < src.size()) {
        char16_t c = src[i];
        // Read as a space, though the Serializer writes a space as "%20" and a real plus as "%2B",
        // so its own texts are not affected.
        if (c == u'+') {
            out.push_back(u' ');
            i++;
            continue;
        }
        int b = c == u'%' ? escapeAt(i) : -1;
        if (b < 0) {
            out.push_back(c);  // also a "%" without two hexadecimal digits
            i++;
            continue;
        }
        i += 3;
        if (b < 0x80) {
            out.push_back(char16_t(b));
        } else if (b < 0xE0) {
            int b2 = next();
            // For "%C3%A9", 0xC3 leaves 3 and 0xA9 leaves 0x29, and 3 << 6 | 0x29 is U+00E9.
            out.push_back(char16_t(((b & 0x3F) << 6) | (b2 & 0x7F)));
        } else if (b < 0xF0) {
            int b2 = next();
            int b3 = next();
            // For "%E2%82%AC" the sum is 0xE20AC, and the mask drops the marker bits of the first
            // byte, leaving U+20AC. Surrogates come back one unit at a time, as they were written.
            out.push_back(char16_t(((b << 12) | ((b2 & 0x7F) << 6) | (b3 & 0x7F)) & 0xFFFF));
        } else {
            fail("TODO");
        }
    }
    // Strings end at their first unit 0, as the writer cuts them: what is read can be written.
    return rt::String(std::u16string_view(out).substr(0, out.find(u'\0')));
}

rt::Ref<rt::Bytes> Unserializer::decodeBytes(int start, int len) const {
    if (CODES.empty()) initCodes();
    auto code = [&](int p) -> int {
        size_t c = buf[p];
        return c < CODES.size() ? CODES[c] : 0;
    };
    int rest = len & 3;
    // Four characters hold three bytes, two left over hold one and three hold two: 6 characters
    // give 3 + 1 = 4 bytes.
    size_t size = size_t(len >> 2) * 3 + (rest >= 2 ? size_t(rest - 1) : 0);
    auto bytes = rt::Bytes::alloc(size);
    uint8_t* out = bytes->data.data();
    int i = start, end = start + (len & ~3);
    while (i < end) {
        // "AQID" gives 0, 16, 8, 3 and then the bytes 1, 2, 3. The casts to uint8_t cut off the
        // high bits that went into the byte before.
        int c1 = code(i), c2 = code(i + 1), c3 = code(i + 2), c4 = code(i + 3);
        i += 4;
        *out++ = uint8_t((c1 << 2) | (c2 >> 4));
        *out++ = uint8_t((c2 << 4) | (c3 >> 2));
        *out++ = uint8_t((c3 << 6) | c4);
    }
    if (rest >= 2) {
        int c1 = code(i), c2 = code(i + 1);
        *out++ = uint8_t((c1 << 2) | (c2 >> 4));
        if (rest == 3) *out++ = uint8_t((c2 << 4) | (code(i + 2) >> 2));
    }
    return bytes;
}

QV_REFLECT(Unserializer, "Unserializer") {
    b.constructor<rt::String>();
    b.field("pos", &Unserializer::pos);
    b.field("length", &Unserializer::length);
    b.method("unserialize", &Unserializer::unserialize);
    b.method("readDigits", &Unserializer::readDigits);
    b.method("readFloat", &Unserializer::readFloat);
    b.staticField("BASE64", &Unserializer::BASE64);
    // The cast picks the one-argument run from the two overloads.
    b.staticMethod("run", static_cast<rt::Value (*)(const rt::String&)>(&Unserializer::run));
}

// Empties the arrays, anonymous objects and enumeration values read so far, which breaks cycles
// among them that reference counting would not free. They are the same objects the caller
// received, so call it only when the result is no longer needed. The string table stays.
void Unserializer::clearCache() {
    for (auto& v : cache) {
        if (auto a = v.as<rt::Array>()) a->items.clear();
        else if (auto o = v.as<rt::Anon>()) {
            for (auto& k : o->keys()) o->remove(k);
        } else if (auto e = v.as<rt::EnumValue>()) e->params.clear();
    }
    cache.clear();
    complete_.clear();
}
