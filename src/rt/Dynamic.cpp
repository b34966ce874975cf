#include "rt/Dynamic.h"

namespace rt {

String DynamicObject::toString() const {
    // The anonymous object's text form (with its nesting limit), on a copy of the fields.
    Anon copy;
    copy.retain();
    for (auto& [k, v] : dynamicFields()) copy.set(k, std::move(v));
    return copy.toString();
}

}  // namespace rt
