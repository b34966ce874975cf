// The pieces of a cut bush or a broken jar (`ent.fx.BushCut`): construct(kind, x, y) with kind
// EFx(FxBushCut) or EFx(FxPotBreak); a 2D sprite, or a glowing 3D one in the futur period with the
// forest levels' textures; it plays once and removes itself.
#pragma once

#include "ent/Entity.h"
#include "ent/fx/EndLink.h"

namespace ent::fx {

class BushCut : public Entity {
    QV_CLASS(BushCut, Entity)
public:
    void construct(const EntityKind& kind, double x, double y);
    void init() override;
    void update(double dt) override;
    // The texture the futur bush cut takes in a level (empty: the model's own).
    static rt::String textureFor(const rt::String& levelId);

private:
    EndLink endLink;  // the end of its animation removes it
};

}  // namespace ent::fx
