/*
 * Shows one power's price plate and turns its state into a look: `active`, `freeze` and the browse
 * or choose calls pick a row of the sheet, and plate() hands the cut-out to setBg(). construct()
 * lays out plate, icon and prices; refresh() later compares a side's gems with `cost` and passes
 * the result to set_active(). Timed effects run in the game's queue. The touch handlers share
 * `powerSelect`, `powerside` and `modeSelect` with the key handling in VikingQuest, so both must
 * give them the same meaning.
 */
#include "ui/vq/Power.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "game/Game.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h3d/Buffer.h"
#include "hxd/Res.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Event.h"
#include "hxd/Math.h"
#include "logic/Logic.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/MenuKit.h"
#include "ui/vq/VikingQuest.h"

namespace ui::vq {

QV_REFLECT(ui::vq::Power, "ui.vq.Power") {
    b.field("kind", &Power::kind);
    b.field("active", &Power::active);
    b.field("flip", &Power::flip);
    b.field("freeze", &Power::freeze);
    b.method("set_active", &Power::set_active);
    b.method("unfreeze", &Power::unfreeze);
    b.method("over", &Power::over);
    b.method("out", &Power::out);
}

Power::Power() = default;
Power::~Power() = default;

namespace {

rt::Ref<h2d::Tile> powerSheet() { return resTile("ui/pquest/VQhud.png"); }
constexpr int INACTIVE = 52, CHOSEN = 84, ACTIVE = 116, BROWSED = 148, FROZEN = 612;
// The inactive plate browsed, beside the inactive one: a power that cannot be paid still shows
// that the arrows chose it.
constexpr int BROWSED_INACTIVE_X = 72;

// These kinds need a place on the board: choosing one sets modeSelect to 2 instead of using the
// power at once.
bool isAimed(const rt::String& k) { return k == "deza" || k == "vadid"; }

}  // namespace

int32_t Power::priceStep(int32_t n) { return n == 4 ? 8 : 15 - 5 * std::max(0, n - 2); }

// The digit before the underscore picks a pair of icons and the number after it the place in the
// pair. "mob3_2" gives 32 * 3 + 16 * 1 = 112; "boss_1" has no digit before the underscore, so it
// takes 9 and gives 288.
int32_t Power::iconX(const rt::String& kind) {
    std::string k = kind.isNull() ? std::string() : kind.utf8();
    size_t us = k.find('_');
    std::string head = us == std::string::npos ? k : k.substr(0, us);
    int p = !head.empty() && head.back() >= '0' && head.back() <= '9' ? head.back() - '0' : 9;
    int q = us == std::string::npos ? 0 : std::atoi(k.c_str() + us + 1);
    return 32 * p + 16 * (q - 1);
}

void Power::construct(const rt::String& k, std::vector<int32_t>& c, bool flipped, const rt::Ref<h2d::Sprite>& parent) {
    freeze = 0;
    flip = false;
    dx = 0;
    Sprite::construct(parent);
    game = Game::inst.get();
    State* st = game ? game->state.get() : nullptr;
    // Rounded up, so a price of 5 becomes 8, while 0 stays 0 and the colour remains free.
    if (flipped && st && st->gameMode && *st->gameMode == 0)
        for (auto& v : c) v = rt::clampToInt(std::ceil(v * 1.5));
    kind = k;
    cost = c;
    // Set before the first plate and icon, since setBg() and setIcon() read it to mirror and place
    // them.
    flip = flipped;
    dx = flip ? -2 : 2;
    set_x(dx);
    plate(INACTIVE);
    setIcon();
    int32_t n = 0;
    for (int32_t v : cost)
        if (v != 0) n++;
    int32_t step = priceStep(n);
    // A flipped plate has its icon at x 36: four prices start further left so the last gem (7
    // wide) ends two pixels short of it.
    int32_t left = flip ? std::min(6, 36 - 2 - 7 - step * std::max(0, n - 1)) : 30;
    int32_t f = 0;
    // `i` is the colour and `f` the place on the plate, so free colours leave no gap. Unflipped,
    // {0, 0, 6, 3} has two prices and a step of 15: gems at 30 and 45, numbers 3 further right.
    // The null entries keep `values` in line with `cost` for refresh().
    for (size_t i = 0; i < cost.size(); i++) {
        if (cost[i] == 0) {
            values.push_back(nullptr);
            continue;
        }
        auto num = rt::create<BigNumber>(cost[i], rt::Ref<h2d::Sprite>(this));
        num->setPos(step * f + left + 3, 13);
        num->set_align(rt::String("center"));
        auto gem = rt::create<h2d::Bitmap>(powerSheet()->sub(0, 338 + 7 * int(i), 7, 7), rt::Ref<h2d::Sprite>(this));
        gem->setPos(step * f + left, 5);
        values.push_back(num);
        f++;
    }
}

void Power::plate(int y, int x) { setBg(powerSheet()->sub(x, y, 63, 25)); }

// Changes the given tile when flipped, so the caller must pass one of its own, as plate() does
// with a new cut-out. The bitmap is kept and just its tile replaced, because the touch area is its
// child.
void Power::setBg(rt::Ref<h2d::Tile> t) {
    if (flip) {
        t->flipX();
        t->dx += t->width - 4;
    }
    if (bg) {
        bg->tile = t;
    } else {
        bg = rt::create<h2d::Bitmap>(t, rt::Ref<h2d::Sprite>(this));
    }
    if (powerTouch) updatePowerZone();
}

void Power::setIcon() {
    rt::Ref<h2d::Tile> t;
    if (kind == "deza") t = powerSheet()->sub(active ? 16 : 0, 176, 16, 16);
    else if (kind == "vadid") t = powerSheet()->sub(active ? 16 : 0, 192, 16, 16);
    else if (kind == "rariza") t = powerSheet()->sub(active ? 16 : 0, 208, 16, 16);
    else t = resTile("ui/pquest/powerIcons.png")->sub(iconX(kind), active ? 16 : 0, 16, 16);
    if (icon) icon->remove();
    icon = rt::create<h2d::Bitmap>(t, rt::Ref<h2d::Sprite>(this));
    icon->setPos(flip ? 36 : 6, 4);
}

// A frozen power keeps the frozen plate whatever `v` is, though `active` still takes `v`.
// setIcon() comes after the assignment because it picks the icon from `active`.
bool Power::set_active(bool v) {
    plate(freeze != 0 ? FROZEN : v ? ACTIVE : INACTIVE);
    active = v;
    setIcon();
    return v;
}

// One colour short is enough to make the power inactive: {0, 0, 6, 3} against gems 2, 0, 6, 2
// fails on the last and dims that number alone. A frozen power leaves before the comparison, so
// its numbers keep their look.
void Power::refresh(const std::vector<rt::Ref<BigNumber>>& gems) {
    if (freeze != 0) {
        set_active(false);
        return;
    }
    bool affordable = true;
    for (size_t i = 0; i < gems.size(); i++) {
        BigNumber* num = i < values.size() ? values[i].get() : nullptr;
        bool lacking = gems[i]->value < costAt(i);
        if (lacking) affordable = false;
        if (!num) continue;
        for (auto& digit : num->number) {
            if (lacking) {
                digit->set_colorAdd(rt::create<h3d::Vector>(-0.5, -0.5, -0.5, 0));
                digit->alpha = 0.5;
            } else {
                if (digit->get_colorAdd()) digit->set_colorAdd(rt::create<h3d::Vector>(0, 0, 0, 0));
                digit->alpha = 1;
            }
        }
    }
    set_active(affordable);
}

void Power::updatePowerZone() {
    powerTouch->width = bg->tile->width;
    powerTouch->height = bg->tile->height;
}

// Covers a fifth of the remaining way per unit of dt and snaps to the end once less than 0.1 away.
// `dx` is read anew at each step, so over() and out() can turn a running slide around by changing
// it.
void Power::slide() {
    rt::Ref<Power> self(this);
    game->event->waitUntil([self](double dt) {
        self->set_x(self->x + (self->dx - self->x) * 0.2 * dt);
        if (std::abs(self->dx - self->x) < 0.1) {
            self->set_x(self->dx);
            return true;
        }
        return false;
    });
}

void Power::over() {
    if (freeze == 0 && !active) plate(INACTIVE, BROWSED_INACTIVE_X);
    else plate(freeze != 0 ? FROZEN : BROWSED);
    // In mode 1 the window's update() calls over() again and again on the browsed power; this test
    // starts the slide just once.
    if (dx != 0) {
        dx = 0;
        slide();
    }
}

void Power::over2() { plate(CHOSEN); }

void Power::out() {
    set_active(active);
    if (dx == 0) {
        dx = flip ? -2 : 2;
        slide();
    }
}

// Flickers for 0.3 seconds: odd steps show the browsed plate and even ones the chosen plate, so
// the sixth leaves it chosen.
void Power::use() {
    plate(CHOSEN);
    rt::Ref<Power> self(this);
    for (int i = 1; i <= 6; i++)
        game->event->wait(0.05 * i, [self, i] { self->plate(i % 2 ? BROWSED : CHOSEN); });
}

// Turns add to a freeze already running. The count is raised before set_active(), which then picks
// the frozen plate.
void Power::setFreeze(int32_t turns) {
    freeze += turns;
    kit::sound("sfxBank/vq/power_freeze.ogg");
    set_active(false);
    if (freeze == 0) return;
    auto sheet = powerSheet();
    int w = bg->tile->width, h = bg->tile->height;
    for (int i = 0; i < 100; i++) {
        double vx = (int(hxd::Math::random() * 101) - 50) / 100.0;
        double vy = (int(hxd::Math::random() * 101) - 50) / 100.0;
        int px = int(hxd::Math::random() * w), py = int(hxd::Math::random() * h);
        // Each chip is one pixel of the frozen plate, cut at the same offset where it is placed,
        // so the burst starts as pieces of that picture.
        auto chip = rt::create<h2d::Bitmap>(sheet->sub(px, FROZEN + py, 1, 1), rt::Ref<h2d::Sprite>(this));
        chip->setPos(px, py);
        auto age = std::make_shared<double>(0);
        auto v = std::make_shared<std::pair<double, double>>(vx, vy);
        game->event->waitUntil([chip, age, v](double dt) {
            if (*age > 50) {
                chip->remove();
                return true;
            }
            *age += dt;
            chip->setPos(chip->x + v->first * dt, chip->y + v->second * dt);
            double f = std::pow(0.97, dt);
            v->first *= f;
            v->second *= f;
            return false;
        });
    }
}

// nextPlayer() calls this when the owner's turn passes to the other side, so a freeze of 2 needs
// two such calls. A power that was not frozen is left as it is.
void Power::unfreeze() {
    int32_t before = freeze;
    freeze = std::max(0, freeze - 1);
    if (before != 0 && freeze == 0) set_active(true);
}

void Power::setPowerTouch(VikingQuest* vq, int32_t side, int32_t idx) {
    index = idx;
    auto finger = std::make_shared<int64_t>(-1);
    powerTouch = rt::create<h2d::Interactive>(bg->tile->width, bg->tile->height, bg);
    Power* self = this;
    auto cancel = [vq] {
        vq->powerSelect = -1;
        vq->modeSelect = 0;
        vq->resetAll();
    };
    // The first push selects the power and shows its texts. A second push on a selected active
    // hero power uses it or, for an aimed kind, starts aiming; one more push ends the aiming.
    powerTouch->onPush = [self, vq, side, idx, finger, cancel](rt::Ref<hxd::Event> e) {
        if (vq->lock || e->fingerId == -1 || e->fingerId == hxd::kNoFinger || e->fingerId == *finger) return;
        *finger = e->fingerId;
        vq->resetSelectedPower();
        if (vq->powerSelect == idx) {
            if (vq->modeSelect == 2 && isAimed(self->kind)) {
                cancel();
            } else if (side == 0 && vq->powerside == 0 && self->active) {
                if (!isAimed(self->kind)) {
                    vq->usePower(rt::Ref<Power>(self));
                } else {
                    self->over2();
                    vq->modeSelect = 2;
                }
            } else {
                cancel();
            }
            return;
        }
        vq->modeSelect = 1;
        vq->powerSelect = idx;
        vq->powerside = side;
        self->over();
        vq->setPowerInfo(self->getFormattedTexts());
    };
    powerTouch->onRelease = [vq, finger](rt::Ref<hxd::Event> e) {
        if (!vq->lock && e->fingerId != -1 && e->fingerId != hxd::kNoFinger && e->fingerId == *finger) *finger = -1;
    };
}

std::vector<rt::String> Power::getFormattedTexts() const {
    struct Row {
        const char* kind;
        int n;  // -1: plain text
        int v;  // -1: none
    };
    static const Row rows[] = {
        {"boss_1", 8, -1}, {"boss_2", 1, -1},  {"boss_3", 3, -1},  {"deza", -2, -1},   {"vadid", -3, -1},
        {"rariza", -4, -1}, {"mob0_1", 6, -1}, {"mob0_2", -1, -1}, {"mob1_1", -1, -1}, {"mob1_2", 8, 2},
        {"mob2_1", -1, -1}, {"mob2_2", 2, -1}, {"mob3_1", -1, -1}, {"mob3_2", 15, 8},  {"mob4_1", -1, -1},
        {"mob4_2", -1, -1}, {"mob5_1", -1, -1}, {"mob5_2", -1, -1}, {"mob6_1", 3, -1}, {"mob6_2", -1, -1},
        {"mob7_1", 10, -1}, {"mob7_2", 10, -1}, {"mob8_1", -1, -1},
    };
    std::string k = kind.isNull() ? std::string() : kind.utf8();
    auto format = [this](const rt::String& s) {
        return game && game->logic && !s.isNull() ? game->logic->format(s) : s;
    };
    for (const Row& r : rows) {
        if (std::string(r.kind) != k) continue;
        rt::String name = kit::text("vquest_power", r.kind);
        rt::String desc;
        // The codes below -1 read the power's own price, so the text follows `cost`: with the
        // hero's prices deza shows 6, vadid 6 and rariza 2 * 5 = 10.
        int n = r.n == -2 ? costAt(2) : r.n == -3 ? costAt(0) : r.n == -4 ? 2 * costAt(3) : r.n;
        if (r.n == -1) desc = kit::text("vquest_power_info", r.kind);
        else if (r.v < 0) desc = kit::textWith("vquest_power_info", r.kind, {{"n", kit::str(n)}});
        else desc = kit::textWith("vquest_power_info", r.kind, {{"n", kit::str(n)}, {"v", kit::str(r.v)}});
        return {format(name), format(desc)};
    }
    return {format(rt::String("undefined")), format(rt::String("no description"))};
}

}  // namespace ui::vq
