/*
 * Counts the requests for falling rocks in one shared counter, which starts at zero and only
 * grows.
 */
#include "ent/active/FallingRockStandIn.h"

namespace ent::active {

namespace falling_rock_impl {
namespace {
size_t made = 0;
}  // namespace
}  // namespace falling_rock_impl

void fallingRock(Entity*, double, double) { falling_rock_impl::made++; }

size_t fallingRocksMade() { return falling_rock_impl::made; }

}  // namespace ent::active
