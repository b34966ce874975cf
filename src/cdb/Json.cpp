#include "cdb/Json.h"

#include <simdjson.h>

#include <unordered_map>
#include "rt/Array.h"
#include "rt/Error.h"

namespace cdb {

namespace {

// Member names repeat in every row: each distinct name is made into a string once.
struct Keys {
    std::unordered_map<std::string_view, rt::String> names;
    const rt::String& get(std::string_view k) {
        auto it = names.find(k);
        if (it == names.end()) it = names.emplace(k, rt::String(k)).first;
        return it->second;
    }
};

rt::Value convert(simdjson::dom::element e, Keys& keys) {
    using simdjson::dom::element_type;
    switch (e.type()) {
        case element_type::OBJECT: {
            auto o = rt::create<rt::Anon>();
            for (auto field : simdjson::dom::object(e)) {
                std::string_view k = field.key;
                o->set(keys.get(k), convert(field.value, keys));
            }
            return rt::Value(o);
        }
        case element_type::ARRAY: {
            auto a = rt::create<rt::Array>();
            for (auto item : simdjson::dom::array(e)) a->items.push_back(convert(item, keys));
            return rt::Value(a);
        }
        case element_type::STRING: return rt::Value(rt::String(std::string_view(e.get_string().value())));
        case element_type::INT64: {
            int64_t i = e.get_int64().value();
            if (i >= INT32_MIN && i <= INT32_MAX) return rt::Value(int32_t(i));
            return rt::Value(double(i));
        }
        case element_type::UINT64: return rt::Value(double(e.get_uint64().value()));
        case element_type::DOUBLE: return rt::Value(e.get_double().value());
        case element_type::BOOL: return rt::Value(e.get_bool().value());
        case element_type::NULL_VALUE: return rt::Value();
    }
    return rt::Value();
}

}  // namespace

rt::Value parseJson(std::string_view utf8) {
    simdjson::dom::parser parser;
    simdjson::padded_string padded(utf8);
    simdjson::dom::element root;
    auto err = parser.parse(padded).get(root);
    if (err) rt::throwError(rt::Value(rt::String(simdjson::error_message(err))));
    Keys keys;
    return convert(root, keys);
}

rt::Value parseJson(const rt::String& text) { return parseJson(std::string_view(text.utf8())); }

}  // namespace cdb
