// The floating plank (`ent.active.Planch`) of the 3D levels: its four cells are bridge cells at the
// water's height, it sways, follows the water level and slides one whole tile when the hero leans
// on it for over 0.5 s. In a 2D level it is a plain pushable block without bridge cells.
#pragma once

#include <optional>

#include "ent/active/Active.h"

namespace ent::active {

class Planch : public Active {
    QV_CLASS(Planch, Active)
public:
    double rot = 0;
    std::optional<int32_t> moving;
    double moveDist = 0;
    double prevH = 0;

    void construct(const rt::String& kind, const rt::String& id, double x, double y);
    void setZ() override;
    void update(double dt) override;
    void add() override;
    void remove() override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    bool pushAction(double t) override;
    void setBridge(bool on);
};

}  // namespace ent::active
