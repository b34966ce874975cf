// How script values are compared, added and combined, the iterators scripts loop over, and the
// members that iterators answer to.
#pragma once

#include <span>

#include "rt/Array.h"
#include "rt/Function.h"
#include "rt/Iterator.h"
#include "rt/Map.h"
#include "rt/Members.h"

namespace hscript {

// Outcome of comparing two values. The comparison operators treat Unordered as less.
enum class Order : uint8_t { Less, Equal, Greater, Unordered };

Order compare(const rt::Value& a, const rt::Value& b);

// Addition: text when either side is a string, wrapping ints, floats otherwise; null counts as
// nothing beside a number; other mixes fail with "Can't add ...".
rt::Value add(const rt::Value& a, const rt::Value& b);

// Iterator values (rt/Iterator.h).
using rt::ArrayIterator;
using rt::Iterator;
using rt::ListIterator;

// Integers from `from` up to, not including, `to`: the value of the operator "...".
class RangeIterator : public Iterator {
public:
    RangeIterator(int32_t from, int32_t to) : cur_(from), end_(to) {}
    bool hasNext() override { return cur_ < end_; }
    rt::Value next() override { return rt::Value(cur_++); }

private:
    int32_t cur_, end_;
};

// The iterator of a value of the runtime's own kinds (arrays, maps, iterators), or null.
rt::Ref<Iterator> nativeIterator(const rt::Value& v);

// Members of iterator values ("hasNext", "next", "iterator"); the members of arrays, strings, maps
// and bytes are in their member records (rt/Members.h). `iteratorCall` calls the method `name` and
// tells whether there was one; `iteratorGet` reads a method as a function value.
bool iteratorCall(const rt::Value& o, const rt::String& name, std::span<const rt::Value> args, rt::Value& out);
bool iteratorGet(const rt::Value& o, const rt::String& name, rt::Value& out);

// Map elements by key, for the index operators.
using rt::isMap;
using rt::mapGet;
using rt::mapSet;

}  // namespace hscript
