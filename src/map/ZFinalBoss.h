// The room of the final fight (`map.ZFinalBoss`): a 3D level whose cells of ground height 12 near
// the hero carry lightning plates (the signs) while the room is lit; the boss can switch them off
// for good, and have the room rebuilt with its cubes and pillars as entities it can move.
#pragma once

#include <vector>

#include "ent/z/objects/LightningPlate.h"
#include "map/ZLevel3d.h"

namespace map {

class ZFinalBoss : public ZLevel3d {
    QV_CLASS(ZFinalBoss, ZLevel3d)
public:
    std::vector<rt::Ref<ent::z::objects::LightningPlate>> plates;  // by cell key, with empty slots
    std::vector<rt::Ref<ent::z::objects::LightningPlate>> active;
    int32_t ray = 3;
    bool highlight = true;
    bool doRebuild = false;

    void construct(rt::Value entry, rt::Value data);
    void init() override;
    void update(double dt) override;
    bool forceAnim(const rt::String& name, std::optional<double> scale) override;
    void removeSigns();
    void rebuild();
    void addSigns(ent::Entity* e);
    void updateSigns();

private:
    bool built_ = false;
};

}  // namespace map
