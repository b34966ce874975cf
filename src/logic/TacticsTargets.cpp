// Tactics attack and heal targeting: the direct attack of a move order, the default targets the
// menu proposes, the two targeting modes and the end of a unit's action.
#include <cmath>
#include <cstdlib>

#include "ent/t/Fighter.h"
#include "ent/t/Mob.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "h2d/Graphics.h"
#include "hxd/Direction.h"
#include "logic/TacticsIA.h"
#include "ent/HeroApi.h"
#include "map/Level.h"
#include "rt/ClassCast.h"

namespace logic {

namespace tactics_targets {
namespace {

// Carries out attacks and heals and lets the player aim them. The pure target rules get snapshots
// of the units and answer with an index, which is turned back into a unit of the same list.
// Starting a targeting mode sets the marker that steers the cursor in the turn update, places the
// cursor on the default target and stores an order in `action`. The update later calls that order
// with true to strike or heal the unit under the cursor, or with false to return to the choice of
// action. When the action is over, the unit is marked as played and the next ally or the enemy's
// turn follows.
tactics::Spot spot(const ent::t::Fighter& f) { return {f.get_px(), f.get_py(), f.sprite->x, f.sprite->y}; }

// One spot per unit in the same order, so an index found by the rules is valid in `list` itself.
std::vector<tactics::Spot> spots(const std::vector<TacticsIA::Unit>& list) {
    std::vector<tactics::Spot> s;
    s.reserve(list.size());
    for (auto& u : list) s.push_back(spot(*u));
    return s;
}

// A targeting cancelled: the hero locked again, the preview and the cancel button gone, and once
// the cancel key is let go, the unit's choice of action again (from its place before the move).
void backToChoosing(const rt::Ref<TacticsIA>& self, const TacticsIA::Unit& f, int32_t ox, int32_t oy) {
    if (self->game->heroApi) self->game->heroApi->setLock(true);
    self->removePreview();
    self->showCancel(false);
    // The same cancel press must not be read again by the new choice, so the wait lasts until both
    // the key and the touch flag are clear. A battle that has stopped running ends the wait
    // without reopening anything.
    self->game->event->waitUntil([self, f, ox, oy](double) {
        if (!TacticsIA::running(self.get())) return true;
        if (self->game->keys->pressed.cancel || self->touchCancel) return false;
        self->initChoose(f, ox, oy);
        return true;
    });
}

}  // namespace
}  // namespace tactics_targets

// Answers true when the attack was launched, in which case the unit's turn is closed from the
// callback; on false nothing has been changed.
bool TacticsIA::checkAttack() {
    if (!target || !rt::classCast<ent::t::Mob>(target.get()) || target->pSide || !lastAlly || !lastAlly->weapon)
        return false;
    double dx = target->get_px() - lastAlly->get_px(), dy = target->get_py() - lastAlly->get_py();
    double d = std::sqrt(dx * dx + dy * dy);
    // The distance is measured in a straight line. With an impact ray of 1 and a range of 1 the
    // limit is 1: a neighbour at distance 1 passes, a diagonal one at about 1.41 does not.
    if (d > lastAlly->weapon->impactRay + lastAlly->weapon->rangeMax - 1) return false;
    rt::Ref<TacticsIA> self(this);
    // The attacker is held in its own variable, since `lastAlly` may point to another unit by the
    // time the blow is done.
    auto who = lastAlly;
    attack(who, target, [self, who] {
        // The battle can stop during the animation; then no unit is marked and no turn is started.
        if (!running(self.get())) return;
        who->play(rt::String("stand"));
        who->set_played(true);
        self->action = nullptr;
        if (self->game->heroApi) self->game->heroApi->setLock(false);
        if (!self->scrollToNextAlly(true)) self->transition(rt::String("iaTurn"), [self] { self->nextTurn(); });
    });
    return true;
}

// Turns the attacker first, then locks the hero so that the update ignores the player's input
// during the blow. The lock is not lifted here: `onDone` has to see to it, as endOfAction does.
void TacticsIA::attack(const Unit& attacker, const Unit& defender, rt::Callback<void()> onDone) {
    attacker->setDir(hxd::Direction::from(defender->get_px() - attacker->get_px(), defender->get_py() - attacker->get_py()));
    if (game->heroApi) game->heroApi->setLock(true);
    removePreview();
    attacker->attack(defender, true, std::move(onDone));
}

// Follows the same order as attack, and `onDone` must lift the lock here too.
void TacticsIA::heal(const Unit& healer, const Unit& patient, rt::Callback<void()> onDone) {
    healer->setDir(hxd::Direction::from(patient->get_px() - healer->get_px(), patient->get_py() - healer->get_py()));
    if (game->heroApi) game->heroApi->setLock(true);
    removePreview();
    healer->heal(patient, std::move(onDone));
}

TacticsIA::Unit TacticsIA::defaultAttackTarget(const ent::t::Fighter& f) const {
    // A unit without a weapon has no range to test and so no target.
    if (!f.weapon) return nullptr;
    int32_t i = tactics::defaultAttackTarget(tactics_targets::spot(f), f.sprite->dir, f.weapon->rangeMin, f.weapon->rangeMax,
                                             tactics_targets::spots(monsters));
    return i < 0 ? nullptr : monsters[size_t(i)];
}

TacticsIA::Unit TacticsIA::defaultHealTarget(const ent::t::Fighter& f) const {
    // Stays at -1 when the healer is not among the allies; the rule then skips nobody.
    int32_t self = -1;
    for (size_t i = 0; i < allies.size(); i++)
        if (allies[i].get() == &f) self = int32_t(i);
    int32_t i = tactics::defaultHealTarget(tactics_targets::spot(f), self, tactics_targets::spots(allies));
    return i < 0 ? nullptr : allies[size_t(i)];
}

void TacticsIA::initMoveHeal(const Unit& u) {
    movePreview = newPreview();
    double cs = game->level->cellSize;
    for (int32_t h = -1; h <= 1; h++)
        for (int32_t i = -1; i <= 1; i++) {
            int32_t x = u->get_px() + h, y = u->get_py() + i;
            // Drops the four diagonals, so what is painted agrees with the one orthogonal step
            // that the heal order accepts.
            if (std::abs(h) + std::abs(i) > 1 || !unitAt(allies, x, y, u.get())) continue;
            movePreview->beginFill(0x3F8725, 0.7);
            movePreview->drawRect(x * cs, y * cs, cs, cs);
            movePreview->endFill();
        }
}

void TacticsIA::endOfAction(const Unit& f, bool checkFinished) {
    // Lets a caller leave the unit alone once the victory has begun.
    if (checkFinished && finished) return;
    f->play(rt::String("stand"));
    f->set_played(true);
    // A leftover order would be run by the next confirm instead of selecting a unit.
    action = nullptr;
    if (game->heroApi) game->heroApi->setLock(false);
    rt::Ref<TacticsIA> self(this);
    // When there is no further ally to scroll to, the banner is shown and the enemy's phase begins
    // after it.
    if (!scrollToNextAlly(true)) transition(rt::String("iaTurn"), [self] { self->nextTurn(); });
}

void TacticsIA::startAttackTargeting(const Unit& f, int32_t ox, int32_t oy, rt::Callback<void()> endAction) {
    // While this is set, the update makes the cursor jump between monsters on strike cells instead
    // of moving cell by cell.
    curf = f;
    int32_t md = f->moveDist;
    // With a move distance of 0 the flood stops on the unit's own cell, so the strike marks cover
    // what it can hit from where it stands. The real distance is put back at once, as later moves
    // need it.
    f->moveDist = 0;
    initMove(*f);
    f->moveDist = md;
    // The update returns early while the hero is locked, so the cursor could not be moved without
    // this.
    if (game->heroApi) game->heroApi->setLock(false);
    if (auto t = defaultAttackTarget(*f)) {
        cx = t->get_px();
        cursor->sprite->set_x(cx);
        cy = t->get_py();
        cursor->sprite->set_y(cy);
    }
    showCancel();
    TacticsIA* me = this;  // the order is the controller's own: no reference back to it
    action = [me, f, ox, oy, endAction](bool go) {
        // The order is stored in the controller it works on; this reference keeps the controller
        // alive until the call ends.
        rt::Ref<TacticsIA> self(me);
        self->curf = nullptr;
        if (go) {
            // The cursor must be on a monster and that cell must carry a strike mark, so an enemy
            // out of reach is refused.
            for (auto& m : self->monsters)
                if (m->get_px() == self->cx && m->get_py() == self->cy &&
                    self->pathFind.get(int64_t(self->cx) + int64_t(self->cy) * self->width) < 0) {
                    self->showCancel(false);
                    self->attack(f, m, endAction);
                    return;
                }
            // A refused confirm leaves `action` in place, so the player can move the cursor and
            // confirm again.
            ent::t::sfx("sfxBank/ui/cancel.wav");
            return;
        }
        // The update has already cleared `action` before a cancel, so the choice can be opened
        // anew with the position before the move.
        tactics_targets::backToChoosing(self, f, ox, oy);
    };
}

void TacticsIA::startHealTargeting(const Unit& f, int32_t ox, int32_t oy, rt::Callback<void()> endAction) {
    // Makes the cursor jump between the allies next to the healer.
    curfheal = f;
    initMoveHeal(f);
    if (game->heroApi) game->heroApi->setLock(false);
    if (auto t = defaultHealTarget(*f)) {
        cx = t->get_px();
        cursor->sprite->set_x(cx);
        cy = t->get_py();
        cursor->sprite->set_y(cy);
    }
    showCancel();
    TacticsIA* me = this;
    action = [me, f, ox, oy, endAction](bool go) {
        rt::Ref<TacticsIA> self(me);
        self->curfheal = nullptr;
        if (go) {
            // The reach is tested on cells here, not on the path map: the patient must be another
            // ally at one orthogonal step.
            for (auto& a : self->allies)
                if (a != f && a->get_px() == self->cx && a->get_py() == self->cy &&
                    std::abs(a->get_px() - f->get_px()) + std::abs(a->get_py() - f->get_py()) <= 1) {
                    self->showCancel(false);
                    self->target = f;
                    self->heal(f, a, endAction);
                    return;
                }
            ent::t::sfx("sfxBank/ui/cancel.wav");
            return;
        }
        tactics_targets::backToChoosing(self, f, ox, oy);
    };
}

}  // namespace logic
