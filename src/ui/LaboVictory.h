// The laboratory battle's victory tally (`ui.LaboVictory`): a banner sliding down from the top that
// shows the experience the party got, then the gold found, each acknowledged by confirm or a touch;
// after the second it reports `finish` and waits for the controller to slide it out.
#pragma once

#include <cstdint>

#include "ui/Window.h"

#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/ScaleGrid.h"

namespace ui {

class LaboVictory : public Window {
    QV_CLASS(LaboVictory, Window)
public:
    // Where the banner rests: below the HUD's top corners (the bag and the gold panel that the
    // found gold slides in), which it would cover at the screen's top edge.
    static constexpr double REST_Y = 26;
    rt::Ref<h2d::ScaleGrid> bg;
    bool isUp = false;
    int32_t nbXp = 0, nbGold = 0;
    bool finish = false;
    int32_t phase = 0;
    rt::Ref<h2d::HtmlText> t;
    rt::Ref<h2d::Interactive> dialogTouch;
    bool touched = false;
    int64_t finger = -1;

    void construct(int32_t nbXp, int32_t nbGold);
    void initDesktop();
    void update(double dt) override;
    void show();
    void hide();
    // The line of a phase: the experience (1) or the gold (2).
    rt::String lineText(int32_t phase) const;
};

}  // namespace ui
