// The title's hidden tools: the recorded hidden input and its touch zones, the debug button and
// menu (chapter states in slot 3, god mode, achievements), and the save repair tool.
#include <string>

#include "game/AchievementsMap.h"
#include "game/GameProps.h"
#include "game/SaveTools.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "hxd/Event.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Loader.h"
#include "mobile/Social.h"
#include "rt/Function.h"
#include "ui/Title.h"
#include "ui/TitleCodes.h"

namespace ui {
namespace title_debug {
namespace {

constexpr int32_t LAST_STEP = 59;
constexpr int32_t DEBUG_SLOT = 3;

rt::String stepName(int32_t i) { return rt::toValue(Step(i)).toString(); }
rt::Ref<rt::Anon> props() { return GameProps::Props; }


// Every achievement key with the number of progress reports it takes.
const std::pair<const char*, int> ACHIEVEMENTS[] = {
    {"lvl", 1},       {"worldmap", 1},  {"cardgame", 1},   {"pokerface", 50}, {"collector", 1}, {"flyingm", 1},
    {"deza", 1},      {"vadid", 1},     {"rariza", 1},     {"finap", 1},      {"menosp", 1},    {"rarizap", 1},
    {"starp", 1},     {"tombr", 1},     {"scholar", 1},    {"gold", 1},       {"future", 1},    {"dual", 1},
    {"mma", 1},       {"bridge", 1},    {"dragon", 1},     {"sylves", 1},     {"battle", 1},    {"antik", 1},
    {"glitch", 1},    {"match", 1},     {"fragments", 1},  {"mgs", 1},        {"hero", 1},      {"creeper", 1},
    {"doubletap", 40}, {"zelda", 1},    {"bioshock", 1},   {"sylves2", 1},    {"lostviking", 1}, {"chitchat", 50},
    {"trim", 10},     {"weed", 100}};

rt::String fill(const rt::Value& v, std::initializer_list<std::pair<const char*, rt::String>> params) {
    if (auto f = v.as<rt::Function>()) {
        auto rec = rt::create<rt::Anon>();
        for (auto& [k, x] : params) rec->set(rt::String(k), rt::Value(x));
        rt::Value arg(rec);
        return f->call(std::span<const rt::Value>(&arg, 1)).toString();
    }
    return v.isNull() ? rt::String("") : v.toString();
}

}  // namespace
}  // namespace title_debug


int32_t Title::wrapChapter(int32_t i) { return i > title_debug::LAST_STEP ? 0 : i < 0 ? title_debug::LAST_STEP : i; }

// ---------------------------------------------------------------------------------------------
// The hidden input

void Title::pushDebugMark(const char* mark) { debugSequence.emplace_back(mark); }

rt::String Title::debugSequenceText() const {
    std::string s = "[";
    for (size_t i = 0; i < debugSequence.size(); i++) s += (i ? "," : "") + debugSequence[i].utf8();
    return rt::String(s + "]");
}

bool Title::isDebugActivated() const {
    std::string s = debugSequenceText().utf8();
    return s == title_codes::textOf(title_codes::DEBUG_TOUCH) || s == title_codes::textOf(title_codes::DEBUG_PAD);
}

bool Title::showSaveRepair() const { return debugSequenceText().utf8() == title_codes::textOf(title_codes::REPAIR); }

void Title::initDebugCheat() {
    rt::Ref<h2d::Sprite> root(dynamic_cast<h2d::Scene*>(s2d.get()));
    Title* t = this;
    auto zone = [&](const char* mark) {
        auto i = rt::create<h2d::Interactive>(80, 80, root);
        if (mark)
            i->onPush = [t, mark](rt::Ref<hxd::Event>) { t->pushDebugMark(mark); };
        else
            i->onPush = [t](rt::Ref<hxd::Event>) { t->clearDebugSequence(); };
        return i;
    };
    topDebugI = zone(title_codes::TOP);
    leftDebugI = zone(title_codes::LEFT);
    rightDebugI = zone(title_codes::RIGHT);
    cancelDebugI = zone(nullptr);
}

namespace title_debug {
namespace {

// A hidden button: a text on a dark plate, with its touch area.
void makeButton(const rt::Ref<h2d::Sprite>& root, const char* label, rt::Ref<h2d::Sprite>& container,
                rt::Ref<h2d::HtmlText>& text, rt::Ref<h2d::Bitmap>* plateOut, rt::Ref<h2d::Interactive>& touch) {
    auto font = hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String("extra/font/huitBit.fnt"))->toFont();
    container = rt::create<h2d::Sprite>(root);
    text = rt::create<h2d::HtmlText>(font, container);
    text->setScale(1.5);
    text->set_letterSpacing(0);
    text->set_text(rt::String(label));
    int w = int(text->get_textWidth() + 10), h = std::max(1, int(text->get_textHeight()));
    auto plate = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x010101, w, h), container);
    plate->setPos(text->x - 9, text->y - text->get_textHeight() * 0.25);
    plate->setScale(1.5);
    plate->alpha = 0.7;
    plate->blendMode = h2d::BlendMode::Alpha;
    container->addChild(text);
    touch = rt::create<h2d::Interactive>(w * container->scaleX, h * container->scaleY, plate);
    container->set_visible(false);
    if (plateOut) *plateOut = plate;
}

}  // namespace
}  // namespace title_debug

void Title::initDebugMenu() {
    rt::Ref<h2d::Sprite> root(dynamic_cast<h2d::Scene*>(s2d.get()));
    title_debug::makeButton(root, "Debug", debugPosition, debugText, &debugButton, debugTouch);
    Title* t = this;
    debugTouch->onPush = [t](rt::Ref<hxd::Event> e) {
        if (!e || e->fingerId == hxd::kNoFinger) return;
        t->debugFingerId_ = e->fingerId;
        t->debugFinger_ = 1;
    };
    debugTouch->onRelease = [t](rt::Ref<hxd::Event> e) {
        if (!e || t->debugFinger_ == 0 || e->fingerId != t->debugFingerId_) return;
        t->debugFinger_ = 0;
        t->debugOptions();
    };
}

void Title::initSaveExtractor() {
    rt::Ref<h2d::Sprite> root(dynamic_cast<h2d::Scene*>(s2d.get()));
    rt::Ref<h2d::Interactive> touch;
    title_debug::makeButton(root, "Backup repair", saveExtractorSprite, saveExtractorTxt, nullptr, touch);
    Title* t = this;
    touch->onRelease = [t](rt::Ref<hxd::Event>) { t->saveExtractorMenu(); };
}

// ---------------------------------------------------------------------------------------------
// The debug menu

void Title::debugOptions() {
    clearMenu();
    menuCount = 6;
    int32_t stored = title_debug::props()->get(rt::String("debugState")).toInt();
    if (stored != -1 && debugOptionIndex == 0) debugOptionIndex = stored;
    title_debug::props()->set(rt::String("debugState"), debugOptionIndex);
    int32_t c = debugOptionIndex;
    rt::Ref<State> debugSave = State::read(rt::String(SAVENAME) + rt::String("3")).value.as<State>();
    Title* t = this;
    auto setIndex = [t](int32_t i) {
        t->debugOptionIndex = Title::wrapChapter(i);
        if (t->debugOptionIndex == 0) title_debug::props()->set(rt::String("debugState"), -1);
        t->rebuild([t] { t->debugOptions(); });
    };
    addMenu(rt::String("Social Menu"), [t] { t->socialMenu(); });
    bool god = title_debug::props()->get(rt::String("godMode")).isTrue();
    addMenu(rt::String("God Mode ") + rt::String(god ? "Enable" : "Disable"), [t] {
        title_debug::props()->set(rt::String("godMode"), !title_debug::props()->get(rt::String("godMode")).isTrue());
        t->saveConfig();
        t->rebuild([t] { t->debugOptions(); });
    });
    addMenu(rt::String("Load state : ") + title_debug::stepName(c), [t, setIndex] { setIndex(t->debugOptionIndex + 1); },
            [t, setIndex](int d) { setIndex(t->debugOptionIndex + d); });
    addMenu(rt::String("Play choosen state"), [t, c] {
        rt::Ref<State> s = State::get(Step(c));
        s->saveIndex = title_debug::DEBUG_SLOT;
        t->startGame(s);
    });
    bool canContinue = debugSave && debugSave->saveIndex && *debugSave->saveIndex == title_debug::DEBUG_SLOT;
    addMenu(rt::String("Continue last debug play"),
            canContinue ? std::function<void()>([t, debugSave] { t->startGame(debugSave); }) : nullptr);
    addMenu(text("title", "back"), [t] { t->mainMenu(); });
    onResize();
}

void Title::socialMenu() {
    clearMenu();
    Title* t = this;
    addMenu(rt::String("Debug achievement"), [t] {
        for (auto& [key, n] : title_debug::ACHIEVEMENTS)
            for (int i = 1; i <= n; i++) mobile::Social::reportAchievement(AchievementsMap::idOf(rt::String(key)), i);
        t->rebuild([t] { t->socialMenu(); });
    });
    addMenu(text("title", "back"), [t] {
        t->saveConfig();
        t->debugOptions();
    });
    onResize();
}

// ---------------------------------------------------------------------------------------------
// The repair tool

void Title::saveExtractorMenu() {
    clearMenu();
    inOption = true;
    menuCount = 9;
    rt::Ref<State> s = SaveTools::loadSave(currentSaveIndex);
    Title* t = this;
    auto page = [t] { t->rebuild([t] { t->saveExtractorMenu(); }); };
    rt::String line;
    if (s) {
        rt::String name = s->getName(rt::String("Hero"));
        if (name.isNull()) name = rt::String("???");
        line = title_debug::fill(textValue("title", "save_desc"), {{"name", name},
                                                      {"level", rt::String(std::to_string(s->level ? s->level->level : 0))},
                                                      {"time", fmtTime(s->playTime)}});
    } else {
        line = text("title", "empty_save");
    }
    addMenu(line, page, [t, page](int d) {
        int32_t i = t->currentSaveIndex + d;
        t->currentSaveIndex = i > 2 ? 0 : i < 0 ? 2 : i;
        page();
    });
    addMenu(rt::String("Move left"), [] { SaveTools::moveHeroPosition(-1, 0, 0); });
    addMenu(rt::String("Move right"), [] { SaveTools::moveHeroPosition(1, 0, 0); });
    addMenu(rt::String("Move down"), [] { SaveTools::moveHeroPosition(0, 1, 0); });
    addMenu(rt::String("Move up"), [] { SaveTools::moveHeroPosition(0, -1, 0); });
    addMenu(rt::String("State to merge: ") + title_debug::stepName(mergeStateIndex),
            [t, page] {
                t->mergeStateIndex = Title::wrapChapter(t->mergeStateIndex + 1);
                page();
            },
            [t, page](int d) {
                t->mergeStateIndex = Title::wrapChapter(t->mergeStateIndex + d);
                page();
            });
    addMenu(rt::String("Confirm merge"), [t] { SaveTools::mergeState(State::get(Step(t->mergeStateIndex))); });
    addMenu(rt::String("Cancel changes and exit"), [t] {
        t->mainMenu();
        t->clearDebugSequence();
    });
    // Cancel leaves without writing.
    cancelIndex_ = int32_t(texts.size()) - 1;
    addMenu(rt::String("Confirm and exit"), [t] {
        if (SaveTools::hasSaveLoaded()) SaveTools::commit();
        t->mainMenu();
        t->clearDebugSequence();
    });
    onResize();
}

}  // namespace ui
