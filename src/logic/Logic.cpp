/*
 * Carries out the game's shared rules: what the player owns, how hard a hit lands, what a kill
 * gives, and how scenes, dialogs, puzzles and battles begin and end. Persistent data is reached
 * through state(), which throws when the game has no state. Longer sequences do not block: they
 * queue closures on the game's event list with wait and waitUntil, and the closures run in later
 * frames. Such closures hold the Game pointer and often read its logic again, because the rules
 * object may be gone or replaced by then. Sequences that take control from the player lock the
 * hero first and pass the lock on or release it at their end, so a new exit path has to settle the
 * lock too.
 */
#include "logic/Logic.h"

#include "ui/vq/VikingQuest.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Drop.h"
#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/l/Ally.h"
#include "ent/t/Ally.h"
#include "game/Action.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/Texts.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Font.h"
#include "h2d/Interactive.h"
#include "h2d/HtmlText.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Rand.h"
#include "hxd/Res.h"
#include "hxd/fs/FileEntry.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "hxd/snd/Channel.h"
#include "logic/DDR.h"
#include "logic/LaboModeIA.h"
#include "logic/LogicShows.h"
#include "logic/OldGame.h"
#include "ui/enigma/Enigma06.h"
#include "ui/enigma/Enigma08.h"
#include "logic/Script.h"
#include "logic/ScriptEntity.h"
#include "logic/TacticsIA.h"
#include "ui/Banners.h"
#include "ui/Bar.h"
#include "ui/Cursor.h"
#include "ui/Dialog.h"
#include "ui/LevelUp.h"
#include "ui/MenuItems.h"
#include "ui/MenuKit.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"
#include "ui/Window.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "map/fx/Env.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace logic {

// The strings are the names under which reflection finds these members, so they must stay as they
// are when a C++ method is renamed. The volume goes in as a getter and setter pair, so that a
// write through it also reaches the playing channel.
QV_REFLECT(logic::Logic, "logic.Logic") {
    b.field("died", &Logic::died);
    b.field("event", &Logic::event);
    b.method("hasFlag", &Logic::hasFlag);
    b.method("getFlag", &Logic::getFlag);
    b.method("setFlag", &Logic::setFlag);
    b.method("unsetFlag", &Logic::unsetFlag);
    b.method("itemCount", &Logic::itemCount);
    b.method("hasItem", &Logic::hasItem);
    b.method("useItem", &Logic::useItem);
    b.method("quickAddItem", &Logic::quickAddItem);
    b.method("hasCard", &Logic::hasCard);
    b.method("quickAddCard", &Logic::quickAddCard);
    b.method("canPlayCards", &Logic::canPlayCards);
    b.method("getCompletion", &Logic::getCompletion);
    b.method("getName", &Logic::getName);
    b.method("getDamages", &Logic::getDamages);
    b.method("hasRTC", &Logic::hasRTC);
    b.method("format", &Logic::format);
    b.method("isMusic", &Logic::isMusic);
    b.method("fadeVolume", &Logic::fadeVolume);
    b.property("volume", &Logic::get_volume, &Logic::set_volume);
}

namespace logic_rules {
namespace {

using rt::String;
using rt::Value;

Value member(const Value& o, const char* name) { return cdb::member(o, name); }

// A member read by name, null when the object's class has none: entities of one kind come from
// several classes (a top-down projectile knows its owner and a bomb its make; those of other game
// styles, and plain entities, do not).
Value optionalMember(rt::Object* o, const char* name) {
    if (!o) return Value();
    rt::ClassInfo* c = o->getClass();
    if (!c || !c->member(String(name))) return Value();
    return rt::get(Value(rt::Ref<rt::Object>(o)), String(name));
}

// A null entity counts as the ENull kind. The damage rules can therefore take a missing attacker
// or target without testing for it: no case matches, attack and defence stay 0, and the result
// ends at the minimum of 1.
ent::EntityKind kindOf(const ent::Entity* e) {
    return e ? e->kind : ent::EntityKind::plain(ent::EntityKind::ENull);
}

Value monsterRow(const String& name) {
    if (!Data::monster) rt::throwError("Monster rows need the game database (data.cdb), which is not loaded");
    return Data::monster->resolve(Value(name));
}

// A table that is missing or has no row list counts as 0 rows, so a caller that divides by the
// result has to test it first, as getCompletion does.
int32_t rowCount(const rt::Ref<cdb::IndexId>& index) { return index && index->all ? int32_t(index->all->items.size()) : 0; }

// Gives null both when there is no loader and when the file does not exist, so a missing sound
// leaves the game silent instead of stopping it. Callers have to test the result before using it.
rt::Ref<hxd::res::Sound> sound(const String& path) {
    auto loader = hxd::Res::get_loader();
    if (!loader || !loader->exists(path)) return nullptr;
    return loader->loadCache<hxd::res::Sound>(path);
}

void playSfx(const char* path) {
    if (auto s = sound(String(path))) Sfx::play(s);
}

// The result is a null string when the texts are not loaded, the key is unknown, or the entry is
// not a plain string.
String text(const char* key) {
    Value v = Texts::DATA ? Texts::DATA->get(String(key)) : Value();
    return v.isString() ? v.asString() : String();
}

// The interface text of that key with every "::name::" replaced by the value of `name`. The texts
// file makes a text with such fields a function of a record, not a string: read as a plain text
// it would be lost (the item pop-up's title line was).
String fill(const char* key, std::initializer_list<std::pair<const char*, String>> values) {
    String t = ui::kit::textWith(nullptr, key, values);
    return t.isNull() ? String("") : t;
}

// The search goes on behind the inserted text, so a replacement that contains the searched string
// is not replaced again. The searched string must not be empty, since an empty one is found at
// each position and the loop would not end.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    return s;
}

// The characters format accepts between the braces of a name field: ASCII letters and digits,
// hiragana and katakana. A space or an underscore ends the run, and the field is then left in the
// text as it was written.
bool nameChar(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c >= 0x3041 && c <= 0x3093) ||
           (c >= 0x30A1 && c <= 0x30F3);
}

}  // namespace
}  // namespace logic_rules

using logic_rules::member;
using rt::String;
using rt::Value;

// ---------------------------------------------------------------------------------------------
// Life cycle

void Logic::construct() {
    volume = 1.0;
    game = Game::inst.get();
    // The random source and the drop maker are filled in only when nothing is set yet, so a
    // replacement installed before construction, such as a fixed sequence of numbers, stays in
    // force.
    if (!random) random = [] { return hxd::Math::random(); };
    if (!makeDrop)
        makeDrop = [](const Value& k, double x, double y) {
            rt::create<ent::Drop>(ent::DropKind::fromValue(k), x, y);
        };
    if (game && game->event) {
        // The hook captures the bare object pointer and does not keep it alive, so dispose has to
        // take it off the event list before the object goes. It is stored in a field because
        // removal needs the same callback that was added.
        Logic* self = this;
        updateHook_ = [self](double dt) { self->update(dt); };
        game->event->add(updateHook_);
    }
}

// Unhooks the update first, so that no frame runs on a half-cleared object, then stops the music
// and lets go of the scripts. The cleared hook and channel make a second call do nothing more.
void Logic::dispose() {
    if (game && game->event && updateHook_) game->event->remove(updateHook_);
    updateHook_ = nullptr;
    if (currentMusic) currentMusic->stop();
    currentMusic = nullptr;
    currentSound = nullptr;
    rtc = nullptr;
    event = Value();
}

// The single gate to the saved state. It throws instead of returning null, so the methods that use
// it need no test of their own, but they cannot be called before a game with a state exists.
State& Logic::state() const {
    if (!game || !game->state) rt::throwError("The rules need a game with a state");
    return *game->state;
}

// ---------------------------------------------------------------------------------------------
// Flags and inventory

rt::Ref<rt::StringMap> Logic::flagsOf(const String& key, String& name) {
    if (key.isNull()) rt::throwError("Null flag key");
    // The last dot separates the flag's name from its level, and only the part directly before
    // that dot names the level. With "World.Cave.lever" the last dot is at 10 and the one before
    // at 5, so the name is "lever" and the level "Cave". A key without a dot is all name and
    // leaves the level null.
    std::string k = key.utf8();
    size_t last = k.rfind('.');
    name = last == std::string::npos ? key : String(k.substr(last + 1).c_str());
    String level;
    if (last != std::string::npos) {
        // The search for the previous dot starts one character before the last dot. A key that
        // begins with its only dot has no such character, and the test keeps the index from
        // wrapping below zero.
        size_t before = k.rfind('.', last - 1 == std::string::npos ? 0 : last - 1);
        size_t from = last == 0 || before == std::string::npos || before >= last ? 0 : before + 1;
        level = String(k.substr(from, last - from).c_str());
    }
    rt::Ref<LevelRecord> rec = state().getLevel(level);
    // The map is made on first use, even when the caller only wants to read, so the callers can
    // use the returned map without a null test.
    if (!rec->flags) rec->flags = rt::create<rt::StringMap>();
    return rec->flags;
}

bool Logic::hasFlag(const String& key) {
    String n;
    return flagsOf(key, n)->has(n);
}

Value Logic::getFlag(const String& key) {
    String n;
    return flagsOf(key, n)->get(n);
}

// Returns true only when the stored value really changes. Setting a flag to the value it already
// holds writes nothing and gives false.
bool Logic::setFlag(const String& key, Value v) {
    String n;
    auto f = flagsOf(key, n);
    if (f->get(n).equals(v)) return false;
    f->set(n, std::move(v));
    return true;
}

bool Logic::unsetFlag(const String& key) {
    String n;
    return flagsOf(key, n)->remove(n);
}

// The hero's flags are the bits of one integer, with the flag's number as the bit position, and an
// unset mask counts as 0. With a mask of 8 the flag numbered 3 is on, since 8 shifted right by 3
// leaves 1.
bool Logic::hasHeroFlag(EntityFlag f) const { return (state().heroFlags.value_or(0) >> int(f)) & 1; }

namespace logic_rules {
namespace {
void reloadHero(Game* g) {
    // The hero is made again, so that it takes the new flags into account.
    if (g && g->hero) g->hero->reload();
}
}  // namespace
}  // namespace logic_rules

// A flag that is already on returns early, which also spares the hero a reload. The mask is
// written before the reload, because the new hero is built from it.
bool Logic::setHeroFlag(EntityFlag f) {
    if (hasHeroFlag(f)) return false;
    state().heroFlags = state().heroFlags.value_or(0) | (1 << int(f));
    logic_rules::reloadHero(game);
    return true;
}

bool Logic::unsetHeroFlag(EntityFlag f) {
    if (!hasHeroFlag(f)) return false;
    state().heroFlags = state().heroFlags.value_or(0) & ~(1 << int(f));
    logic_rules::reloadHero(game);
    return true;
}

int32_t Logic::itemCount(const String& kind) const {
    for (auto& e : state().inventory)
        if (e.kind == kind) return e.qty;
    return 0;
}

// Without a game or a state this answers false, where itemCount would throw. The amount has to be
// held by one entry, as amounts are not added up over several entries.
bool Logic::hasItem(const String& kind, int32_t qty) const {
    if (!game || !game->state) return false;
    for (auto& e : state().inventory)
        if (e.kind == kind && e.qty >= qty) return true;
    return false;
}

namespace logic_rules {
namespace {
// The list grows up to the asked slot, so slots may be filled in any order. A null id leaves the
// slot empty.
void setEquip(State& s, int32_t slot, const String& id) {
    if (s.equip.size() <= size_t(slot)) s.equip.resize(size_t(slot) + 1);
    s.equip[size_t(slot)] = id;
}
}  // namespace
}  // namespace logic_rules

// Takes the amount only when one entry holds enough of it; otherwise nothing changes and the
// result is false. An entry that reaches 0 leaves the inventory, and if that item was worn, its
// slot has to be filled again or emptied.
bool Logic::useItem(const String& kind, int32_t qty) {
    State& s = state();
    auto it = std::find_if(s.inventory.begin(), s.inventory.end(),
                           [&](const InventoryEntry& e) { return e.kind == kind && e.qty >= qty; });
    if (it == s.inventory.end()) return false;
    it->qty -= qty;
    if (it->qty != 0) return true;
    s.inventory.erase(it);
    Value row = State::services.itemRow(kind);
    Value slotV = member(row, "equip");
    if (slotV.isNull()) return true;
    int32_t slot = slotV.toInt();
    // Only the worn item needs a successor. Using up a spare piece of equipment leaves the slot
    // alone.
    if (!member(s.getEquip(slot), "id").equals(Value(kind))) return true;
    // The worn item is used up: the best remaining one of its slot replaces it.
    const char* stat = slot == 0 ? "attack" : "defense";
    // Starting from a null name lets the first candidate win even when its figure is 0. After that
    // only a strictly higher figure replaces it, so the earlier of two equal items stays. With no
    // candidate left the name is still null and the slot ends up empty.
    String best;
    int32_t bestValue = 0;
    for (auto& e : s.inventory) {
        Value r = State::services.itemRow(e.kind);
        if (!member(r, "equip").equals(Value(slot))) continue;
        int32_t v = member(r, stat).toInt();
        if (best.isNull() || v > bestValue) best = e.kind, bestValue = v;
    }
    logic_rules::setEquip(s, slot, best);
    return true;
}

// A further copy of an owned item only raises its count. The equipment is looked at just for an
// item that is new to the inventory, so a player's own choice of gear is not changed by finding a
// second copy.
bool Logic::quickAddItem(const String& id) {
    State& s = state();
    for (auto& e : s.inventory)
        if (e.kind == id) {
            e.qty++;
            return true;
        }
    s.inventory.push_back({id, 1});
    Value row = State::services.itemRow(id);
    Value slotV = member(row, "equip");
    if (slotV.isNull()) return true;
    int32_t slot = slotV.toInt();
    Value cur = s.getEquip(slot);
    // The comparison needs the figure on both items and accepts a tie, so a new sword with attack
    // 5 replaces a worn one with attack 5. One better figure is enough: higher defence wins even
    // if attack drops.
    auto better = [&](const char* f) {
        Value a = member(cur, f), b = member(row, f);
        return !a.isNull() && !b.isNull() && b.toInt() >= a.toInt();
    };
    if (cur.isNull() || better("attack") || better("defense")) logic_rules::setEquip(s, slot, id);
    return true;
}

bool Logic::hasCard(const String& id) const {
    auto& c = state().cards;
    return std::find(c.begin(), c.end(), id) != c.end();
}

// Each card is stored once and a repeat gives false. The size of the list is used as the number of
// different cards for the completion rate and the collector achievement.
bool Logic::quickAddCard(const String& id) {
    if (hasCard(id)) return false;
    state().cards.push_back(id);
    return true;
}

bool Logic::canPlayCards() { return hasFlag(String("CapitalInterior.introCards")) && !(game->heroApi && game->heroApi->isLocked()); }

// Adds up weighted shares: 55 points for the story, 15 for the cards, 10 for 30 stars, and 10 each
// for 18 points of power and 18 points of equipment. The act flag gives the 55 directly, which
// equals 30 plus five keys at 5 points, so the rate no longer depends on the keys from then on.
double Logic::getCompletion() const {
    State& s = state();
    double base = 30;
    if (hasHeroFlag(EntityFlag::FAct3))
        base = 55;
    else
        for (const char* k : {"MagiKey1", "MagiKey2", "MagiKey3", "MagiKey4", "MagiKey5"}) base += 5 * itemCount(String(k));
    int32_t rows = logic_rules::rowCount(Data::card);
    double cards = rows > 0 ? 15.0 * double(s.cards.size()) / rows : 0;
    double stars = 10.0 * itemCount(String("Star")) / 30;
    double allies = 0;
    if (s.teamPersist)
        for (const char* a : {"Deza", "Vadid", "Rariza"})
            if (auto* r = s.teamPersist->find(String(a))) {
                // An ally's unlock level of 0, 1 or 2 counts as 0, 2 or 6 units of power. A value
                // outside that range is ignored, which also keeps the index inside the table.
                static const int weights[] = {0, 2, 6};
                if (r->unlock >= 0 && r->unlock <= 2) allies += weights[r->unlock];
            }
    double power = 10.0 * (itemCount(String("Energy")) + allies) / 18;
    double equip = 10.0 *
                   (itemCount(String("Mineral")) + 5 * itemCount(String("LastSword")) + 6 * itemCount(String("LastArmor")) +
                    4 * itemCount(String("LastBoots")) + 3 * itemCount(String("LastBelt"))) /
                   18;
    // Cut down to one decimal and not rounded, so 57.38 becomes 57.3 and a nearly full rate is not
    // shown as complete.
    return std::floor((base + cards + stars + power + equip) * 10) / 10;
}

// The names of a row may hold one name per period, separated by bars. A single name is returned
// untouched, an empty text gives three question marks, and a row without a text there throws.
String Logic::getName(const Value& row) const {
    Value v = member(row, "names");
    if (!v.isString()) rt::throwError("Row without names");
    std::string t = v.asString().utf8();
    if (t.empty()) return String("???");
    std::vector<std::string> parts;
    for (size_t p = 0;;) {
        size_t q = t.find('|', p);
        parts.push_back(t.substr(p, q == std::string::npos ? std::string::npos : q - p));
        if (q == std::string::npos) break;
        p = q + 1;
    }
    if (parts.size() == 1) return v.asString();
    // The period is clamped to the names at hand: a missing or negative period takes the first
    // one, and with two names period 2 takes the second. Blanks around the chosen part are cut
    // off.
    size_t i = std::min<size_t>(size_t(std::max(0, state().currentTime.value_or(0))), parts.size() - 1);
    std::string& r = parts[i];
    size_t a = r.find_first_not_of(" \t\r\n"), b = r.find_last_not_of(" \t\r\n");
    return String(a == std::string::npos ? "" : r.substr(a, b - a + 1).c_str());
}

// ---------------------------------------------------------------------------------------------
// Damage

double Logic::getDamages() const {
    // Scales the damage the hero takes by the chosen game mode: 0.7, 1 or 1.3. A mode outside 0 to
    // 2 gives 0, and calcDamages then still deals its minimum of 1.
    static const double table[] = {0.7, 1.0, 1.3};
    int32_t m = state().gameMode.value_or(0);
    return m >= 0 && m <= 2 ? table[m] : 0;
}

// Gives the multiplier a companion's power puts on the hero's attack, by power, level and game
// style. A name or level without a figure gives 1 in style 2 and throws in the others, so a new
// power needs its own table here.
double Logic::getPowerDamageFactor(const String& power, int32_t level, ent::Entity* target) const {
    int32_t mode = game ? game->mode : 0;
    auto tk = logic_rules::kindOf(target);
    bool boss = false;
    // The bit with value 2 in the monster's flags marks a boss: flags of 3 count as one, flags of
    // 1 do not. It is read before the shortcut below, which must not apply to bosses.
    if (tk.tag == ent::EntityKind::EMob) boss = (member(logic_rules::monsterRow(tk.name), "flags").toInt() & 2) != 0;
    // In styles 1 and 3 a power hits ordinary targets a hundredfold, whatever its level. The
    // Rariza power is left out of this and goes on to its table.
    if (!boss && (mode == 1 || mode == 3) && !(power == String("Rariza"))) return 100;
    std::string p = power.isNull() ? "" : power.utf8();
    if (mode >= 0 && mode <= 3 && level >= 0 && level <= 2) {
        static const double deza[3][4] = {{3, 4, 1, 4}, {5, 7, 1, 7}, {15, 20, 1, 20}};
        static const double vadid[3][4] = {{3, 5, 1, 5}, {5, 7, 1, 7}, {15, 20, 1, 20}};
        static const double rariza[3][4] = {{0.5, 0.5, 1, 2}, {0.5, 0.5, 1, 2}, {15, 20, 1, 20}};
        // At the lowest level in style 0 a boss takes less than the table's 3: 2.5 here, and 2 for
        // the next power. Other combinations read the table by level and style.
        if (p == "Deza") return boss && level == 0 && mode == 0 ? 2.5 : deza[level][mode];
        if (p == "Vadid") return boss && level == 0 && mode == 0 ? 2 : vadid[level][mode];
        if (p == "Rariza") return rariza[level][mode];
    }
    if (mode == 2) return 1;
    rt::throwError(Value(String("Don't know getPowerAttack() for ") + (power.isNull() ? String("null") : power) +
                         String(" level ") + String(std::to_string(level).c_str()) + String(" in ") +
                         String(std::to_string(mode).c_str())));
}

// Damage is the attack A scaled by the squared ratio of half of A plus 10 to D plus 10. With A 20
// against a monster whose attack is 20, D is 5, the ratio is 15 / 15 and the hit is 20. Against a
// monster with attack 80, D is 20, the ratio 15 / 30 squares to 0.25 and the hit is 5.
int32_t Logic::calcDamages(ent::Entity* target, ent::Entity* attacker, const Value& weapon) {
    using K = ent::EntityKind;
    K ak = logic_rules::kindOf(attacker), tk = logic_rules::kindOf(target);
    State& s = state();
    HeroLevel lv = s.level.value_or(HeroLevel{});
    // Summed as floats: the figures of a row may add up past the int range.
    auto equipSum = [&](const char* f) {
        double sum = 0;
        for (int32_t slot = 0; slot < 4; slot++) sum += member(s.getEquip(slot), f).toInt();
        return sum;
    };
    double A = 0, F = 1;
    switch (ak.tag) {
        case K::EHero: A = double(lv.attack) + equipSum("attack"); break;
        case K::EMob: A = double(member(logic_rules::monsterRow(ak.name), "attack").toInt()) * mobPower; break;
        // A projectile hits with the strength of its owner, found by calling this method again
        // with the owner as attacker and the same weapon. Without an owner the attack is 0 and the
        // hit comes to the minimum of 1.
        case K::EProjectile: {
            Value owner = logic_rules::optionalMember(attacker, "owner");
            if (auto o = owner.as<ent::Entity>()) return calcDamages(target, o.get(), weapon);
            A = 0;
            break;
        }
        case K::EMisc:
            // Bombs have a fixed attack by their make, independent of the hero's level. The
            // target's defence still lowers it, and miscellaneous entities that are not bombs keep
            // an attack of 0.
            if (ak.misc == ent::MiscKind::IBomb) {
                if (logic_rules::optionalMember(attacker, "isDynamite").isTrue())
                    A = 2000;
                else if (logic_rules::optionalMember(attacker, "isPlum").isTrue())
                    A = 40;
                else
                    A = 50;
            }
            break;
        case K::EDamage: A = double(ak.value) * mobPower; break;
        case K::EPowerDamage:
            A = lv.attack;
            F = getPowerDamageFactor(ak.name, ak.value, target);
            break;
        default: break;
    }
    double D = 0;
    // Monsters have no defence figure of their own in this formula; a quarter of their attack,
    // rounded down, stands in for it. The hero's defence is the level's figure plus that of the
    // worn equipment.
    if (tk.tag == K::EMob)
        D = member(logic_rules::monsterRow(tk.name), "attack").toInt() >> 2;
    else if (tk.tag == K::EHero)
        D = double(lv.defense) + equipSum("defense");
    double R = std::pow((A + 10) * 0.5 / (D + 10), 2);
    // A plain damage value skips the defence. A value of 12 with a monster power of 1 costs 12
    // before the weapon, freeze and game mode factors.
    if (ak.tag == K::EDamage) R = 1;
    Value factor = member(weapon, "damageFactor");
    if (!factor.isNull()) F *= factor.toFloat();
    // A target whose sprite runs at a changed pace through its freeze factor takes triple damage.
    // A target without a sprite is left out of this.
    if (target && target->sprite && target->sprite->freezeFactor != 1.0) F *= 3;
    if (tk.tag == K::EHero) F *= getDamages();
    // The ratio has a floor of 0.2, so strong defence still lets a fifth of the attack through: A
    // 20 against D 100 gives 4 and not 1. The clamp keeps large float results inside the int
    // range.
    int32_t d = rt::clampToInt(std::ceil(F * (std::max(R, 0.2) * A)));
    return d <= 1 ? 1 : d;
}

// ---------------------------------------------------------------------------------------------
// Experience

int32_t Logic::getNextXPLevel(int32_t level) { return rt::clampToInt(std::pow(1.25, double(level) - 1.0) * 30.0); }

// Raises the record by one level and returns what was gained. The growth figures are the first
// entry of the first stats row for that name with a non-empty list. Without one it throws before
// the record is touched.
Logic::Gains Logic::levelUp(HeroLevel& record, const String& who) {
    Value entry;
    if (Data::stats && Data::stats->all)
        for (auto& row : Data::stats->all->items) {
            if (!member(row, "npc").equals(Value(who))) continue;
            auto list = member(row, "levelUp").as<rt::Array>();
            if (list && !list->items.empty()) {
                entry = list->items[0];
                break;
            }
        }
    if (entry.isNull()) rt::throwError(Value(who + String(" does not have stats")));
    // The price is taken at the old level, so it has to be paid before the level goes up.
    // Experience beyond the price is kept: a level 1 record with 100 pays 30 and starts level 2
    // with 70.
    record.xp -= getNextXPLevel(record.level);
    record.level += 1;
    int32_t lv = record.level - member(entry, "startLevel").toInt();
    // The generator's seed depends only on the character and the new level, so the same record
    // gets the same gains when a level is played again. The three gains draw from it in turn, and
    // changing their order would change the figures.
    int32_t seed = 0;
    std::string w = who.utf8();
    if (w == "Deza") seed = 56;
    else if (w == "Hero") seed = 43;
    else if (w == "Vadid") seed = 777;
    else if (w == "Rariza") seed = 666;
    auto r = rt::create<hxd::Rand>(seed + record.level);
    auto gain = [&](int32_t v, const char* base, const char* incr) {
        // The aimed figure is the base plus the growth per level, raised by up to 15 percent. A
        // stat of 20 aiming at 30 has a gap of 10: h is 5, and the gain is 5 plus the remainder of
        // a random number divided by 6. A stat already above the aim gains 0, and the added 1
        // keeps the divisor from being 0.
        double c = std::ceil(lv * member(entry, incr).toFloat());
        double target = std::ceil((1 + 0.15 * r->randomUnit()) * (member(entry, base).toInt() + c));
        int32_t h = rt::clampToInt(std::max(target - v, 0.0)) / 2;
        return h + r->nextInt() % (h + 1);
    };
    Gains g;
    g.att = gain(record.attack, "attackBase", "attackIncr");
    g.def = gain(record.defense, "defenseBase", "defenseIncr");
    g.life = gain(record.life, "lifeBase", "lifeIncr");
    record.attack = rt::clampToInt(double(record.attack) + g.att);
    record.defense = rt::clampToInt(double(record.defense) + g.def);
    // A level brings at least one point: if all three gains come out as 0, life takes it. This has
    // to stand before the life is added to the record.
    if (g.att == 0 && g.def == 0 && g.life == 0) g.life = 1;
    record.life = rt::clampToInt(double(record.life) + g.life);
    return g;
}

// Adds the experience and, once the price of the current level is reached, raises the record by
// one level. The fanfare and the gains window are for the hero alone; a companion's record rises
// without them.
void Logic::giveXP(const String& who, HeroLevel& record, int32_t xp) {
    int32_t needed = getNextXPLevel(record.level);
    record.xp += xp;
    if (record.xp < needed) {
        // A tactics or laboratory battle's unit of the companion takes the record's life.
        if (game->get_inTactics() || game->get_inLaboMode())
            for (auto& e : game->entities) {
                if (e->kind.tag != ent::EntityKind::ENpc || !(e->kind.name == who)) continue;
                ent::FighterBase* unit = game->get_inTactics() ? static_cast<ent::FighterBase*>(dynamic_cast<ent::t::Ally*>(e.get()))
                                                         : dynamic_cast<ent::l::Ally*>(e.get());
                if (unit) unit->life = record.life;
            }
        return;
    }
    State& s = state();
    bool labo = s.currentLevel == String("Labo") && s.currentTime.value_or(0) == 1;
    if (labo) game->isLevelingUp = true;
    Gains g = levelUp(record, who);
    if (!(who == String("Hero"))) return;
    // The hero's current life is set to the record's new figure, so a level-up also heals.
    if (game->heroApi) game->heroApi->set_life(record.life);
    if (record.level >= 30) s.unlockAch(String("lvl"));
    // The lock is noted before it is set, and closing the window gives this older value back. A
    // scene that already held the hero therefore keeps holding him after the level-up.
    bool wasLocked = game->heroApi && game->heroApi->isLocked();
    if (game->heroApi) game->heroApi->setLock(true);
    // The 3D presentation gets the gains and the earlier lock and takes over from here. The
    // sparkles and the window below belong to the other eras.
    if (Game::eraOf(s.currentTime) == Game::Futur && game->hero && game->hero->sprite)
        return shows::levelUp3d(*game, record.level, g, wasLocked);
    auto risen = shows::levelUpSparkles2d(*game);
    logic_rules::playSfx("sfxBank/levelup.ogg");
    Game* gm = game;
    int32_t level = record.level;
    // The gains window, once four of the five sparkles have risen.
    auto window = [gm, g, level, wasLocked, labo, risen] {
        gm->event->waitUntil([gm, g, level, wasLocked, labo, risen](double) {
            if (*risen < 4) return false;
            rt::create<ui::LevelUp>(level, g.att, g.def, g.life, [gm, wasLocked, labo] {
                if (gm->heroApi) gm->heroApi->setLock(wasLocked);
                if (labo) gm->isLevelingUp = false;
            });
            return true;
        });
    };
    // Outside the top-down style, in the laboratory or without a hero, no pose is played and the
    // window waits for the sparkles alone. Otherwise the pose comes first and the window is queued
    // once it ends.
    if (game->mode != Game::TopDown || labo || !game->hero) {
        window();
        return;
    }
    if (game->hero->sprite) game->hero->sprite->set_dir(9);
    game->hero->targetRotation = M_PI / 2;
    shows::playThen(*game, game->hero, String(s.currentTime.value_or(0) == 1 ? "victory" : "getItem"), 1, window);
}

// ---------------------------------------------------------------------------------------------
// Kills, drops, death

void Logic::kill(const String& kind, ent::Entity* entity, bool withXP) {
    Value row = logic_rules::monsterRow(kind);
    Value dk = member(row, "dropKind");
    int32_t xp = member(row, "xp").toInt();
    double x = 0, y = 0, z = 0;
    if (entity && entity->sprite) x = entity->sprite->x, y = entity->sprite->y, z = entity->sprite->get_z();
    // The monster's experience figure also sets the range of its gold. With withXP false only the
    // experience is zeroed, so the body still gives gold and life. An entity without a sprite
    // drops at the origin.
    drop(dk.isNull() ? std::nullopt : std::optional<int32_t>(dk.toInt()), xp, withXP ? xp : 0, x, y, z);
}

// Decides how many items fall and what each of them is. Kind 2 drops nothing, and an unlisted kind
// uses the default of one item with a life chance of 0.3 and a gold chance of 0.2.
void Logic::drop(std::optional<int32_t> dropKind, int32_t gold, int32_t xp, double x, double y, double z) {
    int32_t k = dropKind.value_or(0);
    if (k == 2) return;
    // Gives 0 to n - 1, and 0 when n is 0 or less. A gold figure of 0 or 1 therefore still works
    // further down and yields a single coin.
    auto randInt = [](int32_t n) { return n <= 0 ? 0 : int32_t(random() * n); };
    State& s = state();
    double lifeP = 0.3, goldP = 0.2;
    int32_t count = 1, each = xp;
    switch (k) {
        case 1: lifeP = 0.1, goldP = 0.05; break;
        case 3:
            lifeP = goldP = 0, count = 10 + randInt(10);
            // The experience is split over the items and rounded up, so the sum can be a little
            // higher than the figure: 45 over 12 items gives 4 each, 48 in all.
            each = rt::clampToInt(std::ceil(double(xp) / count));
            break;
        case 4: lifeP = 0, goldP = 1, count = 10 + randInt(5); break;
        case 5: lifeP = 1, goldP = 0, count = rt::clampToInt(std::ceil(s.get_maxLife() / 10.0)); break;
        case 6: lifeP = goldP = 0.3; break;
        case 7:
            lifeP = goldP = 0.3, count = 10 + randInt(10);
            // Part of the items turn into gold or life here, so the experience is shared over a
            // third of the count. With 40 points and 15 items, each item that holds experience is
            // worth 8.
            each = rt::clampToInt(std::ceil(xp / (count / 3.0)));
            break;
        case 8: lifeP = 0.3, goldP = 0; break;
        default: break;
    }
    // A weak hero finds more life. At level 6 the divisor is 20: with 20 life q is 2 and the
    // chance stays as it is, with 10 life q is 1 and it grows by half, and below 1 it doubles.
    int32_t q = rt::clampToInt(2.0 * s.life / (s.level ? s.level->level + 14.0 : 15.0));
    double t = q > 1 ? 1 : q == 1 ? 1.5 : 2.0;
    map::Level* level = game ? game->level.get() : nullptr;
    double h0 = level ? level->getHeight(x, y, z) : 0;
    bool fixed = game && game->mode == Game::Platform && s.currentTime.value_or(0) == 2;
    int32_t maxLife = s.get_maxLife();
    for (int32_t i = 0; i < count; i++) {
        double px = x, py = y;
        // In this one combination of style and period the items appear at the body itself, 0.2
        // higher, with no random spread. If the ground there differs by more than 0.4, the body's
        // own height is used.
        if (fixed) {
            py = y - 0.2;
            if (level && std::abs(level->getHeight(px, py, z) - h0) > 0.4) py = y;  // the one other place
        } else {
            // A bounded search: where every nearby spot is at another height, the body's own.
            bool found = false;
            for (int tries = 0; tries < 32 && !found; tries++) {
                // The tried spot lies within 0.25 of the body on both axes. It is accepted when
                // the ground height differs by at most 0.4, which keeps items from landing on a
                // ledge or in a pit next to the body.
                px = x + (random() - 0.5) * 0.5;
                py = y + (random() - 0.5) * 0.5;
                found = !level || std::abs(level->getHeight(px, py, z) - h0) <= 0.4;
            }
            if (!found) px = x, py = y;
        }
        // One random number decides the kind by bands: with the default chances and t at 1, below
        // 0.2 is gold, from 0.2 to 0.5 is life, and the rest is experience. Raising the life band
        // therefore takes from the experience, not from the gold.
        double S = random();
        ent::DropKind d;
        bool made = false;
        if (S < goldP) {
            d.tag = ent::DropKind::Gold;
            // A gold figure of 10 gives 1 to 9 coins. The bonus item doubles the amount after the
            // draw.
            d.amount = 1 + randInt(gold - 1);
            if (hasItem(String("GoldBonus"))) d.amount *= 2;
            made = true;
        } else if (S < goldP + t * lifeP) {
            int32_t life = game && game->heroApi ? game->heroApi->get_life() : s.life;
            // At full life a life item falls only one time in ten. A refused one is not lost: the
            // item goes on to the experience test below.
            if (life < maxLife || random() < 0.1) {
                d.tag = ent::DropKind::Life;
                made = true;
            }
        }
        // Whatever was not made gold or life becomes experience, unless the share is below 1, as
        // in kills without experience. In that case nothing falls for this item.
        if (!made && each >= 1) {
            d.tag = ent::DropKind::XP;
            d.amount = each;
            made = true;
        }
        if (made) makeDrop(d.toValue(), px, py);
    }
}

// Runs once: the flag stops a second fatal hit from counting another death or queuing another
// menu. The menu comes 1.5 seconds later, and until then the handler below closes the dialogs and
// lists that open.
void Logic::die() {
    if (died) return;
    died = true;
    state().getLevel()->deathCount++;
    Game* g = game;
    // Desaturation over 2 seconds: from the noted saturation to 0.
    if (rt::Ref<map::fx::Env> env = g->env) {
        double saturation = env->saturation;
        env->saturation = 0;
        env->play([env, saturation] { env->saturation = saturation; }, nullptr, 2.0);
    }
    // The game-over menu, once shown, is the one window the sweeper leaves.
    auto menu = rt::create<rt::Cell<rt::Ref<ui::Window>>>();
    g->event->add([g, menu](double) {
        if (!g->ui) return;
        auto& w = g->ui->windows;
        // Walks from the back and tests the index again, because closing one window may take
        // others out of the list with it.
        for (size_t i = w.size(); i-- > 0;) {
            if (i >= w.size()) continue;
            rt::Ref<ui::Window> win = w[i];
            if (win == menu->value) continue;
            if (!dynamic_cast<ui::Dialog*>(win.get()) && !dynamic_cast<ui::SelectMenu*>(win.get())) continue;
            // Cleared before the removal, so that a closed dialog does not run its continuation,
            // which could carry on a scene after the death.
            win->onEnd = nullptr;
            win->remove();
        }
        if (g->keys && g->keys->pressed.menu && g->logic) g->logic->restartAfterDeath();
    });
    g->event->wait(1.5, [g, menu] {
        if (!g->logic || !g->ui) return;
        ui::Choice go;
        go.text = logic_rules::text("death_continue");
        go.callb = [g] {
            if (g->logic) g->logic->restartAfterDeath();
        };
        auto list = g->logic->select({go});
        // The handler spares only the window in this cell, so the list has to be stored before the
        // next update or it would be swept away like the others.
        menu->value = list;
        // Beside the hero: at its side in the present era, below right in the past.
        int32_t dx = 0, dy = 0;
        Game::Era era = Game::eraOf(g->state ? g->state->currentTime : std::optional<int32_t>());
        if (g->mode == Game::TopDown && g->hero && g->hero->sprite) {
            if (era == Game::Present) {
                // The two lowest bits of the direction choose the offset: 0, 1, 2 and 3 give -16,
                // 0, 16 and 32 pixels.
                dx = (g->hero->sprite->dir & 3) * 16 - 16;
                dy = 16;
            } else if (era == Game::Past) {
                dx = 8;
                dy = 8;
            }
        }
        if (g->hero) list->setDialogMode(g->hero.get(), dx, dy);
    }, false);
}

// Heals and restarts behind the dark, so the change is not seen. The local reference keeps the
// state alive while the game restarts from it. Without an environment to fade, nothing happens.
void Logic::restartAfterDeath() {
    Game* g = game;
    if (!g->env) return;
    g->env->goto_(String("dark"), 0.5, [g] {
        if (!g->state) return;
        rt::Ref<State> s = g->state;
        s->heal();
        g->restart(s, true);
    });
}

// ---------------------------------------------------------------------------------------------
// Level changes and camera moves

void Logic::setLevel(const String& level, const String& anchor) {
    // The state has to be complete before changeLevel is called at the end. The direction is read
    // from the old hero's sprite while it is still there, and the -1 positions wipe the place he
    // had in the level he leaves.
    State& s = state();
    s.currentLevel = level;
    s.startAnchor = anchor;
    if (game->hero && game->hero->sprite) s.heroDir = game->hero->sprite->dir;
    s.heroX = -1.0;
    s.heroY = -1.0;
    game->changeLevel();
}

String Logic::gotoSound(const String& level) {
    for (const char* l : {"CapitalInterior", "Catacombs", "FirstVillageInterior", "GhostForestCave", "VikingInterior"})
        if (level == String(l)) return String("sfxBank/enter_leave.wav");
    return String("sfxBank/enter_leave_place.wav");
}

// Locks the hero, plays the sound, fades to black and changes the level in the dark. Without an
// environment the arrival happens at once, inside this call.
void Logic::goto_(const String& level, const String& anchor, rt::Callback<void()> onDone, rt::Ref<hxd::res::Sound> snd) {
    Game* g = game;
    if (g->heroApi) g->heroApi->setLock(true);
    if (!snd) snd = logic_rules::sound(gotoSound(level));
    if (snd) Sfx::play(snd);
    if (g->input) g->input->hide();
    auto arrive = [g, level, anchor, onDone] {
        if (!g->logic) return;
        g->logic->setLevel(level, anchor);
        if (g->input) g->input->resetToPreviousState();
        if (g->env && g->env->duration == 3) g->env->duration = 0.5;
        // With a callback the arrival ends here, and the delayed unlock further down is not
        // queued. Releasing the hero is then up to the callback.
        if (onDone) {
            onDone();
            return;
        }
        if (g->hero && g->hero->sprite && g->level)
            for (auto& t : g->level->triggers)
                if ((t->is(Action::RTC) || t->is(Action::Custom) || t->is(Action::Event)) &&
                    t->hit(g->hero->sprite->x, g->hero->sprite->y))
                    return;  // that trigger's handler takes over
        // The lock is set again because the level has changed since it was first taken. It is
        // released half a second after the arrival.
        if (g->heroApi) g->heroApi->setLock(true);
        g->event->wait(0.5, [g] {
            if (g->heroApi) g->heroApi->setLock(false);
        });
    };
    if (g->env)
        g->env->goto_(String("dark"), 0.5, arrive);
    else
        arrive();
}

// Moves the camera in a straight line to the target and then makes it follow that target. Without
// a camera or a target the callback still runs, at once, so a waiting scene goes on.
void Logic::scrollTo(rt::Ref<ent::Entity> target, rt::Callback<void()> onDone, double speed) {
    Game* g = game;
    if (!g->scroll || !target) {
        if (onDone) onDone();
        return;
    }
    // The camera stops following anyone during the move; otherwise the followed entity would pull
    // it back while it travels.
    g->scroll->follow = nullptr;
    auto prev = rt::create<rt::Cell<std::pair<double, double>>>();
    // A far-off starting point makes the first update count as movement. With the camera's own
    // position there, the standstill test would end the scroll before it began.
    prev->value = {-10000, -1000};
    g->event->waitUntil([g, target, onDone, speed, prev](double dt) {
        Scroll& sc = *g->scroll;
        Scroll::Point c = sc.centerRecal(target->sprite->x, target->sprite->y);
        double dx = c.x - sc.x, dy = c.y - sc.y;
        if (g->mode == Game::Platform) dy -= 1.5;
        double dist = std::hypot(dx, dy), step = speed * dt * 0.06;
        double moved = std::hypot(sc.x - prev->value.first, sc.y - prev->value.second);
        // The scroll ends when less than one step is left, or when the camera has moved less than
        // 0.001 since the last update. The second test ends it when the camera can get no closer,
        // as at the edge of a level, where the distance alone would keep it waiting.
        if (dist >= step && moved >= 0.001) {
            prev->value = {sc.x, sc.y};
            sc.set(sc.x + dx * step / dist, sc.y + dy * step / dist, sc.z);
            return false;
        }
        sc.follow = target;
        if (onDone) onDone();
        return true;
    });
}

// ---------------------------------------------------------------------------------------------
// Music

namespace logic_rules {
namespace {
// Turns the volume setting into a factor: a setting of 7 gives 0.7. Volumes given to playMusic,
// fadeVolume and set_volume are multiplied by it.
double musicScale() { return GameProps::volume("musicVolume") / 10.0; }
String pathOf(const rt::Ref<hxd::res::Sound>& s) { return s && s->entry ? s->entry->get_path() : String(); }
bool endsWith(const std::string& s, const std::string& e) { return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0; }
}  // namespace
}  // namespace logic_rules

// Asking for the track that already plays only changes its volume and does not restart it. A null
// sound ends the music: the old channel fades out and nothing replaces it.
void Logic::playMusic(const rt::Ref<hxd::res::Sound>& s, double vol, bool fade) {
    double target = vol * logic_rules::musicScale();
    if (currentMusic && s && currentMusic->sound == s) {
        if (fade)
            currentMusic->fadeTo(target, 1.0);
        else
            currentMusic->set_volume(target);
        return;
    }
    rt::Ref<hxd::snd::Channel> old = currentMusic;
    currentMusic = nullptr;
    currentSound = s;
    if (s) {
        std::string path = logic_rules::pathOf(s).utf8();
        rt::Ref<hxd::res::Sound> loopPart;
        auto loader = hxd::Res::get_loader();
        // Both intro endings are ten characters long. A path ending in "battle_intro.ogg" looks
        // for "battle_loop.ogg", and one ending in "battle-intro.ogg" for "battle.ogg". The part
        // found is queued behind the intro.
        std::string base = path.size() >= 10 ? path.substr(0, path.size() - 10) : path;
        if (loader && logic_rules::endsWith(path, "_intro.ogg"))
            loopPart = loader->loadCache<hxd::res::Sound>(String((base + "_loop.ogg").c_str()));
        else if (loader && logic_rules::endsWith(path, "-intro.ogg"))
            loopPart = loader->loadCache<hxd::res::Sound>(String((base + ".ogg").c_str()));
        // When the loop of this intro is already playing, its channel is kept and the intro is not
        // heard again. The current sound still names the intro, which is what a later request to
        // bring the music back will use.
        if (loopPart && old && old->sound == loopPart) {
            currentMusic = old;  // the loop part goes on
            return;
        }
        std::string file = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        // The credits and the opening theme play once; other tracks loop. Only the file name
        // counts, so the folder may change.
        bool loop = file != "credits.ogg" && file != "intro.ogg";
        currentMusic = s->play(loop, fade ? 0 : target);
        if (currentMusic && fade) currentMusic->fadeTo(target, 1.0);
        if (currentMusic && loopPart) currentMusic->queueSound(loopPart);
    }
    if (old) {
        // Stopped once faded out: a looping track never ends on its own.
        old->fadeTo(0, 1.0, [old] { old->stop(); });
    }
}

// Changes the channel for the moment and leaves the stored volume alone, while set_volume below
// also records the factor.
void Logic::fadeVolume(double factor) {
    if (currentMusic) currentMusic->fadeTo(factor * logic_rules::musicScale(), 1.0);
}

double Logic::set_volume(double factor) {
    volume = factor;
    if (currentMusic) currentMusic->set_volume(factor * logic_rules::musicScale());
    return factor;
}

bool Logic::isMusic(const rt::Ref<hxd::res::Sound>& s) const { return currentMusic && currentMusic->sound == s; }

// ---------------------------------------------------------------------------------------------
// Cutscenes

namespace logic_rules {
namespace {
// The level's id is part of the key, so scenes of the same name in two levels are noted
// separately.
String rtcKey(Game* g, const String& name) {
    String id = g && g->level ? member(g->level->entry, "id").asString() : String();
    return id + String("_") + name;
}
}  // namespace
}  // namespace logic_rules

bool Logic::hasRTC(const String& name) const {
    if (!game || !game->state || !game->state->doneRtc) return false;
    return game->state->doneRtc->has(logic_rules::rtcKey(game, name));
}

// Starts a cutscene at most once per level and name, and only while the hero is free; otherwise it
// returns false and changes nothing. A different scene still running is an error and throws,
// except when it belongs to the level's own script.
bool Logic::startRtc(const String& name, Value thisValue, rt::Callback<void()> onEnd) {
    Game* g = game;
    String key = logic_rules::rtcKey(g, name);
    if (g->heroApi && g->heroApi->isLocked()) return false;
    State& s = state();
    if (s.doneRtc && s.doneRtc->get(key).isTrue()) return false;
    if (rtc && rtc != g->script) rt::throwError(Value(String("Duplicate RTC ") + name + String(",") + rtc->name));
    rt::Ref<Script> script;
    String fn;
    // A method named after the scene in the level's script takes precedence. Only without one is
    // the scene's own file loaded, whose entry function is called rtc.
    if (g->script && g->script->hasMethod(String("rtc_") + name)) {
        script = g->script;
        fn = String("rtc_") + name;
    } else {
        String path = String("extra/rtc/") + name + String(".js");
        rt::Ref<hxd::res::Any> r = hxd::Res::load(path);
        script = rt::create<Script>(key, path);
        script->load(r->toText());
        fn = String("rtc");
    }
    // The running scene, its done mark and the lock are all set before the call. A script that
    // ends within the call clears them in its end callback, and setting them afterwards would
    // leave the hero locked.
    rtc = script;
    if (!s.doneRtc) s.doneRtc = rt::create<rt::StringMap>();
    s.doneRtc->set(key, Value(true));
    if (g->heroApi) g->heroApi->setLock(true);
    script->call(fn, {Value(true)},
                 [g, onEnd] {
                     // The hero is freed and the camera returned before onEnd runs, so a lock or a
                     // camera move made by onEnd is not undone here.
                     if (g->heroApi) g->heroApi->setLock(false);
                     if (g->scroll) g->scroll->follow = g->hero;
                     if (onEnd) onEnd();
                     if (g->logic) g->logic->rtc = nullptr;
                 },
                 thisValue);
    return true;
}

// Fast-forwards the running cutscene and the running event script, and tells whether there was
// anything to forward. A runner that is already fast-forwarding does not count.
bool Logic::skip() {
    // Each runner once, and not one already fast-forwarding: its loop is under way below us.
    rt::Ref<Script> runners[2] = {rtc, event.as<Script>()};
    // Both fields may hold the same script. It is dropped from the second place, so that it is not
    // resumed twice.
    if (runners[1] == runners[0]) runners[1] = nullptr;
    for (auto& r : runners)
        if (r && r->hasResume) r = nullptr;
    // The order matters: both runners are marked first, then the windows that hold the hero turn
    // their page, then the runners resume. A callback fired by a closing window thus already finds
    // its runner in fast-forward.
    for (auto& r : runners)
        if (r) r->hasResume = true;
    Game* g = Game::inst.get();
    if (g && g->ui && !g->get_inLaboMode()) {
        std::vector<rt::Ref<ui::Window>> open = g->ui->windows;  // a window may close as it turns
        for (auto& w : open)
            if (w && w->lockHero) w->scrollNext();
    }
    for (auto& r : runners)
        if (r) r->resume();
    return runners[0] || runners[1];
}

// ---------------------------------------------------------------------------------------------
// Presentation

String Logic::format(const String& text) const {
    // Replaces the arrow marks and the name fields of a text. A null text gives a visible
    // placeholder, so a lost text shows up on screen instead of failing.
    if (text.isNull()) return String("NULL?");
    std::u16string t(text.data(), size_t(text.length()));
    auto replace = [&](const std::u16string& from, char16_t to) {
        for (size_t p = t.find(from); p != std::u16string::npos; p = t.find(from, p + 1)) t.replace(p, from.size(), 1, to);
    };
    replace(u"<UP>", u'\u2191');
    replace(u"<DOWN>", u'\u2193');
    std::u16string out;
    for (size_t i = 0; i < t.size();) {
        if (t[i] == u'$' && i + 1 < t.size() && t[i + 1] == u'{') {
            size_t j = i + 2;
            while (j < t.size() && logic_rules::nameChar(t[j])) j++;
            // A field counts only with at least one allowed character and a closing brace.
            // Anything else is copied character by character. Inserted names go straight to the
            // output and are not searched for fields again.
            if (j > i + 2 && j < t.size() && t[j] == u'}') {
                std::u16string n = t.substr(i + 2, j - i - 2);
                // A small first letter is made a capital, so that ${deza} and ${Deza} ask for the
                // same name. Without a state the name itself is put into the text.
                if (n[0] >= u'a' && n[0] <= u'z') n[0] = char16_t(n[0] - 32);
                String name = game && game->state ? game->state->getName(String::fromUnits(n.data(), n.size())) : String::fromUnits(n.data(), n.size());
                out.append(name.data(), size_t(name.length()));
                i = j + 1;
                continue;
            }
        }
        out += t[i++];
    }
    return String::fromUnits(out.data(), out.size());
}

rt::Ref<rt::Object> Logic::dialog(const String& text, rt::Callback<void()> onEnd, ent::Entity* who, Value options) {
    return openDialog(text, std::move(onEnd), who, ui::DialogOptions::fromValue(options));
}

rt::Ref<ui::Dialog> Logic::openDialog(const String& text, rt::Callback<void()> onEnd, ent::Entity* who,
                                      const ui::DialogOptions& options) {
    return rt::create<ui::Dialog>(format(text), std::move(onEnd), rt::Ref<ent::Entity>(who), options);
}

String Logic::announceText(const String& formatted) {
    // A hash mark means a line break, but colour values in attributes start with one too. All of
    // them are turned into breaks first, then those directly after an opening quote of either sort
    // are turned back, so a colour such as '#808080' survives.
    std::string t = logic_rules::replaceAll(formatted.utf8(), "#", "<br/>");
    t = logic_rules::replaceAll(t, "='<br/>", "='#");
    t = logic_rules::replaceAll(t, "=\"<br/>", "=\"#");
    return String(t.c_str());
}

rt::Ref<rt::Object> Logic::announce(const String& text, rt::Callback<void()> onEnd) {
    return rt::create<ui::Announce>(announceText(format(text)), std::move(onEnd));
}

void Logic::tuto(const String& title, const String& text, rt::Callback<void()> onEnd) {
    String t = String("<img src=\"res/ui/nextCursor.png\"/><font color=\"#\">") + format(title) +
               String("</font><br/><br/>") + format(text);
    rt::create<ui::Announce>(t, std::move(onEnd));
}

rt::Ref<rt::Object> Logic::allyJoin(const String& name, rt::Callback<void()> onEnd) {
    State& s = state();
    for (const char* a : {"Deza", "Vadid", "Rariza"})
        if (name == String(a)) s.unlockAch(String(a).toLowerCase());
    logic_rules::playSfx("sfxBank/ally_join.ogg");
    String t = logic_rules::fill("team_join", {{"name", s.getName(name)}});
    // The hint about switching heroes is added only when the team has someone to switch to, and
    // its wording follows the device in use.
    if (s.team.size() > 1) {
        bool pad = game->keys && game->keys->usePad;
        t = t + String("<br/><font color='#808080'>") +
            logic_rules::text(pad ? "switch_hero_tuto_pad" : "switch_hero_tuto_keyb") + String("</font>");
    }
    return rt::create<ui::AllyJoin>(name, announceText(format(t)), std::move(onEnd));
}

// Shows the question as a dialog and, when that ends, puts it back on screen with a yes and no
// list. The cell shares the dialog with its own end callback, which is written before the dialog
// exists and so cannot capture it directly.
rt::Ref<rt::Object> Logic::ask(const String& text, rt::Callback<void(bool)> onAnswer, ent::Entity* who, bool bubble,
                               bool noFirst, std::optional<double> autoEnd) {
    Game* g = game;
    auto box = rt::create<rt::Cell<rt::Ref<ui::Window>>>();
    ui::DialogOptions options;
    options.autoEnd = autoEnd;
    auto opened = openDialog(text, [g, box, onAnswer, bubble, noFirst] {
        if (!g->logic || !box->value) return;
        rt::Ref<ui::Window> question = box->value;
        // The question stays on screen while the answers are shown.
        question->add();
        auto answer = [question, onAnswer, box](bool yes) {
            // The question's end callback is cleared before the removal, or closing it would open
            // the answers again. Emptying the cell breaks the circle between the dialog and its
            // callback, and the caller's answer comes last, when the screen is clear.
            question->onEnd = nullptr;
            question->remove();
            box->value = nullptr;
            onAnswer(yes);
        };
        ui::Choice yes, no;
        yes.text = logic_rules::text("yes");
        yes.callb = [answer] { answer(true); };
        no.text = logic_rules::text("no");
        no.isCancel = true;
        no.callb = [answer] { answer(false); };
        auto list = g->logic->select({yes, no}, 0);
        if (bubble && g->hero) {
            list->setDialogMode(g->hero.get());
            // Over the hero the answers may stand on another open speech box (a puzzle's
            // instructions at the top, the hero below them): they go above the question's box,
            // at its right end, instead.
            auto meets = [&](const ui::Window& w) {
                // Two boxes meet when they overlap on both axes. Boxes that only touch at an edge
                // do not count.
                return list->get_x() < w.get_x() + w.width && w.get_x() < list->get_x() + list->width &&
                       list->get_y() < w.get_y() + w.height && w.get_y() < list->get_y() + list->height;
            };
            bool covers = false;
            for (auto& w : g->ui->windows)
                if (w != question && w != list && dynamic_cast<ui::Dialog*>(w.get()) && meets(*w)) covers = true;
            if (covers) {
                // The right edges are lined up, and the list ends 2 pixels above the question.
                list->set_x(question->get_x() + question->width - list->width);
                list->set_y(question->get_y() - list->height - 2);
            }
        }
        // The cursor starts on the second entry, so a hasty confirm answers no.
        if (noFirst) list->curChoice = 1;
        list->coolDown = 0.25;
    }, who, options);
    box->value = opened;
    return opened;
}

// Sizes the window to its longest line and centres it. With a widest line of 60 pixels and three
// choices at 14 pixels a line, the box is 80 wide and 54 high.
rt::Ref<ui::SelectMenu> Logic::select(std::vector<ui::Choice> choices, int32_t minWidth) {
    ui::UI& hud = *game->ui;
    // This text object serves only to measure widths, so it is taken off the screen at once.
    auto measure = hud.getText();
    measure->remove();
    int32_t w = minWidth;
    for (auto& c : choices) {
        // Names are filled in before measuring, since a name may be longer than its field. The
        // count is measured with its gap, and an icon adds 8 pixels.
        c.text = format(c.text);
        String t = c.count ? c.text + String("   ") + String(std::to_string(*c.count).c_str()) : c.text;
        int32_t tw = measure->calcTextWidth(t) + (c.ico ? 8 : 0);
        w = std::max(w, tw);
    }
    // A confirm or cancel sound from the window just closed is cut off, so that it does not run
    // over the question sound.
    for (const char* s : {"sfxBank/ui/confirm.wav", "sfxBank/ui/cancel.wav"})
        if (auto snd = logic_rules::sound(String(s))) snd->stop();
    logic_rules::playSfx("sfxBank/ui/question.wav");
    int32_t lines = int32_t(choices.size());
    // The lines are 14 pixels apart: a smaller font's line height would leave the last ones out
    // of the box.
    int32_t lineH = std::max(measure->font ? measure->font->lineHeight : 0, int32_t(ui::SelectMenu::LINE));
    int32_t width = w + 20, height = lines * lineH + 12;
    auto list = rt::create<ui::SelectMenu>(width, height, std::pair<int32_t, int32_t>(width, height), std::move(choices));
    list->set_x(int((hud.s2d->width - list->width) * 0.5));
    list->set_y(int((hud.height - list->height) * 0.5));
    return list;
}

void Logic::chooseItem(rt::Callback<void(String)> onChosen) {
    for (const char* s : {"sfxBank/ui/confirm.wav", "sfxBank/ui/cancel.wav"})
        if (auto snd = logic_rules::sound(String(s))) snd->stop();
    logic_rules::playSfx("sfxBank/ui/question.wav");
    auto list = rt::create<ui::MenuItems>(true, nullptr);
    ui::MenuItems* self = list.get();
    list->onAction = [self, onChosen](String kind) {
        ui::kit::sound(kind.isNull() ? "sfxBank/ui/cancel.wav" : "sfxBank/ui/confirm.wav");
        // The list is closed from inside its own callback, and this reference keeps it alive until
        // the callback is done. The callback holds only a bare pointer, because a counted one
        // would tie the list to itself. A null kind means the choice was cancelled and is passed
        // on as such.
        rt::Ref<ui::MenuItems> keep(self);
        self->remove();
        if (onChosen) onChosen(kind);
    };
    ui::UI& hud = *game->ui;
    list->set_x((hud.s2d->width - list->width) >> 1);
    list->set_y((hud.height - list->height + 30) >> 1);
}

void Logic::quest(int32_t id, Value, rt::Callback<void(bool)> onEnd) {
    Game* g = game;
    // Refused before the pad and the HUD change: an unknown opponent leaves nothing behind.
    if (id < 0 || id >= ui::vq::VikingQuest::OPPONENTS)
        rt::throwError(Value(String("No Devede quest opponent ") + String(std::to_string(id).c_str()) + String(" (0 to 9)")));
    if (g->input) g->input->setInputState(InputState::FULLTOUCH);
    if (g->ui && g->ui->menuButton) g->ui->menuButton->set_visible(false);
    Logic* self = this;
    auto w = rt::create<ui::vq::VikingQuest>(id, [self, g, onEnd](bool won) {
        // The window is taken out of the field and kept by a local reference until this callback
        // is over. The touch state and the menu button come back before onEnd, so the caller finds
        // the normal screen.
        if (auto* q = dynamic_cast<ui::vq::VikingQuest*>(self->vquest.object())) {
            rt::Ref<ui::vq::VikingQuest> keep(q);
            q->remove();  // the window removes itself too: `remove` runs once
        }
        self->vquest = Value();
        if (g->input) g->input->setInputState(InputState::EXPLORATION);
        if (g->ui && g->ui->menuButton) g->ui->menuButton->set_visible(true);
        if (onEnd) onEnd(won);
    });
    vquest = Value(w);
}

// Builds the record the reception shows. A card borrows the icon of the general card item and gets
// its own name. The card and star texts contain the owned amount, so the item has to be added
// before this is called, as getItem does.
Value Logic::itemInfos(const String& item, const String& card) const {
    auto r = rt::create<rt::Anon>();
    if (!card.isNull()) {
        if (!Data::card) rt::throwError("Card rows need the game database (data.cdb), which is not loaded");
        Value row = Data::card->resolve(Value(card));
        r->set(String("id"), Value(String("Card")));
        r->set(String("name"), Value(format(member(row, "name").asString())));
        r->set(String("prefix"), Value(String("")));
        r->set(String("desc"), Value(logic_rules::fill("got_card_desc",
                                                       {{"count", String(std::to_string(state().cards.size()).c_str())},
                                                        {"total", String(std::to_string(logic_rules::rowCount(Data::card)).c_str())}})));
        r->set(String("icon"), member(State::services.itemRow(String("Card")), "icon"));
        return Value(r);
    }
    Value row = State::services.itemRow(item);
    if (row.isNull()) rt::throwError(Value(String("Missing item.") + item));
    for (const char* f : {"id", "name", "prefix", "desc", "icon"}) r->set(String(f), member(row, f));
    if (item == String("Star")) {
        std::string d = member(row, "desc").isString() ? member(row, "desc").asString().utf8() : "";
        // The star's text has two fields: $X becomes the number owned and $T the full count of 30.
        d = logic_rules::replaceAll(d, "$X", std::to_string(itemCount(String("Star"))));
        d = logic_rules::replaceAll(d, "$T", "30");
        r->set(String("desc"), Value(String(d.c_str())));
    }
    return Value(r);
}

bool Logic::getItem(const String& item, rt::Callback<void()> onEnd, bool announceIt, const String& card) {
    State& s = state();
    if (!card.isNull()) {
        quickAddCard(card);
        if (int32_t(s.cards.size()) == logic_rules::rowCount(Data::card)) s.unlockAch(String("collector"));
    } else {
        quickAddItem(item);
        if (item == String("Star") && itemCount(String("Star")) == 30) s.unlockAch(String("starp"));
    }
    Value info = itemInfos(item, card);
    Game* g = game;
    // Receptions can overlap. Only the first notes the hero's lock and only the last gives it
    // back: with two running, the first to end lowers the count to 1 and the hero stays held.
    // Noting it each time would record the lock set by the first.
    if (receptions++ == 0) lockBeforeReceptions = g->heroApi && g->heroApi->isLocked();
    if (g->heroApi) g->heroApi->setLock(true);
    logic_rules::playSfx("sfxBank/before_item.ogg");
    Game::Era era = Game::eraOf(s.currentTime);
    bool topDown = g->mode != Game::Platform && g->mode != Game::Brawler;
    bool boat = era == Game::Present && item == String("Boat");
    // The time on show in seconds: 5 for the boat, 3 in the 3D era and 1.5 otherwise.
    double show = boat ? 5 : era == Game::Futur ? 3 : 1.5;
    // The game's rules object, read when the reception ends (the game may have replaced it).
    auto endReception = [g] {
        // A rules object made in the meantime starts with its own count, and the test keeps that
        // count from falling below 0.
        logic::Logic* lg = g->logic.get();
        if (lg && lg->receptions > 0 && --lg->receptions == 0 && g->heroApi) g->heroApi->setLock(lg->lockBeforeReceptions);
    };
    bool platform = g->mode == Game::Platform;
    g->event->wait(1.5, [g, endReception, info, onEnd, announceIt, topDown, boat, show, era, platform] {
        auto hero = g->hero;
        // Should the hero be gone, the reception still has to be counted as ended, or the lock
        // would be held for good. The same applies at the start of the show step.
        if (!hero || !hero->sprite) return endReception();
        if (topDown) {
            hero->targetRotation = M_PI / 2;
            hero->sprite->set_dir(9);
        }
        String anim("getItem");
        double speed = 1;
        if (g->state && g->state->mainHero == String("Armor")) anim = String("run"), speed = 3;
        if (boat) anim = String("getBoat");
        // Read before the camera moves in, so that the 3D item can be handed the original
        // distance.
        double cameraDistance = g->scroll ? g->scroll->cameraDistance : 1.0;
        if (era == Game::Futur) shows::approachCamera(*g, platform);
        // The show step: the item over the hero, the pop-up, and the end after the show.
        auto showStep = [g, endReception, info, onEnd, announceIt, topDown, boat, show, era, platform, cameraDistance] {
            auto hero = g->hero;
            if (!hero || !hero->sprite) return endReception();
            logic_rules::playSfx("sfxBank/get_item.ogg");
            rt::Ref<ent::Entity> shown;
            rt::Ref<h2d::Tile> icon, sheet;
            // The sheet holds one item per row in squares of 16 pixels: row 3 starts at pixel 48.
            // The first square is the pop-up's icon, and the first four are the frames of the 2D
            // item.
            int32_t row = member(member(info, "icon"), "y").toInt();
            if (auto loader = hxd::Res::get_loader(); loader && loader->exists(String("extra/items.png"))) {
                sheet = hxd::Res::load(String("extra/items.png"))->toTile().as<h2d::Tile>();
                icon = sheet->sub(0, row * 16, 16, 16);
            }
            double dy = era == Game::Past ? -30 : -41;
            if (era == Game::Futur) {
                shown = shows::item3d(*g, member(info, "id").asString(), sheet, row, platform, cameraDistance);
            } else {
                auto frames = rt::create<rt::Array>();
                auto boatPicture = String("present/objects/boat.png");
                if (boat && hxd::Res::get_loader()->exists(boatPicture)) {
                    auto whole = hxd::Res::load(boatPicture)->toTile().as<h2d::Tile>();
                    frames->items.push_back(Value(whole->sub(0, 0, 80, 80, -40, -98)));
                } else if (sheet) {
                    for (int i = 0; i < 4; i++) frames->items.push_back(Value(sheet->sub(i * 16, row * 16, 16, 16, -13, dy)));
                }
                if (!frames->items.empty()) shown = shows::item2d(*g, frames, era == Game::Past, boat, dy, show);
            }
            g->event->wait(show, [g, endReception, shown, onEnd, topDown, boat, era] {
                // Faces the hero to the front again in the top-down styles, returns him to his
                // standing animation and ends the reception. The lock is settled before onEnd, so
                // a lock taken there stays.
                auto finish = [g, endReception, onEnd, topDown] {
                    auto hero = g->hero;
                    if (hero && topDown) {
                        hero->targetRotation = M_PI / 2;
                        if (hero->sprite) hero->sprite->set_dir(9);
                    }
                    if (hero) hero->play(String("stand"));
                    // An overlapping reception keeps the hero until it ends too.
                    endReception();
                    if (onEnd) onEnd();
                };
                if (shown) {
                    if (era == Game::Futur)
                        shown->remove();
                    else
                        shows::fadeItem2d(*g, shown);
                }
                // Only the present era has a closing animation, and not for the boat. Elsewhere
                // the end follows directly.
                if (era == Game::Present && !boat && g->hero && g->hero->sprite)
                    shows::playThen(*g, g->hero, String("getItemEnd"), 1, finish);
                else
                    finish();
            });
            if (announceIt) {
                // The prefix gets its blank only when there is one, so a name without a prefix
                // does not start with a space.
                String pre = member(info, "prefix").isString() ? member(info, "prefix").asString() : String();
                String title = logic_rules::fill(
                    "got_item",
                    {{"pre", pre.isNull() || pre.empty() ? String("") : pre + String(" ")},
                     {"name", String("<font color='#d5341e'>") + member(info, "name").asString() + String("</font>")}});
                rt::create<ui::Achieve>(icon, title, member(info, "desc").asString());
            }
        };
        // The boat appears together with its animation, which then goes on as a slow loop. For
        // other items the show waits until the hero's animation has ended.
        if (boat) {
            rt::Ref<ent::Entity> h = hero;
            shows::playThen(*g, hero, anim, speed, [h] {
                Sprite::PlayOptions o;
                o.speed = 0.5;
                h->play(String("getBoatLoop"), o);
            });
            showStep();
        } else {
            shows::playThen(*g, hero, anim, speed, showStep);
        }
    });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Enigmas

int32_t Logic::enigmaMove(int32_t c, Move m, int32_t cols, int32_t n) {
    // Moves on a grid of n points in rows of cols, wrapping at the edges. With 3 columns and 6
    // points, right from 2 gives 0, left from 3 gives 5, down from 4 gives 1 and up from 1 gives
    // 4. With fewer than 2 columns, left and right run through the whole list. The arithmetic
    // expects full rows.
    switch (m) {
        case Move::Right:
            c++;
            if (cols >= 2 && c % cols == 0) c -= cols;
            return n == 0 ? 0 : c % n;
        case Move::Left:
            if (cols >= 2 && c % cols == 0) return c + cols - 1;
            c--;
            return c < 0 ? c + n : c;
        case Move::Down: return n == 0 ? 0 : (c + cols) % n;
        case Move::Up: c -= cols; return c < 0 ? c + n : c;
    }
    return c;
}

namespace enigma_reveal {
namespace {

// The reveal after a puzzle: a black veil, four pictures in turn (the last two telling success
// or failure), the last held 1.5 seconds, then everything fades and the music comes back.
struct Reveal {
    Game* g = nullptr;
    bool success = false;
    int step = 0;
    double timer = 0;
    rt::Ref<h2d::Bitmap> black, image;
    rt::Ref<hxd::res::Sound> music;
    rt::Callback<void(bool)> onEnd;
    bool touchState = false;  // the puzzle's touch state, given back at the end

    void show(const char* path) {
        if (image) image->remove();
        image = rt::create<h2d::Bitmap>(ui::resTile(path));
        g->ui->s2d->add(image, 10);
        image->alpha = 0;
        centre(1);
    }
    void centre(double scale) {
        image->setScale(scale);
        auto& s2d = *g->ui->s2d;
        image->setPos((s2d.width - scale * image->tile->width) * 0.5, (s2d.height - scale * image->tile->height) * 0.5);
    }
    // One update; true once the reveal is over.
    bool update(double t) {
        // Odd steps fade a picture in, even ones fade it out and bring the next, and one update
        // does at most one step. The start zoom of each picture is found by half the step number:
        // step 3 takes the second entry, 1.1.
        static const double zoom[] = {1, 1.1, 1.1, 1.2};
        switch (step) {
            case 0:
                // The veil is opaque at 1, but the value runs on to 2, which holds the black for a
                // while. The puzzle is cleared only then, so its disappearance is not seen.
                black->alpha += 0.03 * t;
                if (!(black->alpha > 2)) return false;
                if (g->logic) g->logic->enigmaClear();
                sound("sfxBank/ui/enigma_tick.ogg");
                show("extra/enigma/zido01.png");
                break;
            case 1: case 3: case 5: case 7: {
                // The picture comes out of pure white: the added colour is 1 at the start and 0
                // when the opacity reaches 1. Running on to 1.5 keeps it in full view before the
                // next step.
                image->alpha += 0.08 * t;
                double d = std::min(image->alpha, 1.0);
                auto add = rt::create<h3d::Vector>(1 - d, 1 - d, 1 - d, 0);
                image->set_colorAdd(add);
                double z = zoom[step / 2];
                // Shrinks the picture from its start zoom to 1 as it appears: with 1.2 the scale
                // is 1.2 at d 0, 1.1 at d 0.5 and 1 at d 1.
                centre(z - d * (z - 1));
                if (!(image->alpha > 1.5)) return false;
                break;
            }
            case 2: case 4: case 6:
                image->alpha -= 0.08 * t;
                if (!(image->alpha < 0)) return false;
                if (step == 6) {
                    sound(success ? "sfxBank/ui/enigma_win.ogg" : "sfxBank/ui/enigma_loose.ogg");
                    show(success ? "extra/enigma/zido04correct.png" : "extra/enigma/zido04incorrect.png");
                } else {
                    sound("sfxBank/ui/enigma_tick.ogg");
                    show(step == 2 ? "extra/enigma/zido02.png"
                                   : success ? "extra/enigma/zido03correct.png" : "extra/enigma/zido03incorrect.png");
                }
                break;
            case 8:
                // Updates are counted in sixtieths of a second, so dividing by 60 makes the limit
                // 1.5 seconds.
                timer += t / 60;
                if (!(timer > 1.5)) return false;
                break;
            default:
                // Both fade at the same rate, but the veil starts above 2 and the picture near
                // 1.5, so the picture is gone first and the level shows last. Music and touch
                // state come back before the result is reported.
                image->alpha -= 0.05 * t;
                black->alpha -= 0.05 * t;
                if (!(black->alpha < 0)) return false;
                black->remove();
                image->remove();
                if (g->logic) g->logic->playMusic(music);
                if (touchState && g->input) g->input->rollbackInputState();
                if (onEnd) onEnd(success);
                return true;
        }
        step++;
        return false;
    }
    static void sound(const char* path) { logic_rules::playSfx(path); }
};

}  // namespace
}  // namespace enigma_reveal

// What an enigma holds while it runs: its window, picture, veil and back button, whether it put
// the touch pad in its full-touch state (to give the previous one back) and whether it slid the
// HUD's status panel away (to bring it back).
struct Logic::EnigmaParts {
    rt::Ref<ui::Dialog> box;
    rt::Ref<h2d::Sprite> veil, picture, back;
    bool touchState = false, statusHidden = false;
};

// Undoes what a puzzle changed on screen and does nothing without one, so it can be called at any
// point. The marks tell what really was changed: a status panel that was already hidden is not
// shown by it.
void Logic::enigmaClear() {
    if (!enigma_) return;
    if (enigma_->touchState && game && game->input) game->input->rollbackInputState();
    if (enigma_->statusHidden && game && game->ui) game->ui->showStatus(true);
    for (auto& s : {enigma_->veil, enigma_->picture, enigma_->back})
        if (s) s->remove();
    if (enigma_->box) {
        // Cleared first, because closing the box would otherwise run its end callback and start
        // the puzzle part again.
        enigma_->box->onEnd = nullptr;
        enigma_->box->remove();
    }
    enigma_.reset();
}

// Sets up a puzzle: veil, picture, back button and text box, then either a puzzle window or a
// choice among points on the picture. Both ways end in the same reveal, which reports success or
// failure to onEnd. A puzzle still open is cleared first.
void Logic::enigma(ent::Entity* who, const String& id, rt::Callback<void(bool)> onEnd) {
    Game* g = game;
    if (!Data::enigma) rt::throwError("Enigma rows need the game database (data.cdb), which is not loaded");
    Value row = Data::enigma->resolve(Value(id));
    ui::UI& hud = *g->ui;
    enigmaClear();
    enigma_ = std::make_shared<EnigmaParts>();
    auto parts = enigma_;
    auto veil = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFFFFFF, 5000, 5000));
    veil->alpha = 0.6;
    hud.s2d->addChild(veil);
    parts->veil = veil;
    auto picture = rt::create<h2d::Bitmap>(hxd::Res::load(String("extra/enigma/") + id + String(".png"))->toTile().as<h2d::Tile>());
    hud.s2d->addChild(picture);
    parts->picture = picture;
    // Numbers start at 1 and have at least two digits: index 4 is shown as 05.
    std::string number = std::to_string(member(row, "index").toInt() + 1);
    if (number.size() < 2) number = "0" + number;
    String text = String(("N " + number + " - ").c_str()) + member(row, "title").toString() + String("#") +
                  member(row, "desc").toString();
    // Noted before the puzzle's theme starts at the end of this method, which overwrites the
    // field. The reveal uses it to bring the level's music back.
    auto music = currentSound;
    // Points: one flat list, or rows read in turn; cols is the first row's number of points.
    std::vector<double> xy;
    int32_t cols = 1;
    if (auto list = member(row, "choices").as<rt::Array>()) {
        bool rows = !list->items.empty() && list->items[0].as<rt::Array>();
        for (auto& v : list->items) {
            if (auto r = v.as<rt::Array>())
                for (auto& n : r->items) xy.push_back(n.toFloat());
            else
                xy.push_back(v.toFloat());
        }
        // Two numbers make a point, so a first row of six numbers gives 3 columns. A flat list
        // keeps 1 column, where up and down step through the points one by one.
        if (rows) cols = int32_t(list->items[0].as<rt::Array>()->items.size() / 2);
    }
    int32_t n = int32_t(xy.size() / 2), answer = member(row, "answer").toInt();
    if (cols < 2) cols = 1;
    // The back button takes the status panel's corner: the panel slides away meanwhile, rather
    // than show under the button through the veil.
    if (!hud.cancelShow) {
        hud.showStatus(false);
        parts->statusHidden = true;
    }
    auto back = rt::create<h2d::Bitmap>(ui::resTile("ui/HUDsheet.png")->sub(388, 102, 10, 15));
    back->setPos(10, 10);
    hud.s2d->addChild(back);
    parts->back = back;
    // The touch area is 1.4 times the picture's size, 14 by 21, to make the small button easier to
    // hit.
    auto backTouch = rt::create<h2d::Interactive>(10 * 1.4, 15 * 1.4, back);
    ui::DialogOptions options;
    options.isBox = true;
    // Shared by the closures of the point puzzle. While blocked is set the loop ignores the keys,
    // and once done is set it ends at its next update.
    struct Run {
        int32_t c = 0;
        bool blocked = false, done = false;
        rt::Ref<ui::Cursor> cursor;
    };
    auto run = std::make_shared<Run>();
    auto moveCursor = [picture, run, xy] {
        // Nothing moves before the cursor exists, or when the point's pair of coordinates is not
        // in the list.
        if (!run->cursor || xy.size() < size_t(2 * run->c + 2)) return;
        run->cursor->setPos(xy[size_t(2 * run->c)], xy[size_t(2 * run->c + 1)]);
    };
    // Silences the music and starts the reveal over the puzzle. The puzzle itself stays in place
    // until the veil is fully black, when the reveal clears it.
    auto finish = [g, music, onEnd](bool success) {
        if (!g->logic) return;
        g->logic->playMusic(nullptr);
        auto r = std::make_shared<enigma_reveal::Reveal>();
        // The reveal keeps the puzzle's touch state to its end, past the puzzle's clearing.
        if (auto& e = g->logic->enigma_; e && e->touchState) {
            e->touchState = false;
            r->touchState = true;
        }
        r->g = g;
        r->success = success;
        r->music = music;
        r->onEnd = onEnd;
        r->black = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0, int(g->ui->s2d->width), int(g->ui->s2d->height)));
        r->black->alpha = 0;
        g->ui->s2d->add(r->black, 10);
        g->event->waitUntil([r](double t) { return r->update(t); });
    };
    // The window puzzles: the text first, then the puzzle over the picture; their report runs the
    // reveal with the puzzle's `resolved`. The callbacks reach the parts weakly (the box holds them).
    rt::Ref<ui::enigma::Puzzle> puzzle;
    {
        std::weak_ptr<EnigmaParts> weak = parts;
        auto begin = [weak] {
            if (auto p = weak.lock())
                if (auto* z = dynamic_cast<ui::enigma::Puzzle*>(p->box.get())) z->begin();
        };
        // The result is taken once: should the puzzle report again, a second reveal does not start
        // over the first.
        auto reported = std::make_shared<bool>(false);
        auto report = [weak, finish, reported] {
            if (*reported) return;
            *reported = true;
            auto p = weak.lock();
            auto* z = p ? dynamic_cast<ui::enigma::Puzzle*>(p->box.get()) : nullptr;
            finish(z && z->resolved);
        };
        auto view = rt::Ref<h2d::Bitmap>(picture);
        auto origin = member(row, "choices");
        auto shown = format(text);
        // Three ids have a window class of their own. Any other id leaves the puzzle null and is
        // played by choosing a point on the picture.
        if (id == String("engineer"))
            puzzle = rt::create<ui::enigma::Engineer>(shown, origin, view, rt::Ref<ent::Entity>(who), options, begin, report);
        else if (id == String("peintura"))
            puzzle = rt::create<ui::enigma::Enigma06>(shown, origin, view, rt::Ref<ent::Entity>(who), options, begin, report);
        else if (id == String("optic"))
            puzzle = rt::create<ui::enigma::Enigma08>(shown, origin, view, rt::Ref<ent::Entity>(who), options, begin, report);
    }
    // A window puzzle is played on its pieces: the level's pad and buttons (a platform level's
    // sword and jump stand over the puzzle's right side) leave until it ends.
    if (puzzle && Game::TOUCH && g->input) {
        g->input->setInputState(InputState::FULLTOUCH);
        parts->touchState = true;
    }
    auto box = puzzle ? rt::Ref<ui::Dialog>(puzzle) : openDialog(text, [g, parts, run, moveCursor, finish, cols, n, answer, picture] {
        if (!parts->box) return;
        parts->box->add();  // the text stays on screen over the puzzle
        run->cursor = rt::create<ui::Cursor>(picture);
        run->c = 0;
        moveCursor();
        g->event->waitUntil([g, parts, run, moveCursor, finish, cols, n, answer](double) {
            if (run->done) return true;
            if (run->blocked || !g->keys) return false;
            auto& p = g->keys->pressed;
            auto tick = [] { logic_rules::playSfx("sfxBank/ui/cursor.wav"); };
            Move m;
            bool moved = true;
            if (p.xAxis > 0) m = Move::Right;
            else if (p.xAxis < 0) m = Move::Left;
            else if (p.yAxis > 0) m = Move::Down;
            else if (p.yAxis < 0) m = Move::Up;
            else moved = false;
            if (moved) {
                tick();
                // The index moves first and the cursor then reads its place from it. Diagonal
                // input moves sideways, since the horizontal axis is tested first.
                run->c = enigmaMove(run->c, m, cols, n);
                moveCursor();
            }
            bool backPressed = parts->box && parts->box->backPressed;
            if (p.cancel || backPressed) {
                // The button's press is used up here; left set, it would open the question again
                // as soon as the player has answered no.
                if (parts->box) parts->box->backPressed = false;
                run->blocked = true;
                g->logic->ask(logic_rules::text("exit_enigma"), [run, finish](bool yes) {
                    run->blocked = false;
                    if (!yes) return;
                    // Marked as done before the reveal starts, so the key loop stops instead of
                    // running on underneath it.
                    run->done = true;
                    finish(false);
                });
                return false;
            }
            if (p.confirm) {
                logic_rules::playSfx("sfxBank/ui/confirm.wav");
                // The press is cleared so that code reading the keys later in the same update does
                // not take it as a second confirm.
                p.confirm = false;
                run->done = true;
                finish(run->c == answer);
                return true;
            }
            return false;
        });
    }, who, options);
    // The callbacks find the box through the parts and give up when it is missing, so it has to be
    // stored as soon as it exists.
    parts->box = box;
    // Weakly: the button is a child of `back`, which the parts hold (a cycle that would leak them).
    backTouch->onPush = [weak = std::weak_ptr<EnigmaParts>(parts)](rt::Ref<hxd::Event>) {
        if (auto p = weak.lock(); p && p->box) p->box->backPressed = true;
    };
    box->set_top(true);
    picture->set_x(int((hud.s2d->width - picture->tile->width) * 0.5));
    // The picture is centred in the room under the text box. With b at 100, a screen height of 240
    // and a picture 100 high, it stands at 120.
    double b = box->get_y() + box->height + 6;
    picture->set_y(int(b + (hud.height - b - picture->tile->height) * 0.5));
    playMusic(logic_rules::sound(String("music/theme/puzzle.ogg")));
}

// ---------------------------------------------------------------------------------------------
// The other game styles

void Logic::startTactics(rt::Callback<void()> onEnd, int32_t x, int32_t y, bool isLastBattle, bool noAggro) {
    Game* g = game;
    // The ratio of the two zoom levels tells how far the level has to shrink before the tactics
    // view takes over. The divisor is kept at 1 or more.
    double r = double(g->getZoom(true)) / std::max(1, g->getZoom(false));
    if (g->input) g->input->setInputState(InputState::FULLTOUCH);
    auto root = g->level ? g->level->root2d : nullptr;
    auto endStep = [g, onEnd, x, y, isLastBattle, noAggro, r, root] {
        // Switching off drops the controller and this closure with it: keep what runs after.
        Game* gm = g;
        auto done = onEnd;
        double ratio = r;
        auto node = root;
        if (gm->input) gm->input->rollbackInputState();
        gm->switchTacticsMode(false, x, y, Value(isLastBattle), Value(noAggro));
        if (gm->heroApi) gm->heroApi->setLock(true);
        gm->event->waitUntil([gm, done, ratio, node](double t) {
            // The factor is the inverse of the 0.994 used on the way in, so zooming back runs at
            // the same pace. Here the level grows until it passes the inverse of the ratio, and
            // then the scale returns to 1.
            if (node) {
                double k = std::pow(1.0060362173038229, t);
                node->set_scaleX(node->scaleX * k), node->set_scaleY(node->scaleY * k);
                if (!(node->scaleX > 1 / ratio)) return false;
                node->set_scaleX(1), node->set_scaleY(1);
            }
            gm->onResize();
            if (done) done();
            return true;
        });
    };
    g->event->waitUntil([g, x, y, isLastBattle, noAggro, r, root, endStep](double t) {
        if (root) {
            // Raising the factor to the elapsed time makes the speed independent of the frame
            // rate: a step of 2 shrinks as much as two steps of 1.
            double k = std::pow(0.994, t);
            root->set_scaleX(root->scaleX * k), root->set_scaleY(root->scaleY * k);
            if (!(root->scaleX < r)) return false;
            // The scale goes back to 1 in the same update that switches the mode, so no frame
            // shows the level at the wrong size. Without a root node the switch comes at the first
            // update.
            root->set_scaleX(1), root->set_scaleY(1);
        }
        g->switchTacticsMode(true, x, y, Value(isLastBattle), Value(noAggro));
        if (g->tacticsIA) g->tacticsIA->onEnd = endStep;
        return true;
    });
}

// Starts the battle with the script's entities that are monsters. Anything else in the list is
// logged and left out, and the battle begins with the rest.
void Logic::startLaboMode(Value entities, bool next, rt::Callback<void()> onEnd) {
    Game* g = game;
    auto robots = rt::create<rt::Array>();
    if (auto list = entities.as<rt::Array>())
        for (auto& h : list->items) {
            auto handle = h.as<ScriptEntity>();
            rt::Ref<ent::Entity> e = handle ? handle->e : nullptr;
            if (e && e->isKind(ent::EntityKind::EMob))
                robots->items.push_back(Value(e));
            else
                Game::logError(Value(String("found in labo ") + h.toString() + String(" ") +
                                     (e ? String(e->getClass()->name()) : String("null")) + String(" ") +
                                     Value(g->get_inLaboMode()).toString()));
        }
    if (g->input) g->input->setInputState(InputState::FULLTOUCH);
    g->switchLaboMode(true, Value(robots), next);
    // Makes the end run once. A second call only logs the battle's actions, joined line by line,
    // and returns, so the mode is not left twice and onEnd does not run again.
    auto ended = rt::create<rt::Cell<bool>>();
    if (g->laboModeIA)
        g->laboModeIA->onEnd = [g, ended, onEnd] {
            if (ended->value) {
                String log;
                if (g->laboModeIA)
                    for (auto& l : g->laboModeIA->actionLog) log = log.isNull() ? l : log + String("\n") + l;
                Game::logError(Value(String("Duplicate Labo.onEnd ") + log));
                return;
            }
            ended->value = true;
            Game* game = g;
            auto done = onEnd;
            // The touch state set at the start is given back first. The hero is locked after the
            // switch back and before the caller's callback, which therefore takes over a held
            // hero.
            if (game->input) game->input->rollbackInputState();
            game->switchLaboMode(false);  // drops the controller and this closure
            if (game->heroApi) game->heroApi->setLock(true);
            if (done) done();
        };
    g->event->waitUntil([g](double) { return !g->get_inLaboMode(); });
}

void Logic::startOldGame(const String& name, rt::Callback<void()> onEnd) {
    Game* g = game;
    g->switchOldGame(true, Value(name));
    // The controller is looked up after the switch, because only then does it belong to the game
    // just started.
    if (g->oldGame)
        g->oldGame->onEnd = [g, name, onEnd] {
            // Switching off drops the controller and this closure with it: keep what runs after.
            Game* game = g;
            auto done = onEnd;
            game->switchOldGame(false, Value(name));
            if (done) done();
        };
    g->event->waitUntil([g](double) { return !g->inOldGame; });
}

}  // namespace logic
