// The 3D rock and magic chest (`ent.active.BlockingRock`, kinds "BlockingRock" and "MagiChest"):
// the script's "explode" throws the pieces of its model about; they splash into water or puff out
// on the ground, and the special ends when the last piece is gone. The entity itself stays.
#pragma once

#include "ent/active/Active.h"

namespace ent::active {

class BlockingRock : public Active {
    QV_CLASS(BlockingRock, Active)
public:
    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    // The pieces still in flight during a burst, for tests.
    size_t piecesLeft() const;

private:
    void burst(rt::Callback<void()> onEnd);
    rt::Ref<rt::Object> flight;  // the burst's piece list while it runs
};

}  // namespace ent::active
