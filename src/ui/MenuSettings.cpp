/*
 * Shows a choice list for the game mode, two volumes and the way back to the title, and a second
 * page that is a single picture. The list is not edited in place: a choice changes the state or
 * the stored properties, then calls show(), which builds a new list from the current values. The
 * choices hold a reference to the page, which holds the list, so remove() has to break that cycle.
 */
#include "ui/MenuSettings.h"

#include "game/Game.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "game/Texts.h"
#include "h2d/Bitmap.h"
#include "h2d/Tile.h"
#include "logic/Logic.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/Menu.h"
#include "ui/MenuKit.h"
#include "ui/SelectMenu.h"

namespace ui {

QV_REFLECT(ui::MenuSettings, "ui.MenuSettings") {
    b.field("select", &MenuSettings::select);
    b.method("show", &MenuSettings::show);
}
QV_REFLECT(ui::MenuSF, "ui.MenuSF") {}

namespace menu_settings {
namespace {
rt::Value modeNames() {
    if (!Texts::DATA) return rt::Value();
    rt::Value t = Texts::DATA->get(rt::String("title"));
    return t.isNull() ? rt::Value() : rt::get(t, rt::String("modes"));
}
// Gives 0 when the names are absent or not an array; nextMode() then stays at mode 0.
int32_t modeCount() {
    rt::Value m = modeNames();
    auto* a = m.isNull() ? nullptr : dynamic_cast<rt::Array*>(m.object());
    return a ? int32_t(a->items.size()) : 0;
}
// A setting changed is stored at once: a window closed with the page open keeps it.
void setProp(const char* name, int32_t v) {
    if (!Game::Props) return;
    Game::Props->set(rt::String(name), rt::Value(v));
    State::saveProps();
}
}  // namespace
}  // namespace menu_settings

MenuSettings::MenuSettings() = default;
MenuSettings::~MenuSettings() = default;

// Runs 10, 9, down to 0, then 10 again, so one key is enough to reach any volume.
int32_t MenuSettings::nextVolume(int32_t v) { return v - 1 < 0 ? 10 : v - 1; }

// With 3 names the modes run 0, 1, 2, 0. An absent mode goes to 1, as mode 0 would.
int32_t MenuSettings::nextMode(std::optional<int32_t> mode, int32_t count) {
    int32_t m = mode ? *mode + 1 : 1;
    return m >= count ? 0 : m;
}

void MenuSettings::construct(Menu* m) {
    Super::construct();
    game->state->menu = 0;
    menu = rt::Ref<Menu>(m);
    width = 195;
    height = 100;
    show();
}

void MenuSettings::show() {
    using namespace menu_settings;
    // Read before select is replaced, so the cursor stays on the same line after a change.
    int32_t c = select ? select->curChoice : 0;
    State& s = *game->state;
    rt::Ref<MenuSettings> self(this);
    std::vector<Choice> cs(4);
    rt::Value names = modeNames();
    rt::String modeName;
    auto* arr = names.isNull() ? nullptr : dynamic_cast<rt::Array*>(names.object());
    // A negative mode becomes a huge index here and fails the bound check below, as one past the
    // end does. The name then stays null.
    size_t mi = size_t(s.gameMode.value_or(0));
    if (arr && mi < arr->items.size()) modeName = arr->items[mi].toString();
    cs[0].text = kit::textWith("hero_menu", "mode", {{"mode", modeName}});
    cs[0].callb = [self] {
        State& st = *self->game->state;
        st.gameMode = nextMode(st.gameMode, modeCount());
        self->show();
    };
    cs[1].text = kit::text("hero_menu", "sfx");
    cs[1].count = GameProps::volume("sfxVolume");
    cs[1].callb = [self] {
        setProp("sfxVolume", nextVolume(GameProps::volume("sfxVolume")));
        self->show();
    };
    cs[2].text = kit::text("hero_menu", "music");
    cs[2].count = GameProps::volume("musicVolume");
    cs[2].callb = [self] {
        int32_t v = nextVolume(GameProps::volume("musicVolume"));
        setProp("musicVolume", v);
        // Both properties get the new volume, so the old one cannot bring back a value from before
        // this change.
        setProp("oldMusicVolume", v);
        // The volume passed is unchanged; the call is made for its effect, after the new music
        // setting has been stored.
        if (self->game->logic) self->game->logic->set_volume(self->game->logic->volume);
        self->show();
    };
    cs[3].text = kit::text("hero_menu", "exit");
    cs[3].callb = [self] {
        // The menu is held by the question itself, because remove() clears self->menu and the lock
        // must still be released if the page goes before the answer.
        rt::Ref<Menu> mn = self->menu;
        if (mn) mn->lock = true;
        rt::Ref<Game> g = Game::inst;
        g->logic->ask(kit::text("hero_menu", "confirm_exit"), [self, mn](bool yes) {
            if (mn) mn->lock = false;
            if (!yes) {
                // A page that went while the question was open gets no list of its own again.
                if (!self->isRemoved()) self->show();
                return;
            }
            // The game in progress goes as it stands; its last save is what the title offers.
            Game::gotoPlayersTitle(true);
        });
    };
    select = rt::create<SelectMenu>(195, 70, std::pair<int32_t, int32_t>(195, 70), std::move(cs));
    select->curChoice = c;
    // The list's content is taken from where it was and put under the page's cont, at 0, 0, so
    // that it moves and goes with the page.
    select->cont->remove();
    cont->addChild(select->cont);
    select->set_x(0);
    select->set_y(0);
}

void MenuSettings::remove() {
    Super::remove();
    // The qualified call runs the base removal directly, whatever SelectMenu or a class derived
    // from it overrides.
    if (select) select->Window::remove();
    select = nullptr;  // its lines hold this page
    menu = nullptr;    // the menu holds this page
    State::saveProps();
}

void MenuSF::construct(Menu* m) {
    Super::construct();
    menu = m;
    auto t = resTile("ui/moveList.png");
    rt::create<h2d::Bitmap>(t, cont);
    // The window takes the picture's size, so another picture needs no change here.
    width = t->width;
    height = t->height;
}

}  // namespace ui
