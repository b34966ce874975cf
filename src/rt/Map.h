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

    bool has(const K& k) const {
        size_t slot;
        return find(k, tagOf(k), slot) >= 0;
    }
    Value get(const K& k) const {
        const Value* v = at(k);
        return v ? *v : Value();
    }
    // Where k's value is, good until the map changes; null when k is absent.
    const Value* at(const K& k) const {
        size_t slot;
        int64_t i = find(k, tagOf(k), slot);
        return i < 0 ? nullptr : &entries_[size_t(i)].value;
    }
    // A new key goes last; an existing key keeps its place.
    void set(const K& k, Value v) {
        // One search whether the key is new or not.
        uint32_t tag = tagOf(k);
        size_t slot;
        if (int64_t at = find(k, tag, slot); at >= 0) {
            entries_[size_t(at)].value = std::move(v);
            return;
        }
        if ((count_ + 1) * 2 > slots_.size()) {
            rehash(slots_.size() * 2);
            slot = freeSlot(tag);
        }
        entries_.push_back({k, std::move(v), true});
        slots_[slot] = Slot{tag, uint32_t(entries_.size())};
        count_++;
    }
    bool remove(const K& k) {
        size_t slot;
        int64_t at = find(k, tagOf(k), slot);
        if (at < 0) return false;
        Entry& e = entries_[size_t(at)];
        e.live = false;
        e.value = Value();
        erase(slot);
        if (++dead_ > 16 && dead_ * 2 > entries_.size()) compact();
        return true;
    }
    void clear() {
        entries_.clear();
        slots_.clear();
        count_ = 0;
        dead_ = 0;
    }
    size_t size() const noexcept { return count_; }
    // Room for n entries, so that filling a map of known size does not grow its index.
    void reserve(size_t n) {
        entries_.reserve(n);
        if (n * 2 > slots_.size()) rehash(n * 2);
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
    // Visits every value the map holds a reference of: each value, and for value keys each
    // entry's key, removed or not (the index holds places, not keys); f(value).
    template <class F>
    void forEachHeld(F&& f) const {
        for (auto& e : entries_) {
            if constexpr (std::is_same_v<K, Value>) f(e.key);
            f(e.value);
        }
    }

private:
    // The index of the entries by key: open addressing with linear probing in a table of a power
    // of two slots, at most half of them used. A slot holds 32 bits of its key's hash, which most
    // keys that differ do not share, so that few keys are compared, and its entry's place plus one
    // (0: the slot is empty). A key's first slot is its hash spread over the table's size.
    struct Slot {
        uint32_t tag;
        uint32_t at;
    };
    static uint32_t tagOf(const K& k) {
        uint64_t h = uint64_t(H()(k));
        return uint32_t(h ^ (h >> 32));
    }
    size_t home(uint32_t tag) const { return size_t((uint64_t(tag) * 0x9E3779B97F4A7C15ull) >> shift_); }
    // The entry of k, or -1 with `slot` the empty slot where k would go.
    int64_t find(const K& k, uint32_t tag, size_t& slot) const {
        slot = 0;
        if (slots_.empty()) return -1;
        size_t mask = slots_.size() - 1;
        for (size_t i = home(tag);; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.at == 0) {
                slot = i;
                return -1;
            }
            if (s.tag == tag && E()(entries_[s.at - 1].key, k)) {
                slot = i;
                return int64_t(s.at - 1);
            }
        }
    }
    size_t freeSlot(uint32_t tag) const {
        size_t mask = slots_.size() - 1;
        size_t i = home(tag);
        while (slots_[i].at != 0) i = (i + 1) & mask;
        return i;
    }
    // Empties a slot, moving later slots of the same run back so that every key stays reachable
    // from its first slot without a gap.
    void erase(size_t hole) {
        size_t mask = slots_.size() - 1;
        for (size_t j = (hole + 1) & mask; slots_[j].at != 0; j = (j + 1) & mask) {
            size_t from = home(slots_[j].tag);
            if (((j - from) & mask) >= ((j - hole) & mask)) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = Slot{0, 0};
        count_--;
    }
    // A table of at least n slots (8 at least) indexing the live entries.
    void rehash(size_t n) {
        size_t size = 8;
        int bits = 3;
        while (size < n) {
            size *= 2;
            bits++;
        }
        shift_ = 64 - bits;
        slots_.assign(size, Slot{0, 0});
        for (size_t i = 0; i < entries_.size(); i++)
            if (entries_[i].live) {
                uint32_t tag = tagOf(entries_[i].key);
                slots_[freeSlot(tag)] = Slot{tag, uint32_t(i + 1)};
            }
    }
    void compact() {
        std::vector<Entry> kept;
        kept.reserve(count_);
        for (auto& e : entries_)
            if (e.live) kept.push_back(std::move(e));
        entries_ = std::move(kept);
        dead_ = 0;
        rehash(slots_.size());
    }
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    size_t count_ = 0;  // live entries
    size_t dead_ = 0;
    int shift_ = 61;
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
