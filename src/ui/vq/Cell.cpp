/*
 * Implements one gem of the match board: its frames, its freezing and shining, its explosion into
 * a flying particle, and touch input. construct registers the gem in the window's cells list and
 * remove takes it out again. Short effects wait on the gem's own event, which update advances,
 * while an explosion runs on the game's event because its particle may outlast the window. Touch
 * handlers work on state shared through the window: lock blocks input, swapCell holds the picked
 * gem, and modeSelect changes what a push means.
 */
#include "ui/vq/Cell.h"

#include <cmath>

#include "game/Game.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h3d/Buffer.h"
#include "hxd/Res.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Interactive.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Event.h"
#include "hxd/Math.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"
#include "ui/vq/Fighter.h"
#include "ui/vq/Level.h"
#include "ui/vq/Scene.h"
#include "ui/vq/VikingQuest.h"

namespace ui::vq {

QV_REFLECT(ui::vq::Cell, "ui.vq.Cell") {
    b.field("x", &Cell::x);
    b.field("y", &Cell::y);
    b.field("freezed", &Cell::freezed);
    b.field("shadow", &Cell::shadow);
    b.field("id", &Cell::id);
}

namespace {

rt::Ref<h2d::Tile> cellSheet() { return resTile("ui/pquest/VQhud.png"); }

// Cuts n frames lying side by side. Offsets of minus half the frame size centre it on its
// position, so scaling works from the middle.
std::vector<rt::Ref<h2d::Tile>> cellFrames(const rt::Ref<h2d::Tile>& sheet, int x, int y, int w, int h, int n, int dx, int dy) {
    std::vector<rt::Ref<h2d::Tile>> out;
    for (int i = 0; i < n; i++) out.push_back(sheet->sub(x + w * i, y, w, h, dx, dy));
    return out;
}

// One flying particle of an exploded gem.
struct Particle {
    // The element becomes null when the flight is over. The remaining fields are its homing speed,
    // its last distance to the target, which starts huge so that the first step cannot count as
    // arrival, and whether it flies to the target or fades away.
    rt::Ref<h2d::BasicElement> e;
    double sp = 0;
    double d = 1000000;
    bool collect = true;
};

}  // namespace

std::vector<rt::Ref<h2d::Tile>> Cell::strip(int x, int y, int n) { return cellFrames(cellSheet(), x, y, 16, 16, n, -8, -8); }

void Cell::construct(int32_t px, int32_t py, CellType kind) {
    freezed = false;
    event = rt::create<WaitEvent>();
    game = Game::inst.get();
    vq = VikingQuest::inst;
    vq->cells.push_back(rt::Ref<Cell>(this));
    x = px;
    y = py;
    t = kind;
    // The id picks the sheet row for each look: id 2 uses y = 224 + 32 = 256 here and 496 + 32 =
    // 528 when frozen.
    id = int32_t(kind);
    // Speed 0 holds the strip on a still frame; explode later plays it by raising the speed.
    anim = rt::create<h2d::Anim>(strip(0, 224 + 16 * id, 13), 0.0, vq->board);
    anim->loop = false;
    anim->setPos((x + 0.5) * size, (y + 0.5) * size);
    if (Game::TOUCH) {
        touch = rt::create<h2d::Interactive>(16, 16, anim);
        // Undoes the centring, so the 16 x 16 touch area covers the drawn gem.
        touch->setPos(-8, -8);
        Cell* self = this;  // the touch area dies with the gem
        touch->onPush = [self](rt::Ref<hxd::Event> e) { self->onPush(e->fingerId); };
        touch->onRelease = [self](rt::Ref<hxd::Event> e) { self->onRelease(e->fingerId); };
    }
}

void Cell::freeze() {
    // Snow gems cannot be frozen, and freezing twice has no effect.
    if (freezed || t == CellType::Snow) return;
    freezed = true;
    anim->play(strip(0, 496 + 16 * id, 7));
    anim->speed = 0;
}

void Cell::unfreeze() {
    if (!freezed) return;
    freezed = false;
    anim->play(strip(0, 224 + 16 * id, 13));
    anim->speed = 0;
    auto fx = rt::create<h2d::Anim>(cellFrames(resTile("ui/pquest/frozenGemExplode.png"), 0, 0, 48, 48, 7, -24, -24), 15.0, vq->board);
    fx->loop = false;
    fx->setPos(anim->x, anim->y);
    // A plain pointer, so that the effect's own callback does not hold a reference to the effect.
    h2d::Anim* f = fx.get();
    fx->onAnimEnd = [f] { f->remove(); };
}

void Cell::over() {
    // Frame 1 marks the gem under the cursor, and out returns to frame 0. Both leave a running
    // animation alone.
    if (anim->speed == 0) anim->set_currentFrame(1);
}

void Cell::out() {
    if (anim->speed == 0) anim->set_currentFrame(0);
}

// Scales red, green and blue to 30 percent and leaves alpha as it is.
bool Cell::set_shadow(bool v) {
    double m = v ? 0.3 : 1.0;
    anim->color->x = m;
    anim->color->y = m;
    anim->color->z = m;
    return shadow = v;
}

// A frozen gem plays its own strip once and rewinds to frame 0. Otherwise a separate effect is
// laid over the gem and follows it each step, so it stays in place if the gem moves meanwhile.
void Cell::shine() {
    if (freezed) {
        anim->speed = 30;
        h2d::Anim* a = anim.get();
        anim->onAnimEnd = [a] {
            a->speed = 0;
            a->set_currentFrame(0);
        };
        return;
    }
    auto fx = rt::create<h2d::Anim>(strip(0, 384 + 16 * id, 7), 15.0, vq->board);
    fx->loop = false;
    fx->setPos(anim->x, anim->y);
    // Shared by the two callbacks: the end of the animation sets it, and the wait below then stops
    // moving the removed effect.
    auto done = std::make_shared<bool>(false);
    h2d::Anim* f = fx.get();
    fx->onAnimEnd = [f, done] {
        *done = true;
        f->remove();
    };
    rt::Ref<h2d::Anim> a = anim;
    event->waitUntil([fx, a, done](double) {
        if (*done) return true;
        fx->setPos(a->x, a->y);
        return false;
    });
}

void Cell::appear() {
    anim->set_scaleX(0);
    anim->set_scaleY(0);
    // Growth of 0.05 to 0.1 per unit of dt, so gems take between 10 and 20 units and do not pop up
    // in step.
    double r = hxd::Math::random() * 0.05 + 0.05;
    h2d::Anim* a = anim.get();
    event->waitUntil([a, r](double dt) {
        double s = a->scaleX + r * dt;
        if (s > 1) s = 1;
        a->set_scaleX(s);
        a->set_scaleY(s);
        return s >= 1;
    });
}

void Cell::disappear() {
    double r = hxd::Math::random() * 0.05 + 0.05;
    Cell* self = this;
    event->waitUntil([self, r](double dt) {
        double s = self->anim->scaleX - r * dt;
        // Below 0.01 the scale is set to 0 before removal, so it never turns negative.
        if (s < 0.01) {
            self->anim->set_scaleX(0);
            self->anim->set_scaleY(0);
            self->remove();
            return true;
        }
        self->anim->set_scaleX(s);
        self->anim->set_scaleY(s);
        return false;
    });
}

// Plays the bursting strip and sends a particle to the place where the gem counts. onDone fires
// after 0.35 whether or not the particle has landed, while the gem stays in the cells list until
// its flight ends, so code run by onDone can still find it there.
void Cell::explode(rt::Callback<void()> onDone, std::optional<Target> target) {
    anim->speed = 30;
    // A shining frozen gem has a callback here that would rewind the strip and stop it.
    anim->onAnimEnd = nullptr;
    game->event->wait(0.35, std::move(onDone));
    VikingQuest* w = vq;
    // One batch and one sparkle layer for all gems, raised over what the window added since: a
    // batch per gem with sparkles between them cost a draw call each.
    if (!w->particles) {
        w->particles = rt::create<h2d::SpriteBatch>(cellSheet(), w->root);
        w->particles->hasUpdate = true;
        w->sparkleLayer = rt::create<h2d::Sprite>(w->root);
    } else {
        w->root->addChild(w->particles);
        w->root->addChild(w->sparkleLayer);
    }
    // Where the particle flies, in window coordinates.
    QuestSide* player = w->currPlayer.get();
    bool heroSide = player == w->hero.get();
    double tx = 0, ty = 0;
    auto fighterPoint = [w](QuestSide* s) {
        const Fighter& f = *s->fighters[0];
        return std::pair<double, double>{w->scene->root->x + f.x, w->scene->root->y + f.y};
    };
    // An explicit target wins. Otherwise gold flies to the top right corner, swords to the current
    // player's first fighter, and snow on the mob's turn to the mob's fighter. The rest, including
    // snow on the hero's turn, go to a counter slot: for the hero, id 2 gives leftSide x + 11 + 30
    // = x + 41, y + 22.
    if (target) {
        tx = target->x, ty = target->y;
    } else if (t == CellType::Gold) {
        tx = (game->ui ? game->ui->width : 0) - 15, ty = 10;
    } else if (t == CellType::Sword) {
        std::tie(tx, ty) = fighterPoint(player);
    } else if (t == CellType::Snow && !heroSide) {
        std::tie(tx, ty) = fighterPoint(w->mob.get());
    } else {
        tx = heroSide ? w->leftSide->x + 11 + 15 * id : w->rightSide->x + 6 + 15 * id;
        ty = id <= 3 ? w->leftSide->y + 22 : w->leftSide->y;
    }
    rt::Ref<h2d::Tile> tile;
    switch (t) {
        case CellType::Sword: tile = cellSheet()->sub(16, 368, 16, 16, -8, -8); break;
        case CellType::Gold: tile = cellSheet()->sub(32, 368, 16, 16, -8, -8); break;
        case CellType::Snow: tile = cellSheet()->sub(48, 368, 16, 16, -8, -8); break;
        default: tile = cellSheet()->sub(0, 338 + 7 * id, 7, 7); break;
    }
    auto e = rt::create<h2d::BasicElement>(tile);
    // Starts at a random point of the gem's 16-pixel cell, less half the 7-pixel particle: column
    // 3 gives 44.5 to 60.5 from the board's left edge.
    e->x = w->board->x - 3.5 + (hxd::Math::random() + x) * 16;
    e->y = w->board->y - 3.5 + (hxd::Math::random() + y) * 16;
    e->friction = hxd::Math::random() * 0.045 + 0.93;
    double a = hxd::Math::random() * 2 * M_PI;
    // The starting speed is 7.5 to 37.5 in a random direction.
    double len = (hxd::Math::random() + 0.25) * 30;
    e->vx = std::cos(a) * len;
    e->vy = std::sin(a) * len;
    w->particles->add(e);
    auto p = std::make_shared<Particle>();
    p->e = e;
    p->sp = hxd::Math::random();
    // Gold is gained on the hero's turn alone; on the mob's turn it fades out.
    p->collect = t == CellType::Gold ? heroSide : true;
    rt::Ref<Cell> self(this);
    rt::Ref<QuestSide> who(player);
    rt::Ref<h2d::Tile> sparkleSheet = resTile("ui/pquest/gemSparkles.png");
    std::vector<rt::Ref<h2d::Tile>> sparkles;
    for (int i = 0; i < 4; i++) sparkles.push_back(sparkleSheet->sub(5 * i, 5 * id, 5, 5));
    // The callback also uses the plain pointer w, which this reference keeps valid.
    rt::Ref<VikingQuest> win(w);  // the particle flies on after the window has closed
    game->event->waitUntil([self, p, tx, ty, who, sparkles, w, win](double dt) {
        if (p->e) {
            if (hxd::Math::random() < 0.5) {
                auto s = rt::create<h2d::Anim>(sparkles, 15.0, w->sparkleLayer);
                s->loop = false;
                // Drawn one by one, the last argument's first: a call's arguments have no set order.
                double dy = hxd::Math::srand(3), dx = hxd::Math::srand(3);
                s->setPos(p->e->x + dx, p->e->y + dy);
                h2d::Anim* sp = s.get();
                s->onAnimEnd = [sp] { sp->remove(); };
            }
            h2d::BasicElement& e = *p->e;
            // A fast particle first drifts outward under the batch's own update, with friction
            // slowing it; homing or fading begins once its speed is 16 or less.
            if (std::hypot(e.vx, e.vy) > 16) return false;
            if (!p->collect) {
                e.a -= 0.1 * dt;
                e.y -= 0.5 * p->sp * dt;
                p->sp += 0.05 * dt;
                if (e.a <= 0) {
                    e.remove();
                    p->e = nullptr;
                }
            } else {
                double ang = std::atan2(ty - e.y, tx - e.x);
                e.x += std::cos(ang) * p->sp * dt;
                e.y += std::sin(ang) * p->sp * dt;
                p->sp += 0.25 * dt;
                double nd = std::hypot(tx - e.x, ty - e.y);
                // Arrival is a previous distance under 10, or a distance that grew, which means it
                // overshot. After distances of 14 and 8, the next step snaps it to the target.
                if (p->d < 10 || nd > p->d) {
                    e.x = tx;
                    e.y = ty;
                    e.remove();
                    p->e = nullptr;
                    // Swords add nothing to the counters on landing, and a closed window collects
                    // nothing.
                    if (self->t != CellType::Sword && !w->closedDown) w->collect(who.get(), self->t, 1);
                } else {
                    p->d = nd;
                }
            }
        }
        // Reached with a null element in the very step that ended the flight, so the gem is
        // removed at once.
        if (p->e) return false;
        self->remove();
        return true;
    });
}

void Cell::remove() {
    auto& list = vq->cells;
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].get() == this) {
            list.erase(list.begin() + long(i));
            break;
        }
    if (touch) {
        // The handlers hold a plain pointer to this gem, so they are cleared before the area goes.
        touch->onPush = nullptr;
        touch->onRelease = nullptr;
        touch->remove();
    }
    anim->onAnimEnd = nullptr;
    anim->remove();
    event->clear(true);
}

void Cell::update(double dt) { event->update(dt); }

// Swaps the picked gem one step toward this one along the longer axis, however far away this one
// is. With the pick at (2, 3) and this gem at (5, 4), ax = 3 and ay = 1, so it trades places with
// its right neighbour. On an exact diagonal no axis wins and the lock is released; otherwise it is
// still set on return from here unless the level's swap clears it.
void Cell::swapToward() {
    VikingQuest& w = *vq;
    w.lock = true;
    int ax = std::abs(x - w.swapCell->x), ay = std::abs(y - w.swapCell->y);
    int dx = 0, dy = 0;
    if (ay < ax) {
        dx = w.swapCell->x < x ? 1 : -1;
    } else if (ax < ay) {
        dy = w.swapCell->y < y ? 1 : -1;
    } else {
        w.lock = false;
        return;
    }
    w.level->swap(w.swapCell->x, w.swapCell->y, dx, dy);
}

void Cell::onPush(int64_t finger) {
    VikingQuest& w = *vq;
    if (w.lock || finger == -1 || finger == hxd::kNoFinger || finger == cellTouchId) return;
    cellTouchId = finger;
    // In mode 1 a push on a gem cancels the chosen power and does nothing else.
    if (w.modeSelect == 1) {
        w.modeSelect = 0;
        w.powerSelect = -1;
        w.resetSelectedPower();
        return;
    }
    if (w.modeSelect == 2) {
        // In mode 2 a release moves the cursor to the gem, so a first tap aims and a push on that
        // same gem confirms.
        if (w.cursorX == x && w.cursorY == y) w.powerTouchDone = true;
        return;
    }
    if (w.swapCell) {
        w.select->set_visible(false);
        if (w.swapCell.get() == this)
            kit::sound("sfxBank/ui/cancel.wav");
        else
            swapToward();
        // Cleared after swapToward, which reads it.
        w.swapCell = nullptr;
    } else {
        kit::sound("sfxBank/ui/confirm.wav");
        w.swapCell = rt::Ref<Cell>(this);
    }
}

void Cell::onRelease(int64_t finger) {
    VikingQuest& w = *vq;
    if (w.lock || finger == -1 || finger == hxd::kNoFinger || finger != cellTouchId) return;
    cellTouchId = -1;
    w.cursorX = x;
    w.cursorY = y;
    if (w.modeSelect != 2 && w.swapCell) {
        // Releasing on the picked gem completes a tap and leaves it selected for a second push; a
        // release reported by another gem ends a drag and swaps at once.
        if (w.swapCell.get() == this) {
            w.select->set_visible(true);
            shine();
        } else {
            swapToward();
            w.swapCell = nullptr;
        }
    }
}

}  // namespace ui::vq
