// The members of the runtime's own value kinds (arrays, strings, maps, bytes), registered in a
// member record per kind like a class's (rt::get, rt::set and rt::call reach them), and map
// elements by a key of any kind.
#pragma once

#include "rt/Value.h"

namespace rt {

class ClassInfo;

// The member record of a value kind that is not a class instance: "Array", "String", "Map" (the
// four kinds of map), "Bytes"; null for other kinds. Only "Array" is also found by name.
ClassInfo* kindClass(Type t);

bool isMap(const Value& v);
// The element of a map under a key; a key of another kind than the map's reads as null.
Value mapGet(const Value& map, const Value& key);
// Stores an element; a key of another kind than the map's is a cast failure.
void mapSet(const Value& map, const Value& key, const Value& v);
// Whether a map has a key, and its removal (true when it was there); a key of another kind is
// never there.
bool mapHas(const Value& map, const Value& key);
bool mapRemove(const Value& map, const Value& key);

}  // namespace rt
