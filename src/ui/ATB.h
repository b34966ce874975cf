// The laboratory battle's time-bar panel (`ui.ATB`): one line per ally (icon and name, life
// figures and gauge, magic, time bar pulsing when full) at the bottom of the screen; its list of
// time-bar entries also holds the robots, and is the order in which the controller serves gauges.
#pragma once

#include <vector>

#include "ui/Window.h"

namespace ent::l {
class Fighter;
}
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/ScaleGrid.h"
#include "logic/LaboModeIA.h"
#include "ui/Bar.h"

namespace ui {

class ATB : public Window {
    QV_CLASS(ATB, Window)
public:
    struct TimeBarEntry {
        rt::Ref<ent::l::Fighter> ent;
        rt::Ref<Bar> timeBar;  // none for a robot
    };
    struct NameEntry {
        rt::Ref<ent::l::Fighter> ent;
        rt::Ref<h2d::Bitmap> icone;
        rt::Ref<h2d::HtmlText> texte;
    };
    struct Layout {
        int32_t atb = 0, icone = 0, lifeMp = 0, manaIcone = 0;
    };
    rt::Ref<logic::LaboModeIA> ia;
    rt::Ref<h2d::ScaleGrid> bg;
    std::vector<TimeBarEntry> timeBars;
    std::vector<NameEntry> names;
    std::vector<rt::Ref<h2d::Bitmap>> bgLife, fgLife;
    int32_t ecart = 0;
    Layout parts;
    std::vector<rt::Ref<h2d::Bitmap>> trucs;
    double pulse = 0;
    int32_t pulseFact = 0;

    void construct(int32_t width, double x);
    void initDesktop();
    void majLife();
    void majMp();
    void update(double dt) override;
    void resetNamesPosition(ent::l::Fighter* f);
    void removeFrom(ent::l::Fighter* f);
    void show();
    void hide();
    void remove() override;

    // The life figure's text.
    static rt::String lifeText(int32_t life);
    // The layout for a scene of that width.
    static Layout layoutFor(int32_t sceneWidth);
    // The scene's width as the panel reads it.
    int32_t sceneWidth() const;
};

}  // namespace ui
