// Clips its children to the rectangle (0, 0, width, height) of its own space by setting the
// render context's render zone (a scissor) while they draw; inside another mask the zone is the
// overlap of both, so nothing escapes an enclosing mask.
#pragma once

#include "h2d/Sprite.h"

namespace h2d {

class Mask : public Sprite {
    QV_CLASS(Mask, Sprite)
public:
    int width = 0, height = 0;
    Mask* parentMask = nullptr;  // the nearest ancestor that is a mask

    void construct(int width, int height, const rt::Ref<Sprite>& parent = nullptr);
    void updateMask();
    void onAdd() override;
    void onParentChanged() override;
    void drawRec(RenderContext& ctx) override;
    // The children count only inside the rectangle; out keeps what it held before.
    void getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) override;
};

}  // namespace h2d
