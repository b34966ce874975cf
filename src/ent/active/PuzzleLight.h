// The light-walk puzzle (`ent.active.PuzzleLight`): an invisible controller laying out 24 light
// plates in a 5 x 5 grid around an empty centre. Switched on, it lights 17 of them; a walker must
// step on every lit plate once, from the centre, without a dark plate, the centre or leaving the
// grid (`cancel`, naming the walker in `scriptValue`); all dark again means solved (the script runs).
#pragma once

#include <map>
#include <vector>

#include "ent/active/Active.h"

namespace ent::active {

class MagiDalle;

class PuzzleLight : public Active {
    QV_CLASS(PuzzleLight, Active)
public:
    std::vector<rt::Ref<MagiDalle>> dalles;  // 25 places in row order; the centre (12) is null
    std::map<Entity*, int32_t> curPos;       // the walker's place, once it has left the centre
    std::vector<int32_t> posCount;           // walkers per place

    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void activate(bool a) override;
    void update(double dt) override;
    void remove() override;
    bool heroAction(rt::Callback<void()>, rt::Callback<void()>) override { return false; }
    void cancel(Entity* walker);
    // The places the pattern leaves as they are (dark after construction), and the centre.
    static bool keptDark(int32_t index);

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::active
