// The ground final boss's death: its armoured flying form assembled on screen (the body grows out
// of a flash, seven armour pieces fly in and lock on), then the kill, the bright ambience and the
// hand-over to "SFinalBoss" with the hero's life, run by the frame loop after the update.
#include <cmath>
#include <memory>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/HeroApi.h"
#include "ent/p/monsters/Hybrid.h"
#include "ent/p/monsters/BossKit.h"
#include "ent/p/monsters/MonsterKit.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/snd/Channel.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "rt/MainLoop.h"
#include "rt/Number.h"

namespace ent::p::monsters {

namespace hybrid_transform {
namespace {

// Plays the change from the ground boss to the armoured flying one, then moves the game to the
// next level. transform builds the body and pieces once, and timed callbacks lead through
// hoverAndPower, flashAndBody and arrive to die. A hover step places the sprite, body and pieces,
// while the other steps change only scale, colour, opacity and the pieces' view positions. The
// level change is put off to the main loop, since it clears the event queue that the closing wait
// runs in.
struct PieceDef {
    const char* image;
    double angle, ox, oy;
};
// Each angle is the direction a piece comes from, and the two offsets are where its top left
// corner sits on the body image, in pixels from that image's corner.
const PieceDef kPieces[7] = {
    {"past/objects/boss3.png", 0.7 * M_PI, 4, 48},  {"past/objects/boss5.png", -0.7 * M_PI, -3, 1},
    {"past/objects/boss4.png", 0.4 * M_PI, 42, 60}, {"past/objects/boss8.png", 0.5 * M_PI, 8, 78},
    {"past/objects/boss2.png", -0.4 * M_PI, 31, 17}, {"past/objects/boss7.png", -0.5 * M_PI, 6, 2},
    {"past/objects/boss6.png", M_PI, -8, 29},
};

rt::Ref<h2d::Tile> image(const char* path) {
    auto loader = hxd::Res::get_loader();
    rt::String p(path);
    if (loader && loader->exists(p)) return loader->loadCache<hxd::res::Image>(p)->toTile();
    // A missing image gives a plain square, so the sequence still runs to its end and the level
    // still changes.
    return h2d::Tile::fromColor(0xFFFFFF, 16, 16);
}

// Moves the tile's origin to its middle, rounding down: a width of 63 shifts it by 31. The body
// and flash then scale about their centre.
void centre(h2d::Tile& t) {
    t.dx -= rt::clampToInt(std::floor(t.width / 2.0));
    t.dy -= rt::clampToInt(std::floor(t.height / 2.0));
}

// Adds the same amount to red, green and blue and leaves alpha alone: 1 gives full white, 0 the
// image's own colours.
void white(h2d::Bitmap& b, double w) { b.set_colorAdd(rt::create<h3d::Vector>(w, w, w, 0)); }

double screenW(Game* g) { return g && g->sfx ? g->sfx->width : 0; }

}  // namespace
}  // namespace hybrid_transform

void Hybrid::transform() {
    // A second call would rebuild the pieces under callbacks that reach them by index.
    if (transformed) return;
    transformed = true;
    double c = cellOf(*this);
    double sx = game && game->scroll ? game->scroll->x : 0, sy = game && game->scroll ? game->scroll->y : 0;
    // The view's width is turned into cells before halving. At 480 pixels and 16 per cell the
    // sprite stands 6 cells from the view's left edge.
    sprite->set_x(sx + hybrid_transform::screenW(game) / c / 2 - 9);
    sprite->set_y(sy + 1);
    auto bt = hybrid_transform::image("past/objects/boss1.png");
    hybrid_transform::centre(*bt);
    double W = bt->width, H = bt->height;
    body = rt::create<h2d::Bitmap>(bt);
    body->setPos((sprite->x + 0.5) * c, (sprite->y - 1) * c);
    // Piece positions are kept relative to the view, so the scroll is taken off here and added
    // again when they are drawn. They start 50 cells from the body.
    double bx = body->x - sx * c, by = body->y - sy * c, R = 50 * c;
    pieces.clear();
    for (auto& d : hybrid_transform::kPieces) {
        Piece p;
        p.b = rt::create<h2d::Bitmap>(hybrid_transform::image(d.image));
        p.x = bx + std::cos(d.angle) * R;
        p.y = by + std::sin(d.angle) * R;
        // The body's origin is its centre, so -W / 2 is its left edge. With W = 63 and an offset
        // of 4 this is -27.5, rounded down to -28.
        p.dx = rt::clampToInt(std::floor(-W / 2 + d.ox));
        p.dy = rt::clampToInt(std::floor(-H / 2 + d.oy));
        pieces.push_back(p);
    }
    Hybrid* self = this;
    event->wait(1, [self] { self->hoverAndPower(); });
}

void Hybrid::hoverAndPower() {
    sprite->set_visible(true);
    sfx(this, "sfxBank/mobs/finalBoss/tp.wav");
    Hybrid* self = this;
    playOnce(*this, rt::String("untp"), once(1.5, [self] {
        self->play(rt::String("fly_stance"));
        self->event->wait(1, [self] {
            sfx(self, "sfxBank/mobs/finalBoss/super_concentrate.wav");
            playOnce(*self, rt::String("power"), once(1, [self] { self->play(rt::String("powerloop")); }));
            self->event->wait(1, [self] { self->flashAndBody(); });
        });
    }));
    auto A = std::make_shared<double>(0), B = std::make_shared<double>(0);
    // This step never ends by itself. It must keep running because it alone moves the pieces on
    // screen; arrive changes only their stored positions and the lock.
    event->waitUntil([self, A, B](double dt) {
        Game* g = self->game;
        double c = cellOf(*self);
        double sx = g && g->scroll ? g->scroll->x : 0, sy = g && g->scroll ? g->scroll->y : 0;
        auto& s = *self->sprite;
        s.set_x(sx + hybrid_transform::screenW(g) / c / 2 - 9 + std::cos(*A) * 0.15);
        s.set_y(sy + std::sin(*B) * 0.15);
        *A += 0.07 * dt;
        *B += 0.1 * dt;
        self->body->setPos((s.x + 0.5) * c, (s.y - 1) * c);
        for (auto& p : self->pieces) {
            // A locked piece hangs on the body and shares its hover; a loose one is drawn from its
            // view position plus the current scroll.
            if (p.lock)
                p.b->setPos(self->body->x + p.dx, self->body->y + p.dy);
            else
                p.b->setPos(sx * c + p.x, sy * c + p.y);
        }
        return false;
    });
}

void Hybrid::flashAndBody() {
    auto* root = game && game->level ? game->level->root2d.get() : nullptr;
    auto ft = hybrid_transform::image("past/fx/hybridbossFlash.png");
    hybrid_transform::centre(*ft);
    flash = rt::create<h2d::Bitmap>(ft);
    flash->blendMode = h2d::BlendMode::Add;
    flash->setScale(0.1);
    double c = cellOf(*this);
    flash->setPos(sprite->x * c, (sprite->y - 1.5) * c);
    if (root) {
        root->addChildAt(flash, Const::LAYER_HERO + 1);
        root->addChildAt(body, Const::LAYER_HERO + 1);
    }
    // Both values have to be set before the steps below are queued, as those read them to tell how
    // far the body has come.
    whiteness = 1;
    growth = 0;
    hybrid_transform::white(*body, 1);
    body->setScale(0);
    Hybrid* self = this;
    rt::Ref<h2d::Bitmap> fl = flash;
    event->waitUntil([self, fl](double dt) {
        // Grows by a fixed factor a step, whatever the step's length.
        fl->setScale(fl->scaleX * 1.12);
        self->flashSteps++;
        double c = cellOf(*self);
        fl->setPos(self->sprite->x * c, (self->sprite->y - 1.5) * c);
        if (fl->scaleX > 1) {
            fl->alpha -= 0.01 * dt;
            if (fl->alpha < 0) {
                fl->remove();
                return true;
            }
        }
        return false;
    });
    event->waitUntil([self, fl](double dt) {
        // The body starts to grow only when the flash has reached full size and covers it.
        if (fl->scaleX < 1) return false;
        // The exact comparison works because the growth is capped at 1.0.
        if (self->growth == 1) {
            if (self->game && self->game->scroll) self->game->scroll->shake(rt::Ref<Entity>(self), 1, 0.5);
            self->event->waitUntil([self](double dt) {
                // The grown body now stands in for the boss's own sprite, which is hidden from
                // here on.
                self->sprite->set_visible(false);
                if (self->whiteness > 0) {
                    self->whiteness = std::max(self->whiteness - 0.02 * dt, 0.0);
                    hybrid_transform::white(*self->body, self->whiteness);
                    return false;
                }
                for (size_t i = 0; i < self->pieces.size(); i++)
                    self->event->wait(i * 0.35, [self, i] { self->arrive(i); });
                // The seventh piece sets off at 2.1, which leaves it 1.9 to fly in and lock before
                // the death begins.
                self->event->wait(4, [self] { self->die(); });
                return true;
            });
            return true;
        }
        self->growth = std::min(self->growth + 0.1 * dt, 1.0);
        self->body->setScale(self->growth);
        return false;
    });
}

void Hybrid::arrive(size_t i) {
    if (i >= pieces.size() || !game || !game->event) return;
    sfx(this, "sfxBank/mobs/finalBoss/armor_appear.wav");
    auto* root = game->level ? game->level->root2d.get() : nullptr;
    Piece& p = pieces[i];
    if (root) root->addChildAt(p.b, Const::LAYER_HERO + 1);
    p.white = 1;
    hybrid_transform::white(*p.b, 1);
    p.b->alpha = 0;
    // The flight runs in the game's queue, not the boss's, so it holds a counted reference that
    // keeps the boss and its pieces alive.
    rt::Ref<Hybrid> self(this);
    Game* g = game;
    g->event->waitUntil([self, i, g](double dt) {
        Piece& p = self->pieces[i];
        p.opacity = std::min(p.opacity + 0.1 * dt, 1.0);
        p.b->alpha = p.opacity;
        p.white = std::max(p.white - 0.1 * dt, 0.0);
        hybrid_transform::white(*p.b, p.white);
        double c = cellOf(*self);
        double sx = g->scroll ? g->scroll->x : 0, sy = g->scroll ? g->scroll->y : 0;
        double gx = self->body->x + p.dx, gy = self->body->y + p.dy;
        // The easing never lands exactly, so a piece within one pixel on both axes counts as
        // arrived. The lock then lets the hover step put it precisely in place.
        if (std::abs(gx - p.b->x) < 1 && std::abs(gy - p.b->y) < 1) {
            sfx(self.get(), "sfxBank/mobs/finalBoss/armor_attach.wav");
            p.white = 1;
            p.lock = true;
            hybrid_transform::white(*p.b, 1);
            // The piece flashes white when it locks, and after a short pause this second step
            // fades it back. Its test for exactly 0 holds because the fade stops at 0.0.
            self->event->wait(0.15, [self, i, g] {
                g->event->waitUntil([self, i](double dt) {
                    Piece& p = self->pieces[i];
                    if (p.white == 0) return true;
                    p.white = std::max(p.white - 0.1 * dt, 0.0);
                    hybrid_transform::white(*p.b, p.white);
                    return false;
                });
            });
            if (g->scroll) g->scroll->shake(rt::Ref<Entity>(self.get()), 2, 0.3);
            return true;
        }
        // The goal is in world pixels and p.x is relative to the view, so the scroll is added
        // before comparing. At dt = 1 a piece 100 pixels away moves 25.
        p.x += (gx - (sx * c + p.x)) * 0.25 * dt;
        p.y += (gy - (sy * c + p.y)) * 0.25 * dt;
        return false;
    });
}

void Hybrid::die() {
    // With the hero already dead there is no hand-over, and the boss is neither counted as killed
    // nor removed here.
    if (!game || heroDead(*this)) return;
    // Read now and captured by value, because the hero found after the level change is given this
    // life.
    int32_t life = game->hero ? game->hero->life : 0;
    if (game->logic) game->logic->kill(cdb::member(data, "id").asString(), this, touchedByHero);
    // The handler gets an empty continuation: the removal and everything after it are done below,
    // whatever the handler does.
    if (onDieEvent) onDieEvent([] {});
    game->canHeroDie = false;
    if (game->env) game->env->goto_(rt::String("bright"), 0.5);
    sfx(this, "sfxBank/mobs/finalBoss/transitionArmor.wav");
    rt::Ref<Hybrid> self(this);
    Game* g = game;
    g->event->wait(2, [self, g, life] {
        self->remove();
        rt::MainLoop::delay(
            [g, life] {
                // The call runs later, so the game may have been replaced meanwhile. The pointer
                // is compared before anything is read through it.
                if (Game::inst.get() != g) return;
                g->event->clear(true);
                g->speed = 1.0;
                g->state->currentTime = 1;
                // The level's name has to be set before changeLevel, and the hero is looked up
                // again after it.
                g->state->currentLevel = rt::String("SFinalBoss");
                g->changeLevel();
                if (g->hero) {
                    g->hero->life = life;
                    g->hero->sprite->set_x(11);
                    g->hero->sprite->set_y(8);
                }
                if (g->scroll) g->scroll->x = 11, g->scroll->y = 8;
            },
            0);
    });
}

void Hybrid::remove() {
    // Holds the boss until the method ends, as Mob::remove may drop other references to it.
    rt::Ref<Mob> keep(this);
    if (chanLaser) chanLaser->stop();
    chanLaser = nullptr;
    Mob::remove();
}

}  // namespace ent::p::monsters
