// The script API object of a runner: every method is bound by name into the runner's globals
// (a leading "_" dropped, "__new__" kept; a synchronous X also as the waiting "a_" + X), and the
// object itself as "global". Operations whose names begin with "a_" take the script's
// continuation first and call it once when done. This holds the waits, parallel branches and
// resume marker, events and object creation, and the utilities; the other groups of the API come
// with the rules service and the entity handle.
#pragma once

#include <span>
#include <vector>

#include "rt/Array.h"
#include "rt/ClassDecl.h"
#include "rt/Enum.h"
#include "rt/Function.h"

class Game;
struct Troops;
namespace h2d {
class HtmlText;
}

namespace logic {

class Script;
class ScriptThreads;

class ScriptGlobals : public rt::Object {
    QV_CLASS(ScriptGlobals, rt::Object)
public:
    using Args = std::span<const rt::Value>;

    rt::Ref<Game> game;
    rt::Ref<Script> script;  // the runner that owns it
    bool pendingRTC = false;
    rt::Ref<rt::Function> trace;
    // State of the scripted sequences of later groups of the API.
    bool activated = false;
    rt::Ref<rt::Function> closeEnding;
    rt::Ref<h2d::HtmlText> credits;
    bool marqueurStopAlerte = false;
    double timerAlert = 0;
    bool marqueurStopLightBlink = false;
    rt::Ref<rt::Array> tabElectrics;
    rt::Ref<rt::Function> _timeFXEnd;
    rt::Ref<rt::Object> timeObj;
    rt::Ref<rt::Object> sceneObj;  // the model of the scene playing, while it plays

    ScriptGlobals();
    ~ScriptGlobals() override;
    void construct(rt::Ref<Script> script);

    // Waits, branches and the resume marker.
    rt::Value a_wait(Args a);
    rt::Value a_waitUntil(Args a);
    rt::Value a_block(Args a);
    rt::Value async(Args a);
    rt::Value split(Args a);
    rt::Value sync(Args a);
    rt::Value a_resume(Args a);
    // The end continuations of n more threads the script starts with `op`, each of which calls k
    // (when not null) with its thread's result; none when the n would take the runner past the
    // threads it may keep alive: the first such start fails, naming the line, the later ones of
    // the same overrun (until the threads alive fall to half the bound) start nothing.
    std::vector<rt::Value> threadEnds(const char* op, size_t n, const rt::Value& k);
    // Ends the operation running with its continuation's call, left to the interpreter as the
    // caller's next step when the operation was called in tail position (Op).
    rt::Value continueLast(const rt::Value& k, const rt::Value& v);
    bool tailOffered = false;  // the operation running was called in tail position
    rt::Value __enter(Args a);
    // An "init" function's call of one of the script's waiting functions, refused naming both.
    rt::Value __initWaits(Args a);
    // A waiting function's call through a value (name, value, k, arguments), decided as it runs:
    // a waiting function of the script is given k and the arguments; anything else (a native, a
    // method taken as a value, a function that was not rewritten) is called with the arguments,
    // and k with its result.
    rt::Value __callValue(Args a);
    // Plain code's call (the top level's, an init's) through a value (where, name, arguments,
    // value) or of a member (where, name, arguments, object): a waiting function of the script
    // runs at once with a continuation of its own, which gives the call's result; one that waits
    // instead fails ("init calls h, which waits: ..."). Anything else is called as usual.
    rt::Value __now(Args a);
    rt::Value __nowMember(Args a);
    rt::Value __leave(Args a);
    rt::Value __stack(Args a);
    rt::Value dumpStack(Args a);

    // Events, object creation and cutscene bookkeeping.
    rt::Value setEvent(Args a);
    // armAgain(name, handler, trigger): an event fires once, so a handler that declines arms it
    // again with this, which sets the event once the hero has stepped off the trigger (armed at
    // once, it would fire again under him on every frame). Does not wait; a level left first
    // drops it.
    rt::Value armAgain(Args a);
    rt::Value getEvent(Args a);
    rt::Value event(Args a);
    rt::Value a_event(Args a);
    rt::Value raw(Args a);
    rt::Value __new__(Args a);
    rt::Value get_pendingRTC(Args a);
    rt::Value set_pendingRTC(Args a);
    rt::Value resetStartRTC(Args a);
    rt::Value hasRTC(Args a);

    // Utilities.
    rt::Value abs(Args a);
    rt::Value sqrt(Args a);
    rt::Value cos(Args a);
    rt::Value sin(Args a);
    rt::Value atan2(Args a);
    rt::Value pow(Args a);
    rt::Value min(Args a);
    rt::Value max(Args a);
    rt::Value _int(Args a);
    rt::Value floor(Args a);
    rt::Value ceil(Args a);
    rt::Value round(Args a);
    rt::Value sortInt(Args a);
    rt::Value rand(Args a);
    rt::Value random(Args a);
    rt::Value randSeed(Args a);
    rt::Value toUpper(Args a);
    rt::Value parseInt(Args a);
    rt::Value fmt(Args a);
    rt::Value isVersion(Args a);
    rt::Value getVar(Args a);
    rt::Value getCurrentVar(Args a);
    rt::Value syncVars(Args a);
    rt::Value ident(Args a);
    rt::Value makeIterator(Args a);
    rt::Value hasSkip(Args a);
    rt::Value getPath(Args a);
    rt::Value loadScript(Args a);

    // Starting the other game styles, and the tactics army's bookkeeping.
    rt::Value addFame(Args a);
    rt::Value hasUnits(Args a);
    rt::Value isInTactics(Args a);
    rt::Value deployTactisTroups(Args a);
    rt::Value dezaDead(Args a);
    rt::Value rarizaDead(Args a);
    rt::Value vadidDead(Args a);
    rt::Value a_startTactics(Args a);
    rt::Value a_startTacticsStrategy(Args a);
    rt::Value a_startLaboMode(Args a);
    rt::Value a_startOldGame(Args a);
    rt::Value a_startDDR(Args a);
    rt::Value a_startCapitalGame(Args a);
    rt::Value a_startStreetFighter(Args a);
    // The shoot-em-up level's parts, band, scrolling and rows (ScriptGlobalsShoot.cpp).
    rt::Value a_nextShootPart(Args a);
    rt::Value getMinX(Args a);
    rt::Value getMaxX(Args a);
    rt::Value getOZ(Args a);
    rt::Value getOY(Args a);
    rt::Value getHSpacing(Args a);
    rt::Value scrollSpeed(Args a);
    rt::Value getShootPart(Args a);
    rt::Value setShootPart(Args a);
    rt::Value a_nextWave(Args a);
    rt::Value a_waitCleared(Args a);
    rt::Value getCurrentRow(Args a);
    // Where deployTactisTroups places each unit: kinds in the army's order, in rows of 5 growing
    // upwards, or columns of 5 growing to the right.
    struct ArmyPlace {
        const char* kind;
        double x, y;
    };
    static std::vector<ArmyPlace> armyPlaces(const Troops& t, int32_t tx, int32_t ty, bool rows);
    // The unit kind deployed for an army counter ("Soldier" gives "TSoldier").
    static rt::String unitKind(const char* counter);

    // Ambience, level changes and travel between time periods (goto_ is bound as "goto").
    rt::Value ambient(Args a);
    rt::Value a_ambient(Args a);
    rt::Value a_env(Args a);
    rt::Value setTargetAmbient(Args a);
    rt::Value isTime(Args a);
    rt::Value goto_(Args a);
    rt::Value a_teleport(Args a);
    // The time-travel tunnel and the 3D scenes (ScriptGlobalsScenes.cpp).
    rt::Value a_timeFXStart(Args a);
    rt::Value a_timeFXEnd(Args a);
    rt::Value a_preloadScene(Args a);
    rt::Value a_playScene(Args a);

    // The world's objects, the hero and the allies.
    rt::Value getEntities(Args a);
    rt::Value getMonsters(Args a);
    rt::Value getMonstersRect(Args a);
    rt::Value clearDrops(Args a);
    rt::Value get_hero(Args a);
    rt::Value getHero(Args a);
    rt::Value heal(Args a);
    rt::Value setMobPower(Args a);
    rt::Value recoverSpecialPower(Args a);
    rt::Value state(Args a);
    rt::Value get_lock(Args a);
    rt::Value set_lock(Args a);
    rt::Value getForcePlateform(Args a);
    rt::Value hasTeam(Args a);
    rt::Value getPowerLevel2(Args a);
    rt::Value getEntity(Args a);
    rt::Value setHero(Args a);
    rt::Value useEnergy(Args a);
    rt::Value get_collide(Args a);
    rt::Value set_collide(Args a);
    rt::Value isFlying(Args a);
    rt::Value allyLeave(Args a);
    rt::Value a_allyJoin(Args a);
    rt::Value getPowerLevel(Args a);
    rt::Value a_increasePowerLevel(Args a);

    // Dialogs.
    rt::Value a_talk(Args a);
    // The guardian's power sequence for an ally (ScriptGlobalsFx.cpp).
    rt::Value a_getInvocFX(Args a);
    rt::Value a_ask(Args a);
    rt::Value a_chooseItem(Args a);
    rt::Value a_shop(Args a);
    rt::Value a_tuto(Args a);
    rt::Value a_announce(Args a);
    rt::Value a_waitInput(Args a);
    rt::Value removeBossBar(Args a);
    rt::Value showBossBar(Args a);
    rt::Value setTutoMode(Args a);

    // Staged effects that run by themselves once started: the alarm, the laboratory's blinking
    // lights, electric floors, the cannon flight, the prequel bars, the pixel switch, the ending
    // bars and the credits.
    rt::Value alert(Args a);
    rt::Value alertStop(Args a);
    rt::Value startLightBlink(Args a);
    rt::Value endLightBlink(Args a);
    rt::Value startElectric(Args a);
    rt::Value stopElectric(Args a);
    rt::Value canonFX(Args a);
    rt::Value initPrequel(Args a);
    rt::Value a_fxTimeSwitch(Args a);
    rt::Value initEndingBars(Args a);
    rt::Value setCredits(Args a);
    rt::Value a_closeEndingBars(Args a);

    // The camera.
    rt::Value getScroll(Args a);
    rt::Value gotoTitleScreen(Args a);
    rt::Value a_playIntro(Args a);
    rt::Value a_playEnd(Args a);
    rt::Value get_scrollStop(Args a);
    rt::Value set_scrollStop(Args a);
    rt::Value scrollTo(Args a);
    rt::Value a_scrollTo(Args a);
    rt::Value a_scrollToPos(Args a);
    rt::Value a_setScrollPos(Args a);
    rt::Value a_shake(Args a);
    rt::Value a_cameraDistance(Args a);
    rt::Value zoom(Args a);
    rt::Value autoScrollSpeed(Args a);
    rt::Value a_setScrollCamera(Args a);
    rt::Value setCameraFollow(Args a);
    rt::Value setCameraProps(Args a);

    // Flags, hero flags, items, cards, gold, fame, names, achievements and saving.
    rt::Value hasFlag(Args a);
    rt::Value getFlag(Args a);
    rt::Value setFlag(Args a);
    rt::Value unsetFlag(Args a);
    rt::Value convertFlag(Args a);
    rt::Value hasHeroFlag(Args a);
    rt::Value setHeroFlag(Args a);
    rt::Value unsetHeroFlag(Args a);
    rt::Value get_act2(Args a);
    rt::Value get_act3(Args a);
    rt::Value get_ending(Args a);
    rt::Value set_ending(Args a);
    rt::Value hasItem(Args a);
    rt::Value get_items(Args a);
    rt::Value itemInfos(Args a);
    rt::Value quickAddItem(Args a);
    rt::Value a_getItem(Args a);
    rt::Value a_useItem(Args a);
    rt::Value announceItem(Args a);
    rt::Value hideAchieve(Args a);
    rt::Value hasWeapon(Args a);
    rt::Value removeSwordItem(Args a);
    rt::Value a_getCard(Args a);
    rt::Value hasCard(Args a);
    rt::Value quickAddCard(Args a);
    rt::Value missingCards(Args a);
    rt::Value get_gold(Args a);
    rt::Value set_gold(Args a);
    rt::Value a_useGold(Args a);
    rt::Value a_addGold(Args a);
    rt::Value getFame(Args a);
    rt::Value setFame(Args a);
    rt::Value setName(Args a);
    rt::Value getName(Args a);
    rt::Value unlockAch(Args a);
    rt::Value unlockDialogs(Args a);
    rt::Value save(Args a);

    // Sound, the countdown and the game's properties.
    rt::Value sfx(Args a);
    rt::Value sfxStop(Args a);
    rt::Value music(Args a);
    rt::Value get_volume(Args a);
    rt::Value set_volume(Args a);
    rt::Value fadeVolume(Args a);
    rt::Value a_startTimer(Args a);
    rt::Value hasTimer(Args a);
    rt::Value endTimer(Args a);
    rt::Value stopTimer(Args a);
    rt::Value setTip(Args a);
    rt::Value get_showUI(Args a);
    rt::Value set_showUI(Args a);
    rt::Value showStatus(Args a);
    rt::Value get_data(Args a);
    rt::Value set_data(Args a);
    rt::Value get_canSave(Args a);
    rt::Value set_canSave(Args a);
    rt::Value get_level(Args a);
    rt::Value devNoCollide(Args a);
    rt::Value gameTouch(Args a);

    // The level: triggers, collision cells, layers and level flags.
    rt::Value removeTrigger(Args a);
    rt::Value changeTrigger(Args a);
    rt::Value a_waitTrigger(Args a);
    rt::Value getAnchor(Args a);
    rt::Value getNearestExits(Args a);
    rt::Value createCollide(Args a);
    rt::Value setCollide(Args a);
    rt::Value setCollideRect(Args a);
    rt::Value getCollide(Args a);
    rt::Value fcollide(Args a);
    rt::Value selectPos(Args a);
    rt::Value setLayerX(Args a);
    rt::Value setLayerY(Args a);
    rt::Value layerOver(Args a);
    rt::Value a_layerAlpha(Args a);
    rt::Value a_moveLayerY(Args a);
    rt::Value a_moveWaterLevel(Args a);
    rt::Value setHeight(Args a);
    rt::Value setLevelFlag(Args a);
    rt::Value initLevel(Args a);
    rt::Value removeWorldObject(Args a);
    rt::Value setWind(Args a);
    rt::Value getWidth(Args a);
    rt::Value clearCheckpoints(Args a);
    // The action a changeTrigger text describes; fails with "Unknown trigger kind " + name.
    static rt::Ref<rt::EnumValue> triggerAction(const rt::String& kind);

    using Member = rt::Value (ScriptGlobals::*)(Args);
    // The operations in the order they are bound: name and method.
    struct Entry {
        const char* name;
        Member m;
    };
    // The bound forms of the operations, which the runner's collector knows the references of.
    // An operation of this object.
    class Op : public rt::Function {
    public:
        Op(rt::Ref<ScriptGlobals> api, const Entry& op) : api(std::move(api)), m(op.m), entry(&op) {}
        rt::Value call(std::span<const rt::Value> args) override;
        rt::Ref<ScriptGlobals> api;
        Member m;
        const Entry* entry;
    };
    // Runs the operation.
    static rt::Value invoke(ScriptGlobals& api, const Entry& op, std::span<const rt::Value> args);
    // The waiting form of a synchronous operation: (k, args...) runs the operation on args, then k
    // with its result; in tail position k's call is left to the interpreter.
    class Wrapper : public rt::Function {
    public:
        Wrapper(rt::Ref<ScriptGlobals> api, rt::Ref<rt::Function> op) : api(std::move(api)), op(std::move(op)) {}
        rt::Value call(std::span<const rt::Value> args) override;
        rt::Ref<ScriptGlobals> api;
        rt::Ref<rt::Function> op;
    };
    // A script event handler: (args, k, thisValue) binds "this" in the registering runner, then
    // calls fn with k and the arguments.
    class EventHandler : public rt::Function {
    public:
        EventHandler(rt::Ref<ScriptGlobals> api, rt::Value fn) : api(std::move(api)), fn(std::move(fn)) {}
        rt::Value call(std::span<const rt::Value> args) override;
        rt::Ref<ScriptGlobals> api;
        rt::Value fn;
    };
    // The end of a thread the script started (an async or split branch, sync): calls k, when
    // there is one, with the thread's result. The thread is alive, and counted in its runner's
    // `threads`, until it is called or the thread's chain of continuations lets go of it.
    class ThreadEnd : public rt::Function {
    public:
        ThreadEnd(rt::Ref<ScriptThreads> count, rt::Value k);
        ~ThreadEnd() override;
        rt::Value call(std::span<const rt::Value> args) override;
        rt::Ref<ScriptThreads> count;
        rt::Value k;

    private:
        void end();
        bool ended = false;
    };
    static std::span<const Entry> operations();

    // The text with its fields filled in: "$UP" and "$" by a scalar's text, "$" + field by
    // an object's fields.
    static rt::String format(const rt::String& text, const rt::Value& v);
    static rt::String upperFirst(const rt::String& s);
};

}  // namespace logic
