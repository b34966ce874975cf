/*
 * Turns a value graph into tagged text by walking it depth first: serialize picks a tag by the
 * value's type, appends it to buf and calls itself for the parts. Strings, names of classes and
 * fields included, share one table, so that a repeat becomes a short index. Objects have a similar
 * table, used only with useCache on. Both tables must number their entries in the order
 * Unserializer does, so the order of the calls here is part of the format. The tables and buf
 * belong to one text, and run makes a new writer for each value.
 */
#include "global/Serializer.h"

#include <charconv>
#include <cmath>

#include "global/Date.h"
#include "global/List.h"
#include "global/SerialFormat.h"
#include "global/Unserializer.h"
#include "rt/Reflect.h"
#include "rt/Dynamic.h"
#include "rt/Error.h"
#include "rt/Map.h"
#include "rt/Stack.h"
#include "rt/StaticInit.h"

bool Serializer::USE_CACHE = false;
bool Serializer::USE_ENUM_INDEX = false;
rt::String Serializer::BASE64;
std::vector<char16_t> Serializer::BASE64_CODES;

namespace {

// Whatever is written reads back: the writer nests no deeper than the reader allows, one level
// kept for the names (of a class, an enumeration, a constructor) the reader reads inside an item.
// A value graph that refers to itself ends here too, rather than when the stack runs out.
constexpr int kMaxDepth = Unserializer::Limits{}.maxDepth - 1;

// The characters written as they are. serializeString counts with this same test before encode
// writes, so the two must agree or the length in front of the text would be wrong.
bool keptAsIs(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'.' || c == u'_';
}

void addEscape(std::u16string& out, unsigned byte) {
    static const char hex[] = "0123456789ABCDEF";
    out.push_back(u'%');
    out.push_back(char16_t(hex[byte >> 4]));
    out.push_back(char16_t(hex[byte & 15]));
}

// The units of s up to the first unit 0, each kept or written as "%XX" escapes of its UTF-8
// bytes. Surrogates are escaped one unit at a time, as three bytes each.
void encode(std::u16string& out, std::u16string_view s) {
    for (char16_t c : s) {
        if (c == 0) break;
        if (keptAsIs(c)) {
            out.push_back(c);
        } else if (c < 0x80) {
            addEscape(out, c);
        } else if (c < 0x800) {
            // Two bytes: U+00E9 gives 0xC3 and 0xA9, written "%C3%A9".
            addEscape(out, 0xC0 | (c >> 6));
            addEscape(out, 0x80 | (c & 0x3F));
        } else {
            // Three bytes: U+20AC gives 0xE2, 0x82 and 0xAC, written "%E2%82%AC".
            addEscape(out, 0xE0 | (c >> 12));
            addEscape(out, 0x80 | ((c >> 6) & 0x3F));
            addEscape(out, 0x80 | (c & 0x3F));
        }
    }
}

// Built once and then kept: a new value in BASE64 takes effect only after BASE64_CODES has been
// emptied.
const std::vector<char16_t>& base64Codes() {
    if (Serializer::BASE64_CODES.empty()) {
        if (Serializer::BASE64.isNull()) Serializer::BASE64 = rt::String(serial::kBase64);
        auto v = Serializer::BASE64.view();
        Serializer::BASE64_CODES.assign(v.begin(), v.end());
    }
    return Serializer::BASE64_CODES;
}

}  // namespace

QV_STATIC_INIT("Serializer") {
    Serializer::USE_CACHE = false;
    Serializer::USE_ENUM_INDEX = false;
    Serializer::BASE64 = rt::String(serial::kBase64);
    Serializer::BASE64_CODES.clear();
}

// Copies the defaults, so changing the statics affects only writers constructed later.
void Serializer::construct() {
    useCache = USE_CACHE;
    useEnumIndex = USE_ENUM_INDEX;
}

rt::String Serializer::run(const rt::Value& v) {
    auto s = rt::create<Serializer>();
    s->serialize(v);
    return s->toString();
}

rt::String Serializer::toString() const { return rt::String(std::u16string_view(buf)); }

void Serializer::addInt(int64_t n) {
    // Room for the longest 64-bit number, 20 characters with its sign; to_chars adds no
    // terminator, hence the append up to r.ptr.
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, n);
    buf.append(tmp, r.ptr);
}

void Serializer::addFloat(double f) {
    // The same digits as printf's "%.15g".
    char tmp[40];
    // Fifteen digits do not tell all doubles apart: 0.1 + 0.2 is written as 0.3 and reads back as
    // 0.3. A whole number has no point, so 3.0 becomes "d3", and the tag alone keeps it a float.
    auto r = std::to_chars(tmp, tmp + sizeof tmp, f, std::chars_format::general, 15);
    buf.append(tmp, r.ptr);
}

void Serializer::serializeString(const rt::String& s) {
    // The table is keyed by what the text can carry: a string is cut at its first unit 0, so two
    // strings that differ only after it are the same string once written.
    auto units = s.view();
    size_t cut = units.find(u'\0');
    // Declared out here because key may refer to it until the end of the function.
    rt::String prefix;
    if (cut != std::u16string_view::npos) prefix = rt::String(units.substr(0, cut));
    const rt::String& key = cut == std::u16string_view::npos ? s : prefix;
    // One lookup both finds and inserts. The first "foo" is written "y3:foo" and takes index 0,
    // the next one is "R0".
    auto [it, added] = shash.try_emplace(key, scount);
    if (!added) {
        buf.push_back(u'R');
        addInt(it->second);
        return;
    }
    // Counts the `y` items only, as the reader adds to its own table only for those.
    scount++;
    units = key.view();
    size_t encoded = 0;
    // The length is that of the encoded text, not of the string: "a b" is written "y5:a%20b", as
    // the space takes three characters.
    for (char16_t c : units) encoded += keptAsIs(c) ? 1 : c < 0x80 ? 3 : c < 0x800 ? 6 : 9;
    buf.push_back(u'y');
    addInt(int64_t(encoded));
    buf.push_back(u':');
    encode(buf, units);
}

// Objects are matched by address, so two equal but separate arrays are two items. The index is the
// position in cache, and cacheIndex_ and cache must grow and shrink together.
bool Serializer::serializeRef(const rt::Value& v) {
    const rt::Object* o = v.object();
    auto it = cacheIndex_.find(o);
    if (it != cacheIndex_.end()) {
        buf.push_back(u'r');
        addInt(it->second);
        return true;
    }
    cacheIndex_.emplace(o, int(cache.size()));
    cache.push_back(v);
    return false;
}

void Serializer::serialize(const rt::Value& v) {
    serial::DepthGuard guard(depth_);
    if (depth_ > kMaxDepth) rt::throwError("Nesting too deep");
    rt::checkStack();
    switch (v.type()) {
        case rt::Type::Null: buf.push_back(u'n'); break;
        case rt::Type::Bool: buf.push_back(v.asBool() ? u't' : u'f'); break;
        case rt::Type::Int:
            // Zero has a tag of its own and no digits; -5 is "i-5".
            if (v.asInt() == 0) {
                buf.push_back(u'z');
            } else {
                buf.push_back(u'i');
                addInt(v.asInt());
            }
            break;
        case rt::Type::Float: {
            double f = v.asNumber();
            // Digits cannot express these three, so each has a tag: `k` for NaN, `m` and `p` for
            // the infinities.
            if (std::isnan(f)) {
                buf.push_back(u'k');
            } else if (std::isinf(f)) {
                buf.push_back(f < 0 ? u'm' : u'p');
            } else {
                buf.push_back(u'd');
                addFloat(f);
            }
            break;
        }
        case rt::Type::String: serializeString(v.asString()); break;
        case rt::Type::Array:
            // With useCache off, serializeRef is not called at all, and an array reached by two
            // paths is written out in full twice.
            if (useCache && serializeRef(v)) break;
            serializeArray(*static_cast<rt::Array*>(v.object()));
            break;
        case rt::Type::Anon:
            if (useCache && serializeRef(v)) break;
            // An object with x = 1 is written "oy1:xi1g".
            buf.push_back(u'o');
            serializeFields(v);
            break;
        case rt::Type::Class:
            buf.push_back(u'A');
            serializeString(static_cast<rt::ClassInfo*>(v.object())->name());
            break;
        case rt::Type::Enum:
            buf.push_back(u'B');
            serializeString(static_cast<rt::EnumInfo*>(v.object())->name());
            break;
        case rt::Type::EnumValue: serializeEnum(v, *static_cast<rt::EnumValue*>(v.object())); break;
        case rt::Type::Function: rt::throwError("Cannot serialize function");
        case rt::Type::StringMap: {
            if (useCache && serializeRef(v)) break;
            buf.push_back(u'b');
            static_cast<rt::StringMap*>(v.object())->map.forEach([&](const rt::String& k, const rt::Value& x) {
                serializeString(k);
                serialize(x);
            });
            buf.push_back(u'h');
            break;
        }
        case rt::Type::IntMap: {
            if (useCache && serializeRef(v)) break;
            buf.push_back(u'q');
            static_cast<rt::IntMap*>(v.object())->map.forEach([&](int32_t k, const rt::Value& x) {
                // Keys here are bare digits without a tag, so a ":" announces each pair and the
                // reader can tell a further key from the closing `h`: 5 => 1 gives "q:5i1h".
                buf.push_back(u':');
                addInt(k);
                serialize(x);
            });
            buf.push_back(u'h');
            break;
        }
        case rt::Type::ObjectMap: {
            if (useCache && serializeRef(v)) break;
            buf.push_back(u'M');
            static_cast<rt::ObjectMap*>(v.object())->map.forEach([&](const rt::Value& k, const rt::Value& x) {
                // Keys are whole items and may be objects, which then take their cache index
                // before the value does.
                serialize(k);
                serialize(x);
            });
            buf.push_back(u'h');
            break;
        }
        case rt::Type::Bytes:
            if (useCache && serializeRef(v)) break;
            serializeBytes(*static_cast<rt::Bytes*>(v.object()));
            break;
        case rt::Type::Instance: {
            rt::Object* o = v.object();
            // Date and List are tested before the general class case, so that they get their own
            // short tags and not a class name with fields.
            if (auto* d = dynamic_cast<Date*>(o)) {
                // The text has no form for a time that is not a number.
                if (!std::isfinite(d->time)) rt::throwError(rt::Value(rt::String("Cannot serialize ") + v.toString()));
                if (useCache && serializeRef(v)) break;
                buf.push_back(u'v');
                addFloat(d->time);
            } else if (auto* l = dynamic_cast<List*>(o)) {
                if (useCache && serializeRef(v)) break;
                buf.push_back(u'l');
                for (auto& x : l->items) serialize(x);
                buf.push_back(u'h');
            } else if (rt::ClassInfo* c = o->getClass()) {
                serializeInstance(v, c);
            } else {
                rt::throwError(rt::Value(rt::String("Cannot serialize ") + v.toString()));
            }
            break;
        }
        default: rt::throwError(rt::Value(rt::String("Cannot serialize ") + v.toString()));
    }
}

// Runs of nulls are held back and written as one count: [1, null, null, null, 2] gives "ai1u3i2h",
// while a single null stays "n".
void Serializer::serializeArray(const rt::Array& a) {
    buf.push_back(u'a');
    int nulls = 0;
    auto flushNulls = [&] {
        if (nulls == 1) {
            buf.push_back(u'n');
        } else if (nulls > 1) {
            buf.push_back(u'u');
            addInt(nulls);
        }
        nulls = 0;
    };
    for (auto& x : a.items) {
        if (x.isNull()) {
            nulls++;
        } else {
            // The pending nulls come before this item, so they must be written first.
            flushNulls();
            serialize(x);
        }
    }
    // Nulls at the end of the array have no item after them to flush them.
    flushNulls();
    buf.push_back(u'h');
}

void Serializer::serializeBytes(const rt::Bytes& b) {
    const auto& codes = base64Codes();
    const auto& d = b.data;
    size_t len = d.size();
    buf.push_back(u's');
    // Characters needed, rounded up, as there is no padding: 1 byte takes 2, 2 bytes take 3 and 3
    // bytes take 4. The reader works out the byte count from this number.
    addInt(int64_t((len * 8 + 5) / 6));
    buf.push_back(u':');
    size_t i = 0;
    // Written as i + 3 <= len because len is unsigned and len - 3 would wrap for fewer than three
    // bytes.
    for (; i + 3 <= len; i += 3) {
        unsigned b1 = d[i], b2 = d[i + 1], b3 = d[i + 2];
        // Three bytes make four 6-bit values: 1, 2, 3 become 0, 16, 8, 3, written "AQID". The
        // masks drop bits already used by the character before.
        buf.push_back(codes[b1 >> 2]);
        buf.push_back(codes[((b1 << 4) | (b2 >> 4)) & 63]);
        buf.push_back(codes[((b2 << 2) | (b3 >> 6)) & 63]);
        buf.push_back(codes[b3 & 63]);
    }
    // The last one or two bytes are filled up with zero bits on the right, which the reader drops.
    if (len - i == 2) {
        unsigned b1 = d[i], b2 = d[i + 1];
        buf.push_back(codes[b1 >> 2]);
        buf.push_back(codes[((b1 << 4) | (b2 >> 4)) & 63]);
        buf.push_back(codes[(b2 << 2) & 63]);
    } else if (len - i == 1) {
        unsigned b1 = d[i];
        buf.push_back(codes[b1 >> 2]);
        buf.push_back(codes[(b1 << 4) & 63]);
    }
}

void Serializer::serializeInstance(const rt::Value& v, rt::ClassInfo* c) {
    if (useCache) {
        if (serializeRef(v)) return;
        // Taken off and put back after the class name, so that its index is the same.
        cacheIndex_.erase(v.object());
        cache.pop_back();
    }
    // A class with this method writes its own data through the writer it is handed, and the tag
    // `C` tells the reader to call the matching hook. Other classes have their fields listed: P
    // with x = 1 gives "cy1:Py1:xi1g".
    const rt::ClassInfo::Method* hook = c->findMethod(rt::String("hxSerialize"));
    buf.push_back(hook ? u'C' : u'c');
    serializeString(c->name());
    // Must come before the fields: readInstance remembers the object before reading them, so
    // objects inside get later indexes.
    if (useCache) serializeRef(v);
    if (hook) {
        rt::Value self(this);
        hook->call(v.object(), std::span<const rt::Value>(&self, 1));
        buf.push_back(u'g');
    } else {
        serializeFields(v);
    }
}

// Names go through the string table too, so a second object with the same fields refers to them by
// index. The closing `g` is written whichever branch ran, since unserializeObject stops only
// there.
void Serializer::serializeFields(const rt::Value& v) {
    rt::Object* o = v.object();
    if (auto* a = dynamic_cast<rt::Anon*>(o)) {
        // Anonymous objects, and instances whose fields are a dynamic record.
        for (auto& [name, x] : a->fields()) {
            serializeString(name);
            serialize(x);
        }
    } else if (auto* d = rt::asDynamic(o)) {
        for (auto& [name, x] : d->dynamicFields()) {
            serializeString(name);
            serialize(x);
        }
    } else if (o) {
        // Own fields in declaration order, then the base class's, up the chain.
        for (const rt::ClassInfo* k = o->getClass(); k; k = k->super()) {
            for (auto& f : k->fields()) {
                serializeString(f.name);
                serialize(f.get(o));
            }
        }
    }
    buf.push_back(u'g');
}

void Serializer::serializeEnum(const rt::Value& v, const rt::EnumValue& e) {
    if (useCache) {
        if (serializeRef(v)) return;
        // Appended again after its parameters, where a reader puts it.
        cacheIndex_.erase(v.object());
        cache.pop_back();
    }
    // By name, Rgb(1) of Color gives "wy5:Colory3:Rgb:1i1". By index, with Rgb third, it gives
    // "jy5:Color:2:1i1".
    buf.push_back(useEnumIndex ? u'j' : u'w');
    serializeString(e.info->name());
    if (useEnumIndex) {
        buf.push_back(u':');
        addInt(e.index);
    } else {
        serializeString(e.constructorName());
    }
    buf.push_back(u':');
    addInt(int64_t(e.params.size()));
    for (auto& p : e.params) serialize(p);
    if (useCache) serializeRef(v);
}

QV_REFLECT(Serializer, "Serializer") {
    b.constructor<>();
    b.field("useCache", &Serializer::useCache);
    b.field("useEnumIndex", &Serializer::useEnumIndex);
    b.method("serialize", &Serializer::serialize);
    b.method("serializeString", &Serializer::serializeString);
    b.staticField("USE_CACHE", &Serializer::USE_CACHE);
    b.staticField("USE_ENUM_INDEX", &Serializer::USE_ENUM_INDEX);
    b.staticField("BASE64", &Serializer::BASE64);
    b.staticMethod("run", &Serializer::run);
}
