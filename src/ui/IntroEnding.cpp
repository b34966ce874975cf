// The ending's four scenes (three floating portraits over star fields, then the finale's seventeen
// flashes and white-out) and the slideshow's particle effects: fireflies, dust, stars and sparks.
#include <algorithm>
#include <cmath>

#include "ent/Entity.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "map/fx/Env.h"
#include "ui/Intro.h"

namespace ui {
namespace intro_ending {
namespace {

rt::Ref<hxd::res::Loader> loader() { return hxd::Res::get_loader(); }
// The tile is cut over the whole picture but offset by half its size, so a bitmap that draws it
// scales and turns about its centre. Halves are whole numbers: a width of 5 gives an offset of -2.
rt::Ref<h2d::Tile> pivotTile(const char* path) {
    auto src = loader()->loadCache<hxd::res::Image>(rt::String(path))->toTile();
    return src->sub(0, 0, src->width, src->height, -(src->width >> 1), -(src->height >> 1));
}
double random() { return hxd::Math::random(); }
// Uniform between -s and s, so srand(0.1) lies within a tenth of zero. It draws one value from
// random() and seeds nothing, unlike the C function of that name.
double srand(double s = 1) { return 2 * s * (random() - 0.5); }
// Null when the resource is absent, so callers test the result before they play it.
rt::Ref<hxd::res::Sound> sound(const char* path) {
    return loader()->exists(rt::String(path)) ? loader()->loadCache<hxd::res::Sound>(rt::String(path)) : nullptr;
}

}  // namespace
}  // namespace intro_ending


// The scene is scaled to the window: a bitmap as large as the window is the window's size in the
// scene's own units, which the fitting gives.
rt::Ref<h2d::Bitmap> Intro::whiteScreen() {
    // The floor of one keeps the tile from having an empty side when the fitting gives a size of
    // zero.
    Fit f = fitFor(winW(), winH());
    return rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFFFFFF, std::max(1, f.w), std::max(1, f.h)));
}

// Takes the next text off the front of the list, so the order in which the timers run decides
// which text goes with which scene. Once the list is empty the caption is made from an empty
// string.
void Intro::endText() {
    rt::String t;
    if (!endTexts.empty()) {
        t = endTexts.front();
        endTexts.erase(endTexts.begin());
    }
    makeText(game && game->logic ? game->logic->format(t) : t);
}

// Builds the scene that step names, then raises step. Callbacks that run later therefore see the
// scene's number plus one: while scene 1 is on screen, step is 2. The limits given to the floating
// callbacks and the test in the star emitter both count on this.
void Intro::initEnd() {
    clearRoot();
    // All scenes share one star list, so the scenes after the first empty it before they fill it
    // again. The bitmaps are taken out of the scene tree as well, since clearing the list would
    // drop just the list's references.
    auto removeStars = [this] {
        for (auto& s : stars) s.p->remove();
        stars.clear();
    };
    // Callbacks hold this counted reference, so the slideshow object outlives the timers that
    // still point at it.
    rt::Ref<Intro> self(this);
    // Moves the portraits by a function of a phase until step passes the given limit. The phase
    // grows by 0.02 per unit of dt, so a full sine turn takes about 314 units. It sits behind a
    // shared pointer because the callback is copied when registered, and the copies must advance
    // one phase.
    auto floating = [self](int32_t until, std::vector<std::pair<rt::Ref<h2d::Bitmap>, std::function<double(double)>>> ps,
                           double t0, bool now) {
        auto t = std::make_shared<double>(t0);
        auto f = [self, until, ps, t](double dt) {
            if (self->step > until) return true;
            self->center(false);
            *t += 0.02 * dt;
            for (auto& [b, off] : ps) b->set_y(b->y + off(*t));
            return false;
        };
        // A dt of zero applies the offsets at the starting phase before the first frame, without
        // advancing it.
        if (now) f(0);
        self->everyFrame(f);
    };
    switch (step) {
    case 0: {
        bitmap("ui/ending/01/background.jpg");
        auto portrait = bitmap("ui/ending/01/ceres1a.png");
        center(false);
        auto cover = whiteScreen();
        // The cover goes on the scene rather than under root, so its own callback has to remove
        // it.
        s2d->add(cover, 100);
        setStarsFx(0);
        // At 0.01 per unit of dt the cover takes about 100 units to clear. The float and the
        // scene's timers are registered after that, so their seconds count from the end of the
        // fade and not from the building of the scene.
        everyFrame([self, cover, portrait, floating](double dt) {
            cover->alpha -= 0.01 * dt;
            if (cover->alpha >= 0) return false;
            cover->remove();
            // The offset runs from 0 to 20. Starting at minus a quarter turn, where the sine is
            // -1, makes it begin at 0, so the portrait doesn't jump when the float starts.
            floating(1, {{portrait, [](double t) { return (std::sin(t) + 1) * 10; }}}, -M_PI / 2, false);
            self->at(1, [self] {
                rt::String a, b;
                // The first caption joins two texts with a space and uses both up. A missing one
                // counts as empty, and the space stays.
                if (!self->endTexts.empty()) a = self->endTexts.front(), self->endTexts.erase(self->endTexts.begin());
                if (!self->endTexts.empty()) b = self->endTexts.front(), self->endTexts.erase(self->endTexts.begin());
                rt::String line = a + rt::String(" ") + b;
                self->makeText(self->game && self->game->logic ? self->game->logic->format(line) : line);
            });
            self->at(6, [self] { self->hideText(); });
            self->at(7, [portrait] {
                // Swapping the tile keeps the same bitmap, which the floating callback still
                // holds, so the motion goes on unbroken.
                portrait->tile = intro_ending::loader()->loadCache<hxd::res::Image>(rt::String("ui/ending/01/ceres1b.png"))->toTile();
            });
            self->at(8, [self] { self->endText(); });
            self->at(12, [self] { self->hideText(); });
            self->at(15, [self] { self->fadeNext(); });
            return true;
        });
        break;
    }
    case 1: {
        removeStars();
        bitmap("ui/ending/02/background.jpg");
        auto a = bitmap("ui/ending/02/zido.png");
        auto b = bitmap("ui/ending/02/ceres.png");
        center(false);
        // Both portraits follow one phase that starts at 0. The first offset begins at 0 because
        // its sine is shifted by a quarter turn; the second begins at its peak of 10, which the
        // immediate call applies before the first frame.
        floating(2,
                 {{a, [](double t) { return (std::sin(t - M_PI / 2) + 1) * 10; }},
                  {b, [](double t) { return (std::cos(0.8 * t) + 1) * 5; }}},
                 0, true);
        at(1, [self] { self->endText(); });
        at(6, [self] { self->hideText(); });
        at(8, [self] { self->endText(); });
        at(12, [self] { self->hideText(); });
        at(14, [self] { self->fadeNext(); });
        setStarsFx(1);
        break;
    }
    case 2: {
        removeStars();
        bitmap("ui/ending/03/background.jpg");
        auto p = bitmap("ui/ending/03/ceres3.png");
        center(false);
        floating(3, {{p, [](double t) { return (std::sin(t) + 1) * 10; }}}, -M_PI / 2, false);
        at(1, [self] { self->endText(); });
        at(6, [self] { self->hideText(); });
        at(8, [self] { self->fadeNext(); });
        setStarsFx(2);
        break;
    }
    case 3: {
        removeStars();
        bitmap("ui/ending/04/background.jpg");
        auto A = bitmap("ui/ending/04/ceres4.png");
        // A second copy of the portrait, above the first, serves as the flash overlay; it stays
        // invisible until a flash raises its alpha.
        auto B = rt::create<h2d::Bitmap>(A->tile->sub(0, 0, A->tile->width, A->tile->height), root);
        center(false);
        // Moves the overlay's pivot to its centre so that the flashes grow outwards. The position
        // is shifted by the same amount the other way, which leaves the picture where it was: a
        // width of 800 gives dx = -400 and moves x by +400.
        int dx = -(B->tile->width >> 1), dy = -(B->tile->height >> 1);
        B->tile = B->tile->sub(0, 0, B->tile->width, B->tile->height, dx, dy);
        B->setPos(B->x - dx, B->y - dy);
        B->alpha = 0;
        // Adding one to red, green and blue turns the overlay into a plain white shape of the
        // portrait, while its transparency still follows the picture.
        B->set_colorAdd(rt::create<h3d::Vector>(1, 1, 1, 0));
        at(1, [self] { self->endText(); });
        at(6, [self] { self->hideText(); });
        at(9, [self, A, B] {
            // The search doesn't stop at the first match: the last one found is used, and the
            // pointer stays null when there is none or no game.
            ent::Entity* boss = nullptr;
            if (self->game)
                for (auto& e : self->game->entities)
                    if (e && e->kind.tag == ent::EntityKind::EMob && e->kind.name == rt::String("SHybrid")) boss = e.get();
            if (self->game && self->game->logic)
                if (auto m = intro_ending::sound("music/theme/no.ogg")) self->game->logic->playMusic(m);
            if (auto s = intro_ending::sound("sfxBank/rtc/ceresDie.ogg")) Sfx::play(s, boss);
            // Seventeen flashes, each through the environment.
            auto k = std::make_shared<int>(0);
            // The function sits behind a shared pointer that it also captures, so a flash can
            // schedule its successor after this callback has returned.
            auto flash = std::make_shared<std::function<void()>>();
            *flash = [self, k, B, boss, flash] {
                // The counter runs from 0 to 16 for the flashes, and the call that finds 17 ends
                // the chain. A disposed slideshow ends it early.
                if (*k == 17 || self->disposed) {
                    *flash = nullptr;  // the chain ends: it held itself
                    return;
                }
                if (auto s = intro_ending::sound("sfxBank/rtc/ceresFlash.wav")) Sfx::play(s, boss);
                self->flashes++;
                B->alpha = 0.5;
                B->setScale(1.05);
                // The overlay starts at half alpha and loses 0.05 per unit of dt, so it is gone
                // after about 10 units, grown from 1.05 to about 1.41. Raising 1.03 to the power
                // of dt gives the same growth whether the time comes in few frames or many.
                self->everyFrame([B](double dt) {
                    double f = std::pow(1.03, dt);
                    B->setScale(B->scaleX * f);
                    B->alpha -= 0.05 * dt;
                    return B->alpha < 0;
                });
                auto env = self->game ? self->game->env : nullptr;
                // A copy of the counter keeps this flash's own number for the callbacks that run
                // later.
                int kk = *k;
                auto after = [self, k, flash, kk] {
                    // The extra pause grows with the flash number: none after the first flash, 0.8
                    // seconds after the last.
                    self->at(0.05 * kk, [k, flash] {
                        *k += 1;
                        if (*flash) (*flash)();
                    });
                };
                if (env) {
                    env->play([env, kk] {
                        // The brightness step shrinks with the flash number: 0.7 for the first, 0
                        // when kk is 14, and -0.1 for the last.
                        env->brightness += 0.7 - 0.05 * kk;
                        env->saturation += 1.3;
                    }, after, 0.5);
                } else {
                    // Without an environment the half second is timed here, so the chain keeps
                    // going. The gaps then grow from 0.5 to 1.25 seconds and the seventeenth flash
                    // starts about 14 seconds in, ahead of the white-out at 15.
                    self->at(0.5, after);
                }
            };
            (*flash)();
            auto fadeOut = std::make_shared<bool>(false);
            auto m = std::make_shared<double>(0), c = std::make_shared<double>(0.02);
            A->set_colorAdd(rt::create<h3d::Vector>(0, 0, 0, 0));
            // Until the fade begins, the portrait flickers by a random amount below a ceiling that
            // rises slowly from 0.02. Afterwards the glow climbs steadily from its last value
            // while alpha falls, and the callback ends when the portrait is gone, after about 100
            // units of dt.
            self->everyFrame([A, fadeOut, m, c](double dt) {
                if (!*fadeOut) {
                    *c += 0.0003 * dt;
                    *m = intro_ending::random() * *c;
                } else {
                    A->alpha -= 0.01 * dt;
                    *m += 0.01 * dt;
                    if (A->alpha < 0) return true;
                }
                A->set_colorAdd(rt::create<h3d::Vector>(*m, *m, *m, 0));
                return false;
            });
            self->at(15, [self, fadeOut] {
                *fadeOut = true;
                // This takes step from 4 to 5, which stops the star emitter of type 3 and the
                // birth of new sparks.
                self->step++;
                auto white = self->whiteScreen();
                white->alpha = 0;
                self->s2d->add(white, 10);
                self->everyFrame([self, white](double dt) {
                    // The white takes 120 units of dt to become opaque, and the slideshow is
                    // disposed of just after that, behind a full white screen.
                    white->alpha += dt / 120;
                    if (white->alpha <= 1) return false;
                    self->dispose();
                    return true;
                });
            });
        });
        // The stars come before the sparks because their container is placed by counting back from
        // the top of root. A spark container added first would shift that count and put the stars
        // between the two portrait bitmaps.
        setStarsFx(3);
        setTears();
        break;
    }
    default:
        break;
    }
    onResize();
    step++;
}

// ---------------------------------------------------------------------------------------------
// Effects

void Intro::setLucioleFx(int n) {
    onResize();
    auto t = intro_ending::pivotTile("ui/intro/luciole.png");
    for (int i = 0; i < n; i++) {
        auto b = rt::create<h2d::Bitmap>(t);
        root->addChildAt(b, root->numChildren() - 1);
        double d = intro_ending::random() * 0.15 + 0.05;
        b->setScale(d);
        b->blendMode = h2d::BlendMode::Add;
        // Fireflies are spread evenly over twice the width, since they drift left and those beyond
        // it move in later. With n = 10, number 5 starts at x = w. The cast keeps i / n from being
        // a whole-number division.
        b->setPos(double(i) / n * 2 * w, 0.2 * h + intro_ending::random() * 0.75 * h);
        // Speed is two to three times the scale, so larger fireflies start out faster. The heading
        // is near -0.9 pi, which is left and slightly up.
        lucioles.push_back({b, -0.9 * M_PI + intro_ending::srand(0.1), (intro_ending::random() + 2) * d, d});
    }
    rt::Ref<Intro> self(this);
    auto upd = [self](double dt) {
        for (auto& l : self->lucioles) {
            l.p->setPos(l.p->x + l.sp * std::cos(l.a) * dt, l.p->y + l.sp * std::sin(l.a) * dt);
            // The scale closes 1% of the gap to its target per unit of dt, so a new target shows
            // as a slow swell and not a jump.
            double e = (l.sc - l.p->scaleX) * 0.01 * dt;
            l.p->set_scaleX(l.p->scaleX + e);
            l.p->set_scaleY(l.p->scaleY + e);
            // Speed, heading and target scale each have a 5% chance per call of a small random
            // change. The limits keep the heading within 0.2 pi of straight left, so no firefly
            // turns back.
            if (intro_ending::random() < 0.05) l.sp = std::min(1.0, std::max(0.25, l.sp + intro_ending::srand(0.1)));
            if (intro_ending::random() < 0.05) l.a = std::min(-0.8 * M_PI, std::max(-1.2 * M_PI, l.a + intro_ending::srand(0.25)));
            if (intro_ending::random() < 0.05) l.sc = std::min(0.2, std::max(0.1, l.sc + intro_ending::srand(0.025)));
        }
        return false;
    };
    // A hundred steps run at once, so the swarm has already spread out when it is first seen.
    for (int i = 0; i < 100; i++) upd(1);
    everyFrame(upd);
}

void Intro::setDustFx(int n) {
    onResize();
    auto t = intro_ending::pivotTile("ui/intro/dust.png");
    rt::Ref<Intro> self(this);
    auto speck = [self, t](double x, double y) {
        auto b = rt::create<h2d::Bitmap>(t);
        // Index 2 puts the specks above the first two children of root and below the rest.
        self->root->addChildAt(b, 2);
        double s = intro_ending::random() * 0.1 + 0.15;
        b->setScale(s);
        b->setPos(x, y);
        b->alpha = intro_ending::random() * 0.6 + 0.4;
        // The heading is straight down, give or take one radian, and larger specks tend to fall
        // faster.
        self->parts.push_back({b, 0.5 * M_PI + intro_ending::srand(), s * (intro_ending::random() * 4 + 1.5), s});
    };
    // Here x runs from -0.5 w to just under 0.5 w, and y from -0.3 h to 0.7 h. With n = 4, speck 1
    // starts at x = -0.25 w.
    for (int i = 0; i < n; i++) speck(double(i) / n * w - 0.5 * w, intro_ending::random() * h - 0.3 * h);
    everyFrame([self, speck, n](double dt) {
        // New specks enter at the top edge while step is 2. They are added before the loop below,
        // as growing the list inside it would invalidate its iterators.
        if (self->step == 2 && intro_ending::random() < 0.15) {
            int j = int(intro_ending::random() * n);
            speck(double(j) / n * self->w - 0.5 * self->w, -0.3 * self->h);
        }
        for (auto& p : self->parts) {
            p.p->setPos(p.p->x + p.sp * std::cos(p.a) * dt, p.p->y + p.sp * std::sin(p.a) * dt);
            double e = (p.sc - p.p->scaleX) * 0.01 * dt;
            p.p->set_scaleX(p.p->scaleX + e);
            p.p->set_scaleY(p.p->scaleY + e);
            if (intro_ending::random() < 0.05) p.a = std::min(0.8 * M_PI, std::max(0.2 * M_PI, p.a + intro_ending::srand(0.5)));
        }
        return false;
    });
}

// Uses the two star tiles that setStarsFx loads, so that must run first. A star of the second
// tile, about half of them, moves twice as fast.
void Intro::emitStar(int type, const rt::Ref<h2d::Sprite>& container) {
    int count = type == 0 ? 2 : 1;
    for (int k = 0; k < count; k++) {
        bool second = intro_ending::random() >= 0.5;
        auto b = rt::create<h2d::Bitmap>(starTiles_[second ? 1 : 0], container);
        b->smooth = true;
        b->blendMode = h2d::BlendMode::Add;
        b->setScale(0.15);
        EndStar s;
        s.p = b;
        s.lt = 300;
        double x = 0, y = 0;
        switch (type) {
        case 0:
            s.sp = intro_ending::random() * 6 + 1;
            s.acc = intro_ending::random() * 2 + 0.1;
            // Type 0 bursts from the middle in any direction and speeds up as it goes; the other
            // types keep a constant speed.
            s.a = intro_ending::srand(M_PI);
            y = std::sin(s.a) * 100;
            break;
        case 1:
        case 2:
        case 3:
            s.sp = intro_ending::random() * 16 + 8;
            x = 0.5 * w + 10;
            y = intro_ending::srand(type == 3 ? h : 0.5 * h);
            // Stars start just past the right edge and head left. The tilt grows with y and points
            // away from the middle line, so the stream fans out: at y = 500, type 2 heads 0.2
            // radians below straight left.
            s.a = type == 1 ? M_PI : type == 2 ? M_PI - 0.0004 * y : M_PI - 0.0003 * y;
            break;
        default:
            break;
        }
        b->setPos(x, y);
        b->set_rotation(s.a + M_PI);
        if (second) s.sp *= 2;
        stars.push_back(s);
    }
}

void Intro::updateStars(double dt) {
    for (size_t i = 0; i < stars.size();) {
        auto& s = stars[i];
        s.p->setPos(s.p->x + s.sp * std::cos(s.a) * dt, s.p->y + s.sp * std::sin(s.a) * dt);
        s.sp += s.acc * dt;
        s.lt -= dt;
        if (s.lt < 0) {
            s.p->remove();
            // After an erase the index stays put, because the next star has moved into this place.
            stars.erase(stars.begin() + long(i));
        } else {
            i++;
        }
    }
}

void Intro::setStarsFx(int type) {
    onResize();
    starTiles_[0] = intro_ending::pivotTile("ui/ending/BGparticle01.jpg");
    starTiles_[1] = intro_ending::pivotTile("ui/ending/BGparticle02.jpg");
    auto container = rt::create<h2d::Sprite>();
    // The container goes below the top child of root, or below the top two for types 1 and 3,
    // whose scenes have two portrait bitmaps. This keeps the stars behind the portraits, which
    // must therefore be added first.
    root->addChildAt(container, root->numChildren() - (type == 1 || type == 3 ? 2 : 1));
    // A star lives 300 units of dt, so 500 steps are enough to fill the field to its steady number
    // before it is shown: 300 stars, or 600 for type 0.
    for (int i = 0; i < 500; i++) {
        emitStar(type, container);
        updateStars(1);
    }
    rt::Ref<Intro> self(this);
    auto counter = std::make_shared<double>(0);
    everyFrame([self, type, container, counter](double dt) {
        // An emitter ends once the next scene is built; the third scene's emitter ends with the
        // slideshow too (it would double the fourth scene's star updates).
        if (type + 1 < self->step) return true;
        *counter += dt;
        // One emission per unit of dt, with the remainder carried over. Two frames of 1.6 emit
        // once and then twice, leaving 0.2.
        while (*counter > 1) {
            self->emitStar(type, container);
            *counter -= 1;
        }
        self->updateStars(dt);
        return false;
    });
}

void Intro::setTears() {
    auto big = intro_ending::pivotTile("ui/ending/tearsBig.jpg"), small = intro_ending::pivotTile("ui/ending/tearsSmall.jpg");
    // Added last to root, so the sparks draw over the portraits.
    auto container = rt::create<h2d::Sprite>(root);
    rt::Ref<Intro> self(this);
    static const double points[6][2] = {{-20, -20}, {0, -35}, {20, -50}, {35, -70}, {45, -90}, {70, -100}};
    everyFrame([self, big, small, container](double dt) {
        double gdt = Game::inst ? Game::inst->dt : 1;
        // Dividing by the game's dt makes the chance grow with it: 2.5% at 1, 5% at 2. The test
        // for a positive dt comes first, so there is no division by zero and no sparks are born
        // while the game stands still.
        if (self->step <= 4 && gdt > 0 && intro_ending::random() / gdt < 0.025) {
            int i = int(intro_ending::random() * 6);
            auto b = rt::create<h2d::Bitmap>(intro_ending::random() < 0.5 ? big : small, container);
            b->smooth = true;
            b->blendMode = h2d::BlendMode::Add;
            b->setScale(0);
            // Drawn one by one, the last argument's first: a call's arguments have no set order.
            double dy = intro_ending::srand(4), dx = intro_ending::srand(4);
            b->setPos(points[i][0] + dx, points[i][1] + dy);
            b->set_rotation(0.5 * M_PI + intro_ending::srand());
            self->tears.push_back({b, 0, intro_ending::random() < 0.5 ? 0.1 : -0.1, 0});
        }
        // Sparks: a = the phase, sc = the drift speed.
        for (size_t k = 0; k < self->tears.size();) {
            auto& s = self->tears[k];
            s.p->set_rotation(s.p->rotation + s.sp * dt);
            // The scale rises from 0.15 to 0.55 at half a turn's midpoint and falls back to 0.15
            // at pi, where the spark ends after about 63 units of dt.
            s.p->setScale(std::sin(s.a) * 0.4 + 0.15);
            s.a += 0.05 * dt;
            // The last 0.65 pi of the phase lasts about 41 units, and at 0.025 per unit alpha
            // loses just over 1 in that time, so the spark has faded out by the time it is
            // removed.
            if (s.a > 0.35 * M_PI) {
                s.sc += 0.4 * dt;
                s.p->setPos(s.p->x + s.sc * dt, s.p->y - intro_ending::random() * 0.8 * s.sc * dt);
                s.p->alpha -= 0.025 * dt;
            }
            if (s.a > M_PI) {
                s.p->remove();
                self->tears.erase(self->tears.begin() + long(k));
            } else {
                k++;
            }
        }
        return false;
    });
}

}  // namespace ui
