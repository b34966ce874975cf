// The stage: library events pushed through the pump come out as engine events.
#include <gtest/gtest.h>

#include <cstring>

#include "hxd/System.h"
#include "platform_fixture.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace platform_stage_test {

using namespace qvtest;
using hxd::EventKind;

namespace {

struct Out {
    EventKind kind;
    int keyCode;
};

std::vector<Out> keysOf(const Recorder& r) {
    std::vector<Out> out;
    for (auto& e : r.events) out.push_back({e->kind, e->keyCode});
    return out;
}

}  // namespace

TEST(PlatformStage, KeysMapThroughTheTableAndSidedModifiersComeTwice) {
    platform();
    Recorder rec;
    push(keyEvent(SDL_KEYDOWN, SDLK_LSHIFT));
    push(keyEvent(SDL_KEYDOWN, SDLK_a));
    push(keyEvent(SDL_KEYDOWN, SDLK_KP_5));
    push(keyEvent(SDL_KEYDOWN, SDLK_RCTRL));
    push(keyEvent(SDL_KEYDOWN, SDLK_F12));
    push(keyEvent(SDL_KEYDOWN, SDLK_RETURN));
    push(keyEvent(SDL_KEYDOWN, 5000));  // beyond the table
    push(keyEvent(SDL_KEYUP, SDLK_LSHIFT));
    EXPECT_TRUE(pump());
    const Out want[] = {
        {EventKind::EKeyDown, 16}, {EventKind::EKeyDown, 272}, {EventKind::EKeyDown, 65},
        {EventKind::EKeyDown, 101}, {EventKind::EKeyDown, 17},  {EventKind::EKeyDown, 529},
        {EventKind::EKeyDown, 123}, {EventKind::EKeyDown, 13},  {EventKind::EKeyDown, 0},
        {EventKind::EKeyUp, 16},    {EventKind::EKeyUp, 272},
    };
    auto got = keysOf(rec);
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].kind, want[i].kind) << i;
        EXPECT_EQ(got[i].keyCode, want[i].keyCode) << i;
    }
    EXPECT_EQ(rec.events[0]->relX, 0);
}

TEST(PlatformStage, TouchesAreFractionsOfTheWindow) {
    platform();
    auto& stage = *hxd::Stage::inst;
    int oldW = stage.windowWidth, oldH = stage.windowHeight;
    stage.windowWidth = 2436;
    stage.windowHeight = 1125;
    Recorder rec;
    push(fingerEvent(SDL_FINGERDOWN, 0.5f, 0.5f, (SDL_FingerID(1) << 32) | 2));
    push(fingerEvent(SDL_FINGERMOTION, 0.999f, 0.0f));
    push(fingerEvent(SDL_FINGERUP, 1.0f, 1.0f));
    pump();
    stage.windowWidth = oldW;
    stage.windowHeight = oldH;
    ASSERT_EQ(rec.events.size(), 3u);
    EXPECT_EQ(rec.events[0]->kind, EventKind::EPush);
    EXPECT_EQ(rec.events[0]->relX, 1218);
    EXPECT_EQ(rec.events[0]->relY, 562);  // trunc(50 x 1125 / 100)
    EXPECT_EQ(rec.events[0]->fingerId, (int64_t(1) << 32) | 2);
    EXPECT_EQ(rec.events[0]->button, 0);
    EXPECT_EQ(rec.events[1]->kind, EventKind::EMove);
    EXPECT_EQ(rec.events[1]->relX, 2411);
    EXPECT_EQ(rec.events[2]->kind, EventKind::ERelease);
    EXPECT_EQ(rec.events[2]->relX, 2436);
    EXPECT_EQ(stage.get_mouseX(), 2436);
}

TEST(PlatformStage, TextWheelAndTheDefaultFinger) {
    platform();
    Recorder rec;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xC3\xA9");  // é
    push(text);
    std::strcpy(text.text.text, "\x7F");
    push(text);
    std::strcpy(text.text.text, "\xE2\x82\xAC");  // €
    push(text);
    std::strcpy(text.text.text, "\xF0\x9F\x98\x80");  // U+1F600
    push(text);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    push(wheel);
    pump();
    ASSERT_EQ(rec.events.size(), 5u);
    const int chars[] = {0xE9, 0x7F, 0x20AC, 0x1F600};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(rec.events[size_t(i)]->kind, EventKind::ETextInput);
        EXPECT_EQ(rec.events[size_t(i)]->charCode, chars[i]) << i;
    }
    EXPECT_EQ(rec.events[4]->kind, EventKind::EWheel);
    EXPECT_EQ(rec.events[4]->wheelDelta, -1);
    EXPECT_EQ(rec.events[4]->fingerId, hxd::kNoFinger);
}

TEST(PlatformStage, QuitAsksOnClose) {
    platform();
    auto& stage = *hxd::Stage::inst;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    stage.onClose = [] { return false; };
    push(quit);
    EXPECT_TRUE(pump());
    stage.onClose = [] { return true; };
    push(quit);
    EXPECT_FALSE(pump());
}

TEST(PlatformStage, ResizeTakesTheSizeBeforeListenersRunInReverseOrder) {
    platform();
    auto& stage = *hxd::Stage::inst;
    std::vector<std::string> calls;
    int seenWidth = 0;
    auto saved = stage.resizeEvents;
    stage.addResizeEvent([&] { calls.push_back("first"); });
    stage.addResizeEvent([&] {
        calls.push_back("second");
        seenWidth = stage.windowWidth;
    });
    stage.windowWidth = 1;
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_RESIZED;
    push(resized);
    pump();
    stage.resizeEvents = saved;
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(seenWidth, stage.window->get_width());
}

TEST(PlatformStage, BackgroundFlagIsSetBeforeListenersSeeIt) {
    platform();
    std::vector<std::pair<EventKind, bool>> seen;
    rt::Callback<void(rt::Ref<hxd::Event>)> cb = [&](rt::Ref<hxd::Event> e) {
        seen.push_back({e->kind, hxd::System::appInBackground});
    };
    hxd::Stage::inst->addEventTarget(cb);
    for (Uint32 t : {SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERBACKGROUND, SDL_APP_WILLENTERFOREGROUND,
                     SDL_APP_DIDENTERFOREGROUND, SDL_APP_LOWMEMORY}) {
        SDL_Event e{};
        e.type = t;
        push(e);
    }
    pump();
    hxd::Stage::inst->removeEventTarget(cb);
    const std::pair<EventKind, bool> want[] = {{EventKind::EWillEnterBackground, true},
                                               {EventKind::EDidEnterBackground, true},
                                               {EventKind::EWillEnterForeground, false},
                                               {EventKind::EDidEnterForeground, false}};
    ASSERT_EQ(seen.size(), 4u);
    for (size_t i = 0; i < 4; i++) EXPECT_EQ(seen[i], want[i]) << i;
}

TEST(PlatformStage, AListenerMayRemoveItselfDuringTheEvent) {
    platform();
    auto& stage = *hxd::Stage::inst;
    size_t before = stage.eventTargets.size();
    int a = 0, b = 0;
    auto cbA = std::make_shared<rt::Callback<void(rt::Ref<hxd::Event>)>>();
    *cbA = [&, cbA](rt::Ref<hxd::Event>) {
        a++;
        stage.removeEventTarget(*cbA);
    };
    rt::Callback<void(rt::Ref<hxd::Event>)> cbB = [&](rt::Ref<hxd::Event>) { b++; };
    stage.addEventTarget(*cbA);
    stage.addEventTarget(cbB);
    stage.event(rt::create<hxd::Event>(EventKind::EMove));
    stage.event(rt::create<hxd::Event>(EventKind::EMove));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    stage.removeEventTarget(cbB);
    *cbA = nullptr;  // break the closure's hold on itself
    EXPECT_EQ(stage.eventTargets.size(), before);
}

TEST(PlatformStage, ListenersSeeChangesMadeDuringTheDispatch) {
    // A removes C, B adds D: C is not called, D is, and A and B once each.
    platform();
    auto& stage = *hxd::Stage::inst;
    size_t before = stage.eventTargets.size();
    std::string calls;
    using Cb = rt::Callback<void(rt::Ref<hxd::Event>)>;
    Cb c = [&](rt::Ref<hxd::Event>) { calls += "C"; };
    Cb d = [&](rt::Ref<hxd::Event>) { calls += "D"; };
    Cb a = [&](rt::Ref<hxd::Event>) {
        calls += "A";
        stage.removeEventTarget(c);
    };
    Cb b = [&](rt::Ref<hxd::Event>) {
        calls += "B";
        if (calls.size() < 3) stage.addEventTarget(d);
    };
    stage.addEventTarget(a);
    stage.addEventTarget(b);
    stage.addEventTarget(c);
    stage.event(rt::create<hxd::Event>(EventKind::EMove));
    EXPECT_EQ(calls, "ABD");
    for (auto* f : {&a, &b, &d}) stage.removeEventTarget(*f);
    EXPECT_EQ(stage.eventTargets.size(), before);
}

}  // namespace platform_stage_test
