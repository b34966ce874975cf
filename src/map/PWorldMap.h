// Stand-in for the world map of the present until the levels land: the level stand-in as it is.
#pragma once

#include "map/ZLevel2d.h"

namespace map {

class PWorldMap : public ZLevel2d {};

}  // namespace map
