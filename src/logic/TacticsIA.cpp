// The tactics controller's set-up, tear-down, touch controls and unit queries.
#include "logic/TacticsIA.h"
#include "h2d/Anim.h"
#include "h2d/ScaleGrid.h"
#include "ui/SelectMenu.h"
#include "map/fx/Scene.h"

#include <algorithm>
#include <cmath>

#include "cdb/Parser.h"
#include "ent/FighterBase.h"
#include "ent/t/Ally.h"
#include "ent/t/Hero.h"
#include "ent/t/Mob.h"
#include "ent/z/Hero.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/Graphics.h"
#include "h2d/Interactive.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "hxd/Event.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "logic/Script.h"
#include "map/Level.h"
#include "rt/ClassCast.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/TacticsLifeBar.h"
#include "ui/UI.h"

QV_REFLECT(logic::TacticsIA, "logic.TacticsIA") {
    b.field("cx", &logic::TacticsIA::cx);
    b.field("cy", &logic::TacticsIA::cy);
    b.field("width", &logic::TacticsIA::width);
    b.field("lockCursor", &logic::TacticsIA::lockCursor);
    b.field("isTalking", &logic::TacticsIA::isTalking);
    b.field("dalkinProtect", &logic::TacticsIA::dalkinProtect);
    b.field("finished", &logic::TacticsIA::finished);
    b.field("isLastBattle", &logic::TacticsIA::isLastBattle);
    b.field("noAggro", &logic::TacticsIA::noAggro);
    b.field("actifPlayer", &logic::TacticsIA::actifPlayer);
    b.method("nextTurn", &logic::TacticsIA::nextTurn);
    b.method("scrollToNextAlly", &logic::TacticsIA::scrollToNextAlly);
    b.method("scrollToPreviousAlly", &logic::TacticsIA::scrollToPreviousAlly);
    b.method("reinitScroll", &logic::TacticsIA::reinitScroll);
}

namespace logic {

namespace tactics_ia {
namespace {

// The finger id that every touch handler below ignores, also used for "no finger held".
constexpr int64_t NO_FINGER = -1;

// Keeps the cell a unit stands in: its feet's cell, standing at the middle of the bottom edge.
void standOnCell(ent::Entity& e) {
    // Example: (5.7, 8.3) becomes (5.5, 9). A whole y also goes down a row, 9 to 10, so this is
    // applied once to a freshly made unit.
    e.sprite->set_x(std::floor(e.sprite->x) + 0.5);
    e.sprite->set_y(std::floor(e.sprite->y) + 1);
}

}  // namespace
}  // namespace tactics_ia

// The colour matters just for the plain tile, used when there is no loader or the path is absent.
rt::Ref<h2d::Tile> TacticsIA::picture(const char* path, int width, int height, int color) {
    auto loader = hxd::Res::get_loader();
    if (loader && loader->exists(rt::String(path))) return ui::resTile(path);
    return h2d::Tile::fromColor(color, width, height);
}

bool TacticsIA::running(const TacticsIA* ia) {
    // The address is compared before anything is read: a callback may outlive its battle.
    return ia && Game::inst && Game::inst->tacticsIA.get() == ia && !ia->disposed;
}

TacticsIA::TacticsIA() = default;
TacticsIA::~TacticsIA() = default;

// Sets what init relies on: the game pointer, the grid width and firstFight, which decides whether
// the battle opens with a banner. The unit counter restarts here, before init creates the units.
void TacticsIA::construct(bool last, bool passive) {
    finished = deathEnCours = transitionEnCours = dalkinProtect = talkDemonFriend = isTalking = false;
    xWait = yWait = 0;
    game = Game::inst.get();
    ent::t::Fighter::_UID = 0;
    width = game && game->level ? game->level->width : 0;
    tacticsLifeBar = rt::create<ui::TacticsLifeBar>();
    isLastBattle = last;
    noAggro = passive;
    firstFight = game->ui->hasAchieve();
    game->ui->showStatus(false);
}

void TacticsIA::init() {
    using namespace tactics_ia;
    rt::Ref<TacticsIA> self(this);
    auto& lv = *game->level;
    // 1. The hero.
    if (auto old = game->hero) {
        // Position, direction and life are read before the old hero is removed and then carried
        // over to the tactics hero.
        double x = old->sprite->x, y = old->sprite->y;
        int32_t dir = old->sprite->dir;
        int32_t life = old->life;
        old->remove();
        auto h = rt::create<ent::t::Hero>(x, y);
        standOnCell(*h);
        if (dir) h->setDir(dir);
        h->life = life;
        // The game's hero, its heroApi pointer and the script's "hero" entry change together; one
        // left behind would still refer to the removed hero.
        game->hero = h;
        game->heroApi = h.get();
        if (game->script) game->script->setEnt(rt::String("hero"), h);
    }
    // 2. The touch controls.
    tsEntity = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), 0, 0);
    // Taken off the game at once: its sprite just holds the point that a touch drag moves.
    tsEntity->remove();
    double C = lv.cellSize > 0 ? lv.cellSize : 16;
    double W = game->sfx ? game->sfx->width : game->ui->s2d->width;
    double H = game->sfx ? game->sfx->height : game->ui->s2d->height;
    touchCancel = touchConfirm = false;
    auto* hud = game->ui->s2d.get();
    auto closeTile = picture("ui/whiteCloseButton.png", 16, 16);
    cancel = rt::create<h2d::Bitmap>(closeTile, rt::Ref<h2d::Sprite>(hud));
    // With W = 320, C = 16 and an unscaled 16-pixel tile, the button stands at x = 320 - (8 + 16)
    // = 296 and y = 16 - 8 = 8.
    cancel->set_x(W - (C * 0.5 + cancel->scaleX * closeTile->width));
    cancel->set_y(cancel->scaleY * closeTile->height - C * 0.5);
    cancelButton = rt::create<h2d::Interactive>(closeTile->width, closeTile->height, cancel);
    auto cancelFinger = ent::makeCell(NO_FINGER);
    TacticsIA* me = this;  // the areas go with the controller (dispose takes them off)
    cancelButton->onPush = [me, cancelFinger](rt::Ref<hxd::Event> e) {
        // A press counts as cancel when the finger that pushed is also the one released. A new
        // push clears the earlier request.
        if (e->fingerId != NO_FINGER && e->fingerId != cancelFinger->value) {
            cancelFinger->value = e->fingerId;
            me->touchCancel = false;
        }
    };
    cancelButton->onRelease = [me, cancelFinger](rt::Ref<hxd::Event> e) {
        if (e->fingerId != NO_FINGER && e->fingerId == cancelFinger->value) {
            cancelFinger->value = NO_FINGER;
            me->touchCancel = true;
        }
    };
    showCancel(false);
    touchScroll = rt::create<h2d::Interactive>(W, H, rt::Ref<h2d::Sprite>(hud));
    // The area spans the whole screen, so it must pass events on or it would keep them from
    // whatever lies beneath.
    touchScroll->propagateEvents = true;
    // One drag's state, in cells: the finger, where the touch point stood at the push, and where
    // the finger came down.
    struct Drag {
        int64_t finger = NO_FINGER;
        double startX = 0, startY = 0, touchX = 0, touchY = 0;
    };
    auto drag = ent::makeCell(Drag{});
    // Half the screen in cells, 10 for a width of 320 and cells of 16. It keeps the dragged point
    // far enough from the level's edges.
    double hw = W / C * 0.5, hh = H / C * 0.5;
    touchScroll->onPush = [me, drag, C](rt::Ref<hxd::Event> e) {
        // A push by a different finger takes the drag over, and moves of the former finger are
        // then ignored.
        if (e->fingerId == NO_FINGER || e->fingerId == drag->value.finger) return;
        drag->value.finger = e->fingerId;
        me->touchConfirm = false;
        drag->value.startX = me->tsEntity->sprite->x;
        drag->value.startY = me->tsEntity->sprite->y;
        drag->value.touchX = e->relX / C;
        drag->value.touchY = e->relY / C;
    };
    touchScroll->onMove = [me, drag, C, hw, hh](rt::Ref<hxd::Event> e) {
        if (e->fingerId == NO_FINGER || e->fingerId != drag->value.finger) return;
        double dx = std::floor(e->relX / C - drag->value.touchX), dy = std::floor(e->relY / C - drag->value.touchY);
        if (dx == 0 && dy == 0) return;
        auto& sp = *me->tsEntity->sprite;
        // The point moves against the finger, as if the map were pulled: two cells to the right
        // take it two cells left of its start.
        double x = drag->value.startX - dx, y = drag->value.startY - dy;
        auto& l = *me->game->level;
        // The lower bound is applied last and wins on a level smaller than the screen: with 12
        // columns and hw = 10, x is first cut to 2, then raised to 10.
        if (x > l.width - hw) x = l.width - hw;
        if (y > l.height - hh) y = l.height - hh;
        if (x < hw) x = hw;
        if (y < hh) y = hh;
        sp.set_x(x);
        sp.set_y(y);
    };
    touchScroll->onRelease = [me, drag, C](rt::Ref<hxd::Event> e) {
        if (e->fingerId == NO_FINGER || e->fingerId != drag->value.finger) return;
        drag->value.finger = NO_FINGER;
        auto& sp = *me->tsEntity->sprite;
        // If the point has left its start, the gesture was a drag and must not also count as a
        // tap.
        if (std::abs(drag->value.startY - sp.y) + std::abs(drag->value.startX - sp.x) != 0) return;
        auto root = me->game->level->root2d;
        // Taking off the root's offset turns a screen position into a level cell: relX 100 with
        // the root at -60 gives 160 / 16 = 10.
        int32_t x = rt::clampToInt(std::floor((e->relX - root->x) / C)), y = rt::clampToInt(std::floor((e->relY - root->y) / C));
        // The first tap on a cell moves the cursor there; a tap on the cell already chosen
        // confirms it.
        if (x == me->cx && y == me->cy)
            me->touchConfirm = true;
        else
            me->cx = x, me->cy = y;
    };
    // 3. The units.
    auto copy = game->entities;
    // The loop walks a copy because its body removes entities and creates units in their place.
    for (auto& e : copy) {
        if (e->isRemoved()) continue;
        if (e->kind.tag == ent::EntityKind::ENpc) {
            // An NPC outside the team stays on the map as it is, and so does a monster without a
            // "monster" stats row below.
            if (!game->state || !game->state->getTeam(e->kind.name)) continue;
            double x = e->sprite->x, y = e->sprite->y;
            int32_t dir = e->sprite->dir;
            e->remove();
            auto a = rt::create<ent::t::Ally>(e->kind.name, x, y);
            standOnCell(*a);
            if (dir) a->setDir(dir);
        } else if (e->kind.tag == ent::EntityKind::EMob) {
            if (ent::t::Ally::statsRow("monster", e->kind.name).isNull()) continue;
            // The height is rounded to the nearest whole row line, 7.6 to 8 and 7.4 to 7, while x
            // is kept. Allies go through standOnCell instead.
            double x = e->sprite->x, y = std::trunc(e->sprite->y + 0.5);
            int32_t dir = e->sprite->dir;
            // The id is read before the old monster goes and is given to the new one, so that
            // scripts naming it reach the battle unit.
            auto* fb = rt::classCast<ent::FighterBase>(e.get());
            rt::String id = fb ? fb->id : rt::String();
            e->remove();
            auto m = rt::create<ent::t::Mob>(e->kind.name, x, y);
            if (dir) m->setDir(dir);
            m->scriptLock = false;
            m->id = id;
            if (!id.isNull() && game->script) game->script->setEnt(id, m);
        }
    }
    // 4. The per-frame update.
    updateCb = rt::Callback<void(double)>([me](double dt) { me->update(dt); });
    game->event->add(updateCb);
    // 5. The cursor cell: the hero's.
    if (auto h = getHero()) cx = h->get_px(), cy = h->get_py();
    tsEntity->sprite->set_x(cx);
    tsEntity->sprite->set_y(cy);
    // 6. The cursor.
    auto frames = picture("ui/tacticsCursor.png", 18, 18, 0xF8D040)->split();
    std::vector<rt::Ref<h2d::Tile>> centred;
    // Each frame is offset by half its size to centre it on the cursor's point: 18 pixels give -9.
    // The shift rounds an odd size down, so 17 gives -9 too.
    for (auto& f : frames) centred.push_back(f->sub(0, 0, f->width, f->height, (-f->width) >> 1, (-f->height) >> 1));
    auto list = rt::create<rt::Array>();
    for (auto& f : centred) list->push(rt::Value(f));
    cursor = rt::create<ent::Entity>(ent::EntityKind::withObject(ent::EntityKind::ESprite, list), cx + 0.5, cy + 0.5);
    cursor->sprite->set_isLevelOver(true);
    // 7. The camera target.
    scroll = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), cx + 0.5, cy + 0.5);
    // Like tsEntity, this is just a point: it is removed from the game, but its sprite remains for
    // the camera to follow.
    scroll->remove();
    if (game->scroll) {
        game->scroll->follow = scroll;
        game->scroll->followLag = 0.9;
    }
    // 8. The first phase.
    if (firstFight)
        update(0);
    else
        transition(rt::String("playerTurn"), [self] {
            if (running(self.get())) self->update(0);
        });
}

// A second call does nothing. The update is unregistered first, so no frame works on a controller
// that is half taken down.
void TacticsIA::dispose() {
    if (disposed) return;
    game->event->remove(updateCb);
    updateCb = nullptr;
    // The top-down hero comes back where the tactics hero stood.
    if (auto h = game->hero) {
        double x = h->sprite->x, y = h->sprite->y;
        int32_t dir = h->sprite->dir;
        int32_t life = h->life;
        h->remove();
        // The hero is released before the fighters are walked below, since that loop throws on any
        // unit that is neither a monster nor an NPC.
        if (auto* unit = rt::classCast<ent::t::Fighter>(h.get())) unit->release();
        auto z = rt::create<ent::z::Hero>(x, y);
        if (dir) z->setDir(dir);
        z->life = life;
        game->hero = z;
        game->heroApi = z.get();
        if (game->script) game->script->setEnt(rt::String("hero"), z);
    }
    if (cursor) cursor->remove();
    if (game->scroll) {
        game->scroll->follow = game->hero;
        game->scroll->followLag = 0.8;
    }
    removeTip();
    removePreview();
    auto copy = fighters;
    for (auto& u : copy) {
        if (u->kind.tag != ent::EntityKind::EMob && u->kind.tag != ent::EntityKind::ENpc)
            rt::throwError(rt::Value(rt::String("Invalid unit ") + u->kind.toString()));
        u->remove();
    }
    game->ui->showStatus(true);
    if (tacticsLifeBar) tacticsLifeBar->remove();
    if (cancel) cancel->remove();
    if (touchScroll) touchScroll->remove();
    // These handlers hold a plain pointer to the controller, so they are cleared along with the
    // areas.
    if (cancelButton) cancelButton->onPush = cancelButton->onRelease = nullptr;
    if (touchScroll) touchScroll->onPush = touchScroll->onMove = touchScroll->onRelease = nullptr;
    for (auto& s : shields) s->remove();
    shields.clear();
    // Nothing of the battle stays reachable from the controller.
    disposed = true;
    // From here running() is false for late callbacks. The unit lists and single references are
    // dropped together, so that the controller keeps no unit of the ended battle.
    fighters.clear();
    allies.clear();
    monsters.clear();
    tabDeathEnCours.clear();
    hittedMonsters.clear();
    enemyOrder.clear();
    target = lastTarget = curf = curfheal = currentFighter = lastAlly = nullptr;
    action = nullptr;
    sel = nullptr;
    cursor = scroll = tsEntity = nullptr;
}

// The hero is found by class, not by name. The result is null once no such unit is among the
// allies.
rt::Ref<ent::t::Hero> TacticsIA::getHero() const {
    for (auto& a : allies)
        if (auto* h = rt::classCast<ent::t::Hero>(a.get())) return rt::Ref<ent::t::Hero>(h);
    return nullptr;
}

// A dead unit is passed over even while still listed, so null can mean either absent or fallen.
TacticsIA::Unit TacticsIA::getDalkin() const {
    for (auto& a : allies)
        if (a->isMob("TDalkin") && a->life > 0) return a;
    return nullptr;
}

TacticsIA::Unit TacticsIA::getDeza() const {
    for (auto& a : allies)
        if (a->isNpc("Deza") && a->life > 0) return a;
    return nullptr;
}

// Unlike the two queries above, this one does not look at life, so magusDeath can still find him
// once his life is gone.
TacticsIA::Unit TacticsIA::getMagus() const {
    for (auto& m : monsters)
        if (m->isMob("TGreatPriest")) return m;
    return nullptr;
}

void TacticsIA::magusDeath() {
    auto m = getMagus();
    // The cursor moves half a cell above the sprite's point, which lies at the feet, before the
    // camera is reset. The cursor is locked even if he is not found.
    if (m && cursor) {
        cursor->sprite->set_x(m->sprite->x);
        cursor->sprite->set_y(m->sprite->y - 0.5);
    }
    set_lockCursor(true);
    reinitScroll();
}

}  // namespace logic
