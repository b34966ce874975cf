// The tactics battle's developer keys (with the settings' developer flag): V ends the player's
// phase, N strikes the enemy units on screen with the hero.
#include "ent/t/Fighter.h"
#include "ent/t/Hero.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "h3d/Vector.h"
#include "logic/TacticsIA.h"
#include "ui/SelectMenu.h"

namespace logic {

bool TacticsIA::devEndPlayerPhase() {
    if (disposed || finished || transitionEnCours || deathEnCours || !tabDeathEnCours.empty() || isTalking) return false;
    if (actifPlayer != rt::String("playerTurn") || action || (sel && !sel->isRemoved())) return false;
    if (game->heroApi && game->heroApi->isLocked()) return false;
    for (auto& a : allies) a->set_played(true);
    scrollToNextAlly();
    rt::Ref<TacticsIA> self(this);
    transition(rt::String("iaTurn"), [self] {
        if (running(self.get())) self->nextTurn();
    });
    return true;
}

int TacticsIA::devHurtEnemiesOnScreen(int w, int h) {
    auto hero = getHero();
    if (disposed || finished || !hero) return 0;
    auto list = monsters;  // a unit that dies leaves the list later, through the death queue
    int hit = 0;
    for (auto& m : list) {
        if (!m->sprite || m->life <= 0) continue;
        auto p = m->sprite->getScreenPos();
        if (p->x > 0 && p->y > 0 && p->x < w && p->y < h) {
            m->tHurt(hero.get());
            hit++;
        }
    }
    return hit;
}

}  // namespace logic
