// Play-tests: a scenario runs the real program (`Program::run`) headless in a process of its own,
// with a fresh documents folder, a clock that steps exactly 1/60 s per frame, a seeded random
// source and a schedule of platform events pushed on chosen frames; it answers with a report.
//
//     auto r = play::play(play::Scenario().frames(10).keyDown(5, SDLK_a)
//                             .watch("A", [] { return play::downUp(hxd::Key::isDown('A')); }));
//     EXPECT_EQ(r.watches["A"][5], "down");
//
// Frames are numbered from 0 (the frame loop's iterations). Events scheduled for frame n are
// pushed at the start of frame n, so that frame's event pump takes them; calls scheduled for frame
// n run inside frame n's trap, before its events, as delayed calls do; watches and screenshots are
// taken at the end of the frame, after it was presented. Lambdas run in the scenario's process:
// they observe and act, but assert nothing themselves (the report carries what they saw).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/GameFacts.h"

enum class Step;

namespace play {

class Scenario {
public:
    // Frames to run (the program's frame limit); 30 by default.
    Scenario& frames(int n);
    // The seed of the general random source; 1 by default.
    Scenario& seed(uint64_t s);
    // The screen's size in pixels (the program's --screen); 1920 x 1080 by default. A scenario
    // without a screenshot shades no pixel whatever its size (its frames are drawn with the
    // rasteriser off). 0 x 0: no device screen, the program's desktop default (full screen at the
    // display's size).
    Scenario& screen(int width, int height);
    // Half the desktop's size each way: the game's zooms halve with it, so the camera shows the
    // same part of the world as at the default size, with a quarter of the pixels to draw.
    Scenario& halfScreen() { return screen(960, 540); }

    // Starts straight in the game from a slot whose file holds this text, or from the ready-made
    // state of a chapter, written into the slot before the game starts.
    Scenario& inSlot(int32_t slot, std::string fileText);
    Scenario& atChapter(Step chapter, int32_t slot = 0);
    // Starts as a player's program does: on the title, with its logos and menus. Without it the
    // title hands the slot's state (slot 0 unless given; a new game when the slot is empty) to
    // the game as soon as it is set up.
    Scenario& throughTitle();
    // A file of the documents folder as an earlier run left it (its path inside the folder, such as
    // "props.sav"), written before the program starts: a report's `documents` given to the next run
    // starts it again on the same disk.
    Scenario& document(const std::string& path, std::string content);
    // More program options, after the harness's own ("{documents}" in one stands for the
    // documents folder, whose files the report carries).
    Scenario& option(const std::string& arg);

    // Keys by the platform's key symbols (SDLK_...).
    Scenario& keyDown(int frame, int32_t sym);
    Scenario& keyUp(int frame, int32_t sym);
    Scenario& text(int frame, const std::string& utf8);
    // The mouse, in window pixels; buttons 1 left, 2 middle, 3 right. The platform's pump takes
    // no mouse events (pointer input arrives as fingers), so these test that it drops them.
    Scenario& mouseMove(int frame, int x, int y);
    Scenario& mouseDown(int frame, int button, int x, int y);
    Scenario& mouseUp(int frame, int button, int x, int y);
    Scenario& wheel(int frame, int dy);
    // Fingers, at positions from 0 to 1 of the window.
    Scenario& fingerDown(int frame, float x, float y, int64_t finger = 1);
    Scenario& fingerMove(int frame, float x, float y, int64_t finger = 1);
    Scenario& fingerUp(int frame, float x, float y, int64_t finger = 1);
    // Both events of going to the background (will, did), or of coming back.
    Scenario& background(int frame);
    Scenario& foreground(int frame);
    Scenario& quit(int frame);
    // One virtual game pad: attached (as a game controller with the standard layout), its buttons
    // (SDL_CONTROLLER_BUTTON_...) and axes (SDL_CONTROLLER_AXIS_..., -32768 to 32767), detached.
    Scenario& padAttach(int frame);
    Scenario& padButton(int frame, int button, bool down);
    Scenario& padAxis(int frame, int axis, int16_t value);
    Scenario& padDetach(int frame);

    // Runs f inside frame `frame`'s trap: what it raises is reported as any failure in play is.
    Scenario& call(int frame, std::function<void()> f);
    // Records f's answer at the end of every frame ("raised: <message>" when it raises).
    Scenario& watch(const std::string& name, std::function<std::string()> f);
    // A picture of frame `frame` as presented; with QV_PICTURES=DIR also written to
    // DIR/<Suite>.<Case>.png (DIR/<Suite>.<Case>-<label>.png with a label).
    Scenario& screenshot(int frame, const std::string& label = "");

    // A failure the frame loop is expected to report (its message contains the text); any
    // other reported failure fails the scenario, and so does an expected one never reported.
    Scenario& expectError(const std::string& text);
    Scenario& expectStatus(int status);
    // Seconds the run may take before it is ended as hung; 120 by default, and at least a
    // fifteenth of a second a frame.
    Scenario& timeout(int seconds);
    // Refuses the developer keys that decide an outcome, while the developer mode is on: N (hurts
    // what is on screen, or switches the rhythm duel's automatic play), C (the hero's collisions
    // off), E (full energy), V (ends the tactics player's turn), Backspace (the developer's save
    // restored), Page Up and Page Down (the period changed), Ctrl with 1 to 3 (an ally's special in
    // the shoot-em-up). A press of one fails the test. The chapter cases (the suite
    // PlayTestAdventureChapters) refuse them without asking: the story is played by the player's
    // keys; the speed keys (Shift, R, T, Y) stay free for the long walks.
    Scenario& playerKeysOnly();
    // Refuses the placeholders the game draws for content the sample lacks (a 3D model's
    // animation shown as its name, the box of a missing model or texture): each distinct one fails
    // the test. The chapter cases (PlayTestAdventureChapters) refuse them without asking.
    Scenario& noPlaceholders();

    struct Entry {
        int frame;
        std::function<void()> act;  // runs in the scenario's process at the start of the frame
    };
    struct Shot {
        int frame;
        std::string label;
    };
    int frameCount = 30;
    uint64_t randomSeed = 1;
    std::string screenSize;  // "WxH", or empty for the default
    std::optional<int32_t> slot;
    std::optional<std::string> slotText;
    std::optional<Step> chapter;
    bool viaTitle = false;
    std::vector<std::string> options;
    std::map<std::string, std::string> documents;
    std::vector<Entry> schedule;
    std::vector<std::pair<std::string, std::function<std::string()>>> watches;
    std::vector<Shot> shots;
    std::vector<std::string> expectedErrors;
    int expectedStatus = 0;
    int timeoutSeconds = 120;
    bool refuseDeveloperKeys = false;
    bool refusePlaceholders = false;

private:
    Scenario& at(int frame, std::function<void()> act);
};

struct Report {
    struct Error {
        int frame;  // -1: before the frame loop
        std::string message;
        bool operator==(const Error&) const = default;
    };
    struct Picture {
        int frame = 0;
        std::string label;
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;  // top row first
        // The pixel at x, y as 0xRRGGBBAA.
        uint32_t at(int x, int y) const;
        // Whether the pixel is the pale sky a 3D level shows past its map's edge: blue, bright, and
        // at least as strong as red and green.
        bool paleSky(int x, int y) const;
        // The share of the pixels of the rectangle [x0, x1) x [y0, y1), every second one each way,
        // for which `is` holds of their red, green and blue.
        double share(int x0, int y0, int x1, int y1, const std::function<bool(int r, int g, int b)>& is) const;
        bool operator==(const Picture&) const = default;
    };

    int status = -1;  // the program's exit status; -1 when its process did not end normally
    std::string crash;  // how the process ended when it did not end normally
    int framesRun = 0;
    std::vector<Error> errors;
    std::vector<Error> warnings;  // the console's warning lines, by frame (none fails a run)
    GameFacts facts;  // at the end of the last frame
    std::map<std::string, std::string> documents;  // the documents folder: path to content
    std::vector<Picture> pictures;
    std::map<std::string, std::vector<std::string>> watches;  // one answer per frame
    std::vector<std::string> events;  // every engine event the stage dispatched: "<frame> <kind> ..."

    // A readable account, the same for equal reports.
    std::string text() const;
    bool operator==(const Report&) const = default;
};

// Runs the scenario in a process of its own and reports what happened, with one test failure per
// problem (and the report beside them): every run fails its case on a failure line or an exit
// status the scenario did not declare (expectError, expectStatus), whatever the case reads after.
Report run(const Scenario& s);
// What makes the report a failed play of the scenario: the process's end, an exit status or a
// reported failure not expected, an expected failure missing, a schedule past the last frame.
std::vector<std::string> problems(const Scenario& s, const Report& r);
// run, with the report's account printed to the test's output.
Report play(const Scenario& s);

inline std::string downUp(bool down) { return down ? "down" : "up"; }

// For pilots that run inside the program (calls and watches): a key pressed (down) or released
// through SDL's queue, as the keyboard gives it; the next event pump takes it.
void pushKey(bool down, int32_t sym);
// A finger event (SDL_FINGERDOWN, SDL_FINGERMOTION, SDL_FINGERUP) at x, y from 0 to 1 of the window.
void pushFinger(uint32_t type, float x, float y, int64_t finger);
// A held key: pressed or released only when `want` differs from `held`, which then follows it.
void holdKey(bool& held, bool want, int32_t sym);
// Ends the run as a closed window does: a quit pushed the first time (`sent` then true), nothing after.
void pushQuitOnce(bool& sent);

// Puts the top-down hero at (x, y) facing `dir` (1 up, 4 left, 6 right, 9 down), turned there at
// once.
void placeHero(double x, double y, int dir);

// The count of live objects, for the checks that leaving a level gives them back. The sound
// cache's unused buffers are dropped first: the cache keeps a buffer past its sound's end (until
// it is full), so the count would hold the sounds the left level played. The engine's colour
// textures are left out: that cache keeps one texture per colour ever asked for, so the count
// would hold the colours the left level drew first.
long liveObjects();
// The live objects by kind (their C++ type), "Kind n, ..." in the order of the names, among those
// created since rt::Object::setTracking(true) (the sound cache's unused buffers dropped first, as
// liveObjects does): what tells which kind makes two counts differ.
std::string liveObjectKinds();
// What differs from one liveObjectKinds answer to another: "Kind +n, Kind -n, ...".
std::string kindsDifference(const std::string& before, const std::string& after);

// The keys a pilot holds across frames, each pressed and released only when it changes.
struct HeldKeys {
    enum Dir { NONE, LEFT, RIGHT, UP, DOWN };
    bool left = false, right = false, up = false, down = false;
    bool act = false, attack = false, space = false, cancel = false;
    // Holds the arrow of `d` (none for NONE) and lets the other arrows go.
    void holdDir(Dir d);
};

// A pilot's taps, one key at a time: a tap holds its key `hold` frames and the next tap may come
// four frames after the release. `tick` starts the pilot's frame: it releases the key whose time
// is up and says whether a new tap may come. `note` keeps a short log for the test's messages.
struct KeyTaps {
    int frame = 0, releaseAt = -1, nextTap = 0;
    int32_t held = 0;
    std::string log;

    void tap(int32_t sym, int hold = 2) {
        pushKey(true, sym);
        held = sym;
        releaseAt = frame + hold;
        nextTap = frame + hold + 4;
    }
    bool tick() {
        frame++;
        if (held && frame >= releaseAt) {
            pushKey(false, held);
            held = 0;
        }
        return !held && frame >= nextTap;
    }
    void note(const std::string& s) {
        if (log.size() < 4000) log += std::to_string(frame) + " " + s + "; ";
    }
};

// A watch of the world scene's colour matrix (16 numbers; empty without a game or a grading).
std::string colorMatrixWatch();
// The colour 0xRRGGBB graded by a matrix as colorMatrixWatch wrote it, as 0xRRGGBBFF: what the
// world scene shows of a pixel of that colour.
uint32_t graded(uint32_t rgb, const std::string& matrix);
// Whether two 0xRRGGBBAA pixels differ by at most `tolerance` in each colour channel.
bool near(uint32_t a, uint32_t b, int tolerance = 2);

}  // namespace play
