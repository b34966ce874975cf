// Dynamic arrays and anonymous objects: the shared containers of the dynamic seams.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "rt/Containers.h"
#include "rt/NameIndex.h"
#include "rt/Value.h"

namespace rt {

// A shared array: reading past the end gives null, writing past it grows it with nulls. One made
// while a script runs is listed for the script's collector (rt/Containers.h), as are anonymous
// objects and maps.
class Array : public Object {
public:
    std::vector<Value> items;

    Array() { Containers::made(this, ContainerKind::Array | ContainerKind::Unchecked); }
    Array(std::initializer_list<Value> v) : items(v) {
        Containers::made(this, ContainerKind::Array | ContainerKind::Unchecked);
    }
    static Ref<Array> of(std::vector<Value> v) {
        Ref<Array> a(new Array());
        a->items = std::move(v);
        return a;
    }

    Type valueType() const override { return Type::Array; }
    String toString() const override;

    int length() const noexcept { return int(items.size()); }
    Value get(int i) const noexcept { return i >= 0 && size_t(i) < items.size() ? items[size_t(i)] : Value(); }
    void set(int i, Value v);
    int push(Value v) {
        items.push_back(std::move(v));
        return int(items.size());
    }
    Value pop();
    Value shift();
    void insert(int pos, Value v);
    // Removes the first element equal to v; tells whether one was found.
    bool remove(const Value& v);
    int indexOf(const Value& v, int from = 0) const;
    Ref<Array> copy() const { return of(items); }
};

// An anonymous object: named fields kept in the order they were first set.
class Anon : public Object {
public:
    Anon() { Containers::made(this, ContainerKind::Anon | ContainerKind::Unchecked); }
    Type valueType() const override { return Type::Anon; }
    String toString() const override;

    // The field, or null when missing.
    Value get(const String& name) const;
    bool has(const String& name) const { return find(name) >= 0; }
    void set(const String& name, Value v);
    // A field the object does not have yet (an object literal's names, told apart once), with no
    // search; reserve makes room for a known count.
    void add(const String& name, Value v);
    void reserve(size_t n) { fields_.reserve(n); }
    bool remove(const String& name);
    const std::vector<std::pair<String, Value>>& fields() const noexcept { return fields_; }
    std::vector<String> keys() const;
    int size() const noexcept { return int(fields_.size()); }
    // Whether a field name starts with "get_" or "set_", so that accessor lookups can stop early.
    static bool isAccessorName(const String& name) noexcept;
    bool hasAccessorFields() const noexcept { return accessorFields_ > 0; }

private:
    int find(const String& name) const;
    void reindex();
    std::vector<std::pair<String, Value>> fields_;
    // Built once an object has more than kIndexedFields fields; smaller ones are searched in order
    // (names are mostly shared texts, found by their address), which is as quick as the index and
    // spares an object made by the thousand (a level's monsters) the index's own allocations.
    static constexpr size_t kIndexedFields = 16;
    NameIndex index_;
    int32_t accessorFields_ = 0;
};

}  // namespace rt
