/*
 * Builds a radar page around the hero's position and animates the rings on its dots. construct()
 * does nearly all the work: it walks the game's entities once, counts chests and unwon cards, and
 * places a dot for those in range that the zone rules do not hide. Positions are therefore those
 * of the moment the page opened. update() then touches just the rings kept in blips. The counters
 * live in the HUD's scene rather than in the page's cont, so they have to be removed separately.
 */
#include "ui/MenuRadar.h"

#include <cmath>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/Npc.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::MenuRadar, "ui.MenuRadar") {
    b.field("factor", &MenuRadar::factor);
    b.field("counters", &MenuRadar::counters);
}

namespace menu_radar {
namespace {
// A rule for one level in one era: the anchors the hero must stand in for chest dots or card dots
// to show. An empty list means that kind of dot is not restricted there.
struct ZoneRow {
    const char* level;
    Game::Era era;
    std::vector<const char*> chests, cards;
};
const std::vector<ZoneRow>& zoneTable() {
    static const std::vector<ZoneRow> rows = {
        {"CapitalInterior", Game::Futur, {"zoneChest"}, {"zoneChest"}},
        {"FirstVillageInterior", Game::Present, {"zoneChest"}, {}},
        {"WindvalleyInterior", Game::Futur, {"zoneChest"}, {"zoneChest"}},
        {"Jail", Game::Past, {"zoneChest1", "zoneChest2"}, {"zoneChest1", "zoneChest2"}},
        {"CapitalInterior", Game::Present, {"zoneChest1", "zoneChest2", "zoneChest3"},
         {"zoneCard1", "zoneCard2", "zoneChest2", "zoneChest3"}},
    };
    return rows;
}
// An absent time counts as 0, and whatever is neither 1 nor 2 is Past.
Game::Era eraOf(const std::optional<int32_t>& t) {
    int v = t.value_or(0);
    return v == 1 ? Game::Present : v == 2 ? Game::Futur : Game::Past;
}
// Whether the hero stands outside every zone of the rule for this level and era (a hidden dot).
bool hidden(Game& g, bool card, double hx, double hy) {
    const State& s = *g.state;
    Game::Era era = eraOf(s.currentTime);
    for (auto& row : zoneTable()) {
        if (!(s.currentLevel == rt::String(row.level)) || row.era != era) continue;
        auto& zones = card ? row.cards : row.chests;
        // The rule for FirstVillageInterior, for example, has no card zones, so its card dots show
        // wherever the hero stands.
        if (zones.empty()) return false;
        for (const char* z : zones) {
            rt::Ref<map::Trigger> a;
            try {
                if (g.level) a = g.level->getAnchor(rt::String(z));
            } catch (const rt::Error&) {
                a = nullptr;  // a level without that zone: the hero is not in it
            }
            // Standing in one of the zones is enough, and the borders count as inside.
            if (a && a->x <= hx && hx <= a->x + a->width && a->y <= hy && hy <= a->y + a->height) return false;
        }
        return true;
    }
    // No rule for this level and era: the dots show.
    return false;
}
}  // namespace
}  // namespace menu_radar

MenuRadar::MenuRadar() = default;
MenuRadar::~MenuRadar() = default;

bool MenuRadar::inRange(double dx, double dy, double f) {
    // The 2 added to y shifts the range, as construct() shifts the dots it draws. At factor 1 an
    // entity straight below the hero is in range up to 52 tiles away (52 + 2 = 54), one straight
    // above up to 56. construct() repeats this test on the dot's position, so the two must change
    // together.
    double x = dx / f, y = dy / f + 2;
    return std::sqrt(x * x + y * y) <= RANGE;
}

void MenuRadar::pulse(double& scale, double& alpha, double dt) {
    // A power of the step, so that rings grow the same at any frame rate.
    scale *= std::pow(1.09, dt);
    // At dt 1 the fade lasts about 20 steps, when the scale has reached 0.05 * 1.09^20, about
    // 0.28. Both limits thus fall close together, and whichever comes first restarts the ring.
    alpha -= 0.05 * dt;
    if (scale > 0.3 || alpha <= 0) {
        scale = 0.05;
        alpha = 1;
    }
}

void MenuRadar::construct() {
    factor = 1;
    blips.clear();
    Super::construct();
    game->state->menu = 3;
    width = 250;
    height = 130;
    auto frame = rt::create<h2d::Bitmap>(sheet(132, 137, 122, 145), cont);
    frame->setPos(64, -7);
    rt::create<h2d::Bitmap>(sheet(134, 343, 100, 100), cont)->setPos(75, 27);
    // The offsets of -4 put the picture's middle at its origin, so the arrow turns on the spot at
    // the radar's centre.
    auto arrow = rt::create<h2d::Bitmap>(sheet(260, 165, 8, 7, -4, -4), cont);
    arrow->setPos(CX, CY);
    double hx = 0, hy = 0;
    if (game->hero) {
        arrow->set_rotation(game->hero->targetRotation + M_PI / 2);
        if (game->hero->sprite) hx = game->hero->sprite->x, hy = game->hero->sprite->y;
    }
    const State& s = *game->state;
    Game::Era era = menu_radar::eraOf(s.currentTime);
    // Draws a dot and its ring for one entity, unless a zone rule hides it or it is out of range.
    // The chest and card totals are raised before this is called, so they include entities that
    // get no dot.
    auto dot = [&](ent::Entity& e, bool card) {
        if (menu_radar::hidden(*game, card, hx, hy)) return;
        double ex = e.sprite ? e.sprite->x : 0, ey = e.sprite ? e.sprite->y : 0;
        // At factor 1 an entity 10 tiles right of the hero and 5 above lands at x = 125 + 10 =
        // 135, y = 77 - 5 + 2 = 74.
        double x = CX + (ex - hx) / factor, y = CY + (ey - hy) / factor + 2;
        if (std::hypot(x - CX, y - CY) > RANGE) return;
        auto d = rt::create<h2d::Bitmap>(card ? sheet(256, 176, 16, 16, -8, -8) : sheet(256, 144, 16, 16, -8, -8), cont);
        d->setPos(x, y);
        d->blendMode = h2d::BlendMode::Add;
        auto ring = rt::create<h2d::Bitmap>(sheet(256, 336, 48, 48, -24, -24), cont);
        ring->setPos(x, y);
        // The same scale pulse() restarts from, so the first cycle looks like the later ones.
        ring->setScale(0.05);
        ring->blendMode = h2d::BlendMode::Add;
        blips.push_back(ring);
        dots++;
    };
    for (auto& e : game->entities) {
        if (!e) continue;
        if (e->kind.tag == ent::EntityKind::EActive &&
            (e->kind.name == rt::String("Chest") || e->kind.name == rt::String("FalseChest"))) {
            // In this level a chest counts only while it has an item; a failed read of the field
            // is taken as no item.
            if (s.currentLevel == rt::String("Glitch")) {
                rt::Value item;
                try {
                    item = rt::get(rt::Value(e), rt::String("item"));
                } catch (const rt::Error&) {
                    item = rt::Value();
                }
                if (item.isNull()) continue;
            }
            // Chests beyond x 230 in the past Jail are left out of both the count and the dots.
            if (s.currentLevel == rt::String("Jail") && era == Game::Past && e->sprite && e->sprite->x > 230) continue;
            chests++;
            dot(*e, false);
        } else if (e->kind.tag == ent::EntityKind::ENpc) {
            auto* npc = dynamic_cast<ent::Npc*>(e.get());
            if (!npc || npc->card.isNull()) continue;
            bool owned = false;
            // A card already in the state's list is won, so its character is neither counted nor
            // shown.
            for (auto& c : s.cards) owned = owned || c == npc->card;
            if (owned) continue;
            cards++;
            dot(*e, true);
        }
    }
    // The frame is already a child of cont; adding it again moves it to the end of the children,
    // so it is drawn over the dots and rings added since.
    cont->addChild(frame);
    UI& hud = *game->ui;
    counters = rt::create<h2d::Sprite>();
    counters->setPos(hud.width - 5, 5);
    hud.s2d->add(counters, 10);
    auto font = hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String("extra/font/bonus.fnt"))->toFont();
    auto number = [&](int32_t v, double y) {
        auto t = rt::create<h2d::Text>(font, counters);
        t->set_text(kit::str(v));
        // A number of two digits starts 5 pixels further left, to keep clear of the icon on its
        // right.
        t->setPos(v >= 10 ? -27 : -22, y);
    };
    number(chests, 0);
    rt::create<h2d::Bitmap>(sheet(273, 147, 14, 12), counters)->setPos(-12, 0);
    number(cards, 15);
    rt::create<h2d::Bitmap>(sheet(273, 160, 14, 16), counters)->setPos(-13, 13);
    auto pc = rt::create<h2d::Text>(font, counters);
    double completion = game->logic ? game->logic->getCompletion() : 0;
    pc->set_text(rt::Value(completion).toString() + rt::String("%"));
    // Relative to counters, which sits at hud.width - 5, this comes to x = 10 in the scene: the
    // left corner.
    pc->setPos(15 - hud.width, 0);
}

// The ring's own scale and alpha hold the animation's state, so pulse() works on copies that are
// written back.
void MenuRadar::update(double dt) {
    for (auto& b : blips) {
        double scale = b->scaleX, alpha = b->alpha;
        pulse(scale, alpha, dt);
        b->setScale(scale);
        b->alpha = alpha;
    }
}

// Takes the counters off the screen at once, since they would not move with cont.
void MenuRadar::scrollNext() {
    if (counters) counters->remove();
}

void MenuRadar::remove() {
    Super::remove();
    if (counters) counters->remove();
}

}  // namespace ui
