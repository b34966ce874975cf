// Iterator values: what `iterator()` of an array or a map and `keys()` of a map give. Scripts see
// their members "hasNext" and "next".
#pragma once

#include <vector>

#include "rt/Array.h"

namespace rt {

class Iterator : public Object {
public:
    virtual bool hasNext() = 0;
    virtual Value next() = 0;
    String toString() const override { return String("#iterator"); }
};

// The elements of an array in order; elements pushed while iterating are reached too.
class ArrayIterator : public Iterator {
public:
    explicit ArrayIterator(Ref<Array> a) : a_(std::move(a)) {}
    bool hasNext() override { return pos_ < a_->items.size(); }
    Value next() override { return pos_ < a_->items.size() ? a_->items[pos_++] : Value(); }

private:
    Ref<Array> a_;
    size_t pos_ = 0;
};

// A fixed list of values (a map's values or keys, taken when the iteration starts).
class ListIterator : public Iterator {
public:
    explicit ListIterator(std::vector<Value> v) : v_(std::move(v)) {}
    bool hasNext() override { return pos_ < v_.size(); }
    Value next() override { return pos_ < v_.size() ? v_[pos_++] : Value(); }

private:
    std::vector<Value> v_;
    size_t pos_ = 0;
};

}  // namespace rt
