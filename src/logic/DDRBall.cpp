// The rhythm duel's falling notes, its combo counter and the gauge's dial.
#include <algorithm>
#include <memory>

#include "ent/Entity.h"
#include "ent/HeroApi.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "logic/DDR.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

// Carries a note from its spawn to its end, and keeps the two readouts beside it, the combo count
// and the gauge's needle. A new ball queues its timing windows on the game's event queue, then
// update moves it by the duel's currentTime until a hit turns it back or the MISS window ends it.
// Hits and misses both report to the duel and add to its nbHits. A ball ends in dispose, which
// takes it off the duel's list and clears its ddr, so methods that still need the duel afterwards
// hold a local reference first.
QV_REFLECT(logic::MusicBall, "logic.MusicBall") {
    b.field("col", &logic::MusicBall::col);
    b.field("isBack", &logic::MusicBall::isBack);
}

namespace logic {

namespace duel {
rt::Ref<h2d::Tile> picture(const char* path);
rt::Ref<h2d::Font> font(const char* path);
void setAdd(h2d::Drawable& d, double v);
void removeAtEnd(h2d::Anim& a);
}  // namespace duel

// One ARGB colour per lane, indexed by col.
const int32_t MusicBall::colors[4] = {int32_t(0xFF0044FFu), int32_t(0xFF00FF00u), int32_t(0xFFFFFF44u), int32_t(0xFFFF0000u)};

// ---------------------------------------------------------------------------------------------
// The falling note

void MusicBall::construct(const rt::Ref<DDR>& d, int32_t lane, double w, double a) {
    Super::construct(duel::picture("past/DDR/musicBall.png")->sub(0, 0, 64, 16)->split(4));
    timing = Timing::APPROACHING;
    isBack = false;
    game = Game::inst.get();
    ddr = d;
    col = lane;
    // Unsigned, so that the shifts below bring in no sign bits. A lane outside 0..3 gets 0, which
    // is fully transparent; lane 0 gives red 0, green 68/255, blue 1, alpha 1.
    uint32_t c = lane >= 0 && lane < 4 ? uint32_t(colors[lane]) : 0;
    color = rt::create<h3d::Vector>(((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, ((c >> 24) & 255) / 255.0);
    auto s = game->level->getAnchor(rt::String("startMusicBall"));
    auto e = game->level->getAnchor(rt::String("endMusicBall"));
    start = {double(s->x), double(s->y)};
    end = {double(e->x), double(e->y)};
    // colToX reads start, so the anchors must be stored first.
    x = colToX(lane);
    y = startY = topOf(start.y);
    // The strike row lies midway between startY and endY. With anchors on rows 2 and 12, startY is
    // 16, endY is 238 and the strike comes at 127.
    endY = 2 * strikeOf(start.y, end.y) - startY;
    textPos = {x + 8, end.y * 16 - 12};
    // x and y were written directly, without their setters, so the change of position is flagged
    // by hand.
    posChanged = true;
    switch (lane) {
        case 0: owner = d->deza; break;
        case 1: owner = d->hero; break;
        case 2: owner = d->vadid; break;
        case 3: owner = d->rariza; break;
        default: break;
    }
    approachTime = a;
    startTime = w;
    // The fall covers half of endY - startY in a seconds; dividing by 120 gives that speed in
    // pixels per sixtieth of a second, the unit of dt.
    approachSpeed = (endY - startY) / a / 120;
    rt::Ref<MusicBall> self(this);
    if (DDR::autoMode)
        game->event->wait(a, [self] {
            rt::Ref<DDR> dd = self->ddr;
            // The ball may have left the duel during the wait, and then has nothing to strike.
            if (!dd) return;
            switch (self->col) {
                case 0: dd->dezaHit(); break;
                case 1: dd->heroHit(); break;
                case 2: dd->vadidHit(); break;
                case 3: dd->rarizaHit(); break;
                default: break;
            }
            self->hit();
        });
    const double g = d->goodTiming, p = d->perfectTiming;
    // Delays count from the spawn. With a = 1, g = 0.1 and p = 0.05 the ball turns GOOD at 0.9,
    // PERFECT at 0.95, GOOD again at 1.05 and MISS at 1.1; before 0.9 it is APPROACHING and cannot
    // be hit.
    const struct {
        double delay;
        Timing timing;
        double add;
    } windows[] = {{a - g, Timing::GOOD, 0.2}, {a - p, Timing::PERFECT, 0.4}, {a + p, Timing::GOOD, 0.2}, {a + g, Timing::MISS, 0}};
    for (auto& win : windows) {
        Timing t = win.timing;
        double add = win.add;
        game->event->wait(win.delay, [self, t, add] {
            if (!self->isBack) self->timing = t;
            duel::setAdd(*self, add);
        });
    }
    game->level->root2d->add(self, Const::LAYER_HERO + 1);
}

void MusicBall::update(double dt) {
    rt::Ref<DDR> d = ddr;
    if (!d) return;
    // Keeps the ball alive through this call, since miss and dispose drop the duel's reference to
    // it.
    rt::Ref<MusicBall> self(this);
    if (!DDR::autoMode && timing == Timing::MISS) miss();
    // Position is computed from the song's time rather than summed per frame, so a falling ball
    // stays in step with the music. The factor 0.5 puts it on the strike row when approachTime has
    // passed.
    if (!isBack)
        set_y(startY + (endY - startY) * (d->currentTime - startTime) / approachTime * 0.5);
    else if (!d->noBarrier)
        set_y(y - approachSpeed * 8 * dt);
    // Without the barrier a returned ball is not moved here: it holds its place until
    // repulseToMagus flies it.
    if (d->noBarrier) return;
    if (isBack && y < (start.y + 1.7) * 16) {
        if (d->magus) d->magus->shake(20, 0.5);
        dispose();
    }
}

bool MusicBall::hit() {
    if (isBack || !ddr) return false;
    // repulse can end the ball and clear ddr when there is no magus, yet the duel must still be
    // told of the hit.
    rt::Ref<DDR> d = ddr;
    if (DDR::autoMode) {
        repulse();
        d->perfectHit(col, textPos.x, textPos.y);
        return true;
    }
    // Returning false leaves the ball falling, so a strike that comes too early does not use up
    // the note.
    if (timing != Timing::PERFECT && timing != Timing::GOOD) return false;
    // A hit brings a life above the maximum back to it.
    if (game->heroApi && game->state && game->heroApi->get_life() > game->state->get_maxLife())
        game->heroApi->set_life(game->state->get_maxLife());
    bool perfect = timing == Timing::PERFECT;
    repulse();
    if (perfect)
        d->perfectHit(col, textPos.x, textPos.y);
    else
        d->goodHit(col, textPos.x, textPos.y);
    return true;
}

// Turns the ball back and counts it as settled. isBack must be set before repulseToMagus, which
// refuses a ball that is still falling.
void MusicBall::repulse() {
    rt::Ref<DDR> d = ddr;
    set_scaleY(-1);
    isBack = true;
    // The flip mirrors the ball about its y, so a ball covering 100 to 116 would jump to 84 to
    // 100; adding its height of 16 keeps it in place.
    set_y(y + 16);
    d->hitFirstNote = true;
    d->nbHits += 1;
    duel::setAdd(*this, 0);
    if (d->noBarrier && !d->isGuard) repulseToMagus();
}

void MusicBall::repulseToMagus() {
    if (!isBack || dead || !ddr) return;
    rt::Ref<ent::Entity> m = ddr->magus;
    if (!m || !m->sprite) {
        dispose();  // no magus in the level: the ball simply ends
        return;
    }
    rt::Ref<MusicBall> self(this);
    struct Flight {
        double fx, fy, tx, ty, t = 0;
    };
    // The flight's state is shared because the callback updates it from call to call. The target
    // converts the magus's tile position to pixels, less half a ball.
    auto f = std::make_shared<Flight>(Flight{x, y, m->sprite->x * 16 - 8, m->sprite->y * 16 - 8});
    game->event->waitUntil([self, f, m](double dt) {
        f->t += dt;
        self->setPos(f->fx + (f->tx - f->fx) * f->t / 10, f->fy + (f->ty - f->fy) * f->t / 10);
        if (f->t <= 10) return false;
        Sfx::playIfPresent(rt::String("sfxBank/mobs/default_hurt.wav"));
        m->shake(20, 0.5);
        ::Sprite::PlayOptions o;
        // A raw pointer, so that the animation's callback adds no reference from the magus to
        // itself.
        ent::Entity* raw = m.get();
        o.loop = false;
        o.onEnd = [raw] { raw->play(rt::String("stand")); };
        m->play(rt::String("hurt"), o);
        self->dispose();
        return true;
    });
}

// hurt comes before dispose because it marks hitFirstNote through ddr, which dispose clears; the
// local reference then serves the last count.
void MusicBall::miss() {
    rt::Ref<DDR> d = ddr;
    d->missedHit(textPos.x, textPos.y);
    if (d->combo) d->combo->reset();
    hurt();
    dispose();
    d->nbHits += 1;
}

void MusicBall::hurt() {
    if (ddr) ddr->hitFirstNote = true;
    // A lane whose character is not in the level hurts nobody.
    if (!owner) return;
    rt::Ref<ent::Entity> o = owner;
    Game* g = game;
    ::Sprite::PlayOptions opt;
    opt.loop = false;
    ent::Entity* raw = o.get();
    opt.onEnd = [raw, g] {
        // Takes a counted reference for the wait, so the character still exists when it is told to
        // stand.
        rt::Ref<ent::Entity> keep(raw);
        g->event->wait(0.2, [keep] { DDR::standAgain(keep.get()); });
    };
    o->play(rt::String("hurt"), opt);
    if (game->scroll) game->scroll->shake(o, 1.0, 0.2);
}

// Safe to repeat: dead makes later calls return at once. It erases from the duel's musicBalls, so
// a loop over that list must allow for entries vanishing under it.
void MusicBall::dispose() {
    if (dead) return;
    dead = true;
    if (ddr) {
        auto& list = ddr->musicBalls;
        list.erase(std::remove(list.begin(), list.end(), rt::Ref<MusicBall>(this)), list.end());
        ddr = nullptr;
    }
    // The ball stays on screen to play its burst, from the 16-pixel row of its lane: lane 2 starts
    // at 32. The clamp keeps an odd lane inside those four rows.
    play(duel::picture("past/DDR/musicBallDeath.png")->sub(0, std::clamp(col, 0, 3) * 16, 64, 16)->split());
    duel::removeAtEnd(*this);
}

// ---------------------------------------------------------------------------------------------
// The combo counter

rt::Ref<h2d::Text> Combo::getText(int32_t count) {
    auto S = Game::inst->ui->s2d;
    auto t = rt::create<h2d::Text>(duel::font("extra/font/small.fnt"), S);
    t->set_text(rt::Value(count).toString() + rt::String("x"));
    t->x = 1.5;
    // Drawn at twice its size: its height counts twice, or the digits' lower half leaves the screen.
    t->setScale(2);
    t->y = S->height - 2 * t->get_textHeight() - 5.5;
    return t;
}

void Combo::construct() {
    game = Game::inst.get();
    count = 0;
    text = getText(0);
}

void Combo::updateText() { text->set_text(rt::Value(count).toString() + rt::String("x")); }

void Combo::increase() {
    count += 1;
    updateText();
    glow();
}

void Combo::reset() {
    count = 0;
    updateText();
}

void Combo::glow() {
    // A flare: a burst of gold light behind the count that widens and fades within a sixth of a
    // second. A copy of the number stretched wide read as a second count beside it ("29x 9 x").
    auto S = game->ui->s2d;
    auto flare = rt::create<h2d::Bitmap>(duel::picture("past/DDR/comboFlare.png"), S);
    flare->name = rt::String("comboFlare");
    flare->blendMode = h2d::BlendMode::Alpha;
    flare->smooth = true;
    flare->alpha = 0.9;
    double w = text->get_textWidth() * text->scaleX, h = text->get_textHeight() * text->scaleY;
    double cx = text->x + w / 2, cy = text->y + h / 2;
    // At first as wide as the count and twice as high, growing half as much again.
    double tw = std::max(1, flare->tile ? flare->tile->width : 1), th = std::max(1, flare->tile ? flare->tile->height : 1);
    double base = std::max(w * 1.2 / tw, h * 2 / th);
    // Scaling works from the top left corner, so each new scale needs a new x and y to keep the
    // flare centred on the count.
    auto place = [flare, cx, cy, tw, th](double scale) {
        flare->setScale(scale);
        flare->x = cx - tw * scale / 2;
        flare->y = cy - th * scale / 2;
    };
    place(base);
    if (auto* layers = dynamic_cast<h2d::Layers*>(text->parent)) layers->over(text.get());  // the count over its flare
    auto grown = std::make_shared<double>(0);
    game->event->waitUntil([flare, place, base, grown](double dt) {
        *grown = std::min(1.0, *grown + 0.1 * dt);
        flare->alpha = 0.9 * (1 - *grown);
        place(base * (1 + 0.5 * *grown));
        // Ten additions of 0.1 sum to just under 1 in floating point; the looser bound ends the
        // flare on the tenth step instead of an eleventh.
        if (*grown < 0.999) return false;
        flare->remove();
        return true;
    });
}

void Combo::dispose() {
    if (text) text->remove();
}

// ---------------------------------------------------------------------------------------------
// The gauge's dial

void Rockometer::construct(DDR* d) {
    ddr = d;
    game = Game::inst.get();
    auto sheet = duel::picture("ui/HUDsheet.png");
    auto& ui = *game->ui;
    background = rt::create<h2d::Bitmap>(sheet->sub(276, 261, 90, 60), ui.s2d);
    // Two thirds across, or as far as keeps it whole on a narrow screen.
    background->setPos(std::min((2.0 * ui.width) / 3, ui.width - 90.0 - 4), (ui.height - 60) * 0.5);
    // A child of the background, so its coordinates are relative to the dial and it moves along
    // with it.
    sting = rt::create<h2d::Bitmap>(sheet->sub(375, 261, 7, 20), background);
    sting->setPos(6, 60 - 20 - 17);
}

// Maps hp from 0..life onto x from 6 to 79: hp 50 with life 100 puts the needle at 42.5. The test
// on life also prevents a division by zero.
void Rockometer::update(double) {
    int32_t life = ddr ? ddr->heroLife() : 0;
    // With no life left the needle rests at the empty end.
    sting->set_x(life > 0 ? ddr->hp * 73 / life + 6 : 6);
}

void Rockometer::dispose() {
    if (sting) sting->remove();
    if (background) background->remove();
}

}  // namespace logic
