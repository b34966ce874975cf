/*
 * Lays out the name entry and runs it as a step of the game's event queue. construct builds the
 * panel, the grid and the actions and queues frame, which moves the cell cx, cy from the keys and
 * calls validate on confirm or touch. The touch areas only write cx, cy and touchValidate, so both
 * kinds of input are handled in frame. validate edits name and lets refresh show it, or closes the
 * window and reports through onName; stop then ends the queued step.
 */
#include "ui/ChooseName.h"

#include <cstring>

#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Keys.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/Mask.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Event.h"
#include "rt/Array.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/Cursor.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::ChooseName, "ui.ChooseName") {
    b.field("cx", &ChooseName::cx);
    b.field("cy", &ChooseName::cy);
    b.field("name", &ChooseName::name);
    b.method("updateCursor", &ChooseName::updateCursor);
}

const char* const ChooseName::GRID = "abcdefghijklmnopqrstuvwxyz0123456789 !?-+/%&=.#'";

ChooseName::ChooseName() = default;
ChooseName::~ChooseName() = default;

rt::String ChooseName::makeName(const rt::String& n) {
    std::u16string out;
    for (int i = 0; i < n.length(); i++) {
        if (i) out += u' ';
        out += n.data()[i];
    }
    return rt::String::fromUnits(out.data(), out.size());
}

rt::String ChooseName::type(const rt::String& n, const rt::String& def, int32_t cell) {
    if (cell < 0 || cell >= int32_t(std::strlen(GRID))) return n;
    char16_t c = char16_t(GRID[cell]);
    // "#" breaks the lines of every text a name is shown in: it adds nothing.
    if (c == u'#') return n;
    // The default name counts as empty: with a default of seven letters, typing "a" still gives
    // "A" instead of being refused at MAX.
    if (n.length() >= MAX && !(n == def)) return n;
    std::u16string s = n == def ? std::u16string() : std::u16string(n.data(), size_t(n.length()));
    // Subtracting 32 makes an ASCII letter a capital, at the start and after a space: "Ab " and
    // "c" give "Ab C".
    if ((s.empty() || s.back() == u' ') && c >= u'a' && c <= u'z') c = char16_t(c - 32);
    s += c;
    return rt::String::fromUnits(s.data(), s.size());
}

void ChooseName::construct(rt::Ref<h2d::Tile> portrait, const rt::String& who, const rt::String& def,
                           rt::Callback<void(rt::String)> cb) {
    Super::construct();
    // The entry opens on the done action, so a single confirm accepts the default name.
    cy = 3;
    cx = 0;
    width = 252;
    height = 84;
    marginX = (width - 225) >> 1;
    rt::Value lang = Game::Props ? Game::Props->get(rt::String("lang")) : rt::Value();
    ASPACE = lang.isString() && lang.toString() == rt::String("de") ? 80 : 60;
    defaultName = def.isNull() ? rt::String("XXXX") : def;
    name = defaultName;
    onName = std::move(cb);
    UI& hud = *game->ui;
    hud.s2d->add(cont, 1);
    bool asia = State::isJA() || State::isCN();
    auto sheetTile = resTile("ui/uiName.png");
    rt::create<h2d::Bitmap>(sheetTile->sub(50, 6, 252, 84), cont)->set_y(74);
    auto promptBox = rt::create<h2d::ScaleGrid>(sheetTile->sub(4, 16, 40, 18), 5, 3, cont);
    auto prompt = hud.getText(kit::text(nullptr, "please_name"), promptBox);
    prompt->setPos(20, asia ? -1 : 4);
    promptBox->set_width(prompt->get_textWidth() + 30);
    promptBox->set_height(18);
    promptBox->set_y(52);
    rt::create<h2d::Bitmap>(sheetTile->sub(1, 0, 15, 15), promptBox)->set_x(4);
    nameBox = rt::create<h2d::ScaleGrid>(sheetTile->sub(4, 38, 40, 18), 12, 3, cont);
    nameBox->set_width(88);
    nameBox->set_height(18);
    nameBox->setPos(252 - 88, promptBox->y);
    nameText = hud.getText(makeName(name), nameBox);
    nameText->set_y(asia ? -1 : 4);
    if (asia) nameText->setScale(0.9);
    nameText->set_x((88 - nameText->get_textWidth()) >> 1);
    if (portrait) {
        // The picture is moved down by the 7 or 10 rows that the mask is shorter, so those rows at
        // its bottom are cut and the rest stands on the box's top edge.
        int mh = portrait->height - (who == rt::String("Hybrid") ? 10 : 7);
        auto mask = rt::create<h2d::Mask>(portrait->width, mh, nameBox);
        mask->setPos((88 - portrait->width) >> 1, -mh);
        rt::create<h2d::Bitmap>(portrait, mask)->set_y(portrait->height - mh);
    }
    // Shared by the touch areas: the id of the finger that is down, or -1. A second push with the
    // same id is ignored until its release, so one touch takes one cell.
    auto finger = rt::create<rt::Cell<int64_t>>();
    finger->value = -1;
    ChooseName* self = this;
    auto touch = [self, finger](h2d::Interactive& area, int32_t col, int32_t row) {
        area.onPush = [self, finger, col, row](rt::Ref<hxd::Event> e) {
            if (!e || e->fingerId == -1 || e->fingerId == finger->value) return;
            finger->value = e->fingerId;
            self->cx = col;
            self->cy = row;
            self->touchValidate = true;
        };
        area.onRelease = [finger](rt::Ref<hxd::Event> e) {
            if (e && e->fingerId == finger->value) finger->value = -1;
        };
    };
    for (int32_t i = 0; i < 48; i++) {
        // Cell 37 is column 5 of row 2, the "!", and validate finds it again as 16 * 2 + 5.
        int32_t col = i % 16, row = i / 16;
        char ch[2] = {GRID[i], 0};
        auto t = hud.getText(rt::String(ch), cont);
        t->setPos(marginX + 15 * col, 80 + 20 * row - (asia ? 4 : 0));
        auto b = t->getBounds(t.get());
        double h = b->yMax - b->yMin;
        // A square as high as the text and centred on it gives narrow characters a wider area.
        auto area = rt::create<h2d::Interactive>(h, h, t);
        area->set_x((t->get_textWidth() - h) / 2);
        touch(*area, col, row);
        cells.push_back(t);
    }
    const char* actions[] = {"name_done", "name_erase", "name_reset"};
    for (int32_t i = 0; i < 3; i++) {
        auto t = hud.getText(kit::text("actions", actions[i]), cont);
        t->setPos(marginX + ASPACE * i, asia ? 136 : 140);
        auto b = t->getBounds(t.get());
        auto area = rt::create<h2d::Interactive>(t->get_textWidth(), b->yMax - b->yMin, t);
        touch(*area, i, 3);
    }
    cursor = rt::create<Cursor>(cont);
    updateCursor();
    onResize();
    // A close from outside validate still reports a name, the default one.
    onEnd = [self] {
        self->stop = true;
        if (self->onName) self->onName(self->defaultName);
    };
    rt::Ref<ChooseName> keep(this);
    // waitUntil ends on true while frame returns false at the end, hence the negation; keep holds
    // the window for as long as the step is queued.
    game->event->waitUntil([keep](double) { return !keep->frame(); });
}

void ChooseName::updateCursor() {
    cursor->setPos(marginX + cx * (cy == 3 ? ASPACE : 15), 20 * cy + 85);
}

void ChooseName::onResize() {
    UI& hud = *game->ui;
    cont->set_x((hud.s2d->width - 252) >> 1);
    cont->set_y(hud.height - 84 - 80);
}

void ChooseName::refresh() {
    nameText->set_text(makeName(name));
    nameText->set_x((88 - nameText->get_textWidth()) >> 1);
    bool empty = name.length() == 0;
    // The letter cells are rewritten only when the name becomes empty or stops being so.
    if (capitals != empty) {
        capitals = empty;
        for (int32_t i = 0; i < 26; i++) {
            char ch[2] = {char(capitals ? GRID[i] - 32 : GRID[i]), 0};
            cells[size_t(i)]->set_text(rt::String(ch));
        }
    }
}

void ChooseName::validate() {
    touchValidate = false;
    kit::sound("sfxBank/ui/confirm.wav");
    if (cy == 3) {
        if (cx == 0 && name.length() > 0) {
            // onEnd is emptied before remove so that closing doesn't report the default name as
            // well.
            onEnd = [] {};
            remove();
            stop = true;
            // The press is used up here, so that what onName opens doesn't take it too.
            if (game && game->keys) game->keys->pressed.confirm = false;
            auto cb = onName;
            if (cb) cb(name);
            return;
        }
        if (cx == 1) {
            if (name.length() > 0) name = name.substring(0, name.length() - 1);
        } else {
            name = defaultName;  // reset, and done with an empty name
        }
    } else {
        name = type(name, defaultName, 16 * cy + cx);
    }
    refresh();
}

bool ChooseName::frame() {
    if (stop) return false;
    int32_t ox = cx, oy = cy;
    Keys* k = game ? game->keys.get() : nullptr;
    if (k) {
        if (k->pressed.xAxis < 0 && --cx < 0) cx = 15;
        if (k->pressed.xAxis > 0 && ++cx >= (cy == 3 ? 3 : 16)) cx = 0;
        if (k->pressed.yAxis < 0 && --cy < 0) cy = 3;
        if (k->pressed.yAxis > 0 && ++cy >= 4) cy = 0;
        // The last row has three cells: from column 12, moving down lands on 2, and so does the
        // wrap to 15 on the left.
        if (cy == 3 && cx > 2) cx = 2;
    }
    if ((k && k->pressed.confirm) || touchValidate) {
        validate();
        if (stop) return false;
    }
    if (cx != ox || cy != oy) kit::sound("sfxBank/ui/cursor.wav");
    updateCursor();
    return true;
}

}  // namespace ui
