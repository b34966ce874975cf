// How script values are compared, added and combined, the iterators scripts loop over, and the
// members that the runtime's own value kinds (arrays, strings, maps, iterators) answer to.
#pragma once

#include <span>

#include "rt/Array.h"
#include "rt/Function.h"
#include "rt/Map.h"

namespace hscript {

// Outcome of comparing two values. The comparison operators treat Unordered as less.
enum class Order : uint8_t { Less, Equal, Greater, Unordered };

Order compare(const rt::Value& a, const rt::Value& b);

// Addition: text when either side is a string, wrapping ints, floats otherwise; null counts as
// nothing beside a number; other mixes fail with "Can't add ...".
rt::Value add(const rt::Value& a, const rt::Value& b);

// An iterator value: scripts see its members "hasNext" and "next".
class Iterator : public rt::Object {
public:
    virtual bool hasNext() = 0;
    virtual rt::Value next() = 0;
    rt::String toString() const override { return rt::String("#iterator"); }
};

// Integers from `from` up to, not including, `to`: the value of the operator "...".
class RangeIterator : public Iterator {
public:
    RangeIterator(int32_t from, int32_t to) : cur_(from), end_(to) {}
    bool hasNext() override { return cur_ < end_; }
    rt::Value next() override { return rt::Value(cur_++); }

private:
    int32_t cur_, end_;
};

// The elements of an array in order; elements pushed while iterating are reached too.
class ArrayIterator : public Iterator {
public:
    explicit ArrayIterator(rt::Ref<rt::Array> a) : a_(std::move(a)) {}
    bool hasNext() override { return pos_ < a_->items.size(); }
    rt::Value next() override { return pos_ < a_->items.size() ? a_->items[pos_++] : rt::Value(); }

private:
    rt::Ref<rt::Array> a_;
    size_t pos_ = 0;
};

// A fixed list of values (a map's values or keys, taken when the iteration starts).
class ListIterator : public Iterator {
public:
    explicit ListIterator(std::vector<rt::Value> v) : v_(std::move(v)) {}
    bool hasNext() override { return pos_ < v_.size(); }
    rt::Value next() override { return pos_ < v_.size() ? v_[pos_++] : rt::Value(); }

private:
    std::vector<rt::Value> v_;
    size_t pos_ = 0;
};

// The iterator of a value of the runtime's own kinds (arrays, maps, iterators), or null.
rt::Ref<Iterator> nativeIterator(const rt::Value& v);

// Members of arrays, strings, maps and iterators. `builtinCall` calls the method `name` and tells
// whether there was one; `builtinGet` reads a field ("length") or a method as a function value.
bool builtinCall(const rt::Value& o, const rt::String& name, std::span<const rt::Value> args, rt::Value& out);
bool builtinGet(const rt::Value& o, const rt::String& name, rt::Value& out);

// Map elements by key, for the index operators: a map of the key's kind, or a cast failure.
bool isMap(const rt::Value& v);
rt::Value mapGet(const rt::Value& map, const rt::Value& key);
void mapSet(const rt::Value& map, const rt::Value& key, const rt::Value& v);

}  // namespace hscript
