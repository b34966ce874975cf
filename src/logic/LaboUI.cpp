/*
 * Drives the command menu of one ally at a time. mainMenu takes an owner and opens its list; a
 * choice either queues a command at once or starts a target choice. That choice is two polled
 * steps side by side: one moves the cursor, the other, confirmStep, waits for confirm or cancel.
 * nextAction later takes the oldest command and starts it when no action runs. owner and
 * choiceMode are the shared state: freeOwner clears both, which ends the polled steps and lets the
 * next menu open. update drops an owner who is no longer waiting.
 */
#include "logic/LaboUI.h"

#include <algorithm>

#include "ent/l/Ally.h"
#include "ent/l/Mob.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "hxd/Event.h"
#include "logic/Logic.h"
#include "rt/Reflect.h"
#include "ui/ATB.h"
#include "ui/Bar.h"
#include "ui/MenuKit.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace logic {

QV_REFLECT(logic::LaboUI, "logic.LaboUI") {
    b.field("owner", &LaboUI::owner);
    b.field("curMonster", &LaboUI::curMonster);
    b.field("curAlly", &LaboUI::curAlly);
    b.field("lastTarget", &LaboUI::lastTarget);
    b.field("choiceMode", &LaboUI::choiceMode);
    b.field("chosingAllyTarget", &LaboUI::chosingAllyTarget);
    b.method("freeOwner", &LaboUI::freeOwner);
}

namespace {

using ent::EntityKind;
using ui::Choice;
using ui::Icon;

void laboSound(const char* path) { Sfx::playIfPresent(rt::String(path)); }

// Callers pass a null callback for a command that cannot be used now, so its line still appears in
// the list.
Choice laboEntry(Icon::Kind ico, const rt::String& text, rt::Callback<void()> cb, bool isCancel = false) {
    Choice c;
    c.ico = Icon(ico);
    c.text = text;
    c.callb = std::move(cb);
    c.isCancel = isCancel;
    return c;
}

rt::String laboNum(int32_t n) { return rt::String(std::to_string(n).c_str()); }

}  // namespace

void LaboUI::construct(LaboModeIA* c) {
    chosingAllyTarget = choiceMode = false;
    lastTarget = -1;
    ia = c;
    game = Game::inst.get();
    touchCancel = touchConfirm = false;
    // Without a scene there is no cancel button; showCancel and remove test for that.
    if (!game || !game->ui || !game->ui->s2d) return;
    auto tile = ui::resTile("ui/whiteCloseButton.png");
    cancel = rt::create<h2d::Bitmap>(tile);
    game->ui->s2d->addChild(cancel);
    // The button keeps half its width free on the right: 20 wide at scale 1 in a scene of 320, it
    // starts at 290 and ends at 310.
    cancel->setPos(game->ui->s2d->width - 1.5 * tile->width * cancel->scaleX, 0.5 * tile->height * cancel->scaleY);
    cancelButton = rt::create<h2d::Interactive>(tile->width, tile->height, cancel);
    // Both callbacks share this cell, which holds the finger that pressed the button, or -1 for
    // none. A release by another finger is ignored.
    auto finger = std::make_shared<int64_t>(-1);
    LaboUI* self = this;  // the button belongs to this object
    cancelButton->onPush = [self, finger](rt::Ref<hxd::Event> e) {
        if (e->fingerId == -1 || e->fingerId == hxd::kNoFinger || e->fingerId == *finger) return;
        *finger = e->fingerId;
        self->touchCancel = false;
    };
    cancelButton->onRelease = [self, finger](rt::Ref<hxd::Event> e) {
        if (e->fingerId != *finger) return;
        *finger = -1;
        // Only a flag is raised here; confirmStep reads it on its next poll and clears it when it
        // cancels.
        self->touchCancel = true;
    };
    showCancel(false);
}

// An ally without a stored record counts as 0, which leaves the second and third powers closed.
int32_t LaboUI::unlockOf(const ent::l::Ally& a) const {
    if (!game || !game->state || !game->state->teamPersist) return 0;
    auto& tp = *game->state->teamPersist;
    auto* r = tp.find(a.npcKind);
    return r ? r->unlock : 0;
}

// A combo needs at least two allies waiting at the same moment; with fewer, the line has no
// callback.
Choice LaboUI::comboEntry() {
    rt::Callback<void()> cb;
    if (ia->waitingAllies.size() >= 2) {
        rt::Ref<LaboUI> self(this);
        cb = [self] { self->initCombo(self->owner); };
    }
    return laboEntry(Icon::Combo, ui::kit::text("labomode", "combo"), cb);
}

std::vector<Choice> LaboUI::mainEntries(const rt::Ref<ent::l::Ally>& a) {
    rt::Ref<LaboUI> self(this);
    std::vector<Choice> out;
    auto attackEntry = laboEntry(Icon::Att, ui::kit::text("labomode", "attack"), [self] { self->initAttack(); });
    auto waitEntry = laboEntry(Icon::Wait, ui::kit::text("labomode", "wait"), [self] {
        // A wait has no target, which nextAction accepts for this action.
        if (self->owner) self->ia->waitingActions.push_back({WAIT_ACTION::WAIT, self->owner, -1, nullptr});
    });
    if (a->kind.tag == EntityKind::EHero) {
        out.push_back(attackEntry);
        // The combo must stay the second line, because update refreshes it by index 1.
        out.push_back(comboEntry());
        out.push_back(waitEntry);
        return out;
    }
    int32_t unlock = unlockOf(*a);
    // The first line follows the ally's points: 1, 2 or 3 offers the power of that rank, and any
    // other value offers the plain attack.
    switch (a->ap) {
        case 1:
            // The first power depends on its cost alone; the second also needs an unlock of at
            // least 1 and the third at least 2.
            out.push_back(laboEntry(Icon::Power1, getPowerName(*a, 0) + rt::String(" [") + laboNum(a->getPowerCost(0)) + rt::String("]"),
                                a->ap >= a->getPowerCost(0) ? rt::Callback<void()>([self] { self->initPower(0); }) : nullptr));
            break;
        case 2:
            out.push_back(laboEntry(Icon::Power2, getPowerName(*a, 1),
                                unlock > 0 && a->ap >= a->getPowerCost(1) ? rt::Callback<void()>([self] { self->initPower(1); })
                                                                          : nullptr));
            break;
        case 3:
            out.push_back(laboEntry(Icon::Power3, getPowerName(*a, 2),
                                unlock >= 2 && a->ap >= a->getPowerCost(2) ? rt::Callback<void()>([self] { self->initPower(2); })
                                                                           : nullptr));
            break;
        default: out.push_back(attackEntry);
    }
    // Charging is open while the points do not exceed the unlock: with an unlock of 1 an ally can
    // charge at 0 or 1 point, but not at 2.
    out.push_back(laboEntry(Icon::Power, ui::kit::text("labomode", "charge"),
                        unlock >= a->ap ? rt::Callback<void()>([self, a] { self->initAddPower(a); }) : nullptr));
    out.push_back(laboEntry(Icon::Spell, ui::kit::text("labomode", "spell"), [self, a] { self->spellMenu(a); }));
    out.push_back(waitEntry);
    return out;
}

void LaboUI::openList(std::vector<Choice> entries) {
    if (!game || !game->logic || !game->ui) return;
    selectMenu = game->logic->select(std::move(entries));
    selectMenu->setLaboMode(ia);
}

void LaboUI::mainMenu(const rt::Ref<ent::l::Ally>& a) {
    // The controller calls this on every free frame, so a set owner must turn the call away or the
    // list would be rebuilt each time.
    if (!a || owner) return;
    owner = a;
    a->selected();
    // Mana regeneration runs again once the main list is back.
    ia->sousMenuOrSelect = false;
    showCancel(false);
    openList(mainEntries(a));
}

// The owner stays the same while this list replaces the main one. A spell dearer than the ally's
// mana is listed without a callback, and regeneration stops while the list is open.
void LaboUI::spellMenu(const rt::Ref<ent::l::Ally>& a) {
    if (!owner) return;
    ia->sousMenuOrSelect = true;
    rt::Ref<LaboUI> self(this);
    std::vector<Choice> e;
    for (int i = 0; i < 2; i++)
        e.push_back(laboEntry(i == 0 ? Icon::Power1 : Icon::Power2,
                          getSpellName(*a, i) + rt::String(" [") + laboNum(a->getSpellCost(i)) + rt::String("]"),
                          a->mp >= a->getSpellCost(i) ? rt::Callback<void()>([self, i] { self->initSpell(i); }) : nullptr));
    e.push_back(laboEntry(Icon::Cancel, ui::kit::text("tactics", "cancel"),
                      [self, a] {
                          // The owner has to be freed first, since mainMenu does nothing while one
                          // is set.
                          self->freeOwner();
                          self->mainMenu(a);
                      },
                      true));
    openList(std::move(e));
}

// Text keys are the lower-cased name and the level counted from 1: Vadid at level 1 reads "vadid2"
// from the powers. Other fighters or levels get the kind and the raw number.
rt::String LaboUI::getPowerName(const ent::l::Ally& a, int32_t level) const {
    for (const char* n : {"Deza", "Vadid", "Rariza"})
        if (a.is(n) && level >= 0 && level <= 2) {
            std::string key = std::string(n) + std::to_string(level + 1);
            key[0] = char(std::tolower(key[0]));
            return ui::kit::text("powers", key.c_str());
        }
    return a.kind.toString() + rt::String(" : ") + laboNum(level);
}

// Built like the power names, but only for indexes 0 and 1, and read from the spells.
rt::String LaboUI::getSpellName(const ent::l::Ally& a, int32_t index) const {
    for (const char* n : {"Deza", "Vadid", "Rariza"})
        if (a.is(n) && index >= 0 && index <= 1) {
            std::string key = std::string(n) + std::to_string(index + 1);
            key[0] = char(std::tolower(key[0]));
            return ui::kit::text("spells", key.c_str());
        }
    return a.kind.toString() + rt::String(" : ") + laboNum(index);
}

void LaboUI::initAttack() {
    if (!owner) return;
    chooseTarget(owner);
    showCancel();
    // The level -1 marks a plain attack; a combo uses the same action with level 0.
    confirmStep(WAIT_ACTION::ATTACK, -1, false);
}

// The argument is ignored in favour of the current owner.
void LaboUI::initCombo(const rt::Ref<ent::l::Ally>&) {
    if (!owner) return;
    // Set before the target is known, so confirmStep has to take it back when the choice is
    // cancelled.
    if (game->hero) game->hero->combo = true;
    chooseTarget(owner);
    showCancel();
    confirmStep(WAIT_ACTION::ATTACK, 0, false);
}

void LaboUI::initPower(int32_t level) {
    if (!owner) return;
    chooseTarget(owner);
    showCancel();
    confirmStep(WAIT_ACTION::POWER, level, false);
}

// Needs no target, so the command goes straight to the queue.
void LaboUI::initAddPower(const rt::Ref<ent::l::Ally>& a) {
    if (ia) ia->waitingActions.push_back({WAIT_ACTION::ADDPOWER, a, 0, nullptr});
}

void LaboUI::initSpell(int32_t index) {
    if (!owner) return;
    // The first spell takes no target and is queued at once; the second goes through the ally
    // target choice.
    if (index == 0) {
        ia->waitingActions.push_back({WAIT_ACTION::SPELL, owner, 0, nullptr});
        laboSound("sfxBank/ui/confirm.wav");
        choiceMode = false;
        // The owner is deselected but not freed: while it is set, mainMenu cannot open a second
        // menu before the queued command starts. update frees it once it has left the waiting
        // list.
        owner->notSeleted();
        return;
    }
    chooseAllyTarget(owner);
    showCancel();
    confirmStep(WAIT_ACTION::SPELL, index, true);
}

void LaboUI::chooseTarget(const rt::Ref<ent::l::Ally>& a) {
    owner->notSeleted();
    ia->sousMenuOrSelect = true;
    choiceMode = true;
    int32_t n = int32_t(ia->monsters.size());
    // The cursor starts on the last target if that index still exists, otherwise on the first
    // robot with life left.
    if (lastTarget != -1 && lastTarget < n) {
        curMonster = lastTarget;
    } else {
        for (int32_t i = 0; i < n; i++)
            if (ia->monsters[size_t(i)]->life >= 1) {
                curMonster = i;
                break;
            }
    }
    becomeTarget(curMonster);
    rt::Ref<LaboUI> self(this);
    // The cell outlives each poll, so the pause between two cursor moves carries over from frame
    // to frame.
    auto delay = ent::makeCell<double>(0);
    game->event->waitUntil([self, a, delay](double dt) {
        // The step ends by itself when the battle is gone, the ally has fallen or the choice has
        // closed.
        if (!self->ia) return true;
        if (!a || a->life <= 0) {
            self->freeOwner();
            return true;
        }
        if (!self->choiceMode) return true;
        if (delay->value > 0) {
            delay->value -= dt;
            return false;
        }
        auto* keys = self->game->keys.get();
        int32_t n = int32_t(self->ia->monsters.size());
        if (!keys || n == 0) return false;
        auto& p = keys->pressed;
        // The cursor wraps at both ends: with three robots, forward from 2 gives 0 and back from 0
        // gives 2.
        if (p.xAxis > 0 || p.yAxis > 0)
            self->curMonster = self->curMonster + 1 >= n ? 0 : self->curMonster + 1;
        else if (p.xAxis < 0 || p.yAxis < 0)
            self->curMonster = self->curMonster - 1 < 0 ? n - 1 : self->curMonster - 1;
        else
            return false;
        self->becomeTarget(self->curMonster);
        // A held direction moves the cursor again only after 5 frames.
        delay->value = 5;
        laboSound("sfxBank/ui/cursor.wav");
        return !self->choiceMode;
    });
}

// Walks from the given index in either direction and skips the fallen. The start itself is tested
// last, so a lone survivor is found again; with nobody alive the index comes back unchanged.
int32_t LaboUI::nextLivingAlly(int32_t from, int dir) const {
    int32_t n = int32_t(ia->allies.size());
    for (int32_t k = 1; k <= n; k++) {
        // The remainder of a negative number is negative in C++, so n is added before the second
        // one: from 0 backward among 4, -1 becomes 3.
        int32_t i = ((from + dir * k) % n + n) % n;
        if (ia->allies[size_t(i)]->life >= 1) return i;
    }
    return from;
}

void LaboUI::chooseAllyTarget(const rt::Ref<ent::l::Ally>& a) {
    chosingAllyTarget = true;
    owner->notSeleted();
    ia->sousMenuOrSelect = true;
    choiceMode = true;
    // Unlike the robot choice, this one starts on the last living ally of the list.
    for (int32_t i = int32_t(ia->allies.size()) - 1; i >= 0; i--)
        if (ia->allies[size_t(i)]->life >= 1) {
            curAlly = i;
            break;
        }
    if (curAlly >= 0 && size_t(curAlly) < ia->allies.size()) becomeAllyTarget(ia->allies[size_t(curAlly)].get());
    rt::Ref<LaboUI> self(this);
    auto delay = ent::makeCell<double>(0);
    game->event->waitUntil([self, a, delay](double dt) {
        // Every way out passes through here, because the flag decides which taps the controller
        // accepts and whether it may reset the panel's names.
        auto stop = [&] {
            self->chosingAllyTarget = false;
            return true;
        };
        if (!self->ia) return stop();
        if (!a || a->life <= 0) {
            self->freeOwner();
            return stop();
        }
        if (!self->choiceMode) return stop();
        if (delay->value > 0) {
            delay->value -= dt;
            return false;
        }
        auto* keys = self->game->keys.get();
        if (!keys || self->ia->allies.empty()) return false;
        auto& p = keys->pressed;
        int dir = p.xAxis > 0 || p.yAxis > 0 ? 1 : p.xAxis < 0 || p.yAxis < 0 ? -1 : 0;
        if (dir == 0) return false;
        self->curAlly = self->nextLivingAlly(self->curAlly, dir);
        self->becomeAllyTarget(self->ia->allies[size_t(self->curAlly)].get());
        delay->value = 5;
        laboSound("sfxBank/ui/cursor.wav");
        if (!self->choiceMode) return stop();
        return false;
    });
}

// Polls until the choice is settled. The target is read afresh on each call, so the command gets
// whatever is under the cursor at the moment of confirming.
void LaboUI::confirmStep(WAIT_ACTION action, int32_t level, bool allyTarget) {
    rt::Ref<LaboUI> self(this);
    game->event->waitUntil([self, action, level, allyTarget](double) {
        LaboModeIA* c = self->ia;
        if (!c) return true;
        rt::Ref<ent::l::Fighter> target;
        if (allyTarget) {
            if (self->curAlly >= 0 && size_t(self->curAlly) < c->allies.size()) target = c->allies[size_t(self->curAlly)];
        } else if (self->curMonster >= 0 && size_t(self->curMonster) < c->monsters.size()) {
            target = c->monsters[size_t(self->curMonster)];
        }
        // If the owner or the target falls while the player hesitates, the choice is dropped and
        // nothing is queued.
        if (!self->owner || self->owner->life < 1 || !target || target->life <= 0) {
            self->freeOwner();
            return true;
        }
        auto* keys = self->game->keys.get();
        bool confirm = (keys && keys->pressed.confirm) || self->touchConfirm;
        bool cancel = (keys && keys->pressed.cancel) || self->touchCancel;
        if (confirm) {
            self->touchConfirm = false;
            // The press is used up, so that another step polled later in the frame does not read
            // it too.
            if (keys) keys->pressed.confirm = false;
            // The command holds the target itself and not its index, so later changes to the lists
            // do not redirect it.
            c->waitingActions.push_back({action, self->owner, level, target});
            laboSound("sfxBank/ui/confirm.wav");
            // This ends the cursor step running alongside. The owner is kept until it leaves the
            // waiting list.
            self->choiceMode = false;
            if (allyTarget)
                self->becomeAllyTarget(nullptr, false, true);
            else
                self->becomeTarget(std::nullopt, false, true);
            self->owner->notSeleted();
            self->showCancel(false);
            return true;
        }
        if (cancel) {
            self->touchCancel = false;
            if (keys) keys->pressed.cancel = false;
            // Level 0 tells a combo from a plain attack, whose level is -1; only the combo has a
            // flag to undo.
            bool combo = action == WAIT_ACTION::ATTACK && level == 0;
            if (combo && self->game->hero) self->game->hero->combo = false;
            laboSound("sfxBank/ui/cancel.wav");
            if (allyTarget)
                self->becomeAllyTarget(nullptr, false, true);
            else
                self->becomeTarget(std::nullopt, false, true);
            // Kept aside because freeOwner clears the owner, and mainMenu opens only when there is
            // none.
            rt::Ref<ent::l::Ally> former = self->owner;
            self->freeOwner();
            self->showCancel(false);
            // After a cancelled power or spell the menu returns through the controller's update,
            // for the ally at the head of the queue.
            if (action == WAIT_ACTION::ATTACK) self->mainMenu(former);
            return true;
        }
        return false;
    });
}

// all shows every cursor, leave hides every one, and otherwise only the robot at the index is
// marked. Robots without a cursor are passed over.
void LaboUI::becomeTarget(std::optional<int32_t> index, bool all, bool leave) {
    for (size_t i = 0; i < ia->monsters.size(); i++) {
        auto& m = ia->monsters[i];
        if (!m->cursor) continue;
        m->cursor->set_visible(all || (!leave && index && *index == int32_t(i)));
    }
    // Only a single marked robot is remembered, so leaving the choice keeps the last target for
    // the next one.
    if (!all && !leave && index) lastTarget = *index;
}

void LaboUI::becomeAllyTarget(ent::l::Ally* a, bool all, bool leave) {
    for (auto& x : ia->allies)
        if (x->cursorChoice) x->cursorChoice->set_visible(all || (!leave && a == x.get()));
    // Leaving passes a null ally, which resets the panel's names with nobody marked.
    if (!all && ia->atb) ia->atb->resetNamesPosition(a);
}

// Moves the cursor without confirming; an index outside the list changes nothing.
void LaboUI::setCurrentMonster(int32_t i) {
    if (i < 0 || size_t(i) >= ia->monsters.size()) return;
    curMonster = i;
    becomeTarget(i);
}

void LaboUI::setCurrentAlly(int32_t i) {
    if (i < 0 || size_t(i) >= ia->allies.size()) return;
    curAlly = i;
    becomeAllyTarget(ia->allies[size_t(i)].get());
}

void LaboUI::showCancel(bool visible) {
    if (cancel) cancel->set_visible(visible);
}

// Neither deselects the ally nor hides the list; callers that need this do it before the reference
// is gone.
void LaboUI::freeOwner() {
    choiceMode = false;
    owner = nullptr;
}

void LaboUI::remove() {
    choiceMode = false;
    owner = nullptr;
    showCancel(false);
    if (cancel) cancel->remove();
    // The list's lines hold their ally: the list goes once it has slid out.
    if (selectMenu && !selectMenu->isRemoved()) selectMenu->hide();
    selectMenu = nullptr;
}

void LaboUI::update() {
    if (!owner) {
        if (selectMenu && !selectMenu->isRemoved()) selectMenu->hide();
        choiceMode = false;
    }
    // The number of waiting allies can change while the hero's list is open, so the combo line is
    // rebuilt on each update to match it.
    if (owner && ia->isWaiting(owner.get()) && owner->kind.tag == EntityKind::EHero && selectMenu &&
        !selectMenu->isRemoved() && !selectMenu->isHidding && selectMenu->choices.size() > 1)
        selectMenu->updateChoice(1, comboEntry());
    // An owner who has left the waiting list needs no menu any more; freeing it here lets the next
    // ally's menu open.
    if (owner && !ia->isWaiting(owner.get())) {
        if (selectMenu && !selectMenu->isRemoved()) selectMenu->hide();
        choiceMode = false;
        owner = nullptr;
    }
}

void LaboUI::nextAction() {
    if (ia->isActionRunning || ia->waitingActions.empty()) return;
    // Copied before the erase, which would leave a reference to the first element dangling.
    WaitingAction w = ia->waitingActions.front();
    ia->waitingActions.erase(ia->waitingActions.begin());
    if (!w.target) {
        // Only the first spell, the charge and the wait may come without a target; another command
        // without one is dropped.
        bool ok = (w.action == WAIT_ACTION::SPELL && w.level == 0) || w.action == WAIT_ACTION::ADDPOWER || w.action == WAIT_ACTION::WAIT;
        if (!ok) {
            freeOwner();
            return;
        }
    } else if (w.target->life < 1 || w.target->isRemoved() || !w.target->sprite || w.target->sprite->isRemoved()) {
        // The target may have fallen since the command was chosen. The command is lost, but with
        // the owner freed an ally still waiting gets its menu again.
        freeOwner();
        return;
    }
    if (!w.from || w.from->life < 1 || w.from->isRemoved()) return;
    // The slot is taken before the action starts, so no second command or gauge can slip in during
    // its first steps.
    ia->set_isActionRunning(w.from);
    switch (w.action) {
        // The cast gives null for the first spell, which has no target.
        case WAIT_ACTION::SPELL: w.from->useSpell(w.level, rt::Ref<ent::l::Ally>(dynamic_cast<ent::l::Ally*>(w.target.get()))); break;
        case WAIT_ACTION::ADDPOWER: w.from->addPower(); break;
        case WAIT_ACTION::POWER: w.from->usePower(w.level, w.target); break;
        case WAIT_ACTION::ATTACK: w.from->attack(w.target); break;
        case WAIT_ACTION::WAIT: w.from->wait(); break;
    }
    showCancel(false);
}

}  // namespace logic
