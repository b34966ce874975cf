// The ready-made states of the start of each chapter: a blank state with every progression step
// up to the requested one applied in order.
#include "game/State.h"

namespace {

// Applies the steps' changes to one state, carrying the hero level value along.
struct Builder {
    // A fresh state owned through a counted reference. The steps write straight into it, and
    // State::get hands the same object back.
    rt::Ref<State> s;
    // The whole part is the level to reach and the fraction is the share of the next level's
    // experience already earned. Steps only record it: State::get turns the last value into
    // level-ups once all the steps have run, so an earlier step's number costs nothing.
    double heroLevel = 1;

    // Leaving out time or anchor keeps what the state holds, it does not clear it. Village places
    // the hero without a time and so stays at the 1 that Intro set.
    void place(const char* level, std::optional<int32_t> time = std::nullopt, const char* anchor = nullptr) {
        s->currentLevel = level;
        if (time) s->currentTime = time;
        if (anchor) s->startAnchor = anchor;
    }
    void time(int32_t t) { s->currentTime = t; }
    // A null pointer must not reach the rt::String constructor as text, so it is turned into the
    // null string, which is also the value State::get resets the anchor to.
    void anchor(const char* a) { s->startAnchor = a ? rt::String(a) : rt::String(); }

    // A missing row, a missing column and a value that is not a number all come back as nullopt,
    // so callers can treat an item without a price or slot like an unknown item.
    std::optional<int32_t> rowInt(const rt::Value& row, const char* field) {
        if (row.isNull()) return std::nullopt;
        rt::Value v = rt::getField(row, field);
        if (!v.isNumber()) return std::nullopt;
        return v.toInt();
    }
    // Grows the list on demand: slot 3 on an empty list makes four entries, the first three null.
    // The slot must not be negative, which both callers check first. The reference is good only
    // until the next call that grows the list.
    rt::String& equipSlot(int32_t slot) {
        if (s->equip.size() <= size_t(slot)) s->equip.resize(size_t(slot) + 1);
        return s->equip[size_t(slot)];
    }
    // Adds the item free of charge and puts it on if its row names a slot. The piece worn before
    // leaves the slot but keeps its inventory entry. Entries are not merged, so giving a kind
    // twice makes two entries of quantity 1.
    void give(const char* kind) {
        s->inventory.push_back({kind, 1});
        if (auto slot = rowInt(State::services.itemRow(kind), "equip"); slot && *slot >= 0) equipSlot(*slot) = kind;
    }
    // Unlike give, this settles the gold: the new item's price is taken off, and a piece it pushes
    // out of its slot is sold back. The balance is not tested, so a step that changes gold or
    // prices has to leave enough for the purchases after it.
    void buy(const char* kind) {
        s->inventory.push_back({kind, 1});
        rt::Value row = State::services.itemRow(kind);
        rt::String replaced;
        if (auto slot = rowInt(row, "equip"); slot && *slot >= 0) {
            // Copied out before the slot is overwritten, otherwise the sale below would be of the
            // new item. It stays null when the slot was empty or the item has no slot, and then
            // nothing is sold.
            replaced = equipSlot(*slot);
            equipSlot(*slot) = kind;
        }
        if (auto price = rowInt(row, "price")) s->gold -= *price;
        if (!replaced.isNull()) {
            for (auto& e : s->inventory)
                if (e.kind == replaced) {
                    // One piece is taken from the first entry of that kind. The entry itself stays
                    // in the list even when its quantity reaches 0.
                    e.qty -= 1;
                    break;
                }
            // A fifth of the price comes back, cut toward zero: a piece priced 99 returns 19, not
            // 19.8.
            if (auto price = rowInt(State::services.itemRow(replaced), "price"))
                s->gold += rt::truncToInt(double(*price) * 0.2);
        }
    }
    // The key joins both parts with an underscore, so Intro records "MagiMachines_pre".
    void cutscene(const char* a, const char* b) { s->doneRtc->set(rt::String(a) + rt::String("_") + rt::String(b), true); }
    void flag(const char* level, const char* f, rt::Value v = true) { s->getLevel(level)->flags->set(f, v); }
    void name(const char* c) {
        rt::Value row = State::services.npcRow(c);
        // The shown name comes from the character's row. Without a row, or with a name that is not
        // a string, the key is still set, to null.
        rt::Value n = row.isNull() ? rt::Value() : rt::getField(row, "name");
        s->playerCharNames->set(c, n.isString() ? n : rt::Value());
    }
    // The enum value is a bit position, not a mask: a flag numbered 3 adds 8. Flags never set
    // before count as 0, and bits from earlier steps are kept.
    void heroFlag(EntityFlag f) { s->heroFlags = s->heroFlags.value_or(0) | (1 << int(f)); }
    // Replaces the unlock level rather than adding to it: Vadid's 1 from FCapital becomes 2 in
    // All.
    void allyPower(const char* c, int32_t u) { (*s->teamPersist)[c].unlock = u; }
    // Gives a reference into the state, so assignments through it are stored at once. It relies on
    // a new state already having its tacticsTroups.
    Troops& troops() { return *s->tacticsTroups; }
    void globalFlag(const char* g) { s->globalFlags->set(g, true); }

    void apply(Step step);
};

// Each case holds only what changes against the steps before it, so whatever a case sets is
// inherited by the later ones until one of them overwrites it. The order is that of the Step
// values, not of the cases written here. Plain assignments of gold and heroLevel cut off the
// earlier history, while += and buy build on it.
void Builder::apply(Step step) {
    switch (step) {
        case Step::Pre: place("MagiMachines", 3, "pre"); break;
        case Step::Intro:
            cutscene("MagiMachines", "pre");
            place("FirstVillageInterior", 1);
            break;
        case Step::Start: flag("FirstVillageInterior", "introDone"); break;
        case Step::Village:
            give("Sword");
            give("VillageKey");
            name("Deza");
            place("FirstVillage");
            break;
        case Step::Forest: place("Forest"); break;
        case Step::Forest2:
            s->addTeam("Deza");
            name("Hero");
            time(0);
            place("Forest");
            globalFlag("saveTuto");
            flag("Forest", "firstTime");
            heroLevel = 3;
            break;
        case Step::MPass:
            place("MountainPass");
            s->gold = 50;
            heroLevel = 4;
            break;
        case Step::Jail:
            s->gold = 200;
            place("Jail");
            heroLevel = 6;
            break;
        case Step::Col: place("Colosseum"); break;
        case Step::Sewers:
            name("Vadid");
            s->gold = 220;
            s->removeTeam("Deza");
            // Set directly because the name is given here, whereas name() would take it from the
            // character's row.
            s->playerCharNames->set("Colhero", "Super Morio");
            place("Sewers");
            break;
        case Step::Capital:
            s->gold = 360;
            give("Gravity");
            s->addTeam("Deza");
            heroFlag(EntityFlag::FCanJump);
            s->addTeam("Vadid");
            name("Vadid");
            place("Capital");
            // Half a level: State::get makes eight level-ups to reach 9, then grants half the
            // experience needed for 10.
            heroLevel = 9.5;
            break;
        case Step::Ghost:
            give("Badge");
            place("GhostForest");
            break;
        case Step::DCamp:
            s->gold = 480;
            // Survives the next line because place touches the anchor only when it is given one.
            anchor("demonCamp");
            place("WorldMap");
            heroLevel = 11.7;
            break;
        case Step::Futur:
            buy("BronzeArmor");
            buy("BronzeSword");
            // Time 2 stays in force through the steps up to MagiIsland, none of which sets one.
            // PCapital returns it to 1.
            place("Foreland", 2);
            break;
        case Step::Catacombs:
            give("GreenPotion");
            place("Catacombs");
            break;
        case Step::FCapital:
            cutscene("WorldMap", "showSmug");
            flag("NorthBridge", "brokenRockFutur");
            allyPower("Vadid", 1);
            // Discards whatever Futur's purchases left, so changes to those prices stop mattering
            // here. Library's two purchases are then paid out of this 300.
            s->gold = 300;
            place("Capital");
            heroLevel = 13;
            break;
        case Step::Library:
            buy("SmugBelt");
            buy("SmugBoots");
            place("Library");
            give("LibKey");
            flag("Capital", "girlDeal");
            break;
        case Step::WClimb:
            name("Prophet");
            place("WindvalleyClimb");
            break;
        case Step::Shoot:
            s->gold = 200;
            place("Shooter");
            heroLevel = 14.75;
            break;
        case Step::SF:
            s->gold = 650;
            place("Pyramid");
            heroLevel = 18;
            break;
        case Step::MagiIsland:
            flag("Pyramid", "gotStone");
            flag("Pyramid", "fightDone");
            cutscene("Pyramid", "welcome");
            name("Prophet");
            place("MagiIsland");
            flag("MagiIsland", "bigBoat");
            give("TimeStone");
            break;
        case Step::PCapital:
            // Takes back the flag that MagiIsland set. Steps are replayed from the start, so a
            // passing condition has to be undone by a later step, and removing the key leaves no
            // false value behind.
            s->getLevel("MagiIsland")->flags->remove("bigBoat");
            cutscene("MagiIsland", "futurToPresent");
            for (const char* f : {"sandRemoved", "puzzleSolved", "putStone2", "done"}) flag("MagiIsland", f);
            give("Boat");
            place("Capital", 1);
            s->addTeam("Rariza");
            name("Rariza");
            s->removeTeam("Vadid");
            break;
        case Step::Runner:
            flag("CapitalInterior", "introCards");
            for (const char* c : {"bear", "rat", "squirrel"}) s->cards.push_back(c);
            // SF's 650 is still untouched at this point, so the three steel pieces are paid from
            // 660, with the refunds for replaced pieces added as each is bought.
            s->gold += 10;
            for (const char* k : {"SteelSword", "SteelBelt", "SteelBoots"}) buy(k);
            place("CapitalRunner");
            break;
        case Step::Mine:
            flag("CapitalInterior", "landDone");
            place("Mine");
            break;
        case Step::Reno:
            s->gold = 600;
            place("LaboEntrance");
            flag("Mine", "plum1Dead");
            flag("Mine", "plum2Dead");
            heroLevel = 20;
            break;
        case Step::Labo:
            flag("LaboEntrance", "done");
            place("Labo");
            break;
        case Step::Act2:
            heroFlag(EntityFlag::FAct2);
            time(2);
            place("WeaponHearth");
            heroLevel = 22;
            break;
        case Step::GetVadid:
            name("Hybrid");
            cutscene("WeaponHearth", "act2");
            flag("WeaponHearth", "portal");
            give("NESPad");
            place("MagiIsland");
            break;
        case Step::Keys:
            s->addTeam("Vadid");
            time(1);
            // The time is skipped with nullopt to reach the anchor argument, keeping the 1 set
            // just above.
            place("WorldMap", std::nullopt, "capital");
            break;
        case Step::Dd:
            give("PirateFlag");
            flag("WorldMap", "openPirate");
            time(1);
            place("PirateHideout");
            anchor(nullptr);
            break;
        case Step::NCave:
            flag("PirateHideout", "comboPunch");
            flag("PirateHideout", "comboJump");
            flag("WorldMap", "pirateDestroy");
            // Added to Reno's 600, giving 1100. Vq adds 1050 more, so its Viking pieces are bought
            // out of 2150.
            s->gold += 500;
            time(0);
            place("NorthCavern");
            flag("VikingInterior", "ingeDone");
            heroLevel = 23;
            break;
        case Step::Vq:
            s->gold += 1050;
            flag("NorthCavern", "bossDone");
            // Stores the number 0 instead of the default true, so the flag exists but starts as a
            // counter-like value rather than a yes.
            flag("VikingVillage", "tournaStart", rt::Value(0));
            time(0);
            place("VikingVillage");
            for (const char* k : {"VikingArmor", "VikingSword", "VikingBoots"}) buy(k);
            heroLevel = 24;
            break;
        case Step::Sylves:
            give("SylveTear");
            time(1);
            place("SylvesForest");
            break;
        case Step::Demonia:
            time(0);
            place("Demonia0");
            give("DalkinMedal");
            break;
        case Step::Demonia1:
            time(0);
            place("Demonia1");
            flag("Demonia0", "Demonia0");
            break;
        case Step::Demonia11:
            time(0);
            place("Demonia11");
            // Fame is the total for the chapter, not a gain: Demonia2 assigns 677 again and the
            // figure does not double.
            troops().Fame = 677;
            flag("Demonia1", "Demonia1");
            break;
        case Step::Demonia2:
            time(0);
            place("Demonia2");
            troops().Fame = 677;
            flag("Demonia11", "Demonia11");
            break;
        case Step::Demonia3:
            place("Demonia3");
            troops().Fame = 1350;
            flag("Demonia2", "Demonia2");
            break;
        case Step::Demonia4:
            place("Demonia4");
            troops().Fame = 1990;
            flag("Demonia3", "Demonia3");
            break;
        case Step::Demonia5:
            place("Demonia5");
            troops().Fame = 2701;
            flag("Demonia4", "Demonia4");
            break;
        case Step::Demonia6:
            place("Demonia6");
            troops().Fame = 3407;
            troops().Demon = 1;
            troops().Catapult = 1;
            break;
        case Step::Demonia7:
            place("Demonia7");
            troops().Fame = 4000;
            // Demonia6 does not set this flag, so a state made for Demonia6 lacks it. In the same
            // way Demonia6's own flag comes only with Demonia9.
            flag("Demonia5", "Demonia5");
            break;
        case Step::Demonia8:
            place("Demonia8");
            troops().Fame = 5000;
            troops().Recruit = 9;
            troops().Demon = 1;
            flag("Demonia7", "Demonia7");
            break;
        case Step::Demonia9:
            place("Demonia9");
            troops().Fame = 7000;
            // Assigned again, so still one and not two. Recruit is not mentioned here and keeps
            // the 9 from Demonia8.
            troops().Demon = 1;
            troops().Catapult = 1;
            flag("Demonia6", "Demonia6");
            flag("Demonia8", "Demonia8");
            break;
        case Step::DemoniaEnd:
            time(0);
            place("DemoniaEnd");
            flag("Demonia9", "Demonia9");
            break;
        case Step::Wing:
            time(2);
            place("Windvalley2");
            flag("Pyramid", "gotWing");
            flag("Windvalley", "gaveWing");
            break;
        case Step::Antik:
            time(3);
            place("WorldMap");
            break;
        case Step::Glitch:
            time(2);
            place("Glitch");
            break;
        case Step::GotKeys:
            give("Wing");
            time(2);
            place("WeaponHearth");
            for (const char* k : {"MagiKey1", "MagiKey2", "MagiKey3", "MagiKey4", "MagiKey5"}) give(k);
            break;
        case Step::Act3:
            time(2);
            place("WorldMap", std::nullopt, "capital");
            heroFlag(EntityFlag::FAct3);
            heroLevel = 25;
            break;
        case Step::BigThing:
            time(1);
            place("BigThing");
            flag("BigThing", "start");
            for (const char* c : {"Deza", "Vadid", "Rariza"}) s->addTeam(c);
            break;
        case Step::Final:
            time(2);
            place("WorldMap");
            flag("WorldMap", "glitch");
            cutscene("Glitch", "enter");
            flag("Glitch", "entered");
            // Relative to Act3's 25, so 26 here and 27 after All. Changing Act3's level moves
            // both.
            heroLevel += 1;
            break;
        case Step::All:
            for (const char* k : {"LastSword", "LastArmor", "LastBoots", "LastBelt", "WingTravel"}) give(k);
            for (const char* c : {"Vadid", "Deza", "Rariza"}) allyPower(c, 2);
            heroLevel += 1;
            break;
        case Step::Shoot2:
            time(2);
            place("Shooter");
            flag("Shooter", "reboss");
            break;
        case Step::RebossDD:
            time(1);
            place("RebossDD", std::nullopt, "Start");
            flag("RebossDD", "reboss");
            break;
        case Step::ZBoss:
            flag("ZFinalBoss", "testing");
            anchor(nullptr);
            time(2);
            place("ZFinalBoss");
            // Undoes the additions of BigThing. No later step touches the team, so PBoss, SBoss,
            // KillBoss and End inherit it as it is left here.
            for (const char* c : {"Deza", "Vadid", "Rariza", "Fairy"}) s->removeTeam(c);
            s->addTeam("Hero");
            break;
        case Step::PBoss:
            time(0);
            place("PFinalBoss");
            break;
        case Step::SBoss:
            time(1);
            place("SFinalBoss");
            break;
        // Changes nothing but the level, so the hero stands where SBoss put him, at time 1. The
        // whole number leaves no experience over.
        case Step::KillBoss: heroLevel = 100; break;
        case Step::End:
            flag("FirstVillage", "foundSword");
            place("FirstVillage", 1, "ending");
            heroFlag(EntityFlag::FEnd);
            break;
    }
}

}  // namespace

// Replays each step from 0 to the requested one on a new state, then settles the level. This needs
// the Step values to run from 0 without gaps, in story order: a step inserted in the middle takes
// part in every state after it.
rt::Ref<State> State::get(Step step) {
    Builder b{rt::create<State>()};
    for (int i = 0; i <= int(step); i++) {
        // Position and anchor belong to the requested step alone. Without this reset, DCamp's
        // "demonCamp" would still be the anchor in Foreland, which Futur enters without naming
        // one.
        b.s->heroX = -1;
        b.s->startAnchor = rt::String();
        b.apply(Step(i));
    }
    int32_t n = rt::truncToInt(b.heroLevel);
    // Counting starts at 1, so a level of 3 makes two level-ups and a level of 1 makes none.
    for (int32_t i = 1; i < n; i++) services.levelUp(*b.s->level, "Hero");
    // Must follow the level-ups, as the amount needed depends on the level reached. For 14.75 with
    // 200 needed, the hero gets 150.
    b.s->level->xp = rt::truncToInt((b.heroLevel - n) * double(services.nextXPLevel(b.s->level->level)));
    // Read last, so that changes the level-ups make to the level's life are included.
    b.s->life = b.s->level->life;
    return b.s;
}
