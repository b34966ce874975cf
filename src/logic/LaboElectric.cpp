// The laboratory's electric floor: zones the level script declares, switched on for 60 steps after
// every 180 dead steps while the battle's clock runs, with flickering plates, arcs and a hum.
#include <algorithm>

#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/snd/Channel.h"
#include "logic/LaboModeIA.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "ui/Bar.h"

namespace logic {

namespace {

// A missing game, null script data or a field that is not true all count as off, so both the start
// and the per-frame step do nothing then.
bool electricOn(Game* g) {
    return g && !g->scriptData.isNull() && rt::getField(g->scriptData, rt::String("electric")).isTrue();
}

void addUnder(Game* g, const rt::Ref<h2d::Anim>& a) {
    if (g && g->level && g->level->root2d) g->level->root2d->add(a, Const::LAYER_HERO - 1);
}

}  // namespace

// Zones are in tiles and half open: one at x = 10 holds 10 up to 14.99 but not 15, so two zones
// side by side never share a position.
bool LaboModeIA::inZone(double sx, double sy) const {
    for (auto& z : zones)
        if (z.x <= sx && sx < z.x + 5 && z.y <= sy && sy < z.y + 5) return true;
    return false;
}

void LaboModeIA::startElectric() {
    if (!electricOn(game)) return;
    // The zones are read anew on each call; a script without a zoneElectric list leaves none.
    zones.clear();
    if (auto list = rt::getField(game->scriptData, rt::String("zoneElectric")).as<rt::Array>())
        for (auto& z : list->items)
            zones.push_back({rt::getField(z, rt::String("x")).toInt(), rt::getField(z, rt::String("y")).toInt()});
    for (auto& z : zones) {
        auto a = rt::create<h2d::Anim>(ui::resTile("present/fx/electric1.png")->split(3), 8.0);
        // Tiles become pixels at 16 each, so a zone at x = 3 is drawn from 48.
        a->setPos(z.x * 16, z.y * 16);
        addUnder(game, a);
        electrics.push_back(a);
    }
}

void LaboModeIA::updateElectric(double dt) {
    if (!electricOn(game)) return;
    // One counter carries both phases: above zero the floor is dead, from just below 0 down to -60
    // it is live, then it goes back to 180.
    timeElectric -= dt;
    // The flag lets this block run once per live phase, although the counter stays negative for
    // many frames.
    if (timeElectric < 0 && !currentElectric) {
        currentElectric = true;
        hum = Sfx::playIfPresent(rt::String("sfxBank/electricOn.ogg"));
        for (auto& z : zones) {
            auto base = rt::create<h2d::Anim>(std::vector<rt::Ref<h2d::Tile>>{ui::resTile("present/fx/electric1.png")->split(3)[0]});
            auto plate = rt::create<h2d::Anim>(std::vector<rt::Ref<h2d::Tile>>{ui::resTile("present/fx/electric2.png")});
            base->setPos(z.x * 16, z.y * 16);
            plate->setPos(z.x * 16, z.y * 16);
            arcGenerator(plate);
            addUnder(game, base);
            addUnder(game, plate);
            electrics.push_back(plate);
            electricsb.push_back(base);
        }
    }
    if (timeElectric < -60) {
        currentElectric = false;
        if (hum) hum->stop();
        hum = nullptr;
        timeElectric = 180;
        for (auto& a : electrics) a->remove();
        for (auto& a : electricsb) a->remove();
    }
}

void LaboModeIA::arcGenerator(const rt::Ref<h2d::Anim>& plate) {
    rt::Ref<LaboModeIA> self(this);
    game->event->waitUntil([self, plate](double) {
        // Returning true ends the wait. The reset of the counter to 180 is what stops the flicker
        // when the live phase closes.
        if (self->isDisposed || self->timeElectric > 0) return true;
        plate->alpha = hxd::Math::random() * 4;
        // One call in twenty, on average, throws an arc.
        if (int(hxd::Math::random() * 20) == 0) {
            auto sheet = ui::resTile("present/fx/electric arcs.png");
            auto arc = rt::create<h2d::Anim>(sheet->sub(0, 32, 320, 32)->split(5), 15.0);
            arc->loop = false;
            auto img = ui::resTile("present/fx/electric2.png");
            // The floor of 1 keeps the random range valid for an image smaller than 64 by 32.
            int w = std::max(1, int(img->width) - 64), h = std::max(1, int(img->height) - 32);
            // Drawn one by one, the last argument's first: a call's arguments have no set order.
            int dy = int(hxd::Math::random() * h), dx = int(hxd::Math::random() * w);
            arc->setPos(plate->x + dx, plate->y + dy);
            addUnder(self->game, arc);
            self->arcElectrics.push_back(arc);
            // The callback is stored in the arc itself, so a counted reference to the arc here
            // would keep it alive for good.
            h2d::Anim* raw = arc.get();
            LaboModeIA* c = self.get();
            arc->onAnimEnd = [raw, c] {
                // Leaving the layer and the list drops references to the arc; this one holds it
                // until the callback is done.
                rt::Ref<h2d::Anim> keep(raw);
                raw->onAnimEnd = nullptr;
                raw->remove();
                auto& l = c->arcElectrics;
                l.erase(std::remove(l.begin(), l.end(), keep), l.end());
            };
        }
        return false;
    });
}

}  // namespace logic
