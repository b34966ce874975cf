// The rules service of the game (`Game.logic`): flags, inventory and cards, the damage formula,
// experience and level-up, kills, drops and the hero's death, level changes and camera moves, the
// music channel, cutscenes, item reception, dialogs, enigmas and the starts of the other game
// styles. Everything that must be saved lives in the game's State; this object keeps run-time
// references only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "game/State.h"
#include "hxd/res/Sound.h"
#include "rt/Function.h"

class Game;
namespace ent {
class Entity;
}
namespace map {
class Trigger;
}
namespace ui {
struct Choice;
class Dialog;
struct DialogOptions;
class SelectMenu;
}  // namespace ui

namespace logic {

class Script;

class Logic : public rt::Object {
    QV_CLASS(Logic, rt::Object)
public:
    Game* game = nullptr;  // the game served; it owns this object
    rt::Ref<hxd::snd::Channel> currentMusic;  // null when no music plays
    rt::Ref<hxd::res::Sound> currentSound;    // what playMusic last started (null: none)
    bool died = false;
    rt::Ref<Script> rtc;  // the script of the cutscene under way
    rt::Value event;      // the script whose event handler runs now (a logic.Script), or null
    double volume = 0;    // the music volume factor
    rt::Value vquest;     // the Devede quest window while one runs

    // Multiplier of monster strength (scripts change it for some fights).
    static inline int32_t mobPower = 1;

    void construct();
    void update(double dt) { (void)dt; }
    void dispose();

    // ---- flags and inventory
    bool hasFlag(const rt::String& key);
    rt::Value getFlag(const rt::String& key);
    bool setFlag(const rt::String& key, rt::Value v = rt::Value(true));
    bool unsetFlag(const rt::String& key);
    bool setHeroFlag(EntityFlag f);
    bool unsetHeroFlag(EntityFlag f);
    bool hasHeroFlag(EntityFlag f) const;
    int32_t itemCount(const rt::String& kind) const;
    bool hasItem(const rt::String& kind, int32_t qty = 1) const;
    bool useItem(const rt::String& kind, int32_t qty = 1);
    bool quickAddItem(const rt::String& id);
    bool hasCard(const rt::String& id) const;
    bool quickAddCard(const rt::String& id);
    bool canPlayCards();
    double getCompletion() const;
    // The row's `names` for the current time period ("a | b | c").
    rt::String getName(const rt::Value& row) const;

    // ---- damage
    int32_t calcDamages(ent::Entity* target, ent::Entity* attacker, const rt::Value& weapon = rt::Value());
    double getDamages() const;
    double getPowerDamageFactor(const rt::String& power, int32_t level, ent::Entity* target) const;

    // ---- experience
    static int32_t getNextXPLevel(int32_t level);
    struct Gains {
        int32_t att = 0, def = 0, life = 0;
    };
    static Gains levelUp(HeroLevel& record, const rt::String& who);
    void giveXP(const rt::String& who, HeroLevel& record, int32_t xp);

    // ---- kills, drops, death
    void kill(const rt::String& kind, ent::Entity* entity, bool withXP = true);
    void drop(std::optional<int32_t> dropKind, int32_t gold, int32_t xp, double x, double y, double z);
    void die();
    // The random source of drops, [0, 1); the general one unless a test sets its own.
    static inline std::function<double()> random;
    // Makes one pick-up; the default makes an entity of kind EDrop at the position.
    static inline std::function<void(const rt::Value& dropKind, double x, double y)> makeDrop;
    // The restart step of the death sequence (a test may watch it).
    void restartAfterDeath();

    // ---- level changes and camera
    void setLevel(const rt::String& level, const rt::String& anchor);
    virtual void goto_(const rt::String& level, const rt::String& anchor, rt::Callback<void()> onDone = nullptr,
                       rt::Ref<hxd::res::Sound> sound = nullptr);
    virtual void scrollTo(rt::Ref<ent::Entity> target, rt::Callback<void()> onDone, double speed = 1.0);
    // The sound a level change to `level` plays by default.
    static rt::String gotoSound(const rt::String& level);

    // ---- music
    void playMusic(const rt::Ref<hxd::res::Sound>& s, double volume = 1.0, bool fade = true);
    void fadeVolume(double factor);
    double get_volume() const { return volume; }
    double set_volume(double factor);
    bool isMusic(const rt::Ref<hxd::res::Sound>& s) const;

    // ---- cutscenes
    bool hasRTC(const rt::String& name) const;
    virtual bool startRtc(const rt::String& name, rt::Value thisValue = rt::Value(), rt::Callback<void()> onEnd = nullptr);
    // The skip key: the cutscene and event runners run whole game updates up to their "resume",
    // and the open windows that hold the hero turn on. False when no runner was started.
    bool skip();

    // ---- presentation: the HUD's windows
    rt::String format(const rt::String& text) const;
    // A speech box (`ui::Dialog`) with the formatted text; `options` is a script's record or null.
    rt::Ref<rt::Object> dialog(const rt::String& text, rt::Callback<void()> onEnd, ent::Entity* who = nullptr,
                               rt::Value options = rt::Value());
    rt::Ref<ui::Dialog> openDialog(const rt::String& text, rt::Callback<void()> onEnd, ent::Entity* who,
                                   const ui::DialogOptions& options);
    // A centred banner (`ui::Announce`).
    rt::Ref<rt::Object> announce(const rt::String& text, rt::Callback<void()> onEnd);
    // A banner with a heading in front of the text.
    void tuto(const rt::String& title, const rt::String& text, rt::Callback<void()> onEnd);
    // The banner of an ally who joined the party (`ui::AllyJoin`), with the hint to switch heroes
    // once the party has two members.
    rt::Ref<rt::Object> allyJoin(const rt::String& name, rt::Callback<void()> onEnd);
    // The banner text: "#" becomes a line break, except where a colour attribute begins.
    static rt::String announceText(const rt::String& formatted);
    // A yes/no question: the text in a speech box, then the two answers as a list (a speech bubble
    // of the hero when `bubble`; "no" first highlighted when `noFirst`).
    rt::Ref<rt::Object> ask(const rt::String& text, rt::Callback<void(bool)> onAnswer, ent::Entity* who = nullptr,
                            bool bubble = true, bool noFirst = false, std::optional<double> autoEnd = std::nullopt);
    // A choice list sized to its widest line (at least minWidth), centred on the HUD.
    rt::Ref<ui::SelectMenu> select(std::vector<ui::Choice> choices, int32_t minWidth = 60);
    // The inventory as a list with a cancel row: the chosen id, or null when cancelled.
    void chooseItem(rt::Callback<void(rt::String)> onChosen);
    // A Devede quest battle against an opponent; onEnd(won).
    void quest(int32_t id, rt::Value extra, rt::Callback<void(bool)> onEnd);
    bool getItem(const rt::String& item, rt::Callback<void()> onEnd, bool announce = true,
                 const rt::String& card = rt::String());
    // Item receptions under way, and the hero's lock before the first of them: receptions may
    // overlap, and only the last one to end gives the hero back the lock it had before them all.
    int32_t receptions = 0;
    bool lockBeforeReceptions = false;
    // The item info record of an item (or of a card) as the pop-up shows it.
    rt::Value itemInfos(const rt::String& item, const rt::String& card = rt::String()) const;

    // ---- enigmas: the picture puzzle's cursor over n points in rows of `cols`
    enum class Move { Right, Left, Down, Up };
    static int32_t enigmaMove(int32_t c, Move m, int32_t cols, int32_t n);
    // The picture puzzle of an `enigma` row: its text in a box at the top, a cursor over the answer
    // points, cancel asks to give up; then the reveal and onEnd(solved).
    void enigma(ent::Entity* who, const rt::String& id, rt::Callback<void(bool)> onEnd);
    // Takes the running puzzle's window, picture, veil and back button away.
    void enigmaClear();

    // ---- the other game styles
    void startTactics(rt::Callback<void()> onEnd, int32_t x, int32_t y, bool isLastBattle, bool noAggro);
    void startLaboMode(rt::Value entities, bool next, rt::Callback<void()> onEnd);
    void startOldGame(const rt::String& name, rt::Callback<void()> onEnd);

private:
    struct EnigmaParts;
    std::shared_ptr<EnigmaParts> enigma_;
    rt::Ref<rt::StringMap> flagsOf(const rt::String& key, rt::String& name);
    State& state() const;
    rt::Callback<void(double)> updateHook_;
};

}  // namespace logic
