// The sample generator's JSON: an ordered value (members keep the order they were set in), a
// writer whose output depends only on the value (the same sources give the same bytes) and a small
// reader for the JSON cells of the readable sources.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace samplegen::data {

class Json {
public:
    enum class Kind : uint8_t { Null, Bool, Int, Float, String, Array, Object };

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool b) : kind_(Kind::Bool), int_(b) {}
    Json(int v) : kind_(Kind::Int), int_(v) {}
    Json(int64_t v) : kind_(Kind::Int), int_(v) {}
    Json(double v) : kind_(Kind::Float), float_(v) {}
    Json(const char* s) : kind_(Kind::String), text_(s) {}
    Json(std::string s) : kind_(Kind::String), text_(std::move(s)) {}
    static Json array() { return Json(Kind::Array); }
    static Json object() { return Json(Kind::Object); }

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool asBool() const { return int_ != 0; }
    int64_t asInt() const { return kind_ == Kind::Float ? int64_t(float_) : int_; }
    double asFloat() const { return kind_ == Kind::Float ? float_ : double(int_); }
    const std::string& asString() const { return text_; }

    // Arrays.
    std::vector<Json>& items() { return items_; }
    const std::vector<Json>& items() const { return items_; }
    Json& push(Json v) {
        items_.push_back(std::move(v));
        return items_.back();
    }
    // Objects: `set` replaces a member in place or appends it.
    Json& set(const std::string& key, Json v);
    const Json* find(std::string_view key) const;
    Json* find(std::string_view key);
    const std::vector<std::pair<std::string, Json>>& members() const { return members_; }

private:
    explicit Json(Kind k) : kind_(k) {}

    Kind kind_ = Kind::Null;
    int64_t int_ = 0;
    double float_ = 0;
    std::string text_;
    std::vector<Json> items_;
    std::vector<std::pair<std::string, Json>> members_;
};

// The text of a value: tab-indented, one member or item a line; floats in their shortest form that
// reads back the same, always with a fraction or an exponent so that they stay floats.
std::string writeJson(const Json& v);

// Reads one JSON value; a fault throws std::runtime_error with `where` + ": " + what went wrong.
Json parseJson(std::string_view text, const std::string& where);

// Base64 with the standard alphabet, padded with "=".
std::string base64(const std::vector<uint8_t>& bytes);

}  // namespace samplegen::data
