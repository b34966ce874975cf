// An ordered list of values: the value behind the tagged text's `l` items. Kept apart from
// rt::Array because the text tells the two kinds apart.
#pragma once

#include <vector>

#include "rt/Class.h"

class List : public rt::Object {
    QV_CLASS(List, rt::Object)
public:
    std::vector<rt::Value> items;

    void add(const rt::Value& v) { items.push_back(v); }
    int get_length() const { return int(items.size()); }
    // "{a, b}", as lists print.
    rt::String toString() const override;
};
