// The gem-matching battle's powers: which the computer may use, the common use sequence and its end
// step, the allies' and the opponents' sequences, the locks, the description bar and the computer
// opponent's turn.
#include <algorithm>
#include <cmath>
#include <memory>

#include "game/Game.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h3d/Buffer.h"
#include "hxd/Res.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Graphics.h"
#include "h2d/col/Bounds.h"
#include "h2d/Scene.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Rand.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Loader.h"
#include "ui/Bar.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"
#include "ui/vq/Fighter.h"
#include "ui/vq/Level.h"
#include "ui/vq/Power.h"
#include "ui/vq/Scene.h"
#include "ui/vq/VikingQuest.h"

namespace ui::vq {

namespace {

using GemList = std::vector<rt::Ref<Cell>>;

// Gives 0 to n - 1, given a random value below 1. With n at 0 it still returns 0, which is no
// valid index into an empty list, so code that picks from a list has to make sure that it holds
// something first.
int32_t randomBelow(int32_t n) { return int32_t(hxd::Math::random() * n); }

// Random slots of the board, each gem once, until `n` are listed.
GemList randomGems(Level& l, size_t n) {
    // The loop ends only when n different gems are found, so the board must hold at least n of
    // them. Empty slots and gems already listed are simply drawn again, which leaves every gem the
    // same chance.
    GemList out;
    while (out.size() < n) {
        // Drawn one by one, the last argument's first: a call's arguments have no set order.
        int32_t y = int32_t(hxd::Math::random() * Level::H), x = int32_t(hxd::Math::random() * Level::W);
        Cell* c = l.at(x, y);
        // Gems are compared by identity, not by colour or position: two red gems are two entries,
        // the same gem drawn twice is one.
        if (c && std::none_of(out.begin(), out.end(), [c](const rt::Ref<Cell>& x) { return x.get() == c; }))
            out.push_back(rt::Ref<Cell>(c));
    }
    return out;
}

// Returns a snapshot, column by column and top row index first. It holds references, so the gems
// in it stay valid even after an explosion has taken them off the grid.
GemList gemsOf(const Level& l, CellType t) {
    GemList out;
    for (int32_t x = 0; x < Level::W; x++)
        for (int32_t y = 0; y < Level::H; y++)
            if (Cell* c = l.at(x, y); c && c->t == t) out.push_back(rt::Ref<Cell>(c));
    return out;
}

}  // namespace

// Locking switches each power off; unlocking does not switch them back on but lets refresh work it
// out from the present mana. The flag matters beyond the icons: iaTurn refreshes the opponent's
// powers at its start, and it is the flag, tested in activePowers, that still keeps them out of
// use.
bool VikingQuest::set_powerLockMob(bool v) {
    for (auto& p : mob->powers)
        if (v) p->set_active(false); else p->refresh(mob->gems);
    return powerLockMob = v;
}

// The hero's counterpart of set_powerLockMob, with the same rule: unlocking re-evaluates the
// powers against the hero's own counters.
bool VikingQuest::set_powerLockHero(bool v) {
    for (auto& p : hero->powers)
        if (v) p->set_active(false); else p->refresh(hero->gems);
    return powerLockHero = v;
}

void VikingQuest::setPowerInfo(const std::vector<rt::String>& texts) {
    // A bar already on screen wins and the new text is dropped. To change the text, call
    // unsetPowerInfo first.
    if (powerInfos) return;
    powerInfos = rt::create<h2d::Sprite>(root);
    // The scene's width is preferred, then the interface's own, then 320 when there is no
    // interface at all; the height falls back to 180 in the same way.
    int32_t W = game->ui ? (game->ui->s2d ? int32_t(game->ui->s2d->width) : game->ui->width) : 320;
    int32_t Hh = game->ui ? game->ui->height : 180;
    // The backdrop is created before the text because later children are drawn on top, yet it is
    // filled only further down, since its height depends on how the text wraps.
    auto g = rt::create<h2d::Graphics>(powerInfos);
    auto font = hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String("extra/font/small.fnt"))->toFont();
    auto t = rt::create<h2d::Text>(font, powerInfos);
    t->set_maxWidth(double(W - 4));
    // The second text is the description shown here; the first one is the title that usePower
    // writes over the board. With fewer than two texts the bar appears without words.
    if (texts.size() > 1 && !texts[1].isNull()) t->set_text(texts[1]);
    t->setPos(2, 1);
    // The bar is 9 pixels high, or as high as its text needs (a font taller than 7 pixels, a line
    // wrapped on a narrow screen), so that no line leaves the screen's bottom edge.
    int32_t barH = std::max(9, t->get_textHeight() + 2);
    g->beginFill(0x000000, 0.7);
    g->drawRect(0, 0, W, barH);
    g->endFill();
    // The bar's place is the screen's bottom edge. A HUD too low for it under the board and the
    // power columns (one 180 high leaves 3 pixels there) would have it cover the last panels and
    // the board's bottom row: it then goes to the top edge, over the arena's sky.
    double below = 0;
    // Finds the lowest edge among the board and both side panels. Bounds are taken relative to
    // root, the bar's own parent, so they compare directly with the bar's position. A panel that
    // is not attached to anything is left out.
    for (h2d::Sprite* s : {static_cast<h2d::Sprite*>(board.get()), static_cast<h2d::Sprite*>(leftSide.get()),
                           static_cast<h2d::Sprite*>(rightSide.get())})
        if (s && s->parent) below = std::max(below, s->getBounds(root.get())->yMax);
    // With a height of 180 and a 9 pixel bar the bottom place is y = 171. Panels ending at 171 or
    // higher up keep it there; panels ending at 177 send it to y = 0.
    powerInfos->setPos(0, Hh - barH >= below ? Hh - barH : 0);
}

// Clearing the reference is what allows the next setPowerInfo to build a bar. Calling this with no
// bar shown does nothing.
void VikingQuest::unsetPowerInfo() {
    if (powerInfos) powerInfos->remove();
    powerInfos = nullptr;
}

// Clears the highlight state of both sides' powers and the description, but leaves powerSelect as
// it is: a caller that wants the choice itself forgotten has to reset that too.
void VikingQuest::resetSelectedPower() {
    for (auto* side : {hero.get(), mob.get()})
        for (auto& p : side->powers) p->out();
    unsetPowerInfo();
}

// Lists the powers worth using now, in the side's own order, which matters because iaTurn takes
// the first. A power must be active, and then pass the test for its kind, which holds it back
// while its effect would be small or wasted. Kinds without a test pass as soon as they are active.
std::vector<rt::Ref<Power>> VikingQuest::activePowers(QuestSide* side) {
    std::vector<rt::Ref<Power>> out;
    if ((side == mob.get() && powerLockMob) || (side == hero.get() && powerLockHero)) return out;
    Level& l = *level;
    auto count = [&l](CellType t) { return l.typeCount(t); };
    int32_t frozen = 0;
    for (int32_t x = 0; x < Level::W; x++)
        for (int32_t y = 0; y < Level::H; y++)
            if (Cell* c = l.at(x, y); c && c->freezed) frozen++;
    // Life the opponent has lost, used below to hold healing back until there is enough to
    // restore.
    int32_t missing = mob->maxLife - mob->life;
    for (auto& p : side->powers) {
        if (!p->active) continue;
        const rt::String& k = p->kind;
        bool ok = true;
        // boss_1 turns eight random gems to snow, so it waits while the board already has more
        // than seven.
        if (k == "boss_1") ok = count(CellType::Snow) <= 7;
        else if (k == "boss_2") ok = count(CellType::Snow) >= 5;
        else if (k == "boss_3") ok = count(CellType::Snow) >= 3;
        else if (k == "mob0_2") ok = frozen >= 4;
        else if (k == "mob1_1") ok = count(CellType::BlueMana) >= 4;
        else if (k == "mob1_2") ok = mob->mana(0) != 0;
        else if (k == "mob2_1") ok = count(CellType::RedMana) >= 4;
        else if (k == "mob2_2") {
            // mob2_2 doubles damage, so it needs a factor still at 1 and a sword match to profit
            // from it. The candidates are narrowed as in iaTurn, which plays next: if some move
            // matches four or more, only such moves count. A sword match of three is then ignored
            // while a plain match of four would be played instead.
            ok = false;
            if (mob->dmgCoeff == 1) {
                auto moves = l.getMoves();
                std::vector<Move> good;
                for (auto& m : moves)
                    if (m.sum1 >= 4 || m.sum2 >= 4) good.push_back(m);
                for (auto& m : good.empty() ? moves : good)
                    if ((m.c1->t == CellType::Sword && m.sum1 >= 3) || (m.c2->t == CellType::Sword && m.sum2 >= 3)) ok = true;
            }
        } else if (k == "mob3_1") ok = !mob->fighters[0]->hasShield;
        else if (k == "mob4_1") ok = count(CellType::Gold) >= 4;
        else if (k == "mob4_2") ok = mob->mana(1) > 2 || mob->mana(1) >= hero->life;
        else if (k == "mob5_1") {
            ok = false;
            if (mob->powers.size() > 1)
                for (int32_t i = 0; i < 4; i++)
                    if (mob->mana(i) < mob->powers[1]->costAt(size_t(i)) && count(CellType(i)) >= 4) ok = true;
        } else if (k == "mob5_2") {
            int32_t s = count(CellType::Sword);
            ok = s > 2 || 4 * s >= hero->life;
        } else if (k == "mob6_2") {
            int32_t b = count(CellType::BlueMana);
            // runPower heals one life per blue gem, or two if it is frozen. With 3 blue gems the
            // opponent must miss at least 4 life, with 4 or more gems at least 5, so that little
            // of the healing is lost.
            ok = b >= 3 && (missing >= 5 || missing > b);
        } else if (k == "mob7_2") ok = missing >= 10;
        else if (k == "mob8_1") ok = std::any_of(mob->gems.begin(), mob->gems.end(), [](const rt::Ref<BigNumber>& g) { return g->value >= 10; });
        // Reached with ok still true for kinds that no branch above names.
        if (ok) out.push_back(p);
    }
    return out;
}

// Uses the selected hero power on an area of the board. The power runs first and the gems explode
// after it, because deza and vadid count the colours in the area at the moment of use.
void VikingQuest::useSetPower(const std::vector<rt::Ref<Cell>>& area) {
    // An index outside the hero's powers, such as -1 for no selection, gives a null power.
    // usePower accepts that: it then charges nothing and shows no title.
    rt::Ref<Power> p = powerSelect >= 0 && size_t(powerSelect) < hero->powers.size() ? hero->powers[size_t(powerSelect)] : nullptr;
    usePower(p, area);
    unsetPowerInfo();
    level->explode(area);
    // Whatever remains on the grid after the explosion loses the highlight and shadow of the area
    // preview; empty slots are skipped.
    for (auto& col : level->grid)
        for (auto& c : col)
            if (c) {
                c->out();
                c->set_shadow(false);
            }
    // On touch the choice is forgotten after use, so the next use needs a new one. Otherwise
    // powerSelect keeps its value.
    if (Game::TOUCH) powerSelect = -1;
}

// The common last step of a power. The side comes in as a parameter, captured when the power was
// used, so the refresh reads the counters that paid for it. The refresh has to come before
// nextPlayer hands the battle on.
void VikingQuest::endStep(const rt::Ref<Power>& p, const rt::Ref<QuestSide>& user, bool extra) {
    if (closedDown) return;
    if (p) {
        p->refresh(user->gems);
        p->over();
    }
    nextPlayer(extra);
}

void VikingQuest::allyVoice(const char* name, const char* sound) {
    // The voice plays without an owner: the sound table's per-character settings are not needed
    // by the sample.
    (void)name;
    kit::sound(sound);
}

// Throws a group of particles into the arena at (bx, by). The kind sets the spread, speed and
// life; without a tile each particle is a single pixel of the given colour. ground is a height in
// arena coordinates, not relative to by.
void VikingQuest::burst(int color, int count, double bx, double by, int kind, const rt::Ref<h2d::Tile>& tile, double ground) {
    auto t = tile ? tile : h2d::Tile::fromColor(color, 1, 1);
    auto batch = rt::create<h2d::SpriteBatch>(t, scene->arena);
    batch->blendMode = h2d::BlendMode::Alpha;
    batch->setPos(bx, by);
    struct P {
        // Movement state that the batch element itself has no place for. life counts down in units
        // of dt, and the fade starts once it drops below zero.
        rt::Ref<h2d::BatchElement> e;
        double vx, vy, life, ground;
    };
    auto list = std::make_shared<std::vector<P>>();
    for (int i = 0; i < count; i++) {
        auto e = batch->alloc(t);
        P p{e, 0, 0, 0, ground};
        switch (kind) {
            case 0:  // the freeze of "rariza"
                e->x = hxd::Math::srand(4), e->y = hxd::Math::srand(6);
                // A random lift of the green channel gives each particle its own shade although
                // they share one tile.
                e->g += hxd::Math::random() * 0.5;
                p.vx = hxd::Math::srand(1) + hxd::Math::random();
                p.vy = hxd::Math::srand(1) - 0.25;
                p.life = 30 + 30 * hxd::Math::random();
                break;
            case 1:  // shard break
                p.vx = 0.15 - 0.35 * hxd::Math::random();
                p.vy = -0.25 - 0.5 * hxd::Math::random();
                p.life = 15 + 15 * hxd::Math::random();
                break;
            case 2:  // rock debris
                p.vx = hxd::Math::srand(0.5);
                p.vy = -0.5 - 0.5 * hxd::Math::random();
                p.life = 15 + 15 * hxd::Math::random();
                break;
            default:  // meteor sparks
                e->x = hxd::Math::random() * 8 - 4, e->y = hxd::Math::random() * 12 - 6;
                e->g += hxd::Math::random();
                p.vx = hxd::Math::random() * 2 - 1 + hxd::Math::random() * 0.5;
                p.vy = hxd::Math::random() * 2 - 1 - 0.25;
                p.life = hxd::Math::random() * 30 + 30;
                break;
        }
        list->push_back(p);
    }
    // Runs on the game's queue, not the window's, so the particles finish and clean up after
    // themselves even if the window closes meanwhile. The closure owns the batch and the list,
    // which is why the list is shared rather than local.
    game->event->waitUntil([batch, list](double dt) {
        auto& l = *list;
        // No increment in the loop head: erasing moves the next particle into slot i, and stepping
        // on would skip it for this frame.
        for (size_t i = 0; i < l.size();) {
            P& p = l[i];
            p.e->x += p.vx * dt;
            p.e->y += p.vy * dt;
            // The power of dt keeps the drag independent of the frame length: two steps with dt =
            // 1 give 0.97 * 0.97 = 0.9409, the same as one step with dt = 2.
            p.vx *= std::pow(0.97, dt);
            p.vy += 0.05 * dt;
            // Element positions are relative to the batch, so its y is added before comparing with
            // the ground. A bounce keeps 60 percent of the speed: a fall of 1 becomes a rise of
            // 0.6.
            if (batch->y + p.e->y > p.ground) p.vy *= -0.6;
            p.life -= dt;
            // From full opacity the fade takes about ten units of dt, after which the element is
            // removed.
            if (p.life < 0) p.e->a -= 0.1 * dt;
            if (p.e->a <= 0) {
                p.e->remove();
                l.erase(l.begin() + long(i));
                continue;
            }
            i++;
        }
        if (!l.empty()) return false;
        // The qualified name calls the sprite's own remove directly, past any remove that
        // SpriteBatch declares.
        batch->h2d::Sprite::remove();
        return true;
    });
}

// The entry point for both sides' powers. It locks the input, charges the cost, shows the title
// and hands over to runPower, whose delayed steps finish the turn. The side is captured at the
// start because those steps run later.
void VikingQuest::usePower(const rt::Ref<Power>& p, std::optional<std::vector<rt::Ref<Cell>>> area) {
    kit::sound("sfxBank/ui/confirm.wav");
    rt::Ref<QuestSide> user = currPlayer;
    if (p) p->use();
    lock = true;
    // The cost is paid before the power runs. mob1_2, mob4_2 and mob8_1 turn a counter into
    // damage, so they work with what is left after payment: a counter of 10 with a cost of 4
    // counts as 6.
    if (p)
        for (size_t i = 0; i < user->gems.size(); i++) user->gems[i]->set_value(user->gems[i]->value - p->costAt(i));
    auto texts = p ? p->getFormattedTexts() : std::vector<rt::String>{};
    if (!texts.empty()) level->setTextAt(4, 3, texts[0], true);
    event->wait(0.15, [] { kit::sound("sfxBank/vq/power.ogg"); });
    level->breakTip = true;
    runPower(p, user, area);
}

// One branch per kind of power, each mostly scheduling later steps. The turn goes on in one of
// three ways: the branch calls end, it gives gems to the level through explode or convert, or it
// calls iaTurn so that the opponent acts again. A new branch needs exactly one of these, since two
// would pass the turn twice and none would leave the battle locked.
void VikingQuest::runPower(const rt::Ref<Power>& p, const rt::Ref<QuestSide>& user,
                           const std::optional<std::vector<rt::Ref<Cell>>>& area) {
    VikingQuest* self = this;  // window-queue steps only run while the window is open
    // Steps on the game's queue may run after the window has closed. They capture this reference
    // to keep the object alive, and test closedDown before touching the battle.
    rt::Ref<VikingQuest> keep(this);
    auto end = [self, p, user](bool extra) { self->endStep(p, user, extra); };
    auto later = [self](double s, rt::Callback<void()> f) { self->event->wait(s, std::move(f)); };
    rt::String k = p ? p->kind : rt::String("");
    Level& l = *level;
    rt::Ref<Level> lv = level;
    // Both sides need at least one fighter here, whatever the power: slot 0 is the main one, and
    // the hero's slots 1 to 3 are the allies used by deza, vadid and rariza.
    Fighter& heroF = *hero->fighters[0];
    Fighter& mobF = *mob->fighters[0];
    // Own references, so that projectiles still in flight can read a fighter's position whatever
    // becomes of the battle.
    rt::Ref<Fighter> heroRef(&heroF), mobRef(&mobF);

    if (k == "deza") {
        sleep = true;
        allyVoice("Deza", "sfxBank/powers/deza.ogg");
        // The attack's strength is the power's green cost. sleep stays set until the attack
        // reports back through its callback.
        hero->fighters[1]->attack(p->costAt(2), [self] { self->sleep = false; });
        if (area) {
            int32_t g = 0;
            for (auto& c : *area)
                if (c->t == CellType::GreenMana) g++;
            // Five life for each green gem in the area: three of them heal 15. The count works on
            // the area as it was chosen, before useSetPower explodes it.
            if (g) healing(hero.get(), 5 * g);
        }
        l.lastPlayer = nullptr;
    } else if (k == "vadid") {
        sleep = true;
        // The red gems are counted now, as the area will have exploded by the time the meteor
        // falls. Each is worth 3 damage, so four of them make a meteor of 12.
        int32_t r = 0;
        if (area)
            for (auto& c : *area)
                if (c->t == CellType::RedMana) r++;
        r *= 3;
        allyVoice("Vadid", "sfxBank/powers/vadid.ogg");
        int32_t red = p->costAt(0);
        // Two steps half a second apart: first the meteor, then the ally's own attack with the red
        // cost as its strength, which finally clears sleep.
        later(0.5, [self, r, red] {
            self->meteor(self->mob.get(), r);
            self->level->lastPlayer = nullptr;
            self->event->wait(0.5, [self, red] { self->hero->fighters[2]->attack(red, [self] { self->sleep = false; }); });
        });
    } else if (k == "rariza") {
        allyVoice("Rariza", "sfxBank/powers/rariza.ogg");
        // The attack hits for twice the blue cost, so a cost of 6 gives 12. Its callback ends the
        // turn, doing the refresh and nextPlayer itself instead of going through endStep.
        hero->fighters[3]->attack(2 * p->costAt(3), [self, keep, p, user] {
            if (self->closedDown) return;
            p->refresh(user->gems);
            self->nextPlayer(false);
        });
        game->event->wait(0.5, [self, keep, mobRef] {
            if (self->closedDown) return;
            mobRef->anim->set_colorAdd(rt::create<h3d::Vector>(0, 0.8, 1, 0));
            self->game->event->wait(0.25, [mobRef] { mobRef->anim->set_colorAdd(nullptr); });
            self->burst(0x00A3FF, 100, mobRef->x, mobRef->y - 10, 0, nullptr, mobRef->y);
            // The lock comes before the icons freeze one after another, so the opponent has no
            // usable power from this moment even though the last icon changes later.
            self->set_powerLockMob(true);
            kit::sound("sfxBank/powers/rariza_freeze_water.ogg");
            for (size_t i = 0; i < self->mob->powers.size(); i++) {
                rt::Ref<Power> mp = self->mob->powers[i];
                // The icons freeze in sequence, 0.2 s apart: the first at once, the second after
                // 0.2 s.
                self->game->event->wait(0.2 * double(i), [mp] { mp->setFreeze(); });
            }
        });
    } else if (k == "boss_1") {
        // The gems are picked when the step runs, not when the power is used, so they are taken
        // from the board as it is then.
        later(0.5, [lv] { lv->convert(randomGems(*lv, 8), CellType::Snow); });
    } else if (k == "mob1_1" || k == "mob2_1" || k == "mob4_1") {
        // The three conversions differ only in colours: blue to red, red to swords, gold to
        // yellow. All gems of the source colour change.
        CellType from = k == "mob1_1" ? CellType::BlueMana : k == "mob2_1" ? CellType::RedMana : CellType::Gold;
        CellType to = k == "mob1_1" ? CellType::RedMana : k == "mob2_1" ? CellType::Sword : CellType::YellowMana;
        later(0.5, [lv, from, to] { lv->convert(gemsOf(*lv, from), to); });
    } else if (k == "mob5_1") {
        // Colours the second power still lacks, judged after this power's cost has been paid. The
        // numbers 0 to 3 serve both as counter index and as gem type.
        std::vector<int32_t> lacking;
        for (int32_t i = 0; i < 4; i++)
            if (mob->powers.size() > 1 && mob->mana(i) < mob->powers[1]->costAt(size_t(i))) lacking.push_back(i);
        std::optional<int32_t> R;
        // The target is drawn at random among the lacking colours. If 0 and 2 are lacking and 2 is
        // drawn, and both have four gems on the board, only 0 remains as source, so the gems of
        // type 0 become type 2.
        if (!lacking.empty()) R = lacking[size_t(randomBelow(int32_t(lacking.size())))];
        std::vector<int32_t> plenty;
        for (int32_t i = 0; i < 3; i++)
            if (l.typeCount(CellType(i)) >= 4) plenty.push_back(i);
        // Blue is considered as a source only when none of the first three colours has four gems.
        if (plenty.empty() && l.typeCount(CellType::BlueMana) >= 4) plenty.push_back(3);
        // Only colours other than the target can be the source: without one nothing converts.
        std::vector<int32_t> sources;
        for (int32_t c : plenty)
            if (c != R) sources.push_back(c);
        std::optional<int32_t> V;
        if (!sources.empty()) V = sources[size_t(randomBelow(int32_t(sources.size())))];
        later(0.5, [lv, R, V] {
            // Without a target or a source the level still gets a convert call, with an empty
            // list, so this case takes the same route as a real conversion.
            if (!R || !V) lv->convert({}, CellType::RedMana);
            else lv->convert(gemsOf(*lv, CellType(*V)), CellType(*R));
        });
    } else if (k == "mob0_1") {
        later(0.7, [self, lv] {
            // Picks of unfrozen gems (a gem may be picked twice before its freeze lands); with no
            // unfrozen gem left the picks stop, so fewer gems freeze instead of the draw never ending.
            auto anyFree = [lv] {
                for (int32_t x = 0; x < Level::W; x++)
                    for (int32_t y = 0; y < Level::H; y++)
                        if (Cell* c = lv->at(x, y); c && !c->freezed) return true;
                return false;
            };
            for (int32_t n = 6; n > 0 && anyFree();) {
                // Drawn one by one, the last argument's first: a call's arguments have no set order.
                int32_t y = int32_t(hxd::Math::random() * Level::H), x = int32_t(hxd::Math::random() * Level::W);
                Cell* c = lv->at(x, y);
                if (!c || c->freezed) continue;
                rt::Ref<Cell> cell(c);
                // The delay shrinks with n, so the first pick freezes last: 0.3 s for n = 6 down
                // to 0.05 s for n = 1. All picks have landed about 1 s after the use, ahead of the
                // end step at 1.5 s.
                self->event->wait(0.05 * n, [cell] {
                    cell->freeze();
                    kit::sound("sfxBank/powers/rariza_freeze_water.ogg");
                });
                n--;
            }
        });
        later(1.5, [end] { end(false); });
    } else if (k == "boss_3") {
        later(0.5, [lv, end] {
            // Random snow gems are dropped from the list until at most three are left. With their
            // four direct neighbours that makes at most 15 gems to explode.
            GemList snow = gemsOf(*lv, CellType::Snow);
            while (snow.size() >= 4) snow.erase(snow.begin() + randomBelow(int32_t(snow.size())));
            if (snow.empty()) {
                end(false);  // nothing to explode: the turn still ends
                return;
            }
            // The neighbours go into a copy, since appending to the list being walked would
            // invalidate the loop. Positions past the board's edge rely on at returning null.
            GemList list = snow;
            for (auto& s : snow)
                for (auto [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
                    if (Cell* c = lv->at(s->x + dx, s->y + dy)) list.push_back(rt::Ref<Cell>(c));
            // A gem listed twice explodes once.
            GemList once;
            for (auto& c : list)
                if (std::find(once.begin(), once.end(), c) == once.end()) once.push_back(c);
            lv->explode(once);
        });
    } else if (k == "mob3_2") {
        // Raised at once and lowered only after the damage, so the action counts as running
        // through the half second of waiting as well.
        runningAction++;
        later(0.5, [self, lv] {
            kit::sound("sfxBank/vq/earthquake.wav");
            lv->explode(randomGems(*lv, 8));
            self->scene->shakeArena(4, 0.98);
            self->doDamage(self->hero.get(), 15);
            self->runningAction--;
        });
    } else if (k == "mob6_2") {
        later(0.5, [self, lv, end] {
            GemList blue = gemsOf(*lv, CellType::BlueMana);
            int32_t s = 0;
            // A frozen blue gem heals double: five blue gems with two frozen give 7. The sum has
            // to be taken before the explosion, while the gems still carry their frozen state.
            for (auto& c : blue) s += c->freezed ? 2 : 1;
            if (blue.empty()) {
                // With no blue gem there is no explosion to carry the turn on, so it is ended
                // here.
                end(false);
                return;
            }
            self->healing(self->mob.get(), s);
            lv->explode(blue);
        });
    } else if (k == "boss_2") {
        // The snow count is fixed at the moment of use and is both the number of snowballs and the
        // total damage. The snow itself stays on the board.
        int32_t i = l.typeCount(CellType::Snow);
        // Counts snowballs not yet arrived. It is raised when a throw is scheduled, not when it
        // starts, so it cannot reach zero while others still wait for their delay.
        auto flying = std::make_shared<int32_t>(0);
        auto tile = resTile("ui/pquest/VQhud.png")->sub(48, 368, 16, 16, -8, -8);
        for (int32_t j = 0; j < i; j++) {
            (*flying)++;
            later(hxd::Math::random() * 0.7, [self, keep, tile, flying, i, mobRef, heroRef] {
                kit::sound("sfxBank/vq/snowball_attack.wav");
                auto b = rt::create<h2d::Bitmap>(tile, self->scene->arena);
                // Drawn one by one, the last argument's first: a call's arguments have no set order.
                double dy = 10 * hxd::Math::random(), dx = 8 * hxd::Math::random();
                b->setPos(mobRef->x - 12 - dx, mobRef->y - 4 - dy);
                auto speed = std::make_shared<double>(0);
                // The snowball starts at rest and speeds up towards the hero on the left. The last
                // one to arrive deals the whole damage in a single hit: six snowballs give one hit
                // of 6.
                self->game->event->waitUntil([self, keep, b, speed, flying, i, heroRef](double dt) {
                    if (b->x < heroRef->x) {
                        b->remove();
                        if (--*flying == 0 && !self->closedDown) self->doDamage(self->hero.get(), i);
                        return true;
                    }
                    b->set_x(b->x - *speed * dt);
                    *speed += 0.3 * dt;
                    return false;
                });
            });
        }
        // One end step only, 1 s after the use: the snowballs' arrival passes no turn.
        later(1, [end] { end(false); });
    } else if (k == "mob0_2") {
        // The frozen gems are listed at 0.5 s, icicles then fall for up to half a second, and at 1
        // s the damage is dealt and the listed gems explode.
        later(0.5, [self, lv, heroRef] {
            GemList frozen;
            for (int32_t x = 0; x < Level::W; x++)
                for (int32_t y = 0; y < Level::H; y++)
                    if (Cell* c = lv->at(x, y); c && c->freezed) frozen.push_back(rt::Ref<Cell>(c));
            auto sheet = resTile("ui/pquest/givre.png");
            auto fr = sheet->split(2);
            // Moves each frame's origin by 8 pixels both ways, so that positions refer to a point
            // inside the picture and not to its corner.
            for (auto& f : fr) f->dx -= 8, f->dy -= 8;
            for (int j = 0; j < 25; j++)
                self->event->wait(hxd::Math::random() * 0.5, [self, keep = rt::Ref<VikingQuest>(self), fr, j, heroRef] {
                    // One icicle in three makes a sound, which is 9 of the 25.
                    if (j % 3 == 0) kit::sound("sfxBank/vq/pow0_2.wav");
                    auto b = rt::create<h2d::Bitmap>(fr[size_t(randomBelow(2))], self->scene->arena);
                    b->set_colorAdd(rt::create<h3d::Vector>(0, 0.2 * hxd::Math::random(), 0, 0));
                    // The start lies 50 pixels from the hero along 1.75 pi, about 35 to the right
                    // and 35 up as y grows downwards. The motion along 0.75 pi is exactly the
                    // opposite direction and so leads back to the hero.
                    b->setPos(heroRef->x + 50 * std::cos(1.75 * M_PI) + hxd::Math::srand(10) - 5,
                              heroRef->y + 50 * std::sin(1.75 * M_PI));
                    double speed = 1.5 + 2 * hxd::Math::random();
                    double stop = heroRef->y - 2 - 4 * hxd::Math::random();
                    self->game->event->waitUntil([self, keep, b, speed, stop](double dt) {
                        b->setPos(b->x + std::cos(0.75 * M_PI) * speed * dt, b->y + std::sin(0.75 * M_PI) * speed * dt);
                        if (b->y <= stop) return false;
                        b->remove();
                        if (!self->closedDown) {
                            // Drawn one by one, the last argument's first: a call's arguments have no set order.
                            int32_t py = 7 + randomBelow(2), pxx = 7 + randomBelow(2);
                            // The splinters take a single pixel from the middle of the icicle's
                            // own picture, which gives them a fitting colour.
                            auto px = b->tile->sub(pxx, py, 1, 1);
                            self->burst(0, 3, b->x, b->y, 1, px, b->y + 0.1);
                        }
                        return true;
                    });
                });
            self->event->wait(0.5, [self, lv, frozen] {
                // Two damage per frozen gem: five frozen gems give 10. With none frozen, the call
                // to endTurn below carries the turn on instead of the explosion.
                self->doDamage(self->hero.get(), 2 * int32_t(frozen.size()));
                lv->explode(frozen);
                if (frozen.empty()) lv->endTurn();
            });
        });
    } else if (k == "mob1_2") {
        scene->swapBg(resTile("ui/pquest/sceneBGdark.png"));
        // The red mana left after the cost, read now because the damage comes later, at the end of
        // the second bolt.
        int32_t e = mob->mana(0);
        double o = heroF.x, b = heroF.y;
        // Plays one lightning strip at the hero's position and removes itself at the end. row is
        // the strip's vertical offset in the sheet; four frames at 20 per second last 0.2 s.
        auto bolt = [self, o, b](int row, rt::Callback<void()> onEnd) {
            auto a = rt::create<h2d::Anim>(resTile("ui/pquest/lightningbolt.png")->sub(0, row, 128, 32)->split(4), 20.0,
                                           self->scene->arena);
            a->loop = false;
            a->setPos(o - 16, b - 32);
            // A plain pointer on purpose: the callback is stored in the animation, and a counted
            // reference inside it would keep the animation alive forever.
            h2d::Anim* ap = a.get();
            a->onAnimEnd = [ap, onEnd] {
                ap->onAnimEnd = nullptr;
                ap->remove();
                if (onEnd) onEnd();
            };
        };
        bolt(32, nullptr);
        kit::sound("sfxBank/vq/pow1_2.wav");
        scene->shakeArena();
        // Three bolts overlap at 0, 0.1 and 0.2 s, and only the second carries the effect. Its
        // damage is 3 per remaining red mana plus 8, so 4 mana give 20.
        later(0.1, [self, bolt, e, end] {
            bolt(0, [self, e, end] {
                // This runs from the animation's end and not from the window's queue, so it has to
                // test for a closed window itself.
                if (self->closedDown) return;
                self->doDamage(self->hero.get(), 3 * e + 8);
                self->setMana(self->mob.get(), 0, 0);
                self->event->wait(1.5, [end] { end(false); });
            });
        });
        later(0.2, [self, bolt] {
            // The third bolt comes together with the return of the normal background, so the
            // darkness lasts 0.2 s.
            bolt(32, nullptr);
            self->scene->swapBg(resTile("ui/pquest/sceneBG.png"));
        });
    } else if (k == "mob4_2") {
        // The fighters' places before the wind moves them; the way back below is measured against
        // these, index by index, so the fighter list must not change in between.
        std::vector<std::pair<double, double>> home;
        for (auto& f : hero->fighters) home.push_back({f->x, f->y});
        auto timer = std::make_shared<double>(60);
        game->event->waitUntil([self, keep, timer, home, end](double dt) {
            if (self->closedDown) return true;
            if (*timer > 0) {
                *timer -= dt;
                // Every step pushes each fighter left by its own random amount, which makes them
                // stagger apart instead of sliding as a block.
                for (auto& f : self->hero->fighters) f->set_x(f->x - 0.7 * hxd::Math::random() * dt);
                return false;
            }
            for (size_t i = 0; i < self->hero->fighters.size(); i++) {
                rt::Ref<Fighter> f = self->hero->fighters[i];
                double hx = home[i].first, hy = home[i].second;
                self->game->event->wait(0.2 + 0.3 * hxd::Math::random(), [f, hx, hy] {
                    // The distance to cover on the way back. The lower limit keeps the division
                    // below valid for a fighter that was not moved.
                    double d = std::max(1e-9, hx - f->x);
                    f->game->event->waitUntil([f, hx, hy, d](double dt) {
                        f->set_x(std::min(hx, f->x + 1.5 * dt));
                        // The remaining share of the way runs from 1 to 0, so the sine gives a
                        // hop: on the ground at both ends and 8 pixels up at the midpoint.
                        f->set_y(hy - 8 * std::sin(M_PI * (hx - f->x) / d));
                        if (f->x < hx) return false;
                        f->setPos(hx, hy);
                        return true;
                    });
                });
            }
            // The damage reads the yellow counter, so it has to come before the line that empties
            // it. With 5 left it is 10.
            self->doDamage(self->hero.get(), 2 * self->mob->mana(1));
            self->setMana(self->mob.get(), 1, 0);
            self->event->wait(1.5, [end] { end(false); });
            return true;
        });
        for (int j = 0; j < 50; j++)
            later(hxd::Math::random() * 0.6, [self, mobRef, heroRef] {
                kit::sound("sfxBank/vq/pow4_2.wav");
                std::vector<rt::Ref<h2d::Tile>> fr;
                if (hxd::Math::random() < 0.2) {
                    fr.push_back(h2d::Tile::fromColor(0x00CCFF, 1, 1));
                } else {
                    auto s = resTile("ui/pquest/gemSparkles.png");
                    for (int i = 0; i < 4; i++) fr.push_back(s->sub(5 * i, 15, 5, 5));
                }
                auto a = rt::create<h2d::Anim>(fr, 20.0, self->scene->arena);
                // Drawn one by one, the last argument's first: a call's arguments have no set order.
                double dy = 10 * hxd::Math::random(), dx = 30 * hxd::Math::random();
                a->setPos(mobRef->x - dx, mobRef->y - 30 - dy);
                double aim = heroRef->y - 16 * hxd::Math::random(), speed = 2 + 4 * hxd::Math::random();
                auto life = std::make_shared<double>(20 + 20 * hxd::Math::random());
                self->game->event->waitUntil([a, aim, speed, life](double dt) {
                    // The height closes a tenth of its gap to the aim per unit of dt, so the path
                    // bends quickly at first and then flattens out.
                    a->setPos(a->x - speed * dt, a->y + (aim - a->y) * 0.1 * dt);
                    *life -= dt;
                    if (*life < 0) a->alpha -= 0.1 * dt;
                    if (a->alpha > 0) return false;
                    a->remove();
                    return true;
                });
            });
    } else if (k == "mob5_2") {
        GemList swords = gemsOf(l, CellType::Sword);
        int32_t n = int32_t(swords.size());
        // No swords means no explosion and no callback, so the turn is passed on directly.
        if (n == 0) {
            lv->endTurn();
            return;
        }
        // The flight starts from the explosion's callback. n was counted beforehand, because by
        // then the swords are gone from the board. As with the snowballs, the last arrival deals
        // the damage for all: four swords give one hit of 8.
        lv->explode(swords, [self, keep, lv, n, mobRef, heroRef](bool) {
            lv->swordCount = 0;
            auto flying = std::make_shared<int32_t>(0);
            auto tile = resTile("ui/pquest/VQhud.png")->sub(19, 371, 9, 9);
            for (int32_t j = 0; j < n; j++) {
                (*flying)++;
                self->game->event->wait(hxd::Math::random() * 0.7, [self, keep, tile, flying, n, mobRef, heroRef] {
                    if (self->closedDown) return;
                    kit::sound("sfxBank/vq/sword_attack.wav");
                    auto b = rt::create<h2d::Bitmap>(tile, self->scene->arena);
                    b->set_rotation(-M_PI / 4);
                    // Drawn one by one, the last argument's first: a call's arguments have no set order.
                    double dy = 10 * hxd::Math::random(), dx = 8 * hxd::Math::random();
                    b->setPos(mobRef->x - 12 - dx, mobRef->y - 4 - dy);
                    // While glow runs from 1 to 0, about 20 units of dt, the sword hangs in place;
                    // after that it accelerates. red swaps between 0.8 and 0.2 at every step,
                    // which makes it flicker.
                    auto glow = std::make_shared<double>(1), speed = std::make_shared<double>(0);
                    auto red = std::make_shared<double>(0.8);
                    self->game->event->waitUntil([self, keep, b, glow, speed, red, flying, n, heroRef](double dt) {
                        if (b->x < heroRef->x) {
                            b->remove();
                            if (--*flying == 0 && !self->closedDown) self->doDamage(self->hero.get(), 2 * n);
                            return true;
                        }
                        b->set_x(b->x - *speed * dt);
                        double gb = 0;
                        if (*glow > 0) {
                            *glow -= 0.05 * dt;
                            gb = *glow;
                        } else {
                            *speed += 0.3 * dt;
                        }
                        *red = 1 - *red;
                        b->set_colorAdd(rt::create<h3d::Vector>(*red, gb, gb, 0));
                        return false;
                    });
                });
            }
        });
    } else if (k == "mob6_1") {
        // Draws two different columns without retrying: b comes from one value fewer and is moved
        // past a. With a = 2, a drawn 1 stays 1 and a drawn 2 becomes 3, so every other column is
        // equally likely.
        int32_t a = randomBelow(Level::W), b = randomBelow(Level::W - 1);
        if (b >= a) b++;
        GemList list;
        int32_t n = 0;
        for (int32_t col : {a, b})
            for (int32_t y = 0; y < Level::H; y++)
                if (Cell* c = l.at(col, y)) {
                    list.push_back(rt::Ref<Cell>(c));
                    // Frozen gems set the strength of the rockfall and must be counted before the
                    // columns explode.
                    if (c->freezed) n++;
                }
        lv->explode(list, [self, keep, n, heroRef](bool) {
            // Without a frozen gem no rocks fall, and the explosion is the whole effect.
            if (n == 0 || self->closedDown) return;
            self->runningAction++;
            self->event->wait(0.25, [self, n, heroRef] {
                auto sheet = resTile("ui/pquest/fall_rocks.png");
                auto fr = sheet->split(3);
                for (auto& f : fr) f->dx -= 8, f->dy -= 16;
                for (int j = 0; j < 8; j++) {
                    // The first rock uses the first picture, the next three the second, the last
                    // four the third.
                    auto r = rt::create<h2d::Bitmap>(fr[size_t(j == 0 ? 0 : j <= 3 ? 1 : 2)], self->scene->arena);
                    // Drawn one by one, the last argument's first: a call's arguments have no set order.
                    double dy = 20 * hxd::Math::random(), dx = hxd::Math::srand(8);
                    r->setPos(heroRef->x + dx, heroRef->y - 60 - dy);
                    if (hxd::Math::random() < 0.5) r->set_scaleX(-1);
                    double speed = 1.5 + hxd::Math::random(), stop = heroRef->y - randomBelow(6);
                    self->event->waitUntil([self, r, speed, stop, j, n, sheet](double dt) {
                        r->set_y(r->y + speed * dt);
                        if (r->y <= stop) return false;
                        // Drawn one by one, the last argument's first: a call's arguments have no set order.
                        int32_t py = 9 + randomBelow(4), px = 5 + randomBelow(7);
                        self->burst(0, 8, r->x, r->y, 2, sheet->sub(px, py, 1, 1), r->y + 0.1);
                        kit::sound("sfxBank/break_rock.wav");
                        r->remove();
                        // Only the first rock deals the damage and lowers runningAction, so eight
                        // rocks still make one hit: two frozen gems give 6.
                        if (j == 0) {
                            self->doDamage(self->hero.get(), 3 * n);
                            self->runningAction--;
                        }
                        return true;
                    });
                }
            });
        });
    } else if (k == "mob8_1") {
        std::vector<int32_t> cand;
        // Counters above 5 after the cost has been paid. If none is left above that, the first
        // counter is used.
        for (int32_t i = 0; i < 4; i++)
            if (mob->mana(i) > 5) cand.push_back(i);
        int32_t b = cand.empty() ? 0 : cand[size_t(randomBelow(int32_t(cand.size())))];
        auto sheet = resTile("ui/pquest/vikingbolt.png");
        // Each colour has a 32 pixel band in the sheet, flight frames in the upper half and impact
        // frames in the lower. For b = 2 these start at 64 and 80.
        auto fly = sheet->sub(0, 32 * b, 64, 16)->split(4);
        auto hit = sheet->sub(0, 32 * b + 16, 64, 16)->split(4);
        for (auto* v : {&fly, &hit})
            for (auto& f : *v) f->dx -= 8, f->dy -= 8;
        kit::sound("sfxBank/burn.wav");
        auto bolt = rt::create<h2d::Anim>(fly, 15.0, scene->arena);
        bolt->setPos(mobF.x - 12, mobF.y - 10);
        auto speed = std::make_shared<double>(0), delay = std::make_shared<double>(10);
        game->event->waitUntil([self, keep, bolt, hit, speed, delay, b, heroRef](double dt) {
            if (bolt->x < heroRef->x) {
                kit::sound("sfxBank/vq/explode.wav");
                bolt->play(hit);
                bolt->loop = false;
                h2d::Anim* bp = bolt.get();
                bolt->onAnimEnd = [bp] {
                    bp->onAnimEnd = nullptr;
                    bp->remove();
                };
                if (!self->closedDown) {
                    // The counter is read on impact and emptied right after, so the damage has to
                    // come first: 8 mana give 16.
                    self->doDamage(self->hero.get(), 2 * self->mob->mana(b));
                    self->setMana(self->mob.get(), b, 0);
                }
                return true;
            }
            bolt->set_x(bolt->x - *speed * dt);
            // The delay is tested before it is lowered, so the bolt hangs still for the first
            // eleven steps and gathers speed after them.
            if ((*delay)-- < 0) *speed += 0.25 * dt;
            return false;
        });
        later(1.5, [end] { end(false); });
    } else if (k == "mob2_2") {
        // The doubled factor also marks the power as in effect: activePowers offers mob2_2 only at
        // a factor of 1, so the iaTurn that follows does not choose it again from that list.
        mob->dmgCoeff = 2;
        auto t = std::make_shared<double>(0);
        auto on = std::make_shared<bool>(false);
        // Blinks the fighter red, switching each time more than 3 units of dt have passed, and
        // stops once the factor is no longer 2.
        event->waitUntil([self, mobRef, t, on](double dt) {
            if (self->mob->dmgCoeff != 2) return true;
            *t += dt;
            if (*t > 3) {
                *t = 0;
                *on = !*on;
                mobRef->anim->set_colorAdd(*on ? rt::create<h3d::Vector>(0.7, 0, 0, 0) : nullptr);
            }
            return false;
        });
        // The opponent acts again instead of ending the turn, so that it can play the sword match
        // this power was meant for.
        game->event->wait(1.5, [self, keep] {
            if (!self->closedDown) self->iaTurn();
        });
    } else if (k == "mob3_1") {
        later(0.5, [mobRef] {
            kit::sound("sfxBank/vq/pow3_1.wav");
            mobRef->addShield();
        });
        later(1.5, [end] { end(false); });
    } else if (k == "mob7_1") {
        // A hit of 10 that does not use up the turn: iaTurn follows after 1.5 s. The cost paid in
        // usePower is what limits repeating it.
        mobF.attack(10, [] {});
        game->event->wait(1.5, [self, keep] {
            if (!self->closedDown) self->iaTurn();
        });
    } else if (k == "mob7_2") {
        healing(mob.get(), 10);
        game->event->wait(1.5, [self, keep] {
            if (!self->closedDown) self->iaTurn();
        });
    } else {
        // Kinds without a sequence of their own, and a null power, just end the turn after a
        // second.
        later(1, [end] { end(false); });
    }
}

// Takes one action for the opponent: a power, a swap, or a shuffle when no move exists. Powers
// that leave the turn open call it again, so every call judges the board and the mana afresh.
void VikingQuest::iaTurn() {
    if (closedDown) return;
    for (auto& p : mob->powers) p->refresh(mob->gems);
    auto moves = level->getMoves();
    // Smallest total first, with equal moves kept in the level's order. The search by colour
    // further down takes the first fitting move, so this order decides between several.
    std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.sum1 + a.sum2 < b.sum1 + b.sum2; });
    std::vector<Move> good;
    for (auto& m : moves)
        if (m.sum1 >= 4 || m.sum2 >= 4) good.push_back(m);
    auto usable = activePowers(currPlayer.get());
    // Opponent 2 uses its second power whenever the first is inactive and something is usable,
    // even if a match of four is on offer.
    if (id == 2 && !mob->powers.empty() && !mob->powers[0]->active && !usable.empty() && mob->powers.size() > 1) {
        usePower(mob->powers[1]);
        return;
    }
    // For the others a match of four or more goes before any power. Only without one is the first
    // usable power played.
    if (good.empty() && !usable.empty()) {
        usePower(usable[0]);
        return;
    }
    auto& list = good.empty() ? moves : good;
    // Colours for which at least one power costs more than the opponent has, each listed once.
    std::vector<int32_t> needed;
    for (auto& p : mob->powers)
        for (size_t c = 0; c < p->cost.size(); c++)
            if (mob->mana(int32_t(c)) < p->cost[c] && std::find(needed.begin(), needed.end(), int32_t(c)) == needed.end())
                needed.push_back(int32_t(c));
    // The level wants a gem and a direction: a move from (3, 2) to (4, 2) becomes swap(3, 2, 1,
    // 0).
    auto play = [this](const Move& m) { level->swap(m.c1->x, m.c1->y, m.c2->x - m.c1->x, m.c2->y - m.c1->y); };
    if (!list.empty()) {
        // Moves a random colour to the back three times, so the opponent does not always collect
        // in the same order.
        for (int i = 0; i < 3 && !needed.empty(); i++) {
            size_t j = size_t(randomBelow(int32_t(needed.size())));
            int32_t v = needed[j];
            needed.erase(needed.begin() + long(j));
            needed.push_back(v);
        }
        for (int32_t colour : needed)
            for (auto& m : list)
                if ((int32_t(m.c1->t) == colour && m.sum1 != 0) || (int32_t(m.c2->t) == colour && m.sum2 != 0)) {
                    play(m);
                    return;
                }
    }
    // Opponent 9 turns to snow at 80 percent of its life or less: with a maximum of 100 it still
    // prefers swords at 81 and snow at 80.
    CellType pref = id == 9 && !(mob->life > 0.8 * mob->maxLife) ? CellType::Snow : CellType::Sword;
    std::vector<Move> preferred;
    for (auto& m : list)
        if ((m.c1->t == pref && m.sum1 >= 3) || (m.c2->t == pref && m.sum2 >= 3)) preferred.push_back(m);
    auto& from = preferred.empty() ? list : preferred;
    // Reached only when there is no move at all and no power was used above. The turn is kept
    // through extraTurn while the board is shuffled a second later.
    if (from.empty()) {
        level->extraTurn = true;
        level->setTextAt(4, 4, kit::text("vquest", "no_moves"));
        rt::Ref<Level> lv = level;
        rt::Ref<VikingQuest> keep(this);
        game->event->wait(1, [lv, keep] {
            if (!keep->closedDown) lv->shuffle();
        });
        return;
    }
    // A random choice among the matches of the preferred type, or among all candidates if there
    // are none.
    play(from[size_t(randomBelow(int32_t(from.size())))]);
}

}  // namespace ui::vq
