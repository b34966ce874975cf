// The title's pages: menu entries and their frames, the menu loop, the main menu, the slot choice
// with the mode choice, the question box, the hand-over to the end step, the play-time format and
// the review prompt.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/AchievementsMap.h"
#include "game/CloudSave.h"
#include "game/GameProps.h"
#include "game/Keys.h"
#include "game/Sfx.h"
#include "game/Texts.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h2d/filter/Glow.h"
#include "hxd/Event.h"
#include "hxd/Pad.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "mobile/Social.h"
#include "mobile/Store.h"
#include "mobile/Utils.h"
#include "game/Game.h"
#include "rt/Function.h"
#include "ui/Cursor.h"
#include "ui/Title.h"
#include "ui/TitleCodes.h"

namespace ui {
namespace title_menus {
namespace {

// Ink of an entry that has a callback. The frame's release handler puts it back after a press, so
// a change here covers both the first drawing and the return from PRESSED.
constexpr int TEXT_COLOR = 0x5E3928;
// Marks an entry without a callback: it stays in the page's list and keeps its row, but moveChoice
// passes over it.
constexpr int GREY = 0xA0A0A0;
constexpr int PRESSED = 0xFFFFFF;
constexpr int PLAIN = 0x9B4100;
constexpr int QUESTION = 0x4B3129;  // the question box's text
// Scene pixels kept between the last entry and the screen's bottom edge, and the least gap between
// two entries' frames (each frame reaches 2.5 pixels past its text).
constexpr int BOTTOM_MARGIN = 6;
// It sits above 5, the height two touching frames take from the gap (2.5 from the upper one and
// 2.5 from the lower), so frames at this gap still stand one pixel apart.
constexpr int MIN_GAP = 6;

rt::Ref<h2d::Tile> tile(const char* path) {
    return hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String(path))->toTile();
}
// A sound the loader does not have is passed over in silence, so a menu action still goes through
// without its effect.
void sfx(const char* path) {
    auto loader = hxd::Res::get_loader();
    if (loader && loader->exists(rt::String(path))) Sfx::play(loader->loadCache<hxd::res::Sound>(rt::String(path)));
}
rt::Value prop(const char* name) { return GameProps::Props->get(rt::String(name)); }

// A text that takes named parameters, filled from the pairs given.
rt::String fill(const rt::Value& v, std::initializer_list<std::pair<const char*, rt::String>> params) {
    // Translated texts come in two forms: a function that takes one record of named parameters, or
    // a plain string. With n = "3" and all = "20" the function gets {n: "3", all: "20"}; a plain
    // string ignores the parameters.
    if (auto f = v.as<rt::Function>()) {
        auto rec = rt::create<rt::Anon>();
        for (auto& [k, x] : params) rec->set(rt::String(k), rt::Value(x));
        rt::Value arg(rec);
        return f->call(std::span<const rt::Value>(&arg, 1)).toString();
    }
    // A null text becomes an empty string, so the callers can lay it out without a test of their
    // own.
    return v.isNull() ? rt::String("") : v.toString();
}

}  // namespace
}  // namespace title_menus


// ---------------------------------------------------------------------------------------------
// Entries

rt::Ref<h2d::HtmlText> Title::menuText(const rt::String& s, const rt::Ref<h2d::Sprite>& parent, int color) {
    // Common base of menu entries and custom texts. It neither scales nor places the text: the
    // callers do both afterwards, since centring needs the measured width times the final scale.
    auto t = rt::create<h2d::HtmlText>(FontManager::get_UIFont(), parent);
    t->loadImage = [](rt::String n) { return loadImage(n); };
    t->set_text(s);
    t->set_letterSpacing(0);
    t->set_textColor(color);
    return t;
}

// Lays a frame round a text that already has its final scale and position; both are read once
// here, so a text changed later keeps the old frame. The two grids lie on top of each other and a
// press swaps which one shows. Custom entries run callb on push, ordinary ones on release within
// the frame.
void Title::layoutButton(const rt::Ref<h2d::HtmlText>& t, const rt::Ref<h2d::Sprite>& parent, bool custom,
                         bool choosable, std::function<void()> callb) {
    auto holder = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0, 1, 1), parent);
    holder->alpha = 0;
    // The holder is invisible; the frames are drawn in a sprite beside it at full alpha.
    auto frame = rt::create<h2d::Sprite>(parent);
    // The frame is 15 wider and 5 higher than the scaled text. A text 50 wide at scale 2 gives
    // 115, and centring it puts the frame's left edge 7.5 pixels left of the text.
    int fw = int(t->get_textWidth() * t->scaleX + 15), fh = int(t->get_textHeight() * t->scaleY + 5);
    auto normal = rt::create<h2d::ScaleGrid>(title_menus::tile("ui/btnMenu.png"), 6, 5, frame);
    auto pressed = rt::create<h2d::ScaleGrid>(title_menus::tile("ui/btnMenuPressed.png"), 6, 5, frame);
    for (auto& g : {normal, pressed}) {
        g->set_width(fw);
        g->set_height(fh);
    }
    pressed->set_visible(false);
    frame->setPos(t->x + t->get_textWidth() * t->scaleX * 0.5 - fw * 0.5,
                  t->y + t->get_textHeight() * t->scaleY * 0.5 - fh * 0.5 + (State::isAsia() ? 5 : 0) - (custom ? 0 : 3));
    holder->setPos(frame->x, frame->y);
    parent->addChild(t);  // above its frame
    // Without a callback the frame is drawn but gets no interactive, so touching a grey entry does
    // nothing.
    if (choosable && callb) {
        auto i = rt::create<h2d::Interactive>(fw, fh, frame);
        h2d::HtmlText* text = t.get();
        h2d::ScaleGrid *n = normal.get(), *pr = pressed.get();
        // The callback comes last in both handlers, because it may build another page and
        // clearMenu then removes this frame.
        i->onPush = [n, pr, text, custom, callb](rt::Ref<hxd::Event>) {
            n->set_visible(false);
            pr->set_visible(true);
            if (custom) {
                callb();
            } else {
                text->set_textColor(title_menus::PRESSED);
            }
        };
        i->onRelease = [n, pr, text, custom, callb](rt::Ref<hxd::Event> e) {
            n->set_visible(true);
            pr->set_visible(false);
            if (custom) return;
            text->set_textColor(title_menus::TEXT_COLOR);
            // A finger that slides off before lifting gives EReleaseOutside: the look is restored
            // above, but the entry is not run. That lets a player back out of a press.
            if (e && e->kind != hxd::EventKind::EReleaseOutside) callb();
        };
    }
    // One holder and one frame are appended for each call, and addMenu reads both back through
    // back() right after it. Anything pushed in between would tie a row to the wrong sprites.
    buttons.push_back(holder);
    // The frames go with the page: clearMenu removes them with the holders.
    frameSprites_.push_back(frame);
}

// Adds one row to the current page. Its index is the number of texts so far, and its place follows
// from menuCount, inOption and the logo, so a page sets those after clearMenu and before its first
// row. A null callb makes a grey row that cannot be chosen; move, if given, handles left and
// right.
void Title::addMenu(const rt::String& s, std::function<void()> callb, std::function<void(int)> move) {
    int i = int(texts.size());
    auto t = menuText(s, cont, callb ? title_menus::TEXT_COLOR : title_menus::GREY);
    t->scaleX *= 2;
    t->scaleY *= 2;
    t->set_x((W - int(t->scaleX * t->get_textWidth())) >> 1);
    double b = logo->y + logo->scaleY * logo->tile->height;
    // The logo's lower edge is in the scene's coordinates; taking off cont->y turns it into the
    // container's, in which the rows are placed.
    double top = b - cont->y;
    double freeRoom = cont->y + H - b;
    double h = t->get_textHeight() * t->scaleY;
    // First guess at the spacing: the room under the logo less the height of menuCount rows,
    // shared out in ninths.
    int gap = int((freeRoom - h * menuCount) / 9);
    if (inOption) gap += State::isAsia() ? 20 : 15;
    // Option pages start higher by the logo's drawn height plus 10, so they lie over the logo's
    // place and not under it.
    int lift = inOption ? int(logo->scaleY * logo->tile->height) + 10 : 0;
    // The rows keep clear of the screen's bottom edge (H in the artwork's frame, which rests on it):
    // on a short screen the options' extra spacing would put the last ones below it. The gap
    // closes to what the page's rows leave room for, not below a frame's margin.
    int rows = std::max(int(menuCount), i + 1);
    // Solves for the largest gap that fits. There are three gaps above the first row and rows - 1
    // between rows, so rows + 2 in all. With 200 pixels left after the margin and four rows 30
    // high, (200 - 120) / 6 gives 13.
    int fits = int(std::floor((H - title_menus::BOTTOM_MARGIN - (top - lift) - rows * h) / (rows + 2)));
    // The gap is capped and never widened by this: a page with room to spare keeps its first
    // guess. The cap itself does not go below MIN_GAP.
    gap = std::min(gap, std::max(fits, title_menus::MIN_GAP));
    auto rowY = [&](int k) { return top - lift + 3 * gap + (h + gap) * k; };
    t->set_y(rowY(i));
    // Rows laid for fewer rows than the page now has move up to the closer spacing.
    for (size_t k = 0; k < menuRows_.size(); k++) {
        auto& r = menuRows_[k];
        double dy = rowY(int(k)) - r.t->y;
        if (dy == 0) continue;
        r.t->set_y(r.t->y + dy);
        r.holder->set_y(r.holder->y + dy);
        r.frame->set_y(r.frame->y + dy);
    }
    // The first row is the highest: the page reaches up into the logo when it does.
    if (rowY(0) + cont->y < logo->y + logo->tile->height) logo->alpha = 0;
    layoutButton(t, cont, false, bool(callb), callb);
    menuRows_.push_back({t, buttons.back(), frameSprites_.back()});
    // Pushes the starting selection past rows that cannot be chosen. On a full achievements page
    // the count line and four names carry it from 0 to 5, the row that turns the page. It has to
    // run before the push, while i is still this row's index.
    if (!callb && choice == i) choice++;
    texts.push_back({t, std::move(callb), std::move(move)});
}

// Adds a text centred on (x, y) that has no frame and no callback. It still takes an index in
// texts, so it counts when a page reckons with positions, and it goes with clearMenu.
void Title::addCustomText(const rt::String& s, double x, double y, rt::Ref<h2d::Sprite> parent, double scale) {
    if (!parent) parent = rt::Ref<h2d::Sprite>(dynamic_cast<h2d::Scene*>(s2d.get()));
    auto t = menuText(s, parent, title_menus::PLAIN);
    t->scaleX *= scale;
    t->scaleY *= scale;
    t->setPos(x - t->get_textWidth() * t->scaleX * 0.5, y - t->get_textHeight() * t->scaleY * 0.5);
    texts.push_back({t, nullptr, nullptr});
}

// Like addMenu, but centred on a given point. It is not entered in menuRows_, so later rows do not
// shift it.
void Title::addCustomMenu(const rt::String& s, std::function<void()> callb, std::function<void(int)> move, double x,
                          double y, rt::Ref<h2d::Sprite> parent, double scale) {
    if (!parent) parent = rt::Ref<h2d::Sprite>(dynamic_cast<h2d::Scene*>(s2d.get()));
    int i = int(texts.size());
    auto t = menuText(s, parent, callb ? title_menus::TEXT_COLOR : title_menus::GREY);
    t->scaleX *= scale;
    t->scaleY *= scale;
    t->setPos(x - t->get_textWidth() * t->scaleX * 0.5, y - t->get_textHeight() * t->scaleY * 0.5);
    layoutButton(t, parent, true, bool(callb), callb);
    if (!callb && choice == i) choice++;
    texts.push_back({t, std::move(callb), std::move(move)});
}

// Finds the picture for an inline image name: "ico12" gives the 8 by 8 cell that starts at x = 96
// of the icon strip. A name that does not start with "ico" gives null.
rt::Ref<h2d::Tile> Title::loadImage(const rt::String& name) {
    std::string n = name.utf8();
    if (n.rfind("ico", 0) != 0) return nullptr;
    int k = 0;
    try {
        size_t used = 0;
        k = std::stoi(n.substr(3), &used);
        // The whole rest of the name must be a number. "ico3x" is read as 3 with one character
        // used out of two, so it falls back to icon 0, as do "ico" alone, a number too large for
        // int, and a negative one.
        if (used != n.size() - 3) k = 0;
    } catch (...) {
        k = 0;
    }
    if (k < 0) k = 0;
    return title_menus::tile("ui/icons.png")->sub(8 * k, 0, 8, 8, 0, 1);
}

// Takes the current page down and puts the page state back to its defaults. Each page calls it
// first and sets inOption, menuCount or onChange afterwards; set earlier, they would be lost here.
// The sprites are removed from the scene before the lists that name them are emptied.
void Title::clearMenu() {
    for (auto& e : texts)
        if (e.t) e.t->remove();
    for (auto& b : buttons) b->remove();
    for (auto& f : frameSprites_) f->remove();
    frameSprites_.clear();
    menuRows_.clear();
    if (logo) logo->alpha = 1;
    menuCount = 4;
    choice = 0;
    texts.clear();
    buttons.clear();
    inOption = false;
    inMainMenu = false;
    cancelIndex_.reset();
    // An empty function and not null. It also drops the mode page's handler, which holds a plain
    // pointer to a panel removed above.
    onChange = [] {};
}

// The page rebuilt by `page` with the selection kept.
void Title::rebuild(std::function<void()> page) {
    // The page function begins with clearMenu, which sets choice to 0, so the index is saved
    // before it and put back after it.
    int32_t c = choice;
    page();
    choice = c;
}

// ---------------------------------------------------------------------------------------------
// The menu loop

int32_t Title::moveChoice(const std::vector<bool>& choosable, int32_t from, int d) {
    int32_t n = int32_t(choosable.size());
    int32_t c = from;
    do {
        c += d;
    } while (c >= 0 && c < n && !choosable[size_t(c)]);
    // Past either end, the search turns back from the last entry on that side. With yes, yes, no,
    // a step down from 1 runs out at 3, goes back over 2 and stays at 1. If nothing can be chosen,
    // the start index comes back.
    if (c < 0 || c >= n) {
        // Walk back from the end to the nearest entry that can be chosen.
        c = c < 0 ? 0 : n - 1;
        while (c >= 0 && c < n && !choosable[size_t(c)]) c -= d;
        if (c < 0 || c >= n) c = from;
    }
    return c;
}

// Handles one frame's input for the current page, in the order up and down, cancel, confirm, left
// and right, cursor. A callback may replace the page midway, so the index is checked again with
// has() after it.
void Title::menuLoop() {
    int32_t c = choice;
    auto has = [&](int32_t i) { return i >= 0 && i < int32_t(texts.size()); };
    if (has(choice)) {
        if (std::abs(keys->pressed.yAxis) > 0.2) {
            title_menus::sfx("sfxBank/ui/cursor.wav");
            std::vector<bool> ok;
            for (auto& e : texts) ok.push_back(bool(e.callb));
            choice = moveChoice(ok, choice, keys->pressed.yAxis > 0 ? 1 : -1);
            // onChange runs when the selection really moved; at the end of a list the sound plays
            // but the description is not laid out again.
            if (choice != c && onChange) onChange();
        }
        // Cancel goes to the entry the page named, or to its last one, where most pages here keep
        // "back".
        int32_t cancelTo = cancelIndex_ && has(*cancelIndex_) ? *cancelIndex_ : int32_t(texts.size()) - 1;
        if (keys->pressed.cancel && has(cancelTo) && texts[size_t(cancelTo)].callb) {
            // Cancel selects that entry and then counts as a confirm, so there is one path that
            // runs callbacks and picks their sound.
            keys->pressed.confirm = true;
            choice = cancelTo;
        }
        if (keys->pressed.confirm && has(choice) && texts[size_t(choice)].callb) {
            // Both are noted before the callback: afterwards choice and texts may belong to
            // another page, and the sound must follow the entry that was run.
            int32_t index = choice, count = int32_t(texts.size());
            auto cb = texts[size_t(choice)].callb;  // the page may go while it runs
            cb();
            // Step 99 means the callback opened a question, so the question's sound takes the
            // place of the confirm or cancel one.
            if (step == 99)
                title_menus::sfx("sfxBank/ui/question.wav");
            else if (index == count - 1 || index == cancelTo)
                title_menus::sfx("sfxBank/ui/cancel.wav");
            else
                title_menus::sfx("sfxBank/ui/confirm.wav");
        }
        if (has(choice) && texts[size_t(choice)].move &&
            (std::abs(keys->pressed.xAxis) > 0.2 || keys->prev || keys->next)) {
            // The prev key wins over next, and both win over the stick. The entry gets just the
            // direction, -1 or 1, however far the stick is pushed.
            int d = keys->prev ? -1 : keys->next ? 1 : keys->pressed.xAxis < 0 ? -1 : 1;
            // Copied for the same reason as the callback: a move that rebuilds the page empties
            // texts, and with it the function being run.
            auto mv = texts[size_t(choice)].move;
            mv(d);
            title_menus::sfx("sfxBank/ui/statUp.wav");
        }
        // Done last, so the cursor stands at the new page's entry in the same frame in which the
        // page changed.
        if (has(choice) && cursor) {
            auto& t = texts[size_t(choice)].t;
            cursor->setPos(t->x, t->y + 8);
        }
    }
    if (keys->pressed.attack) pushDebugMark(title_codes::ATTACK);
    if (keys->pressed.menu) pushDebugMark(title_codes::MENU);
    if (keys->pressed.cancel) clearDebugSequence();
    // A release build opens the debug menu only in developer mode (the settings' flag or --dev).
    if (keys->pressed.menu && (!mobile::Utils::isRelease() || GameProps::developerMode()) && step == 2) debugOptions();
}

// ---------------------------------------------------------------------------------------------
// Pages

void Title::mainMenu() {
    clearMenu();
    hasControllerConnected = hxd::Pad::controllerCount() > 0;
    inMainMenu = true;
    bool has = State::hasSave();
    rt::Ref<Title> self(this);
    Title* t = this;
    addMenu(text("title", "newgame"), [t] { t->chooseGame(true); });
    addMenu(text("title", "loadgame"), has ? std::function<void()>([t] { t->chooseGame(false); }) : nullptr);
    addMenu(text("title", "options"), [t] { t->initOptions(); });
    if (mobile::Social::isSignedIn) addMenu(text("title", "achievements"), [] { mobile::Social::showAchievements(); });
    if (has) choice = 1;
    // Made once and kept: clearMenu does not remove it, and later visits to the main menu find it
    // set.
    if (!version) {
        auto font = hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String("extra/font/huitBit.fnt"))->toFont();
        version = rt::create<h2d::HtmlText>(font, rt::Ref<h2d::Sprite>(dynamic_cast<h2d::Scene*>(s2d.get())));
        version->setScale(1.5);
        version->set_text(Game::VERSION);
        version->set_letterSpacing(0);
        version->set_filter(rt::create<h2d::filter::Glow>(0x000000, 4.0, 1, 1, 100.0));
    }
    onResize();
}

// Shows one page of four achievements with the earned count above and the page turner below.
// earned maps an id to its percentage, and an id missing from it counts as 0.
void Title::achievementsPage(const std::map<std::string, double>& earned, int32_t page) {
    const auto& all = AchievementsMap::names();
    constexpr int32_t PER_PAGE = 4;
    // Rounded up, so a part-filled last page counts: ten names give (10 + 3) / 4 = 3 pages.
    int32_t pages = int32_t((all.size() + PER_PAGE - 1) / PER_PAGE);
    // Wraps in both directions. With three pages, -1 becomes 2 and 3 becomes 0; adding pages is
    // needed because % keeps the minus sign. With no names the page is 0 and the division is
    // skipped.
    page = pages > 0 ? ((page % pages) + pages) % pages : 0;
    // Kept as a member because the turner's callback outlives this call, while earned is just a
    // reference. When the page is turned, earned is this very member and the assignment leaves it
    // as it is.
    achievementsShown_ = earned;
    clearMenu();
    inOption = true;
    // The four names, the count line, the turner and the back entry.
    menuCount = PER_PAGE + 3;
    Title* t = this;
    auto done = [&](const char* id) {
        auto it = earned.find(id);
        return it == earned.end() ? 0.0 : it->second;
    };
    int32_t count = 0;
    for (const char* id : all) count += done(id) >= 100;
    addMenu(title_menus::fill(textValue("title", "achievements_count"),
                              {{"n", rt::String(std::to_string(count))}, {"all", rt::String(std::to_string(all.size()))}}),
            nullptr);
    for (size_t k = size_t(page * PER_PAGE); k < all.size() && k < size_t((page + 1) * PER_PAGE); k++) {
        const char* id = all[k];
        rt::String name = text("achievements", id);
        double pct = done(id);
        rt::String line = name;
        if (pct >= 100)
            line = title_menus::fill(textValue("title", "achievement_earned"), {{"name", name}});
        else if (pct > 0)
            line = title_menus::fill(textValue("title", "achievement_progress"),
                                     {{"name", name}, {"pct", rt::String(std::to_string(int(pct)))}});
        addMenu(line, nullptr);
        // Earned ones in the entries' ink; the others stay grey.
        if (pct >= 100) texts.back().t->set_textColor(title_menus::TEXT_COLOR);
    }
    // Takes the page number by value and serves both the entry's confirm (one page on) and its
    // left and right.
    auto turn = [t, page](int d) { t->rebuild([t, page, d] { t->achievementsPage(t->achievementsShown_, page + d); }); };
    addMenu(title_menus::fill(textValue("title", "achievements_next"),
                              {{"page", rt::String(std::to_string(page + 1))}, {"pages", rt::String(std::to_string(pages))}}),
            [turn] { turn(1); }, turn);
    addMenu(text("title", "back"), [t] { t->mainMenu(); });
    onResize();
}

// Lists the three save slots, for loading or for a new game. When loading, filled slots can be
// chosen and empty ones are grey. For a new game all can be chosen, but a filled one asks first.
void Title::chooseGame(bool newGame) {
    clearMenu();
    inOption = true;
    Title* t = this;
    for (int32_t i = 0; i < 3; i++) {
        rt::Ref<State> s;
        rt::String line;
        // Anything thrown while the slot is loaded or described ends in the empty row, so one
        // unreadable slot does not keep the page from opening.
        try {
            s = CloudSave::load(i);
            if (s && s->saveIndex) {
                rt::String name = s->getName(rt::String("Hero"));
                if (name.isNull()) name = rt::String("???");
                line = title_menus::fill(textValue("title", "save_desc"),
                            {{"name", name},
                             {"level", rt::String(std::to_string(s->level.value().level))},
                             {"time", fmtTime(s->playTime)}});
            } else {
                s = nullptr;
            }
        } catch (...) {
            s = nullptr;
        }
        if (s) {
            // For a new game the starting selection skips filled slots, to keep a quick confirm
            // off an existing save. With slots 0 and 1 filled it lands on 2; with all three
            // filled, on the back entry.
            if (newGame && choice == int32_t(texts.size())) choice++;
            // Holds a reference to the loaded state, so choosing the slot does not read it again.
            addMenu(line, [t, s, i, newGame] {
                if (!newGame) {
                    s->saveIndex = i;
                    t->startGame(s);
                    return;
                }
                t->ask(text("title", "erase_save"), [t, i](bool yes) {
                    if (!yes) return;
                    rt::Ref<State> st = State::get(Step::Pre);
                    st->saveIndex = i;
                    t->startGame(st);
                });
            });
        } else {
            addMenu(text("title", "empty_save"), newGame ? std::function<void()>([t, i] { t->chooseMode(i); }) : nullptr);
        }
    }
    addMenu(text("title", "back"), [t] { t->mainMenu(); });
    onResize();
}

// Offers the game modes for an empty slot. The modes come first, so a row's index is both the mode
// number stored in the state and the index of its description. A missing list leaves just the back
// row and the description.
void Title::chooseMode(int32_t slot) {
    clearMenu();
    menuCount = 5;
    Title* t = this;
    auto modes = textValue("title", "modes").as<rt::Array>();
    int32_t n = modes ? int32_t(modes->length()) : 0;
    for (int32_t k = 0; k < n; k++)
        addMenu(modes->get(k).toString(), [t, slot, k] {
            rt::Ref<State> st = State::get(Step::Pre);
            st->saveIndex = slot;
            st->gameMode = k;
            t->startGame(st);
        });
    addMenu(text("title", "back"), [t] { t->mainMenu(); });
    addMenu(rt::String(""), nullptr);
    // The description line is no button: in place of the button frame laid round its empty text
    // (a small plate over the description), a panel of the question box's parchment holds it, laid
    // round each description, in the question box's ink: the grey of an entry that cannot be chosen
    // does not read on the meadow.
    frameSprites_.back()->set_visible(false);
    auto panel = rt::create<h2d::ScaleGrid>(title_menus::tile("ui/dialog.png"), 4, 4, cont);
    frameSprites_.push_back(panel);  // goes with the page
    h2d::ScaleGrid* box = panel.get();
    cont->addChild(texts.back().t);  // above its panel
    texts.back().t->set_textColor(title_menus::QUESTION);
    // Writes the selected mode's description and fits the panel to it. It relies on the
    // description being the last text and on the panel living as long as the page.
    onChange = [t, box] {
        auto& last = t->texts.back();
        auto desc = textValue("title", "modes_desc").as<rt::Array>();
        rt::Value d = desc ? desc->get(t->choice) : rt::Value();
        last.t->set_text(d.isNull() ? rt::String("") : d.toString());
        last.t->set_x((W - int(last.t->scaleX * last.t->get_textWidth())) >> 1);
        double tw = last.t->get_textWidth() * last.t->scaleX, th = last.t->get_textHeight() * last.t->scaleY;
        // Eight pixels of parchment on the left and right and four above and below. A text 200
        // wide gives a panel 216 wide that starts 8 pixels left of it.
        int pw = int(tw + 16), ph = int(th + 8);
        box->set_width(pw);
        box->set_height(ph);
        box->setPos(int(last.t->x + tw * 0.5 - pw * 0.5), int(last.t->y + th * 0.5 - ph * 0.5 + (State::isAsia() ? 5 : 0) - 2));
        // No panel is shown for a selection without a description, where the text is empty.
        box->set_visible(tw > 0);
        if (t->isTouchEnabled && !t->buttons.empty()) {
            auto& holder = t->buttons.back();
            holder->set_x(last.t->x - 9);
            holder->tile = h2d::Tile::fromColor(0, last.t->get_textWidth() + 10, last.t->get_textHeight());
        }
    };
    choice = 0;
    // menuLoop calls it on a change of selection, so the first description has to be put up by
    // hand, after choice is set.
    onChange();
    onResize();
}

// A text in the question box's style. With an answer given, it also carries an interactive that
// gives this answer as soon as it is pushed.
rt::Ref<h2d::HtmlText> Title::getText(const rt::String& s, rt::Ref<h2d::Sprite> parent, std::optional<bool> answer) {
    auto t = rt::create<h2d::HtmlText>(FontManager::get_UIFont(), parent);
    t->set_textColor(title_menus::QUESTION);
    t->set_lineSpacing(-1);
    t->dropShadow = h2d::Text::DropShadow{1, 1, 0xD4B898, 1};
    t->loadImage = [](rt::String n) { return loadImage(n); };
    t->set_text(s);
    if (answer) {
        auto i = rt::create<h2d::Interactive>(t->get_textWidth(), t->get_textHeight(), t);
        bool a = *answer;
        Title* self = this;
        i->onPush = [self, a](rt::Ref<hxd::Event>) { self->answer(a); };
    }
    return t;
}

// Puts a yes or no question over the current page, which stays as it is beneath. onResult runs
// once the box is gone and the former step is back. Until then step is 99.
void Title::ask(const rt::String& question, std::function<void(bool)> onResult) {
    std::string q = question.utf8();
    // The marker is ten characters long and becomes a no-break space, two bytes in UTF-8. The
    // replacement does not contain the marker, so the loop comes to an end.
    for (size_t p; (p = q.find("&amp;nbsp;")) != std::string::npos;) q.replace(p, 10, "\xC2\xA0");
    int32_t prevStep = step;
    auto* scene = dynamic_cast<h2d::Scene*>(s2d.get());
    auto box = rt::create<h2d::ScaleGrid>(title_menus::tile("ui/dialog.png"), 4, 4, rt::Ref<h2d::Sprite>(scene));
    box->set_width(250);
    box->set_height(70);
    auto qt = getText(rt::String(q), box);
    qt->set_maxWidth(box->width - 20);
    qt->set_textAlign(h2d::Align::Center);
    // Centred while the box is still 70 high. The later growth to 90 adds a strip at the bottom
    // for the answers at y = 70; growing the box first would push the question down towards them.
    qt->setPos(10 + ((box->width - 20 - int(qt->get_textWidth())) >> 1), (box->height - qt->get_textHeight()) >> 1);
    step = 99;
    tyes = getText(textValue(nullptr, "yes").toString(), box, true);
    tno = getText(textValue(nullptr, "no").toString(), box, false);
    box->set_height(90);
    // Drawn at twice its size, as the menu's entries are: read at the menu's size.
    box->setScale(2);
    // The box is drawn at scale 2, so its size is doubled here before it is centred on the scene.
    box->setPos((scene->width - 2 * 250) >> 1, (scene->height - 2 * 90) >> 1);
    // Inset by the cursor's width, which points at an answer from its left.
    tyes->setPos(26, 70);
    tno->setPos(250 - tno->get_textWidth() - 26, 70);
    auto iy = rt::create<h2d::Interactive>(20, 20, box);
    iy->setPos(tyes->x, tyes->y);
    iy->cancelEvents = true;
    auto in = rt::create<h2d::Interactive>(20, 20, box);
    in->setPos(tno->x, tno->y);
    Title* self = this;
    iy->onRelease = [self](rt::Ref<hxd::Event>) { self->answer(true); };
    in->onRelease = [self](rt::Ref<hxd::Event>) { self->answer(false); };
    if (cursor) {
        box->addChild(cursor);
        cursor->setScale(1);  // the box's own scale makes it the menu's size
    }
    h2d::ScaleGrid* b = box.get();
    // Order matters: onResult comes last because it may call startGame, whose step 6 would
    // otherwise be overwritten by the former step. The cursor goes back to the menu's container
    // and scale before that, and b is not used after its removal.
    askEnd = [self, prevStep, b, onResult](bool yes) {
        title_menus::sfx(yes ? "sfxBank/ui/confirm.wav" : "sfxBank/ui/cancel.wav");
        self->step = prevStep;
        b->remove();
        if (self->cursor) {
            self->cont->addChild(self->cursor);
            self->cursor->setScale(2);
        }
        onResult(yes);
    };
    askChoice = false;
}

void Title::answer(bool yes) {
    // The handler is taken out before it runs. A push on the text and a release on its square can
    // both arrive for one touch, and the second finds nothing to run. It also leaves askEnd free
    // for a new question asked from within the result.
    auto end = std::move(askEnd);
    askEnd = nullptr;
    if (end) end(yes);
}

// Sets up the hand-over: the cursor goes, the music fades, a black sheet is laid over the page at
// alpha 0, and step 6 with gameState says what to go on with.
void Title::startGame(rt::Ref<State> state) {
    if (cursor) cursor->set_visible(false);
    if (music) {
        // The callback holds its own reference, so the channel lives until the fade has ended and
        // can then be stopped.
        rt::Ref<hxd::snd::Channel> m = music;
        music->fadeTo(0, 1, [m] { m->stop(); });
    }
    black = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x000000, W, H), cont);
    black->alpha = 0;
    step = 6;
    gameState = std::move(state);
}

// Formats play time as minutes and seconds, with hours in front from 60 minutes on: 125 gives
// "2:05" and 3725 gives "1:02:05". Fractions of a second are dropped.
rt::String Title::fmtTime(double seconds) {
    int64_t m = int64_t(seconds / 60);
    std::string out;
    if (m >= 60) {
        out = std::to_string(m / 60) + ":";
        m %= 60;
        // Minutes are padded just when hours stand before them; without hours "2:05" keeps its
        // single digit.
        if (m <= 9) out += "0";
    }
    int64_t s = int64_t(std::fmod(seconds, 60));
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", int(s));
    return rt::String(out + std::to_string(m) + ":" + buf);
}

// Both values are play time, not clock time: t is the total so far and r the total when the prompt
// was last asked for, with 0 for not yet. Time away from the game does not bring the prompt
// nearer.
bool Title::rateMeDue(double t, double r) { return (t >= RATE_ME_MIN_TIME && r == 0) || t - r >= RATE_ME_NEXT_TIME; }

void Title::showRateMe() {
    double t = title_menus::prop("mainTimePlayed").toFloat(), r = title_menus::prop("ratingBoxDisplayed").toFloat();
    if (!rateMeDue(t, r)) return;
    // Stored and saved before the request, so the waiting time starts over whatever comes of the
    // prompt.
    GameProps::Props->set("ratingBoxDisplayed", t);
    State::saveProps();
    mobile::Store::requestReview();
}

}  // namespace ui
