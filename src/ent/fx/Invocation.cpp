/*
 * Shows an ally's power being called, then deals its damage across the screen or the battle.
 * playInvoc locks the entities and picks a route by currentTime: 2 goes to playFutur, 1 fades in a
 * tint and runs the scene for the kind, and other values fade in a tint and send streaks and a
 * silhouette across. In that last route each stage on game->event starts the next: tint, entry,
 * pulse at the centre, exit, fadeOut. fadeOut then calls dealDamage, which acts once per object,
 * and frees the entities.
 */
#include "ent/fx/Invocation.h"

#include "ent/t/Fighter.h"
#include "logic/TacticsIA.h"

#include <cmath>
#include <memory>
#include <string>

#include "ent/Damage.h"
#include "ent/FighterBase.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/SceneView.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/DefaultFont.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Class.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace ent::fx {

namespace invocation {
namespace {

// Compares names up the chain of base classes, so an object of a class derived from cls passes
// too.
bool isA(const rt::Object& o, const char* cls) {
    for (auto* c = o.getClass(); c; c = c->super())
        if (c->name() == rt::String(cls)) return true;
    return false;
}

// The damage as a number rising from the fighter, in the level.
void number2d(Game& g, Entity& f, int32_t dmg) {
    double cell = g.level->cellSize;
    auto n = rt::create<ui::BigNumber>(dmg);
    n->set_align(rt::String("center"));
    n->set_color(rt::create<h3d::Vector>(1, 72.0 / 255, 0, 1));
    // Drawn one by one, the last argument's first: a call's arguments have no set order.
    double dy = hxd::Math::srand(0.2), dx = hxd::Math::srand(0.2);
    n->setPos((f.sprite->x + dx) * cell, (f.sprite->y - 1 + dy) * cell);
    g.level->root2d->addChildAt(n, Const::LAYER_HERO + 1);
    auto rise = std::make_shared<double>(0.25);
    // The rise starts at 0.25 and loses 2% a step, so it covers about 10 units in 80 steps before
    // it drops under 0.05; it is then held at 0 while the alpha runs out.
    g.event->waitUntil([n, rise](double dt) {
        if (*rise < 0.05) {
            *rise = 0;
            n->alpha -= 0.1 * dt;
            if (n->alpha <= 0) {
                n->remove();
                return true;
            }
        }
        n->set_y(n->y - *rise);  // a fixed amount a step
        *rise *= std::pow(0.98, dt);
        return false;
    });
}

// The damage in the futur: a red number in the mini font on the HUD's scene over the fighter's
// screen position, following it as it rises, then fading.
void number3d(Game& g, Entity& f, int32_t dmg) {
    if (!g.ui || !g.ui->s2d) return;
    rt::Ref<h2d::Font> font;
    rt::String path("extra/font/mini.fnt");
    auto* loader = hxd::Res::get_loader().get();
    if (loader && loader->exists(path)) font = loader->loadCache<hxd::res::BitmapFont>(path)->toFont();
    else font = hxd::res::DefaultFont::get();
    auto holder = rt::create<h2d::Sprite>();
    g.ui->s2d->addChildAt(holder, 0);
    auto t = rt::create<h2d::Text>(font, holder);
    t->set_text(rt::String(std::to_string(dmg).c_str()));
    // The text is centred on holder's origin, so holder can be put straight at the fighter's
    // screen position.
    t->x = -t->get_textWidth() * 0.5 * t->scaleX;
    t->y = -t->get_textHeight() * 0.5 * t->scaleY;
    t->posChanged = true;
    t->set_colorAdd(rt::create<h3d::Vector>(0, -1, -1, 0));
    // This reference keeps the fighter's object alive for as long as the number follows it.
    rt::Ref<Entity> who(&f);
    auto place = [holder, who](double offset) {
        auto p = who->sprite->getScreenPos();
        holder->x = p->x;
        holder->y = p->y + offset;
        holder->posChanged = true;
    };
    place(0);
    auto offset = std::make_shared<double>(0);
    auto rise = std::make_shared<double>(0.8);
    // The fighter's position is read again each step, during the fade as well. Starting at 0.8,
    // the rise covers about 37 units in 138 steps before the fade begins.
    g.event->waitUntil([holder, t, place, offset, rise](double dt) {
        if (*rise < 0.05) {
            *rise = 0;
            t->alpha -= 0.1 * dt;
            if (t->alpha <= 0) {
                holder->remove();
                return true;
            }
        }
        place(*offset);
        *offset -= *rise * dt;
        *rise *= std::pow(0.98, dt);
        return false;
    });
}

// What the 2D forms show of each ally.
struct Ally {
    const char* name;
    int pastTint, streak;
    const char* pastSound;
    const char* presentSound;
    const char* silhouette;
};
constexpr double PI = 3.14159265358979323846;
constexpr int PRESENT_TINT = 0x052652;
const Ally ALLIES[] = {
    {"Deza", 0x0D140B, 0x00610F, "sfxBank/powers/deza_invoc_past.ogg", "sfxBank/powers/deza_invoc_present.ogg", "past/fx/windSum.png"},
    {"Vadid", 0x3A1B4F, 0x580000, "sfxBank/powers/vadid_invoc_past.ogg", "sfxBank/powers/vadid_invoc_present.ogg", "past/fx/fireSum.png"},
    {"Rariza", 0x052652, 0x00347A, "sfxBank/powers/rariza_invoc_past.ogg", "sfxBank/powers/rariza_invoc_present.ogg", "past/fx/iceSum.png"},
};

// An unknown kind falls back on the first entry, in line with playInvoc, whose last choice for the
// present is Deza as well.
const Ally& allyOf(const rt::String& kind) {
    for (auto& a : ALLIES)
        if (kind == rt::String(a.name)) return a;
    return ALLIES[0];
}

void playSound(const char* path, Entity* on) {
    Sfx::playIfPresent(rt::String(path), on);
}

void setColor(h2d::Bitmap& b, double r, double g, double bl) {
    if (!b.color) b.color = rt::create<h3d::Vector>(1.0, 1.0, 1.0, 1.0);
    b.color->x = r;
    b.color->y = g;
    b.color->z = bl;
}

}  // namespace
}  // namespace invocation

QV_REFLECT(ent::fx::Invocation, "ent.fx.Invocation") {}

Invocation::Invocation() = default;
Invocation::~Invocation() = default;

// The fields are set before playInvoc runs because, without a HUD, it reaches dealDamage before it
// returns, and that reads all of them.
void Invocation::construct(const rt::String& k, std::optional<bool> tactics, rt::Callback<void()> end) {
    game = Game::inst.get();
    isTactics = tactics.value_or(false);
    onEnd = std::move(end);
    kind = k;
    playInvoc();
}

// The stages are lambdas written from last to first, because each captures the one it starts:
// start holds centre, and centre holds exit.
void Invocation::playInvoc() {
    using hxd::Math;
    using invocation::PI;
    Game& g = *game;
    if (!g.ui || !g.ui->s2d) {
        // Nowhere to show it: the damage still lands and the caller gets its completion.
        dealDamage();
        return;
    }
    // Set only after the early return above, since that path never gets to the fadeOut that clears
    // the lock.
    g.ui->lockEntities = true;
    if (g.state && g.state->currentTime == 2) {
        playFutur();
        return;
    }
    const auto& ally = invocation::allyOf(kind);
    bool present = g.state && g.state->currentTime == 1;
    if (g.hero && g.hero->sprite) {
        if (!isTactics && g.mode != Game::Platform) {
            Entity* hero = g.hero.get();
            Sprite::PlayOptions o;
            o.loop = false;
            rt::Ref<Entity> h = g.hero;
            o.onEnd = [h] { h->play(rt::String("stand")); };
            hero->play(rt::String("getItem"), o);
        }
        g.hero->sprite->set_currentFrame(g.hero->sprite->get_frameCount() - 1);
    }
    invocation::playSound(present ? ally.presentSound : ally.pastSound, g.hero.get());
    auto& scene = *g.ui->s2d;
    double W = scene.width, H = scene.height;
    // The tile carries an opacity of 0.8 and the bitmap's own alpha runs from 0 to 1, so the scene
    // behind stays partly visible even at full tint.
    bg = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(present ? invocation::PRESENT_TINT : ally.pastTint, int(W), int(H), 0.8));
    scene.addChildAt(bg, 0);
    bg->alpha = 0;
    rt::Ref<Invocation> self(this);

    // The silhouette: in from the left, echo and pulse at the centre, out to the right.
    auto silTile = rt::Ref<h2d::Tile>();
    {
        auto* loader = hxd::Res::get_loader().get();
        rt::String p(ally.silhouette);
        if (loader && loader->exists(p)) silTile = loader->loadCache<hxd::res::Image>(p)->toTile();
        else silTile = h2d::Tile::fromColor(0xFFFFFF, 32, 32);
        // The shift is made on a separate sub-tile. With half the width taken off dx, the bitmap's
        // x is the middle of the silhouette, which the stop at W / 2 relies on.
        silTile = silTile->sub(0, 0, silTile->width, silTile->height);
        silTile->dx -= int(silTile->width) / 2;
    }
    auto exit = [self, W] {
        self->game->event->waitUntil([self, W](double dt) {
            auto& s = *self->silhouette;
            s.x += 25 * dt;
            if (s.x <= W + 100) return false;
            s.remove();
            self->fadeOut();
            return true;
        });
    };
    auto centre = [self, silTile, exit] {
        auto& s = *self->silhouette;
        auto echo = rt::create<h2d::Bitmap>(silTile);
        echo->x = s.x;
        echo->y = s.y;
        self->game->ui->s2d->addChildAt(echo, 2);
        invocation::setColor(*echo, 0, 0, 0);
        self->game->event->waitUntil([echo](double dt) {
            double sc = echo->scaleX * 1.04 * dt;
            echo->scaleX = echo->scaleY = sc;
            echo->posChanged = true;
            double c = echo->color->x + 0.25 * dt;
            invocation::setColor(*echo, c, c, c);
            echo->alpha -= 0.08 * dt;
            if (echo->alpha > 0) return false;
            echo->remove();
            return true;
        });
        auto t = std::make_shared<double>(0);
        // Half a sine wave: t goes from 0 to π by 0.3, about 11 steps. The scale swells to 1.25
        // and returns, while the colour climbs from 0 to 10 at π/2 and falls to 10 - 9 = 1, so
        // both meet the plain values set afterwards without a jump. At t = 0.3 the colour is about
        // 1.9.
        self->game->event->waitUntil([self, t, exit](double dt) {
            auto& s = *self->silhouette;
            if (*t <= PI) {
                s.scaleX = s.scaleY = 1 + 0.25 * std::sin(*t);
                s.posChanged = true;
                double c = *t < PI / 2 ? 10 * *t / (PI / 2) : 10 - 9 * (*t - PI / 2) / (PI / 2);
                invocation::setColor(s, c, c, c);
                *t += 0.3 * dt;
                return false;
            }
            s.scaleX = s.scaleY = 1;
            s.posChanged = true;
            invocation::setColor(s, 1, 1, 1);
            self->game->event->wait(0.5, [self, exit] {
                invocation::setColor(*self->silhouette, 0, 0, 0);
                exit();
            });
            return true;
        });
    };
    auto start = [self, silTile, W, H, centre, ally] {
        // The streaks: about one a step while the tint is above 0.7.
        auto streakTile = h2d::Tile::fromColor(ally.streak, 1, 2);
        auto pace = std::make_shared<double>(0);
        // pace works as a debt: a streak adds 1 and each step pays off dt, so at dt 0.5 a streak
        // comes every second step. The function ends once the list is empty, so its first run has
        // to add a streak; it does, because start is called with the tint at 1.
        self->game->event->waitUntil([self, streakTile, pace, W, H](double dt) {
            auto& list = self->streaks;
            if (self->bg->alpha > 0.7 && *pace <= 0) {
                *pace += 1;
                auto t = hxd::Math::random() < 0.5 ? streakTile->sub(0, 0, 1, 1) : streakTile;
                auto b = rt::create<h2d::Bitmap>(t);
                b->blendMode = h2d::BlendMode::Add;
                self->game->ui->s2d->addChildAt(b, 1);
                // The tile is one pixel wide, so the scale is the streak's length, 100 to 199, and
                // -scaleX puts it just outside the left edge.
                b->scaleX = 100 + int(hxd::Math::random() * 100);
                b->x = -b->scaleX;
                b->y = std::round((0.32 + 0.36 * hxd::Math::random()) * H);
                b->posChanged = true;
                list.push_back(b);
                // Speeds share their index with streaks, so an erase has to be made in both lists.
                self->streakSpeeds.push_back(20 + 20 * hxd::Math::random());
            }
            bool none = list.empty();
            // The index moves on only when nothing was erased, since the next streak slides into
            // the freed place.
            for (size_t i = 0; i < list.size();) {
                list[i]->x += self->streakSpeeds[i] * dt;
                list[i]->posChanged = true;
                if (list[i]->x > W) {
                    list[i]->remove();
                    list.erase(list.begin() + std::ptrdiff_t(i));
                    self->streakSpeeds.erase(self->streakSpeeds.begin() + std::ptrdiff_t(i));
                    continue;
                }
                i++;
            }
            *pace -= dt;
            return none;
        });
        auto s = rt::create<h2d::Bitmap>(silTile);
        self->silhouette = s;
        self->game->ui->s2d->addChildAt(s, 2);
        s->x = -100;
        s->y = H * 0.5;
        s->posChanged = true;
        invocation::setColor(*s, 0, 0, 0);
        self->game->event->waitUntil([self, W, centre](double dt) {
            auto& sil = *self->silhouette;
            sil.x += 25 * dt;
            sil.posChanged = true;
            if (sil.x <= W / 2) return false;
            // A step can overshoot the middle, so x is set to it exactly before centre places the
            // echo at the same x. With W = 800 the way from -100 takes about 20 steps.
            sil.x = W / 2;
            centre();
            return true;
        });
    };
    g.event->waitUntil([self, start, present](double dt) {
        auto& b = *self->bg;
        if (b.alpha < 1) {
            b.alpha += 0.1 * dt;
            return false;
        }
        b.alpha = 1;
        if (!present)
            start();
        else if (self->kind == rt::String("Vadid"))
            self->playVadidPresent();
        else if (self->kind == rt::String("Rariza"))
            self->playRarizaPresent();
        else
            self->playDezaPresent();
        return true;
    });
}

// The flag turns later calls into no-ops, so the power cannot hit twice. In tactics onEnd is moved
// on to the battle code or, without a battle, called here.
void Invocation::dealDamage() {
    if (damaged) return;
    damaged = true;
    if (!isTactics) {
        screenDamage(*game, kind);
    } else if (game && game->tacticsIA) {
        screenDamageTactics(*game->tacticsIA, kind, std::move(onEnd));
    } else if (auto cb = std::move(onEnd)) {
        cb();  // no battle to hand back to: the caller still goes on
    }
}

// Damage comes before the unlock, so the entities are still held while the hits are applied. The
// bitmap leaves the scene at the end, but bg goes on holding it because the streaks still read its
// alpha.
void Invocation::fadeOut() {
    rt::Ref<Invocation> self(this);
    game->event->waitUntil([self](double dt) {
        auto& b = *self->bg;
        if (b.alpha > 0) {
            b.alpha -= 0.15 * dt;
            return false;
        }
        self->dealDamage();
        if (self->game->ui) self->game->ui->lockEntities = false;
        b.remove();
        return true;
    });
}

// City-block distance with each axis cut toward zero first: from (5.5, 3) to (2, 6.8) the
// differences 3.5 and -3.8 count as 3 and 3, giving 6 where the uncut sum is 7.3.
int Invocation::tacticsDistance(double ax, double ay, double mx, double my) {
    return std::abs(rt::clampToInt(std::trunc(ax - mx))) + std::abs(rt::clampToInt(std::trunc(ay - my)));
}

void Invocation::screenDamage(Game& g, const rt::String& kind) {
    if (g.scroll) g.scroll->shake(nullptr, 0.7, 1.2);
    auto token = rt::create<PowerDamage>(kind, 2);
    bool futur = g.state && g.state->currentTime == 2;
    // Loops over a copy, so a hit that changes the game's own list cannot upset the loop.
    auto fighters = g.fighters;
    for (auto& f : fighters) {
        const char* cls = g.mode == Game::TopDown ? "ent.z.Mob" : g.mode == Game::Platform ? "ent.p.Mob"
                                                             : g.mode == Game::Shooter  ? "ent.s.Mob"
                                                                                        : nullptr;
        if (!cls) rt::trace(rt::Value(rt::String("TODO !!!")));
        else if (!invocation::isA(*f, cls)) continue;
        if (!f->intoScreen() || !f->canPowerHit(kind)) continue;
        // The life before the hit is kept so that a number appears only if the hit changed it. The
        // figure shown is the computed damage, which need not equal the life lost.
        int32_t life = f->life;
        int32_t dmg = g.logic ? g.logic->calcDamages(f.get(), token.get(), rt::Value(Const::defaultWeapon())) : 0;
        f->hurt(rt::create<Damage>(dmg, f->sprite->x, f->sprite->y).get(), Const::defaultWeapon());
        if (f->life == life) continue;
        if (futur) invocation::number3d(g, *f, dmg);
        else invocation::number2d(g, *f, dmg);
    }
}

// Looks for the allied NPC whose kind has the power's name and measures the reach from it. Each
// way out passes onEnd on: at once without a unit, through playFame with a HUD, directly without
// one.
void Invocation::screenDamageTactics(logic::TacticsIA& t, const rt::String& kind, rt::Callback<void()> onEnd) {
    rt::Ref<t::Fighter> unit;
    for (auto& a : t.allies)
        if (a->kind.tag == EntityKind::ENpc && a->kind.name == kind) {
            unit = a;
            break;
        }
    // Without the ally's unit the battle still gets its completion (it would wait for ever).
    if (!unit) {
        if (onEnd) onEnd();
        return;
    }
    t.lastTarget = unit;
    auto monsters = t.monsters;
    // A diagonal costs both axes: a monster 3 across and 2 down is hit, one 3 across and 3 down is
    // not.
    for (auto& m : monsters)
        if (tacticsDistance(unit->sprite->x, unit->sprite->y, m->sprite->x, m->sprite->y) <= 5) m->tHurt(unit.get(), 2);
    if (t.game && t.game->ui)
        t.game->ui->playFame(std::move(onEnd), 0.5);
    else if (onEnd)
        onEnd();
}

}  // namespace ent::fx
