/*
 * Unlocks the hero at once when no game or event queue can run the wait; the captured reference
 * keeps the hero until then.
 */
#include "ent/z/sylves/FairyStandIn.h"

#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/WaitEvent.h"

namespace ent::z::sylves {

void FairyStandIn::send(Hero& hero, double, double) {
    created++;
    rt::Ref<Hero> h(&hero);
    Game* g = Game::inst.get();
    if (!g || !g->event) return h->setLock(false);
    g->event->wait(1.0, [h] {
        if (!h->isRemoved()) h->setLock(false);
    });
}

}  // namespace ent::z::sylves
