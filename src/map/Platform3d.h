// The side-scrolling platform level of the futur era (`map.Platform3d`): a 3D level without the
// bending of the distant ground, lit from its own direction.
#pragma once

#include "map/ZLevel3d.h"

namespace map {

class Platform3d : public ZLevel3d {
    QV_CLASS(Platform3d, ZLevel3d)
public:
    void construct(rt::Value entry, rt::Value data);
    void init() override;
};

}  // namespace map
