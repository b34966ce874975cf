// The mode controllers' stand-ins keep their arguments as one list.
#include "logic/OldGame.h"
#include "rt/Array.h"

namespace logic {

namespace controllers {
namespace {
rt::Value listOf(std::initializer_list<rt::Value> v) {
    auto a = rt::create<rt::Array>();
    a->items.assign(v.begin(), v.end());
    return rt::Value(a);
}
}  // namespace
}  // namespace controllers

void OldGame::construct(rt::Value choice) { made = choice; }

}  // namespace logic
