// One compound of a style selector (element name, class, pseudo-class, id), chained to the
// compound that some ancestor must match.
#pragma once

#include "rt/Object.h"

namespace h2d::css {

class CssClass : public rt::Object {
public:
    rt::Ref<CssClass> parent;  // null: no ancestor condition
    rt::String node;           // the component's element name
    rt::String className;
    rt::String pseudoClass;  // without its leading ":"
    rt::String id;
};

}  // namespace h2d::css
