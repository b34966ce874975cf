// The laboratory battle's rules that stand apart from a running battle: the damage rule and the
// shares of robots and party, the panel's life figure and layout by width, the electric zones'
// edges, and a controller without fighters (fight over, lock balance, ally switch refused).
#include <gtest/gtest.h>

#include "ent/l/Fighter.h"
#include "logic/LaboModeIA.h"
#include "logic/LaboUI.h"
#include "rt/Object.h"
#include "ui/ATB.h"

namespace labo_rules_test {

using ent::l::ruleDamage;

TEST(LaboRules, DamageRule) {
    struct Case {
        int attack, defense;
        double u;
        bool crit;
        double factor;
        bool ice, fire;
        int want;
    } cases[] = {
        {10, 10, 0.0, false, 1, false, false, 3},     // base 2.5, rounded up
        {10, 10, -0.2, false, 1, false, false, 2},    // the lowest spread
        {10, 10, 0.0, true, 1, false, false, 6},      // a critical 6.25 truncated to 6
        {10, 10, 0.0, false, 1.5, false, false, 4},   // the hero's blow: 3.75
        {10, 10, 0.0, false, 1, true, false, 2},      // ice armour: 1.67
        {10, 10, 0.0, false, 1, false, true, 4},      // fire power: 3.75
        {10, 10, 0.0, false, 1.5, true, true, 4},     // both with the hero's factor: 3.75
        {20, 5, 0.0, false, 1, false, false, 20},     // base 20
        {5, 30, 0.0, false, 1, false, false, 1},      // the square's floor: base 1
        {10, 10, 0.19, true, 1, false, false, 7},     // (2.975 × 2.5) = 7.44 truncated to 7
        {10, 10, 0.0, true, 2.0, false, false, 12},   // a critical total (6) at the combo's factor
    };
    for (auto& c : cases)
        EXPECT_EQ(ruleDamage(c.attack, c.defense, c.u, c.crit, c.factor, c.ice, c.fire), c.want)
            << c.attack << " " << c.defense << " " << c.u << " " << c.crit << " " << c.factor << " " << c.ice << c.fire;
}

TEST(LaboRules, SharesOfRobotsAndParty) {
    // A robot loses a tenth, rounded up: 1 to 10 take 1 life, 11 to 20 take 2.
    for (int d : {1, 5, 10}) EXPECT_EQ(ent::l::robotShare(d), 1) << d;
    for (int d : {11, 20}) EXPECT_EQ(ent::l::robotShare(d), 2) << d;
    EXPECT_EQ(ent::l::robotShare(21), 3);
    EXPECT_EQ(ent::l::robotShare(0), 0);
    // The party: the difficulty factor, rounded up.
    EXPECT_EQ(ent::l::partyShare(10, 0.7), 7);
    EXPECT_EQ(ent::l::partyShare(3, 0.7), 3);
    EXPECT_EQ(ent::l::partyShare(3, 1.3), 4);
    EXPECT_EQ(ent::l::partyShare(3, 1.0), 3);
    // A combo: two rule results at factor 2, each cut to a tenth: at least 2 for any attack of 1.
    int d1 = ruleDamage(1, 50, -0.2, false, 2, false, false), d2 = ruleDamage(1, 50, -0.2, false, 2, false, false);
    EXPECT_EQ(ent::l::robotShare(d1) + ent::l::robotShare(d2), 2);
}

TEST(LaboRules, PanelFigures) {
    EXPECT_EQ(ui::ATB::lifeText(7).utf8(), "7");
    EXPECT_EQ(ui::ATB::lifeText(0).utf8(), "0");
    EXPECT_EQ(ui::ATB::lifeText(10).utf8(), "10");
    EXPECT_EQ(ui::ATB::lifeText(120).utf8(), "120");
    auto narrow = ui::ATB::layoutFor(299), wide = ui::ATB::layoutFor(300);
    EXPECT_EQ(narrow.icone, 20);
    EXPECT_EQ(narrow.manaIcone, 11);
    EXPECT_EQ(narrow.atb, 30);
    EXPECT_EQ(wide.icone, 30);
    EXPECT_EQ(wide.manaIcone, 22);
    EXPECT_EQ(wide.atb, 20);
    EXPECT_EQ(narrow.lifeMp, 50);
    // The figures' anchor: 45 % of the panel's width on a narrow screen, 55 % on a wide one.
    EXPECT_DOUBLE_EQ((narrow.lifeMp * 0.5 + narrow.icone) / 100, 0.45);
    EXPECT_DOUBLE_EQ((wide.lifeMp * 0.5 + wide.icone) / 100, 0.55);
}

TEST(LaboRules, ControllerWithoutFighters) {
    auto ia = rt::create<logic::LaboModeIA>(rt::Value(), false);
    EXPECT_EQ(ia->timeElectric, 180);
    EXPECT_EQ(ia->lock, 0);
    // Zone edges: a zone at (8, 3) holds 8 <= x < 13 and 3 <= y < 8.
    ia->zones.push_back({8, 3});
    struct {
        double x, y;
        bool in;
    } pts[] = {{12.0, 4, true}, {13.0, 4, false}, {8.0, 3.0, true}, {7.99, 4, false}, {10, 7.99, true}, {10, 8.0, false}};
    for (auto& p : pts) EXPECT_EQ(ia->inZone(p.x, p.y), p.in) << p.x << "," << p.y;
    // With no ally and no robot the fight is over unless an action runs.
    EXPECT_TRUE(ia->isFightOver());
    EXPECT_TRUE(ia->noMonsterDying());
    // Every lock unit taken comes back.
    ia->doLock(nullptr, true);
    ia->doLock(nullptr, true);
    ia->doLock(nullptr, false);
    EXPECT_EQ(ia->lock, 1);
    ia->doLock(nullptr, false);
    EXPECT_EQ(ia->lock, 0);
    // No list open: switching allies does nothing.
    ia->switchAllies(true);
    EXPECT_TRUE(ia->waitingAllies.empty());
    EXPECT_FALSE(ia->laboUI->owner);
    ia->laboUI->remove();  // its close button leaves whatever scene a game left behind
    ia->laboUI = nullptr;
}

}  // namespace labo_rules_test
