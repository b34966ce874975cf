// The laboratory battle's command menus (`logic.LaboUI`): the command list of the ally at the head
// of the controller's waiting queue, the spell list, the choice of a robot or an ally as target by
// keys or touch with the close button, and the start of the queued commands one at a time.
#pragma once

#include <optional>
#include <vector>

#include "logic/LaboModeIA.h"

#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "ui/SelectMenu.h"

namespace logic {

class LaboUI : public rt::Object {
    QV_CLASS(LaboUI, rt::Object)
public:
    Game* game = nullptr;
    LaboModeIA* ia = nullptr;  // the controller that owns this object
    rt::Ref<ui::SelectMenu> selectMenu;
    rt::Ref<ent::l::Ally> owner;
    int32_t curMonster = 0, curAlly = 0, lastTarget = -1;
    bool choiceMode = false;
    bool touchCancel = false, touchConfirm = false;
    rt::Ref<h2d::Bitmap> cancel;
    rt::Ref<h2d::Interactive> cancelButton;
    bool chosingAllyTarget = false;

    void construct(LaboModeIA* ia);
    void mainMenu(const rt::Ref<ent::l::Ally>& a);
    void spellMenu(const rt::Ref<ent::l::Ally>& a);
    void initAttack();
    void initCombo(const rt::Ref<ent::l::Ally>& a);
    void initPower(int32_t level);
    void initAddPower(const rt::Ref<ent::l::Ally>& a);
    void initSpell(int32_t index);
    void chooseTarget(const rt::Ref<ent::l::Ally>& a);
    void chooseAllyTarget(const rt::Ref<ent::l::Ally>& a);
    void becomeTarget(std::optional<int32_t> index, bool all = false, bool leave = false);
    void becomeAllyTarget(ent::l::Ally* a, bool all = false, bool leave = false);
    int32_t getCurrentMonster() const { return curMonster; }
    int32_t getCurrentAlly() const { return curAlly; }
    void setCurrentMonster(int32_t i);
    void setCurrentAlly(int32_t i);
    void targetConfirmed() { touchConfirm = true; }
    void showCancel(bool visible = true);
    void freeOwner();
    void remove();
    void update();
    void nextAction();
    rt::String getPowerName(const ent::l::Ally& a, int32_t level) const;
    rt::String getSpellName(const ent::l::Ally& a, int32_t index) const;
    // The entries of an ally's command list, as `mainMenu` builds them.
    std::vector<ui::Choice> mainEntries(const rt::Ref<ent::l::Ally>& a);
    ui::Choice comboEntry();
    // The highest power level unlocked for the ally's kind.
    int32_t unlockOf(const ent::l::Ally& a) const;
    // The next living ally index from `from` going `dir` (+1 or -1), wrapping; `from` when none.
    int32_t nextLivingAlly(int32_t from, int dir) const;

private:
    // The confirm step of a target choice for the command, every frame until it ends.
    void confirmStep(WAIT_ACTION action, int32_t level, bool allyTarget);
    void openList(std::vector<ui::Choice> entries);
};

}  // namespace logic
