// The virtual pad every screen reads: the keyboard, the game pad and the touch pad merged into one
// record of held actions (`down`) and one of actions that began this frame (`pressed`). `update`
// runs once per frame: it reads the actions, derives their edges, then switches allies, toggles
// the pause and, in developer mode, runs the debugging keys. A key pressed since the previous
// `update` counts as held and pressed in this one even when it was let go already (a quick tap
// between two frames of a slow machine).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rt/ClassDecl.h"
#include "rt/Value.h"

class Game;
namespace hxd {
class Pad;
}

class Keys : public rt::Object {
    QV_CLASS(Keys, rt::Object)
public:
    struct Actions {
        double xAxis = 0, yAxis = 0;  // -1 left/up ... +1 right/down
        bool attack = false, confirm = false, cancel = false, menu = false;
        bool ddrUp = false;  // the rhythm mode's up lane
    };
    // Indices into the pad's buttons (or, for the sticks, its values).
    struct PadConfig {
        int32_t L = 0, R = 0, analogX = 0, analogY = 0;
        bool analogYInv = false;
        int32_t attack = 0, cancel = 0, confirm = 0, ddrUp = 0, down = 0, left = 0, menu = 0, right = 0, up = 0;
    };

    bool inventory = false;
    bool next = false, prev = false;  // the ally shoulder actions of this frame
    std::optional<int32_t> shortCut;
    Game* game = nullptr;  // null on the title screen; the game owns this object
    std::vector<bool> pressedFlags;  // per action: already active in the previous frame
    std::vector<bool> padPressed;    // per pad button: went down this frame
    std::vector<bool> padDown;       // per pad button: down in the previous reading
    rt::Value paintWin;              // never set; read by the fighters
    bool usePad = false;             // the last attack/confirm came from the pad
    bool useKeyboard = false;        // a key of the built-in table has been held
    Actions down, pressed;
    int32_t updates = 0;  // frames dispatched (the start-up watchdog's loop is checked by it)
    uint64_t seenPresses = 0;  // the keyboard's press count at the end of the last update or reset

    // The pad read: a disconnected one until a pad connects, then the most recently connected.
    static rt::Ref<hxd::Pad> pad;
    static PadConfig padConfig;
    static PadConfig defaultPadConfig();
    static PadConfig loadPadConfig() { return defaultPadConfig(); }

    void construct();
    void reset();
    void update(double dt);
    void updateState();
    // An object consumed this frame's attack/confirm press: nothing else acts on it.
    void actionDone();
    // The graphics options of a quality level (0 high, 1 medium, 2 low; others change nothing).
    void setQuality(int32_t level);

private:
    // The key is down, or went down since the last update (a tap already let go).
    bool keyHeld(int32_t code) const;
    // The key went down since the last update.
    bool keyPressed(int32_t code) const;
    void readActions(bool dev);
    void dispatch(bool dev);
    void developerKeys();
    // Developer keys' actions: Backspace, N and PageUp/PageDown.
    void restartFromDeveloperSave();
    void hurtMonstersOnScreen();
    void changePeriod(bool forward);
};
