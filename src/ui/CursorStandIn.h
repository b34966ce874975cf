// Stand-in for the menu pointer `ui.Cursor` until the HUD's pointer lands: a small bitmap cut
// from "ui/cursor.png" (its first frame), drawn left of the point it is put at.
#pragma once

#include "h2d/Bitmap.h"

namespace ui {

class CursorStandIn : public h2d::Bitmap {
    QV_CLASS(CursorStandIn, h2d::Bitmap)
public:
    void construct(const rt::Ref<h2d::Sprite>& parent = nullptr);
};

}  // namespace ui
