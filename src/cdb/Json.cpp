#include "cdb/Json.h"

#include <simdjson.h>

#include <cstring>
#include <chrono>

#include "cdb/Record.h"

namespace cdb {

// Turns a parsed document into records and arrays of one store. Objects with the same members
// share a shape: the shape found last at the same member is tried first. Strings of a member
// are interned while its values repeat.
class DocumentBuilder {
public:
    DocumentBuilder() : store_(new Store()) {
        store_->retain();
        strings_.reserve(1024);
    }
    ~DocumentBuilder() { store_->release(); }
    DocumentBuilder(const DocumentBuilder&) = delete;
    DocumentBuilder& operator=(const DocumentBuilder&) = delete;

    rt::Value convert(simdjson::dom::element e, Shape* parent, int slot) {
        using simdjson::dom::element_type;
        switch (e.type()) {
            case element_type::OBJECT: return object(simdjson::dom::object(e), parent, slot);
            case element_type::ARRAY: {
                simdjson::dom::array a(e);
                List* l = store_->newList();
                rt::Value out(static_cast<rt::Object*>(l));
                size_t n = a.size();
                if (n < 0xFFFFFF) l->items.reserve(n);
                for (auto item : a) l->items.push_back(convert(item, parent, slot));
                return out;
            }
            case element_type::STRING: return rt::Value(string(e.get_string().value_unsafe(), parent, slot));
            case element_type::INT64: {
                int64_t i = e.get_int64().value_unsafe();
                if (i >= INT32_MIN && i <= INT32_MAX) return rt::Value(int32_t(i));
                return rt::Value(double(i));
            }
            case element_type::UINT64: return rt::Value(double(e.get_uint64().value_unsafe()));
            case element_type::DOUBLE: return rt::Value(e.get_double().value_unsafe());
            case element_type::BOOL: return rt::Value(e.get_bool().value_unsafe());
            case element_type::NULL_VALUE: return rt::Value();
        }
        return rt::Value();
    }

private:
    rt::Value object(simdjson::dom::object o, Shape* parent, int slot) {
        Shape* shape = shapeOf(o, parent ? parent->childHint_[size_t(slot)] : rootHint_);
        Record* r = store_->newRecord(shape);
        rt::Value out(static_cast<rt::Object*>(r));
        rt::Value* v = r->values();
        int i = 0;
        for (auto field : o) {
            v[i] = convert(field.value, shape, i);
            i++;
        }
        return out;
    }

    // The shape of an object's members: the hint when it matches, else the store's.
    Shape* shapeOf(simdjson::dom::object o, Shape*& hint) {
        size_t n = o.size();
        if (hint && n < 0xFFFFFF && size_t(hint->size()) == n) {
            size_t i = 0;
            for (auto field : o) {
                if (field.key != hint->utf8_[i]) break;
                i++;
            }
            if (i == n) return hint;
        }
        joined_.clear();
        for (auto field : o) {
            joined_.append(field.key);
            joined_.push_back('\0');
        }
        auto& slot = store_->shapes_[joined_];
        if (!slot) {
            slot = std::make_unique<Shape>();
            Shape& s = *slot;
            for (auto field : o) {
                s.utf8_.emplace_back(field.key);
                s.names_.push_back(string(field.key, nullptr, 0));
            }
            size_t m = s.names_.size();
            if (m > 8)
                for (size_t k = 0; k < m; k++) s.index_.emplace(s.names_[k], int(k));
            s.childHint_.assign(m, nullptr);
            s.strings_.assign(m, 0);
            s.repeats_.assign(m, 0);
        }
        hint = slot.get();
        return hint;
    }

    // Interned while the member's strings repeat (and always for member names).
    rt::String string(std::string_view s, Shape* parent, int slot) {
        bool intern = true;
        uint32_t* seen = nullptr;
        uint32_t* repeats = nullptr;
        if (parent) {
            seen = &parent->strings_[size_t(slot)];
            repeats = &parent->repeats_[size_t(slot)];
            // After 64 values, a member whose values rarely repeat is no longer interned.
            intern = *seen < 64 || *repeats * 4 >= *seen;
            ++*seen;
        }
        if (!intern) return make(s);
        auto it = strings_.find(s);
        if (it != strings_.end()) {
            if (repeats) ++*repeats;
            return it->second;
        }
        return strings_.emplace(s, make(s)).first->second;
    }

    // One allocation per string; ASCII is widened in place.
    rt::String make(std::string_view s) {
        size_t n = s.size();
        units_.resize(n);
        for (size_t i = 0; i < n; i++) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= 0x80) return rt::String(s);
            units_[i] = char16_t(c);
        }
        return rt::String::fromUnits(units_.data(), n);
    }

    Store* store_;
    Shape* rootHint_ = nullptr;
    std::unordered_map<std::string_view, rt::String> strings_;  // views into the parsed document
    std::string joined_;
    std::u16string units_;
};

namespace {

// The reader and its padded input buffer, kept for the next document.
struct KeptReader {
    simdjson::dom::parser parser;
    std::unique_ptr<char[]> input;
    size_t capacity = 0;

    simdjson::error_code parse(std::string_view utf8, simdjson::dom::element& root) {
        size_t need = utf8.size() + simdjson::SIMDJSON_PADDING;
        if (need > capacity) {
            input.reset(new char[need]);
            capacity = need;
        }
        std::memcpy(input.get(), utf8.data(), utf8.size());
        std::memset(input.get() + utf8.size(), 0, simdjson::SIMDJSON_PADDING);
        return parser.parse(input.get(), utf8.size(), false).get(root);
    }
};

KeptReader& keptReader() {
    static KeptReader r;
    return r;
}

}  // namespace

double TMP_parse_ms = 0, TMP_build_ms = 0;
rt::Value parseJson(std::string_view utf8) {
    KeptReader& reader = keptReader();
    simdjson::dom::element root;
    auto T0 = std::chrono::steady_clock::now();
    auto err = reader.parse(utf8, root);
    TMP_parse_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
    struct TT { std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now(); ~TT() { TMP_build_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count(); } } tt;
    if (err == simdjson::UTF8_ERROR) {
        // As a text would read: bytes that are not UTF-8 become U+FFFD.
        std::string clean = rt::String(utf8).utf8();
        err = reader.parse(clean, root);
    }
    if (err) rt::throwError(rt::Value(rt::String(simdjson::error_message(err))));
    DocumentBuilder builder;
    return builder.convert(root, nullptr, 0);
}

rt::Value parseJson(const rt::String& text) { return parseJson(std::string_view(text.utf8())); }

}  // namespace cdb
