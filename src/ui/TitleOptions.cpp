// The title's options: the options page (touch controls, language, quality, sound, rating, back)
// and the sound page. Every change is stored in the settings file at once: a window closed on the
// page keeps it.
#include <algorithm>
#include <string>

#include "game/GameProps.h"
#include "game/Keys.h"
#include "game/Texts.h"
#include "h2d/HtmlText.h"
#include "hxd/Pad.h"
#include "hxd/snd/Channel.h"
#include "mobile/Store.h"
#include "rt/Function.h"
#include "ui/Title.h"

namespace ui {
namespace title_options {
namespace {

rt::Ref<rt::Anon> props() { return GameProps::Props; }
// Gives null when the settings hold no "gfx" record; changeQuality tests for that before it
// writes.
rt::Ref<rt::Anon> gfx() { return props()->get(rt::String("gfx")).as<rt::Anon>(); }

// The one-parameter form of filling a text: a function gets a record with that key, a plain string
// comes back unchanged, and null gives an empty string.
rt::String fill(const rt::Value& v, const char* key, const rt::String& value) {
    if (auto f = v.as<rt::Function>()) {
        auto rec = rt::create<rt::Anon>();
        rec->set(rt::String(key), rt::Value(value));
        rt::Value arg(rec);
        return f->call(std::span<const rt::Value>(&arg, 1)).toString();
    }
    return v.isNull() ? rt::String("") : v.toString();
}

// Cuts at each '|' and keeps empty parts, so "a||b" gives "a", "" and "b". Null or empty text
// gives one empty part, so the result has at least one element.
std::vector<rt::String> split(const rt::String& s) {
    std::vector<rt::String> out;
    std::string t = s.isNull() ? std::string() : s.utf8();
    size_t a = 0;
    for (size_t b; (b = t.find('|', a)) != std::string::npos; a = b + 1) out.emplace_back(t.substr(a, b - a));
    out.emplace_back(t.substr(a));
    return out;
}

// The quality names offered: the list without its last element.
std::vector<rt::String> qualities() {
    // "A|B|C" offers A and B. An empty text leaves an empty list, on which changeQuality does
    // nothing.
    auto q = split(Title::text("title", "gfx_levels"));
    if (!q.empty()) q.pop_back();
    return q;
}

rt::String volText(int v) { return v == 0 ? Title::text("title", "off") : rt::String(std::to_string(v)); }

}  // namespace
}  // namespace title_options


void Title::saveConfig() { State::saveProps(); }

// Builds the options page from the stored settings. The entries change a setting and then build
// the page anew, so the texts shown are not updated in place.
void Title::initOptions() {
    hasControllerConnected = hxd::Pad::controllerCount() > 0;
    clearMenu();
    inOption = true;
    menuCount = (canChangeGFX ? 5 : 4) + (hasControllerConnected ? 0 : 1);
    Title* t = this;
    addMenu(text("title", "options_input"), [t] { t->initConfigInputOptions(); });
    // The names run parallel to State::LANGS: the index found for the language picks its name. A
    // language not in LANGS, or beyond the end of the names, is shown by its code.
    auto names = title_options::split(text("title", "langs_ios"));
    int p = -1;
    rt::String lang = State::getLang();
    for (size_t i = 0; i < State::LANGS.size(); i++)
        if (State::LANGS[i] == lang) p = int(i);
    rt::String shown = p >= 0 && size_t(p) < names.size() ? names[size_t(p)] : lang;
    // Confirm steps to the next language, as a push to the right does; left goes to the one
    // before.
    addMenu(title_options::fill(textValue("title", "lang"), "lang", shown), [t] { t->changeLang(1); },
            [t](int d) { t->changeLang(d); });
    if (canChangeGFX) {
        auto q = title_options::qualities();
        int mode = GameProps::gfxMode(int(q.size()));
        rt::String name = mode >= 0 && size_t(mode) < q.size() ? q[size_t(mode)] : rt::String(std::to_string(mode));
        addMenu(title_options::fill(textValue("title", "gfx_level"), "mode", name), [t] { t->changeQuality(-1, true); },
                [t](int d) { t->changeQuality(d, false); });
    }
    addMenu(text("title", "options_sfx"), [t] { t->sfxOptions(); });
    addMenu(text("title", "rate_us"), [] { mobile::Store::openStorePage(); });
    addMenu(text("title", "back"), [t] {
        t->saveConfig();
        t->mainMenu();
    });
    onResize();
}

// Moves to the nearest usable language in direction d, stores it and builds the page in it.
void Title::changeLang(int d) {
    int n = int(State::LANGS.size());
    int i = -1;
    // From the language the entry shows: with none stored (a fresh profile) that is the device's,
    // and the first change gives the next one rather than the same again.
    rt::String cur = State::getLang();
    for (int k = 0; k < n; k++)
        if (State::LANGS[size_t(k)] == cur) i = k;
    if (n == 0) return;
    // Only languages whose texts are there are offered; one whose texts are damaged is named once
    // as it is tried (Texts::init) and passed over, then and at later presses.
    int step = d < 0 ? -1 : 1;
    // At most one full round. The double % wraps downwards too: from 0 of 5, a step back gives 4.
    // The last try comes back to the starting language, so the loop ends even when no other can be
    // used.
    for (int tried = 1; tried <= n; tried++) {
        rt::String next = State::LANGS[size_t(((i + step * tried) % n + n) % n)];
        if (!State::hasTexts(next) || Texts::refusedLanguages.count(next.utf8())) continue;
        title_options::props()->set(rt::String("lang"), rt::Value(next));
        State::currentLang = next;
        Texts::init("the language entry passes over it");
        // Asked again after init, because loading the texts is what can add the language to the
        // refused ones; the loop then goes on to the next.
        if (!Texts::refusedLanguages.count(next.utf8())) break;
    }
    saveConfig();
    // The fonts follow the settled language and come before the page, whose entries take their
    // font as they are made.
    FontManager::init(State::getLang());
    initOptions();
}

// Steps the quality through the k offered modes, wrapping at both ends. confirm ignores d and
// steps down by one.
void Title::changeQuality(int d, bool confirm) {
    int k = int(title_options::qualities().size());
    auto g = title_options::gfx();
    if (!g || k == 0) return;
    int mode = GameProps::gfxMode(k);
    if (confirm) {
        mode -= 1;
        if (mode < 0) mode = k - 1;
    } else {
        // Right lowers the mode number, as confirm does: with three modes, right from 0 gives 2
        // and left from 2 gives 0.
        mode -= d;
        if (mode >= k) mode = 0;
        if (mode < 0) mode = k - 1;
    }
    g->set(rt::String("mode"), mode);
    // Applies the new mode at once, beside storing it, so no restart is needed for keys to know
    // it.
    if (keys) keys->setQuality(mode);
    saveConfig();
    rebuild([this] { initOptions(); });
}

// Volumes run from 0 to 10. The two setters are local functions that the entries copy, since the
// callbacks outlive this call.
void Title::sfxOptions() {
    clearMenu();
    inOption = true;
    Title* t = this;
    auto setMusic = [t](int v) {
        title_options::props()->set(rt::String("musicVolume"), v);
        title_options::props()->set(rt::String("oldMusicVolume"), v);
        // The playing music follows at once, with 0 to 10 scaled to 0.0 to 1.0: 7 gives 0.7.
        if (t->music) t->music->set_volume(v / 10.0);
        t->saveConfig();
        t->rebuild([t] { t->sfxOptions(); });
    };
    // Stores the value and redraws; unlike the music there is no running channel here to adjust.
    auto setSfx = [t](int v) {
        title_options::props()->set(rt::String("sfxVolume"), v);
        t->saveConfig();
        t->rebuild([t] { t->sfxOptions(); });
    };
    addMenu(title_options::fill(textValue("title", "options_music"), "vol", title_options::volText(GameProps::volume("musicVolume"))),
            [setMusic] {
                int v = GameProps::volume("musicVolume") + 1;
                // Confirm has one direction, so it wraps from 10 to 0 to reach every value. Left
                // and right stop at the ends instead: right at 10 stays at 10.
                setMusic(v > 10 ? 0 : v);
            },
            [setMusic](int d) { setMusic(std::clamp(GameProps::volume("musicVolume") + d, 0, 10)); });
    addMenu(title_options::fill(textValue("title", "options_sounds"), "vol", title_options::volText(GameProps::volume("sfxVolume"))),
            [setSfx] {
                int v = GameProps::volume("sfxVolume") + 1;
                setSfx(v > 10 ? 0 : v);
            },
            [setSfx](int d) { setSfx(std::clamp(GameProps::volume("sfxVolume") + d, 0, 10)); });
    addMenu(text("title", "back"), [t] { t->initOptions(); });
    onResize();
}

}  // namespace ui
