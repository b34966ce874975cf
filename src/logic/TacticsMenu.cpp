// The tactics action menu (`initChoose`) with its entries' handlers, the power names, the tip
// panel of the unit under the cursor and the portrait picker.
#include <algorithm>
#include <cmath>

#include "ent/t/Ally.h"
#include "ent/t/Hero.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Font.h"
#include "h2d/Layers.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/TacticsIA.h"
#include "h2d/HtmlText.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "rt/ClassCast.h"
#include "rt/Number.h"
#include "ui/Bar.h"
#include "ui/Dialog.h"
#include "ui/MenuKit.h"
#include "ui/SelectMenu.h"
#include "ui/TacticsLifeBar.h"
#include "ui/UI.h"

namespace logic {

namespace tactics_menu {
namespace {

// Null when there is no loader or the packs lack the font.
rt::Ref<h2d::Font> font(const char* path) {
    auto loader = hxd::Res::get_loader();
    rt::String p(path);
    if (!loader || !loader->exists(p)) return nullptr;
    return loader->loadCache<hxd::res::BitmapFont>(p)->toFont();
}

// Units that are not allies, and allies without a saved team record, count as having unlocked
// nothing.
int32_t unlockOf(Game* g, const ent::t::Ally* a) {
    if (!a || !g->state || !g->state->teamPersist) return 0;
    auto* r = g->state->teamPersist->find(a->npcKind);
    return r ? r->unlock : 0;
}

}  // namespace
}  // namespace tactics_menu

// The three named party members have translated names for levels 0 to 2. Any other unit or level
// gets a plain "kind : level" text.
rt::String TacticsIA::getPowerName(const ent::t::Fighter& f, int32_t level) const {
    if (level >= 0 && level <= 2)
        for (const char* n : {"Deza", "Vadid", "Rariza"})
            if (f.isNpc(n)) {
                // Text keys count from 1 and start with a small letter: "Deza" at level 0 gives
                // "deza1".
                std::string key = std::string(n) + std::to_string(level + 1);
                key[0] = char(std::tolower(key[0]));
                return ui::kit::text("powers", key.c_str());
            }
    return f.kind.toString() + rt::String(" : ") + rt::String(std::to_string(level));
}

// Opens the action menu of a unit that has just moved. ox and oy are the cell it left, handed on
// to the entries that can be backed out of. The rules in menuLines decide which lines appear and
// which are enabled; this method adds icons, texts and handlers.
void TacticsIA::initChoose(const Unit& f, int32_t ox, int32_t oy) {
    using tactics::Entry;
    currentFighter = f;
    // The default targets also tell the menu whether attacking or healing is possible: null means
    // nobody is in reach for that entry.
    auto atk = defaultAttackTarget(*f);
    auto hl = defaultHealTarget(*f);
    sel = nullptr;
    Unit demon;
    // A friend already won over has pSide set and has left the monsters, so Talk is not offered
    // for it again.
    for (auto& m : monsters)
        if (m->isMob("TBadDemonFriend") && !m->pSide) demon = m;
    tactics::UnitClass cls;
    switch (f->kind.tag) {
        case ent::EntityKind::EHero: cls = tactics::UnitClass::Hero; break;
        case ent::EntityKind::ENpc: cls = tactics::UnitClass::Npc; break;
        case ent::EntityKind::EMob: cls = tactics::UnitClass::Mob; break;
        // Any other kind of entity gets no menu, and sel stays null.
        default: return;
    }
    auto* ally = rt::classCast<ent::t::Ally>(f.get());
    int32_t ap = ally ? ally->ap : 0;
    std::string name = f->kind.name.isNull() ? std::string() : f->kind.name.utf8();
    // Talking needs the unit to stand at distance exactly 1.
    bool talk = demon && f->getDistTo(demon.get()) == 1;
    auto lines = tactics::menuLines(cls, name.c_str(), ap, tactics_menu::unlockOf(game, ally), talk, bool(atk), bool(hl));
    // The handlers take the plain pointer, because the controller itself holds `action`: an owning
    // reference inside it would make a cycle. Handlers that outlive the call take their own
    // reference.
    TacticsIA* me = this;
    rt::Ref<TacticsIA> self(this);
    rt::Callback<void()> endAction = [me, f] {
        if (running(me)) me->endOfAction(f, true);
    };
    std::vector<ui::Choice> choices;
    for (auto& l : lines) {
        ui::Choice c;
        switch (l.entry) {
            case Entry::Attack:
                c.ico = ui::Icon(l.bow ? ui::Icon::Arc : ui::Icon::Att);
                c.text = ui::kit::text("tactics", "attack");
                // A disabled line still appears, but its callback stays empty. Power, Heal and
                // Charge follow the same rule.
                if (l.enabled) c.callb = [me, f, ox, oy, endAction] { me->startAttackTargeting(f, ox, oy, endAction); };
                break;
            case Entry::Power: {
                int32_t k = l.level;
                static const ui::Icon::Kind icons[] = {ui::Icon::Power1, ui::Icon::Power2, ui::Icon::Power3};
                // The clamp keeps the index inside the three icons, so a level of 3 would show the
                // third.
                c.ico = ui::Icon(icons[std::clamp(k, 0, 2)]);
                c.text = getPowerName(*f, k) + rt::String(" [") + rt::String(std::to_string(tactics::powerCost(k))) +
                         rt::String("]");
                if (l.enabled)
                    c.callb = [me, f, k, ox, oy, endAction] {
                        // The flag stays set while the player aims, and `action` clears it on
                        // confirm and on cancel alike.
                        me->isTalking = true;
                        me->specialMove(f, k);
                        me->showCancel();
                        // Runs when the player confirms (go is true) or cancels the aim. Both ways
                        // take down the preview and the cancel button and lock the hero before
                        // they part.
                        me->action = [me, f, k, ox, oy, endAction](bool go) {
                            rt::Ref<TacticsIA> keep(me);
                            me->showCancel(false);
                            me->isTalking = false;
                            if (me->game->heroApi) me->game->heroApi->setLock(true);
                            me->removePreview();
                            if (go) {
                                // endAction is left to usePower, so the unit's turn is not closed
                                // here.
                                if (auto* a = rt::classCast<ent::t::Ally>(f.get())) a->usePower(k, endAction);
                                return;
                            }
                            // The menu reopens once the cancel key is up and the touch request is
                            // cleared. Otherwise the press that ended the aim could also cancel
                            // the new menu.
                            me->game->event->waitUntil([keep, f, ox, oy](double) {
                                if (!running(keep.get())) return true;
                                if (keep->game->keys->pressed.cancel || keep->touchCancel) return false;
                                keep->initChoose(f, ox, oy);
                                return true;
                            });
                        };
                    };
                break;
            }
            case Entry::Wait:
                c.ico = ui::Icon(ui::Icon::Wait);
                c.text = ui::kit::text("tactics", "wait");
                // Waiting is simply the end of the unit's action, with nothing done before it.
                c.callb = endAction;
                break;
            case Entry::Heal:
                c.ico = ui::Icon(ui::Icon::Life);
                c.text = ui::kit::text("tactics", "heal");
                if (l.enabled) c.callb = [me, f, ox, oy, endAction] { me->startHealTargeting(f, ox, oy, endAction); };
                break;
            case Entry::Charge:
                c.ico = ui::Icon(ui::Icon::Power);
                c.text = ui::kit::text("tactics", "charge");
                if (l.enabled)
                    c.callb = [f, endAction] {
                        auto* a = rt::classCast<ent::t::Ally>(f.get());
                        if (!a) return;
                        rt::Ref<ent::t::Ally> keep(a);
                        a->addPower([keep, endAction] {
                            keep->ap += 1;
                            endAction();
                        });
                    };
                break;
            case Entry::Protect:
                c.ico = ui::Icon(ui::Icon::Def);
                c.text = ui::kit::text("tactics", "protect");
                // Raises a ring of shields around the protected ally, then ends the unit's turn.
                // Without a living Dalkin the choice does nothing.
                c.callb = [me, f] {
                    rt::Ref<TacticsIA> self(me);
                    auto d = me->getDalkin();
                    if (!d) return;
                    auto loader = hxd::Res::get_loader();
                    rt::String path("past/tactics/shield.png");
                    std::vector<rt::Ref<h2d::Tile>> frames;
                    if (loader && loader->exists(path)) frames = loader->loadCache<hxd::res::Image>(path)->toTile()->split(5);
                    ent::t::sfx("sfxBank/tactics/dalkinShieldUp.wav", d.get());
                    auto count = ent::makeCell(0);
                    auto root = me->game->level->root2d;
                    // Three by three places, 16 pixels apart, less the middle one, make eight
                    // shields. The two tests against 8 below depend on this count.
                    for (int a = -16; a <= 16; a += 16)
                        for (int b = -16; b <= 16; b += 16) {
                            if (a == 0 && b == 0) continue;
                            auto an = rt::create<h2d::Anim>(frames, 15);
                            an->loop = true;
                            // Sprite positions are in cells, so they are multiplied by 16 before
                            // the pixel offsets are added.
                            an->setPos(d->sprite->x * 16 - 8 + a, d->sprite->y * 16 - 16 + b);
                            root->addChildAt(an, Const::LAYER_HERO + 1);
                            // The animation owns the handler below, so the handler holds it by
                            // plain pointer and takes a reference when it runs.
                            h2d::Anim* raw = an.get();
                            // A looping animation can reach its end again. The flag lets each
                            // shield count once, or the total could reach 8 before all are up.
                            auto ended = ent::makeCell(false);
                            an->onAnimEnd = [self, raw, count, ended] {
                                if (ended->value) return;
                                ended->value = true;
                                rt::Ref<h2d::Anim> keep(raw);
                                keep->onAnimEnd = nullptr;
                                count->value++;
                                keep->alpha = 0.2;
                                self->shields.push_back(keep);
                                self->game->event->waitUntil([self, keep, count](double) {
                                    // A shield stays while the battle runs, until the full ring
                                    // has risen and dalkinProtect is false. Before the eighth is
                                    // up, a false flag does not take it down.
                                    if (running(self.get()) && !(count->value == 8 && !self->dalkinProtect)) return false;
                                    auto& s = self->shields;
                                    s.erase(std::remove(s.begin(), s.end(), keep), s.end());
                                    keep->remove();
                                    return true;
                                });
                            };
                        }
                    me->game->event->waitUntil([self, f, count](double) {
                        if (!running(self.get())) return true;
                        if (count->value < 8) return false;
                        // Set as soon as the eighth shield is counted: a shield's own wait takes
                        // it down when it finds eight up and this flag still false.
                        self->dalkinProtect = true;
                        f->play(rt::String("stand"));
                        f->set_played(true);
                        self->action = nullptr;
                        if (self->game->heroApi) self->game->heroApi->setLock(false);
                        // When there is no further ally to go to, the player's phase is over: the
                        // banner plays and nextTurn follows it.
                        if (!self->scrollToNextAlly(true)) self->transition(rt::String("iaTurn"), [self] { self->nextTurn(); });
                        return true;
                    });
                };
                break;
            case Entry::Talk:
                c.ico = ui::Icon(ui::Icon::Talk);
                c.text = ui::kit::text("tactics", "talk");
                c.callb = [me, f] {
                    rt::Ref<TacticsIA> self(me);
                    f->play(rt::String("stand"));
                    // The flag is raised before the call, because without a script `done` runs at
                    // once and clears it. Raised afterwards, it would leave the wait below hanging
                    // for good.
                    me->talkDemonFriend = true;
                    auto done = [self] {
                        // A copy is walked because the loop erases from the monsters.
                        auto copy = self->monsters;
                        for (auto& m : copy)
                            if (m->isMob("TBadDemonFriend")) {
                                // The side and the lists change together: mover picks a unit's
                                // mates by pSide, and a mismatch would give it the wrong ones.
                                m->pSide = true;
                                self->allies.push_back(m);
                                auto& ms = self->monsters;
                                ms.erase(std::remove(ms.begin(), ms.end(), m), ms.end());
                                m->sprite->set_dir(4);
                            }
                        self->talkDemonFriend = false;
                    };
                    if (me->game->script)
                        me->game->script->call(rt::String("on_talkDemonFriend"), {}, done);
                    else
                        done();
                    me->game->event->waitUntil([self, f](double) {
                        if (!running(self.get())) return true;
                        // The unit's turn stays open until the conversation has ended and the
                        // friend has changed sides.
                        if (self->talkDemonFriend) return false;
                        if (self->game->scroll) {
                            // Points the camera back at the battle's own target, whatever the
                            // conversation did with it.
                            self->game->scroll->follow = self->scroll;
                            self->game->scroll->followLag = 0.9;
                        }
                        f->set_played(true);
                        self->action = nullptr;
                        if (self->game->heroApi) self->game->heroApi->setLock(false);
                        if (!self->scrollToNextAlly(true)) self->transition(rt::String("iaTurn"), [self] { self->nextTurn(); });
                        return true;
                    });
                };
                break;
            case Entry::Cancel:
                c.ico = ui::Icon(ui::Icon::Cancel);
                c.text = ui::kit::text("tactics", "cancel");
                c.isCancel = true;
                // Takes the move back: a unit that went from (4, 6) to (7, 6) returns to (4, 6)
                // and its move order opens again.
                c.callb = [me, f, ox, oy] {
                    if (!running(me)) return;
                    if (me->game->heroApi) me->game->heroApi->setLock(false);
                    me->cx = ox;
                    f->set_px(ox);
                    me->cursor->sprite->set_x(ox);
                    me->cy = oy;
                    f->set_py(oy);
                    me->cursor->sprite->set_y(oy);
                    me->moveScrollTo(me->cx + 0.5, me->cy + 0.5);
                    // The unit must already be back on its old cell, since the path map and the
                    // preview are built from its position.
                    me->initMove(*f);
                    me->action = [me, f](bool go) { me->actMove(f, go); };
                };
                break;
        }
        choices.push_back(std::move(c));
    }
    sel = game->logic->select(std::move(choices));
    // The menu is tied to its unit first, because the placing that follows starts from the
    // position it then has.
    sel->setDialogMode(f.get());
    placeMenuClearOfUnits(*f);
}

void TacticsIA::placeMenuClearOfUnits(ent::t::Fighter& f) {
    if (!sel || !f.sprite || !game->ui || !game->sfx || !game->ui->s2d) return;
    // A unit's figure on the HUD: a cell wide, a cell and a half tall over its feet.
    int hudZoom = game->ui->s2d->get_zoom();
    // A level cell measured in HUD pixels: with a level zoom of 3 and a HUD zoom of 2 it is 16 * 3
    // / 2 = 24. A zoom of 0 is taken as 1 to avoid dividing by zero.
    double cell = 16.0 * game->sfx->get_zoom() / (hudZoom > 0 ? hudZoom : 1);
    // Counts the other units whose figure the menu would overlap with its top at y, leaving its x
    // as it is.
    auto covered = [&](double y) {
        int n = 0;
        for (auto& u : fighters) {
            if (!u || u.get() == &f || u->isRemoved() || !u->sprite) continue;
            auto p = u->sprite->getScreenPos(0, 0, 0);
            // With a cell of 24, a unit whose feet are at (100, 80) spans 88 to 112 across and 44
            // to 80 down. Edges that merely touch do not count as covered.
            double x0 = p->x - cell * 0.5, x1 = p->x + cell * 0.5, y0 = p->y - cell * 1.5, y1 = p->y;
            if (sel->get_x() < x1 && x0 < sel->get_x() + sel->width && y < y1 && y0 < y + sel->height) n++;
        }
        return n;
    };
    int above = covered(sel->get_y());
    if (above == 0) return;
    // Over the unit the menu hid the units in front of it: below it, where it covers fewer,
    // raised to keep inside the HUD as long as it stays below the unit's feet.
    double feet = f.sprite->getScreenPos(0, 0, 0)->y;
    // Twelve pixels under the feet, unless that passes the HUD's end: with a height of 180 and a
    // menu of 60, the top goes no lower than 115.
    double below = std::min(feet + 12, double(game->ui->height - 5 - sel->height));
    // The menu stays above if it would climb over the feet, or if below it hides as many units or
    // more; a tie changes nothing.
    if (below < feet || covered(below) >= above) return;
    sel->turnBelow(below);
}

// The large portrait is taken off the screen but its reference is kept; initTip replaces or reuses
// it.
void TacticsIA::removeTip() {
    if (!tip) return;
    if (grosPortrait) grosPortrait->remove();
    tip->remove();
    tip = nullptr;
}

rt::Ref<h2d::Tile> TacticsIA::portrait(const ent::Entity& e) {
    // One picture in the portrait sheet: the kind, the name and the rectangle in pixels. A null
    // name fits any name of that kind, as for the hero.
    struct Row {
        int8_t tag;
        const char* name;
        int x, y, w, h;
    };
    using K = ent::EntityKind;
    static const Row rows[] = {
        {K::EHero, nullptr, 40, 58, 12, 13},         {K::ENpc, "Deza", 0, 59, 12, 12},
        {K::ENpc, "Vadid", 12, 58, 14, 13},          {K::ENpc, "Rariza", 26, 59, 14, 12},
        {K::EMob, "TRecruit", 0, 23, 14, 13},        {K::EMob, "TSoldier", 14, 23, 14, 13},
        {K::EMob, "TArcher", 28, 23, 14, 13},        {K::EMob, "TPaladin", 42, 19, 12, 17},
        {K::EMob, "TKnight", 54, 21, 14, 15},        {K::EMob, "TCatapult", 68, 21, 13, 15},
        {K::EMob, "TBadRecruit", 0, 4, 14, 13},      {K::EMob, "TBadSoldier", 14, 4, 14, 13},
        {K::EMob, "TBadArcher", 28, 4, 14, 13},      {K::EMob, "TBadPaladin", 42, 0, 12, 17},
        {K::EMob, "TBadKnight", 54, 2, 14, 15},      {K::EMob, "TBadCatapult", 68, 2, 13, 15},
        {K::EMob, "TDalkin", 80, 40, 14, 13},        {K::EMob, "TDemonFriend", 66, 40, 14, 13},
        {K::EMob, "TBadDemonFriend", 66, 40, 14, 13}, {K::EMob, "TDemonSoldier", 38, 41, 14, 12},
        {K::EMob, "TDemonArcher", 52, 41, 14, 12},   {K::EMob, "TGreatPriest", 24, 38, 14, 15},
        {K::EMob, "TLieutenant", 13, 35, 11, 18},    {K::EMob, "TMagi", 0, 39, 12, 14},
    };
    // The first fitting row wins. A unit without a row gives null, which initTip draws as an empty
    // portrait of width 0.
    for (auto& r : rows)
        if (e.kind.tag == r.tag && (!r.name || e.kind.name == rt::String(r.name)))
            return ui::resTile("ui/portraits.png")->sub(r.x, r.y, r.w, r.h);
    return nullptr;
}

// Builds the whole panel anew for the current target, replacing the former one. The cursor must
// exist, as its screen position decides the side.
void TacticsIA::initTip() {
    if (!target) return;
    auto* hud = game->ui.get();
    auto s2d = hud->s2d;
    if (tip) tip->remove();
    if (grosPortrait) grosPortrait->remove();
    // A blank bitmap, not attached to the HUD, lets the placing below work for a unit without a
    // portrait.
    if (!grosPortrait) grosPortrait = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0));
    auto info = ui::Dialog::getNpcInfos(target.get(), false);
    if (info.portrait) {
        auto t = info.portrait->toTile();
        // These three portraits are cut to a narrower strip at full height.
        if (target->isMob("TDalkin"))
            t = t->sub(24, 0, 80, t->height);
        else if (target->isMob("TGreatPriest"))
            t = t->sub(0, 0, 64, t->height);
        else if (target->isMob("TLieutenant"))
            t = t->sub(16, 0, 64, t->height);
        grosPortrait = rt::create<h2d::Bitmap>(t, rt::Ref<h2d::Sprite>(s2d.get()));
    }
    double W = hud->width, H = hud->height;
    int tw = grosPortrait->tile ? grosPortrait->tile->width : 0, th = grosPortrait->tile ? grosPortrait->tile->height : 0;
    grosPortrait->set_y(H - th - 28);
    // The box widens to hold its name, which ends two pixels before the side plate (17 pixels from
    // the box's right edge), up to half the HUD, past which the name is cut. A name reaching over
    // the life bar's number lowers the bar and the figures below its letters, with a row between.
    constexpr int MIN_W = 74, MIN_H = 36, PLATE_R = 17;
    // The box starts at its least size because the name has to be laid out in it before the final
    // width is known.
    auto box = hud->box(MIN_W, MIN_H, rt::Ref<h2d::Sprite>(s2d.get()));
    tip = box;
    auto name = rt::create<h2d::Text>(tactics_menu::font("extra/font/small.fnt"), box);
    name->set_textColor(0x4B3129);
    name->setPos(6, 4);
    auto bar = rt::create<ui::Bar>(ui::BarKind::Life, box);
    bar->setPos(15, 14);
    // The number's plate stands a row above the bar's frame, touching neither it nor the name.
    bar->numberY = -8;
    // For a HUD 320 wide the name may take 160 - 17 - 2 = 141 pixels.
    double room = std::floor(W * 0.5) - PLATE_R - 2;
    ui::TacticsLifeBar::fitName(*name, info.name, room);
    // Measured after the name is fitted, and with the larger of present and full life, so the
    // widest number is allowed for.
    int drop = ui::TacticsLifeBar::dropBelow(*name, *bar, std::max(target->life, target->stats().life));
    // A name 60 pixels wide needs 6 + 60 + 2 + 17 = 85. One of 30 needs 55 and keeps the minimum
    // of 74.
    int boxW = std::max(MIN_W, rt::clampToInt(std::ceil(name->x + name->get_textWidth() + 2 + PLATE_R)));
    box->set_width(boxW);
    box->set_height(MIN_H + drop);
    bar->set_y(bar->y + drop);
    auto screen = cursor->sprite->getScreenPos();
    // The box stands whole at the screen's side, its rim in view.
    if (screen->x > s2d->width * 0.5) {
        grosPortrait->set_scaleX(-1);
        // Mirroring flips the picture to the left of its origin, so the origin moves right by the
        // picture's width to bring it back into view.
        grosPortrait->set_x(tw);
        box->set_x(0);
    } else {
        grosPortrait->set_scaleX(1);
        grosPortrait->set_x(W - tw);
        box->set_x(W - boxW);
    }
    // The box is 36 + drop tall, so its lower edge stays 5 pixels above the HUD's end: with H =
    // 180 and a drop of 8, it runs from 131 to 175.
    box->set_y(H - 41 - drop);
    auto mini = tactics_menu::font("extra/font/mini.fnt");
    // Each figure starts a pixel past its 8-pixel icon, the defence's icon two past the attack's
    // figures, so that no icon covers a digit.
    hud->getIcon(ui::Icon(ui::Icon::Att), box)->setPos(6, 22 + drop);
    // The figures in the name's brown: a font's white would vanish on the box's cream.
    auto attack = hud->getText(ui::kit::str(target->stats().attack), box, mini);
    attack->setPos(15, 23 + drop);
    attack->set_textColor(0x4B3129);
    // The defence icon is placed from the measured width of the attack figure, so a longer number
    // pushes it right.
    double defX = attack->x + attack->get_textWidth() + 2;
    hud->getIcon(ui::Icon(ui::Icon::Def), box)->setPos(defX, 22 + drop);
    auto defense = hud->getText(ui::kit::str(target->stats().defense), box, mini);
    defense->setPos(defX + 9, 23 + drop);
    defense->set_textColor(0x4B3129);
    // A life of 15 out of 20 fills 0.75 of the bar. The divisor is at least 1, and a negative life
    // shows as empty.
    bar->set_value(std::max(double(target->life) / std::max(1, target->stats().life), 0.0));
    // Records the life the tip was drawn with, beside the number shown.
    tipLife = target->life;
    bar->set_text(ui::kit::str(target->life));
    // The sheet holds two plates side by side, each 10 wide: the one at 10 for the player's side,
    // the one at 0 for the others.
    auto plate = ui::resTile("ui/tacticsUI.png")->sub(target->pSide ? 10 : 0, 12, 10, 29);
    auto pb = rt::create<h2d::Bitmap>(plate, box);
    // 7 pixels of margin and the 10 of the plate make up PLATE_R, the space kept free of the name.
    // In a box of 74 the plate begins at 57.
    pb->setPos(boxW - 7 - plate->width, 0);
    auto small = portrait(*target);
    auto sp = rt::create<h2d::Bitmap>(small, box);
    int pw = small ? small->width : 0;
    // Centres the small portrait on the plate: with the plate at 57, a picture 14 wide starts at
    // 57 + 5 - 7 = 55.
    sp->setPos(pb->x + plate->width * 0.5 - pw * 0.5, 35 - plate->height);
}

}  // namespace logic
