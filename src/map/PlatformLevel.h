// Stand-in for the platform level until the levels land: the level stand-in as it is.
#pragma once

#include "map/ZLevel2d.h"

namespace map {

class PlatformLevel : public ZLevel2d {};

}  // namespace map
