// The versus match's display: the bars with their gauges, round marks, portraits and names, the
// timer, the announcer images, the black fade between rounds, the touch timer button and the
// layout for the screen size.
#include <cmath>

#include "ent/sf/Hero.h"
#include "ent/sf/Prophet.h"
#include "ent/sf/Rules.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Event.h"
#include "hxd/Res.h"
#include "hxd/System.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/StreetFighter.h"
#include "rt/Number.h"
#include "ui/UI.h"

namespace logic {

namespace {

rt::Ref<h2d::Tile> cut(const char* image, int x, int y, int w, int h) {
    auto img = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String(image));
    return img->toTile()->sub(x, y, w, h);
}

rt::Ref<h2d::Bitmap> piece(const rt::Ref<h2d::Sprite>& parent, int x, int y, int w, int h, double px, double py) {
    auto b = rt::create<h2d::Bitmap>(cut("ui/sf/SFparts.png", x, y, w, h), parent);
    b->set_x(px);
    b->set_y(py);
    b->smooth = true;
    return b;
}

void setAdd(h2d::Drawable& d, double r, double g, double b) { d.set_colorAdd(rt::create<h3d::Vector>(r, g, b, 0)); }

// A reported width of 0 or less becomes 1920, so the scene's centre and the black screen get a
// usable size.
int screenW() {
    int w = hxd::System::get_width();
    return w > 0 ? w : 1920;
}
int screenH() {
    int h = hxd::System::get_height();
    return h > 0 ? h : 1080;
}

}  // namespace

// The result is null while that fighter is unset. updateBar tests for this, but setSizeBar reads
// the power directly, so the fighter must be in place before a bar is built.
ent::sf::Fighter* StreetFighter::fighterOf(const Bar& b) const {
    return b.mob ? static_cast<ent::sf::Fighter*>(mob.get()) : static_cast<ent::sf::Fighter*>(hero.get());
}

void StreetFighter::onResize() {
    if (!s2d || !hero || !mob) return;
    int W = screenW(), H = screenH();
    // The scene's origin sits at the middle of the screen, so the two bars use mirrored x values:
    // negative for the hero, positive for the opponent.
    s2d->set_x(W / 2.0);
    s2d->setScale(0.8);
    int32_t a = ent::sf::rules::extraWidth(W);
    // setSizeBar builds a new bar, new round marks and a new name, so positions and visibility
    // have to be set after it.
    setSizeBar(hBar, a);
    // The bar is a + 310 wide, so its inner end stays at -100 whatever the extra width: with a =
    // 100 it runs from -510 to -100. The opponent's bar, flipped at a + 410, ends at +100.
    hBar.bar->set_x(-410 - a);
    hBar.bar->set_y(80);
    hBar.round1->set_visible(hero->win > 0);
    hBar.round2->set_visible(hero->win > 1);
    hBar.tf->set_x(hBar.bar->x - 120);
    hBar.tf->set_y(180);
    setSizeBar(mBar, a);
    mBar.bar->set_x(a + 410);
    mBar.bar->set_y(80);
    mBar.round1->set_visible(mob->win > 0);
    mBar.round2->set_visible(mob->win > 1);
    // Subtracting the text width aligns the name by its right edge, mirroring the hero's
    // left-aligned one.
    mBar.tf->set_x(mBar.bar->x + 120 - mBar.tf->get_textWidth());
    mBar.tf->set_y(180);
    counter.bar->set_x(-1);
    counter.bar->set_y(139);
    // A resize during a fade replaces the black bitmap with one of the new size. Dividing by the
    // scene's scale undoes it: 1920 / 0.8 gives 2400, shifted by 1200 to centre it on the origin.
    // It starts opaque, and the running fade carries on with it because its callbacks read the
    // member, not a captured bitmap.
    if (blackScreen) {
        double sc = s2d->scaleX;
        int w = static_cast<int>(W / sc), h = static_cast<int>(H / sc);
        auto t = h2d::Tile::fromColor(0, w, h);
        t->dx -= w / 2;
        auto b = rt::create<h2d::Bitmap>(t);
        b->alpha = 1;
        if (blackScreen->parent) blackScreen->remove();
        blackScreen = b;
        s2d->add(b, 10);
    }
}

// Rebuilds the whole bar for `a` extra pixels: end pieces keep their size and a middle slice of
// width `a` goes between them, skipped when `a` is 0. Children added later are drawn over earlier
// ones, so the order of the pieces matters. The portrait is the one part reused, so r.icon must
// exist beforehand.
void StreetFighter::setSizeBar(Bar& r, int32_t a) {
    if (r.bar && r.bar->parent) r.bar->remove();
    if (r.tf && r.tf->parent) r.tf->remove();
    r.bar = rt::create<h2d::Sprite>();
    s2d->add(r.bar, 0);
    auto& b = r.bar;
    r.width = a + 310;
    int w = r.width;
    piece(b, 20, 784, 107, 41, 0, 13);
    if (a > 0) piece(b, 20, 858, a, 41, 107, 13);
    piece(b, 20, 934, 207, 41, a + 107, 13);
    piece(b, 20, 1083, 83, 25, 20, 66);
    if (a > 0) piece(b, 20, 1138, a, 25, 103, 66);
    piece(b, 20, 1192, 72, 25, a + 103, 66);
    piece(b, 19, 1309, 78, 99, a + 172, 65);
    piece(b, 19, 1309, 78, 99, a + 252, 65);
    // Both life gauges are flipped and anchored at x = w, the inner end. Shortening their tile
    // therefore empties the bar from its outer end towards the middle of the screen.
    r.under = piece(b, 20, 1010, w, 46, w, 10);
    r.under->set_scaleX(-1);
    // The clone gives this gauge its own tile, since updateBar sets the two widths independently.
    r.over = rt::create<h2d::Bitmap>(r.under->tile->clone(), b);
    r.over->set_x(w);
    r.over->set_y(10);
    r.over->set_scaleX(-1);
    r.over->smooth = true;
    r.power = piece(b, 20, 1248, w - 160, 25, w - 135, 67);
    r.power->set_scaleX(-1);
    r.round1 = piece(b, 18, 1432, 60, 78, w - 130, 78);
    r.round2 = piece(b, 18, 1432, 60, 78, w - 50, 78);
    piece(b, 18, 218, 302, 113, -195, -12);
    if (a > 0) piece(b, 20, 359, a, 101, 107, 0);
    piece(b, 20, 493, 264, 233, a + 107, -63);
    b->addChild(r.icon);
    r.icon->set_x(-145);
    r.icon->set_y(-3);
    // The opponent's whole bar is flipped below, so a second flip turns the portrait the right way
    // round. It mirrors about the icon's left edge, hence the shift by 152, to x = 7.
    if (r.mob) {
        r.icon->set_scaleX(-1);
        r.icon->set_x(-145 + 152);
    }
    auto font = hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String("extra/font/viga_regular_32.fnt"));
    r.tf = rt::create<h2d::Text>(font->toFont());
    r.tf->smooth = true;
    rt::String who(r.mob ? "Prophet" : "Hero");
    r.tf->set_text(game && game->state ? game->state->getName(who) : who);
    // The name is a child of the scene and not of the bar, otherwise the opponent's flip would
    // mirror its letters. That is why it is removed separately at the top.
    s2d->add(r.tf, 0);
    r.bar->set_scaleX(r.mob ? -1 : 1);
    updateBar(r);
    // The new tiles start at full length, and updateBar passes these widths through rules::trail
    // together with their present value. Setting both straight to their target keeps a resize from
    // replaying the trailing motion.
    r.under->tile->setSize(r.over->tile->width, r.over->tile->height);
    auto* f = fighterOf(r);
    r.power->tile->setSize(static_cast<int>(f->power * (w - 160)), r.power->tile->height);
}

void StreetFighter::updateBar(Bar& r) {
    auto* f = fighterOf(r);
    if (!f || !r.over) return;
    // The cast avoids an integer division, and a maximum of 0 gives an empty bar instead of a
    // division by zero.
    double ratio = f->maxLife > 0 ? static_cast<double>(f->life) / f->maxLife : 0;
    auto& ot = *r.over->tile;
    // Changing the tile's size crops the image rather than squeezing it: a ratio of 0.5 on a 410
    // wide bar shows 205 pixels.
    ot.setSize(rt::clampToInt(ratio * r.width), ot.height);
    auto& ut = *r.under->tile;
    ut.setSize(ent::sf::rules::trail(ot.width, ut.width), ut.height);
    r.under->color = rt::create<h3d::Vector>(110 / 255.0 * 1.3, 31 / 255.0 * 1.3, 0, 1);
    auto c = ent::sf::rules::lifeColour(ratio);
    r.over->color = rt::create<h3d::Vector>(c[0] / 255, c[1] / 255, c[2] / 255, 1);
    auto& pt = *r.power->tile;
    pt.setSize(ent::sf::rules::trail(f->power * (r.width - 160), pt.width), pt.height);
    // A full gauge pulses with the sine of powCoeff, between darker and brighter. Below full the
    // added colour is cleared, or the last pulse value would stay on the gauge.
    if (f->power >= 1) {
        double s = std::sin(powCoeff * 0.4);
        setAdd(*r.power, s, s, s);
    } else {
        r.power->set_colorAdd(nullptr);
    }
}

void StreetFighter::displayAction(FontText t) {
    const auto& info = fontTextInfo(t);
    if (info.voice) {
        auto* loader = hxd::Res::get_loader().get();
        rt::String v(info.voice);
        if (loader && loader->exists(v)) Sfx::play(loader->loadCache<hxd::res::Sound>(v));
    }
    fontTile = cut("ui/sf/font.png", info.x, info.y, info.w, info.h);
    // Moving the tile by half its size puts its centre on the bitmap's origin, so the zoom grows
    // and shrinks around the middle.
    fontTile->dx -= info.w / 2;
    fontTile->dy -= info.h / 2;
    // The two K.O. images share one origin and stand 75 pixels to either side of it. As the offset
    // is in the tile, it scales with the zoom.
    if (t == FontText::FKO_K) fontTile->dx -= 75;
    if (t == FontText::FKO_O) fontTile->dx += 75;
    auto b = rt::create<h2d::Bitmap>(fontTile->clone());
    b->smooth = true;
    s2d->add(b, 0);
    announcer.push_back(b);
    bool ko = t == FontText::FKO_K || t == FontText::FKO_O;
    auto zoom = ent::makeCell(3.0), flash = ent::makeCell(2.0);
    // The zoom drops from 3 to `hold`, then loses `shrink` per unit of dt until it is 0.1 lower.
    // With 1.1 and 0.001 that takes 100 units, and the fade fills the last 20 of them at 0.05
    // each, from opaque to nothing. FFight goes twice as fast.
    double hold = ko ? 1.5 : 1.1, shrink = t == FontText::FFight ? 0.002 : 0.001;
    fontResize(*b, 3);
    setAdd(*b, 2, 2, 2);
    b->alpha = 0;
    rt::Ref<StreetFighter> self(this);
    if (!game || !game->event) return;
    game->event->waitUntil([self, b, t, zoom, flash, hold, shrink](double dt) {
        auto& list = self->announcer;
        if (zoom->value <= hold - 0.1) {
            if (b->parent) b->remove();
            std::erase(list, b);
            // When the K ends it also takes away the last image in the list, the O when that was
            // shown after it. The O's own callback runs on until its zoom ends, and its parent
            // test and erase then find nothing to do.
            if (t == FontText::FKO_K && !list.empty()) {
                auto last = list.back();
                if (last->parent) last->remove();
                list.pop_back();
            }
            return true;
        }
        // The O copies the alpha of the image just before it in the list, so the pair fades as
        // one. This relies on the K having been pushed right before it.
        if (t == FontText::FKO_O && list.size() >= 2) {
            b->alpha = list[list.size() - 2]->alpha;
        } else if (zoom->value <= hold - 0.08) {
            b->alpha -= 0.05 * dt;
        } else {
            b->alpha = std::min(1.0, b->alpha + 0.1 * dt);
        }
        self->fontResize(*b, zoom->value);
        if (zoom->value > hold) {
            // The clamp makes the zoom land exactly on `hold`, which starts the slow phase and the
            // decay of the white flash.
            zoom->value = std::max(hold, zoom->value * std::pow(0.87, dt));
        } else {
            zoom->value -= shrink * dt;
            flash->value *= std::pow(0.8, dt);
            setAdd(*b, flash->value, flash->value, flash->value);
        }
        return false;
    });
}

void StreetFighter::fontResize(h2d::Bitmap& b, double scale) {
    double H = screenH();
    // Sizes are relative to a 1080 high screen, where scale 1 draws at 1.5 times. The announcer
    // calls this at each step, so a shown image follows a change of screen height.
    b.setScale(scale * H / 1080 * 1.5);
    b.set_y(H * 1.2 * 0.5);
}

// Fades to black in about seven units of dt, sets up the round while nothing can be seen, waits
// 0.35 s, fades back and calls onEnd 0.1 s later. If the match ends or the black screen goes away
// during a fade, the chain stops and onEnd is not called.
void StreetFighter::screenTransition(rt::Callback<void()> onEnd) {
    int W = screenW(), H = screenH();
    double sc = s2d->scaleX;
    int w = static_cast<int>(W / sc), h = static_cast<int>(H / sc);
    auto t = h2d::Tile::fromColor(0, w, h);
    t->dx -= w / 2;
    blackScreen = rt::create<h2d::Bitmap>(t);
    blackScreen->alpha = 0;
    s2d->add(blackScreen, 10);
    rt::Ref<StreetFighter> self(this);
    game->event->waitUntil([self, onEnd](double dt) {
        if (self->ended || !self->blackScreen) return true;
        self->blackScreen->alpha += 0.15 * dt;
        if (self->blackScreen->alpha < 1) return false;
        self->initRound();
        self->wait(0.35, [self, onEnd] {
            self->game->event->waitUntil([self, onEnd](double dt) {
                if (self->ended || !self->blackScreen) return true;
                self->blackScreen->alpha -= 0.15 * dt;
                if (self->blackScreen->alpha > 0) return false;
                if (self->blackScreen->parent) self->blackScreen->remove();
                // Cleared so that a later onResize does not put an opaque screen back.
                self->blackScreen = nullptr;
                self->wait(0.1, onEnd);
                return true;
            });
        });
        return true;
    });
}

void StreetFighter::hideUI() {
    for (auto* s : {counter.bar.get(), static_cast<h2d::Sprite*>(counter.bg.get()), static_cast<h2d::Sprite*>(counter.tf.get())})
        if (s) s->set_visible(false);
    for (Bar* b : {&hBar, &mBar})
        for (h2d::Sprite* s : {static_cast<h2d::Sprite*>(b->bar.get()), static_cast<h2d::Sprite*>(b->icon.get()),
                               static_cast<h2d::Sprite*>(b->over.get()), static_cast<h2d::Sprite*>(b->power.get()),
                               static_cast<h2d::Sprite*>(b->round1.get()), static_cast<h2d::Sprite*>(b->round2.get()),
                               static_cast<h2d::Sprite*>(b->tf.get()), static_cast<h2d::Sprite*>(b->under.get())})
            if (s) s->set_visible(false);
}

// Not a plain reverse of hideUI: the round marks follow the wins, since showing them all would
// display rounds nobody has won.
void StreetFighter::showUI() {
    for (auto* s : {counter.bar.get(), static_cast<h2d::Sprite*>(counter.bg.get()), static_cast<h2d::Sprite*>(counter.tf.get())})
        if (s) s->set_visible(true);
    for (Bar* b : {&hBar, &mBar}) {
        for (h2d::Sprite* s : {static_cast<h2d::Sprite*>(b->bar.get()), static_cast<h2d::Sprite*>(b->icon.get()),
                               static_cast<h2d::Sprite*>(b->over.get()), static_cast<h2d::Sprite*>(b->power.get()),
                               static_cast<h2d::Sprite*>(b->tf.get()), static_cast<h2d::Sprite*>(b->under.get())})
            if (s) s->set_visible(true);
        auto* f = fighterOf(*b);
        if (b->round1) b->round1->set_visible(f && f->win > 0);
        if (b->round2) b->round2->set_visible(f && f->win > 1);
    }
}

void StreetFighter::buildTouchButton() {
    if (!game || !game->ui || !game->ui->s2d) return;
    // The button goes into the HUD's own scene, so the match's 0.8 scale and centred origin do not
    // apply to it.
    auto& hud = *game->ui->s2d;
    touchTimerMenu = rt::create<h2d::Interactive>(40, 40);
    hud.add(touchTimerMenu, 0);
    touchTimerMenu->set_x((hud.width - 40) / 2.0);
    touchTimerMenu->set_y(7);
    rt::Ref<StreetFighter> self(this);
    touchTimerMenu->onPush = [self](rt::Ref<hxd::Event> e) {
        // A repeated push from the finger already held is ignored, so one press toggles the pause
        // once. The value -1 stands for no finger.
        if (e->touchId == -1 || e->touchId == self->touchId_) return;
        self->touchId_ = e->touchId;
        if (self->game->ui) self->game->ui->togglePause();
    };
    touchTimerMenu->onRelease = [self](rt::Ref<hxd::Event> e) {
        if (e->touchId == self->touchId_) self->touchId_ = -1;
    };
}

}  // namespace logic
