// Stand-in for the top-down 2D level (also the world maps and brawler levels of the 2D eras) until the levels land: the level stand-in as it is.
#pragma once

#include "map/Level.h"

namespace map {

class ZLevel2d : public Level {};

}  // namespace map
