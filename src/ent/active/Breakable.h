// The bush only the limit-break sword cuts (`ent.active.Breakable`, kind "BlockingBush"): any
// other blow only bumps into it. It never stores a state, so a cut bush grows back with the level.
#pragma once

#include "ent/active/Active.h"

namespace ent::active {

class Breakable : public Active {
    QV_CLASS(Breakable, Active)
public:
    void construct(const rt::String& kind, const rt::String& id, double x, double y);
    void activate(bool a) override;
    bool heroAction(rt::Callback<void()>, rt::Callback<void()>) override { return false; }
    bool hit(Entity* other, std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
             std::optional<double> z = std::nullopt, std::optional<bool> flag = std::nullopt) override;
};

}  // namespace ent::active
