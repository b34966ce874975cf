// Writes a value graph as the tagged text of save slots, settings, cloud entries and profiles:
// one line of printable text, one tag letter per item, every string written once and referred to
// by its index afterwards. Unserializer reads it back.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "rt/Bytes.h"
#include "rt/Class.h"

// Hashes of the string table. Not noexcept on purpose: the table then keeps each entry's hash
// and compares it before the texts.
struct StringKeyHash {
    size_t operator()(const rt::String& s) const { return s.hash(); }
};

class Serializer : public rt::Object {
    QV_CLASS(Serializer, rt::Object)
public:
    // Defaults copied into each new writer. Nothing in the game turns them on, so saved texts
    // carry no `r` or `j` items; they exist for texts that want them.
    static bool USE_CACHE;
    static bool USE_ENUM_INDEX;
    // The bytes alphabet: value 0 is "A", 62 is "%", 63 is ":".
    static rt::String BASE64;
    // The alphabet's character codes, built on first use.
    static std::vector<char16_t> BASE64_CODES;

    std::u16string buf;
    std::vector<rt::Value> cache;               // objects written so far (only with useCache)
    std::unordered_map<rt::String, int, StringKeyHash> shash;  // strings written so far, their indexes
    int scount = 0;
    bool useCache = false;
    bool useEnumIndex = false;

    void construct();

    // The text of one value.
    static rt::String run(const rt::Value& v);

    // Appends one item for v.
    void serialize(const rt::Value& v);
    // The text so far.
    rt::String toString() const override;
    // Appends a string item: `R` and its index when written before, else `y`, length, ":", text.
    void serializeString(const rt::String& s);
    // With useCache: writes `r` and the index of v when it was written before and returns true,
    // else remembers v and returns false.
    bool serializeRef(const rt::Value& v);
    // The (name, value) pairs of an anonymous object or class instance, then `g`.
    void serializeFields(const rt::Value& v);

private:
    void serializeArray(const rt::Array& a);
    void serializeBytes(const rt::Bytes& b);
    void serializeInstance(const rt::Value& v, rt::ClassInfo* c);
    void serializeEnum(const rt::Value& v, const rt::EnumValue& e);
    void addInt(int64_t n);
    void addFloat(double f);

    std::unordered_map<const rt::Object*, int> cacheIndex_;  // cache positions, by identity
    int depth_ = 0;
};
