// Insertion-ordered maps keyed by strings, ints, objects (identity) or enumeration values.
// Their iteration order reaches saved text, so it must not depend on hashing.
#pragma once

#include <type_traits>
#include <unordered_map>
#include <vector>

#include "rt/Containers.h"
#include "rt/Value.h"

namespace rt {

// Keys of object- and enumeration-keyed maps: objects by identity, enumeration values by
// constructor and arguments.
// Objects are keys by identity; strings, which count as objects here, by their text.
struct ObjectKeyHash {
    size_t operator()(const Value& v) const noexcept {
        return v.isString() ? v.asString().hash() : std::hash<const void*>()(v.object());
    }
};
struct ObjectKeyEq {
    bool operator()(const Value& a, const Value& b) const noexcept {
        if (a.isString() || b.isString()) return a.isString() && b.isString() && a.asString() == b.asString();
        return a.object() == b.object();
    }
};
struct EnumKeyHash {
    size_t operator()(const Value& v) const noexcept;
};
struct EnumKeyEq {
    bool operator()(const Value& a, const Value& b) const noexcept;
};

template <class K, class H = std::hash<K>, class E = std::equal_to<K>>
class OrderedMap {
public:
    struct Entry {
        K key;
        Value value;
        bool live;
    };

    bool has(const K& k) const { return index_.count(k) != 0; }
    Value get(const K& k) const {
        auto it = index_.find(k);
        return it == index_.end() ? Value() : entries_[it->second].value;
    }
    // A new key goes last; an existing key keeps its place.
    void set(const K& k, Value v) {
        // One hash lookup whether the key is new or not.
        auto [it, added] = index_.try_emplace(k, entries_.size());
        if (!added) {
            entries_[it->second].value = std::move(v);
            return;
        }
        entries_.push_back({k, std::move(v), true});
    }
    bool remove(const K& k) {
        auto it = index_.find(k);
        if (it == index_.end()) return false;
        Entry& e = entries_[it->second];
        e.live = false;
        e.value = Value();
        index_.erase(it);
        if (++dead_ > 16 && dead_ * 2 > entries_.size()) compact();
        return true;
    }
    void clear() {
        entries_.clear();
        index_.clear();
        dead_ = 0;
    }
    size_t size() const noexcept { return index_.size(); }
    // Room for n entries, so that filling a map of known size does not rehash.
    void reserve(size_t n) {
        entries_.reserve(n);
        index_.reserve(n);
    }

    // Visits live entries in insertion order; f(key, value).
    template <class F>
    void forEach(F&& f) const {
        for (size_t i = 0; i < entries_.size(); i++)
            if (entries_[i].live) f(entries_[i].key, entries_[i].value);
    }
    std::vector<K> keys() const {
        std::vector<K> out;
        forEach([&](const K& k, const Value&) { out.push_back(k); });
        return out;
    }
    std::vector<Value> values() const {
        std::vector<Value> out;
        forEach([&](const K&, const Value& v) { out.push_back(v); });
        return out;
    }
    // Visits every value the map holds a reference of: each value, and for value keys each key
    // as often as it is kept (by its entry, removed or not, and by the index); f(value).
    template <class F>
    void forEachHeld(F&& f) const {
        for (auto& e : entries_) {
            if constexpr (std::is_same_v<K, Value>) f(e.key);
            f(e.value);
        }
        if constexpr (std::is_same_v<K, Value>)
            for (auto& [k, i] : index_) f(k);
    }

private:
    void compact() {
        std::vector<Entry> kept;
        kept.reserve(index_.size());
        for (auto& e : entries_)
            if (e.live) kept.push_back(std::move(e));
        entries_ = std::move(kept);
        index_.clear();
        for (size_t i = 0; i < entries_.size(); i++) index_.emplace(entries_[i].key, i);
        dead_ = 0;
    }
    std::vector<Entry> entries_;
    std::unordered_map<K, size_t, H, E> index_;
    size_t dead_ = 0;
};

class MapBase : public Object {
public:
    String toString() const override;
    virtual std::vector<Value> keyValues() const = 0;
    virtual std::vector<Value> valueList() const = 0;
};

template <class K, Type T, class H = std::hash<K>, class E = std::equal_to<K>>
class MapOf : public MapBase {
public:
    OrderedMap<K, H, E> map;
    MapOf() {
        constexpr ContainerKind kind = T == Type::StringMap ? ContainerKind::StringMap
                                       : T == Type::IntMap  ? ContainerKind::IntMap
                                       : T == Type::ObjectMap ? ContainerKind::ObjectMap
                                                              : ContainerKind::EnumMap;
        Containers::made(this, kind | ContainerKind::Unchecked);
    }
    Type valueType() const override { return T; }
    bool has(const K& k) const { return map.has(k); }
    Value get(const K& k) const { return map.get(k); }
    void set(const K& k, Value v) { map.set(k, std::move(v)); }
    bool remove(const K& k) { return map.remove(k); }
    size_t size() const { return map.size(); }
    std::vector<Value> keyValues() const override {
        std::vector<Value> out;
        map.forEach([&](const K& k, const Value&) { out.push_back(Value(k)); });
        return out;
    }
    std::vector<Value> valueList() const override { return map.values(); }
};

using StringMap = MapOf<String, Type::StringMap>;
using IntMap = MapOf<int32_t, Type::IntMap>;
using ObjectMap = MapOf<Value, Type::ObjectMap, ObjectKeyHash, ObjectKeyEq>;
using EnumMap = MapOf<Value, Type::EnumMap, EnumKeyHash, EnumKeyEq>;

}  // namespace rt
