// The army screen (`ui.TacticsStrategy`): between tactics battles the player spends Fame on the
// army kept in `State.tacticsTroups`: recruit a unit, train one into a stronger kind, buy a
// catapult. The camp shows one real troop figure per unit; every purchase is confirmed by a yes/no
// question; the back plate or cancel closes the screen. Input waits for the opening dialog's end.
#pragma once

#include <cstdint>
#include <vector>

#include "logic/TacticsPowerRules.h"
#include "ui/Window.h"

struct Troops;
namespace h2d {
class Bitmap;
class HtmlText;
class Interactive;
class ScaleGrid;
}  // namespace h2d
namespace ent::t {
class Mob;
}

namespace ui {

using TSoldierType = logic::tactics::SoldierType;

class TacticsStrategy : public Window {
    QV_CLASS(TacticsStrategy, Window)
public:
    struct Place {
        double x = 0, y = 0;
        int32_t look = 9;
    };

    Troops* state = nullptr;
    std::vector<rt::Ref<h2d::Bitmap>> icons;
    rt::Ref<h2d::HtmlText> textFame;
    std::vector<rt::Ref<ent::t::Mob>> army;
    int32_t posCursor = 0;
    rt::Ref<h2d::Bitmap> cursor, cursorBack;
    bool askConfirm = false;
    std::vector<bool> options;
    std::vector<Place> placement;
    std::vector<rt::Ref<h2d::HtmlText>> prices;
    bool forceValid = false;
    // The opening dialog has ended: the screen takes input.
    bool ready = false;
    rt::Ref<h2d::ScaleGrid> plate;
    int64_t finger = -1;

    TacticsStrategy();
    ~TacticsStrategy() override;
    void construct(rt::Callback<void()> onEnd);
    void remove() override;
    void onResize() override;
    void update(double dt) override;

    void mainMenu();
    void refreshCursor();
    int32_t getNbSoldier() const;
    int32_t getNewRecruitCost() const;
    int32_t getUpgradeCost(TSoldierType kind) const;
    int32_t getNewCatapultCost() const { return logic::tactics::CATAPULT_COST; }
    rt::String getTroupName(TSoldierType kind) const;
    void buyNewRecruit();
    void upgrade(TSoldierType into);
    void buyNewCatapult();
    void showFame();
    void showTips() {}

    // The number of offers shown (the catapult's only once one is owned).
    int32_t shownOffers() const;
    // The thirteen camp places.
    static std::vector<Place> places();

private:
    void confirmOffer();
    void ask(const rt::String& text, int32_t offer);
};

}  // namespace ui
