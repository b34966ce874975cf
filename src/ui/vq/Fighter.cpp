/*
 * Draws one battle figure, picks its frames by name and pose, and carries out its attack on the
 * other side. play() swaps the frames in a single Anim, and frames() supplies them with offsets
 * already set, so movement code only deals with the point at the figure's feet. attack() is a
 * small state machine run by the game's event queue: it waits for its turn, hops to the target,
 * strikes and hops home. Attacks share the battle's runningAction counter, which lets one approach
 * and strike at a time, while onRun keeps one fighter from starting twice. The shield is a
 * separate picture in the arena that absorbs one blow.
 */
#include "ui/vq/Fighter.h"

#include <cmath>
#include <memory>

#include "game/Game.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h3d/Buffer.h"
#include "hxd/Res.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/MenuKit.h"
#include "ui/vq/Scene.h"
#include "ui/vq/VikingQuest.h"

namespace ui::vq {

QV_REFLECT(ui::vq::Fighter, "ui.vq.Fighter") {
    b.field("isMob", &Fighter::isMob);
    b.field("ox", &Fighter::ox);
    b.field("oy", &Fighter::oy);
    b.field("z", &Fighter::z);
    b.field("hasShield", &Fighter::hasShield);
    b.method("win", &Fighter::win);
    b.method("addShield", &Fighter::addShield);
    b.method("removeShield", &Fighter::removeShield);
}

Fighter::Fighter() = default;
Fighter::~Fighter() = default;

namespace {

// These four names fight on the hero's side; construct() treats all other names as mobs, which
// decides whom attack() runs at.
bool isTeam(const rt::String& n) { return n == "Hero" || n == "Deza" || n == "Vadid" || n == "Rariza"; }

// The x of a viking's column in "past/chars/viking.png".
int vikingX(const rt::String& n) {
    static const char* const names[] = {"Viking01", "Viking02", "Viking03", "Viking04", "Viking05",
                                        "Viking06", "Viking07", "Viking08", "Viking09"};
    // Columns are 64 pixels wide and repeat after four names: Viking06 has index 5, so 5 % 4 = 1
    // and x is 64, the same as Viking02.
    for (int i = 0; i < 9; i++)
        if (n == names[i]) return (i % 4) * 64;
    // Callers test for vx >= 0, so -1 marks a name that is not a viking.
    return -1;
}

// Cuts n tiles side by side from the sheet. With same set, the one tile is repeated n times, so a
// still picture lasts as long as an n-frame animation and its end callback comes correspondingly
// later.
std::vector<rt::Ref<h2d::Tile>> fighterCut(const char* sheet, int x, int y, int w, int h, int n, bool same = false) {
    auto t = resTile(sheet);
    std::vector<rt::Ref<h2d::Tile>> out;
    for (int i = 0; i < n; i++) out.push_back(t->sub(same ? x : x + w * i, y, w, h));
    return out;
}

}  // namespace

std::vector<rt::Ref<h2d::Tile>> Fighter::frames(const rt::String& pose) const {
    const rt::String& n = kind.name;
    std::vector<rt::Ref<h2d::Tile>> f;
    int extraX = 0, extraY = 0;
    bool mirrored = false;
    int vx = vikingX(n);
    auto own = [&](const char* file) { return (std::string("past/chars/") + file + ".png"); };
    std::string sheet = n == "Hero" ? own("hero") : n == "Deza" ? own("deza") : n == "Vadid" ? own("vadid")
                      : n == "Rariza" ? own("rariza") : "";
    // A null or empty pose asks for a single still frame.
    bool empty = pose.isNull() || pose == "";
    if (empty) {
        if (!sheet.empty()) f = fighterCut(sheet.c_str(), 0, 48, 16, 16, 1);
        else if (vx >= 0) f = fighterCut("past/chars/viking.png", vx, 32, 16, 16, 1);
        else if (n == "SnowBoss") f = fighterCut("past/chars/john snow.png", 0, 16, 16, 16, 1);
    } else if (pose == "stance") {
        if (n == "Hero") f = fighterCut(sheet.c_str(), 0, 720, 16, 16, 2);
        else if (n == "Deza") f = fighterCut(sheet.c_str(), 0, 560, 16, 16, 2);
        else if (n == "Vadid") f = fighterCut(sheet.c_str(), 0, 880, 16, 16, 2);
        else if (n == "Rariza") f = fighterCut(sheet.c_str(), 0, 352, 16, 16, 2);
        else if (vx >= 0) f = fighterCut("past/chars/viking.png", vx, 64, 16, 16, 2);
        else if (n == "SnowBoss") f = fighterCut("past/chars/john snow.png", 0, 16, 16, 16, 4);
    } else if (pose == "attack") {
        if (n == "Hero") {
            f = fighterCut(sheet.c_str(), 0, 208, 32, 32, 3);
            mirrored = true;
        } else if (n == "Deza") {
            f = fighterCut(sheet.c_str(), 0, 256, 48, 16, 5);
            // Deza's attack frames are 48 wide, so they go 16 further left: -16 - 8 = -24 keeps
            // them centred on x.
            extraX = -16;
        } else if (n == "Vadid") {
            f = fighterCut(sheet.c_str(), 0, 896, 16, 16, 2);
        } else if (n == "Rariza") {
            f = fighterCut(sheet.c_str(), 0, 240, 32, 32, 5);
            extraY = -16;
        } else if (vx >= 0) {
            f = fighterCut("past/chars/viking.png", vx, 80, 16, 16, 4, true);
        } else if (n == "SnowBoss") {
            f = fighterCut("past/chars/john snow.png", 0, 32, 32, 16, 3);
        }
    } else if (pose == "hurt") {
        if (n == "Hero") f = fighterCut(sheet.c_str(), 0, 320, 15, 16, 1);
        else if (n == "SnowBoss") f = fighterCut("past/chars/john snow.png", 80, 32, 16, 16, 1);
        else if (vx >= 0) f = fighterCut("past/chars/viking.png", vx, 32, 16, 16, 1);
    } else if (pose == "win") {
        if (n == "Hero") f = fighterCut(sheet.c_str(), 0, 512, 16, 16, 1);
        else if (n == "SnowBoss") f = fighterCut("past/chars/john snow.png", 0, 16, 16, 16, 4);
        else if (vx >= 0) f = fighterCut("past/chars/viking.png", vx, 32, 16, 16, 1);
    } else if (pose == "death") {
        if (n == "Hero") f = fighterCut(sheet.c_str(), 0, 128, 32, 16, 2);
        else if (n == "SnowBoss") f = fighterCut("past/chars/john snow.png", 0, 16, 16, 16, 4);
        else if (vx >= 0) f = fighterCut("past/chars/viking.png", vx, 32, 16, 16, 1);
    }
    // Deza, Vadid and Rariza have frames only for the empty pose, stance and attack, so another
    // pose for them throws here, as does an unknown name or pose.
    if (f.empty())
        rt::throwError(rt::Value(rt::String("TODO: set anim ") + (empty ? rt::String("") : pose) + rt::String(" with ") +
                                 kind.toString()));
    for (auto& t : f) {
        if (mirrored) {
            // The flip also moves the tile to the other side of its origin; adding the width
            // brings it back before the common offset is applied.
            t->flipX();
            t->dx += t->width;
        }
        // Puts the origin at the bottom centre of a 16 x 16 frame, so x and y are the feet.
        // Rariza's 32-high attack gets -16 - 16 = -32 and stands on the same ground.
        t->dx += extraX - 8;
        t->dy += extraY - 16;
    }
    return f;
}

// The random part spreads the speeds from 0.25 to 0.27, so figures standing together drift out of
// step.
double Fighter::stanceSpeed() const { return kind.name == "SnowBoss" ? 0.6 : 0.25 + hxd::Math::random() * 0.02; }

void Fighter::construct(const ent::EntityKind& k, VikingQuest* w, double px, double py) {
    Sprite::construct(w->scene->arena);
    game = Game::inst.get();
    vq = w;
    kind = k;
    setPos(px, py);
    // The home place: attack() measures its return against ox and oy, and snaps to them at the
    // end.
    ox = px;
    oy = py;
    z = 0;
    hasShield = false;
    isMob = !isTeam(k.name);
    play(rt::String("stance"), stanceSpeed(), true);
    // Starts at a random point within the first frame, so figures created together do not change
    // frames together.
    anim->set_currentFrame(hxd::Math::random());
}

void Fighter::play(const rt::String& pose, double speed, bool loop, rt::Callback<void()> onEnd) {
    auto f = frames(pose);
    if (anim) {
        anim->play(f);
    } else {
        anim = rt::create<h2d::Anim>(f, 15.0, rt::Ref<h2d::Sprite>(this));
    }
    // Speed is a factor on 15 frames a second: 1.2 plays at 18.
    anim->speed = speed * 15;
    anim->loop = loop;
    // The old callback is replaced even when no new one is given; otherwise the end of an earlier
    // pose would fire again after this one.
    anim->onAnimEnd = onEnd ? std::move(onEnd) : rt::Callback<void()>([] {});
}

void Fighter::win(bool won) { play(rt::String(won ? "win" : "death"), 1, false); }

void Fighter::attack(int32_t damage, rt::Callback<void()> onDone) {
    // The references held by the queued step keep the fighter and the battle alive until the run
    // ends.
    rt::Ref<Fighter> self(this);
    rt::Ref<VikingQuest> w(vq);
    enum Phase { Waiting, Approach, Strike, Return };
    struct Run {
        Phase phase = Waiting;
        double tx = 0, ty = 0, p = 0, d = 0, vz = 0;
        rt::Ref<Fighter> target;
        QuestSide* side = nullptr;
    };
    auto r = std::make_shared<Run>();
    game->event->waitUntil([self, w, r, damage, onDone](double dt) {
        Fighter& f = *self;
        switch (r->phase) {
            case Waiting: {
                // Returning false asks to be called again next frame, so a waiting attack simply
                // polls until no other strike is running and this fighter is home.
                if (w->runningAction > 0 || f.onRun) return false;
                w->runningAction++;
                f.onRun = true;
                r->side = f.isMob ? w->hero.get() : w->mob.get();
                r->target = r->side->fighters[0];
                Fighter& t = *r->target;
                // Stops 12 short of the target. For a team fighter and a target at x 100 that is
                // 88, or 68 with a shield, which stands at 80; Vadid stops another 12 back.
                r->tx = f.isMob ? t.x + 12 : t.x - 12;
                if (t.hasShield) r->tx -= 20;
                if (f.kind.name == "Vadid") r->tx -= 12;
                r->ty = t.y;
                r->p = 0;
                r->d = r->ty - f.y;
                r->vz = -1.5;
                r->phase = Approach;
                return false;
            }
            case Approach: {
                f.set_x(f.x + (r->tx - f.x) * 0.2 * dt);
                // p eases along the vertical distance while z adds a hop on top. With dt 1 and vz
                // from -1.5, z peaks at -5.25 and is back at 0 after 13 steps, where the clamp
                // holds it.
                r->p += (r->d - r->p) * 0.2 * dt;
                f.z = std::min(0.0, f.z + r->vz * dt);
                r->vz += 0.25 * dt;
                f.set_y(f.oy + r->p + f.z);
                // Both axes must be close, and y includes the hop, so the blow cannot land while
                // the fighter is still high in the air.
                if (std::abs(r->tx - f.x) >= 0.25 || std::abs(r->ty - f.y) >= 0.25) return false;
                r->phase = Strike;
                w->scene->shakeArena();
                bool boss = f.kind.name == "SnowBoss";
                if (boss) f.set_x(f.x - 16);
                Fighter* fp = self.get();
                // The callback is stored in the fighter's own Anim, so it takes a plain pointer; a
                // counted reference would make the fighter keep itself alive.
                f.play(rt::String("attack"), f.kind.name == "Vadid" ? 0.5 : 1.2, false, [fp, boss] {
                    fp->play(rt::String("stance"), fp->stanceSpeed(), true);
                    if (boss) fp->set_x(fp->x + 16);
                });
                Fighter& t = *r->target;
                // A shield takes the whole blow: it breaks and no damage is dealt.
                if (t.hasShield) {
                    kit::sound("sfxBank/break_rock.wav");
                    t.removeShield();
                } else if (!w->closedDown) {
                    w->doDamage(r->side, damage);
                }
                w->game->event->wait(0.5, [self, w, r] {
                    r->p = 0;
                    r->d = self->oy - self->y;
                    r->vz = -1.5;
                    // Frees the next attack as soon as this fighter turns back. onRun stays set
                    // until he is home, so only his own next run has to wait longer.
                    w->runningAction--;
                    r->phase = Return;
                });
                return false;
            }
            case Strike: return false;
            case Return: {
                f.set_x(f.x + (f.ox - f.x) * 0.2 * dt);
                r->p += (r->d - r->p) * 0.2 * dt;
                f.z = std::min(0.0, f.z + r->vz * dt);
                r->vz += 0.25 * dt;
                f.set_y(r->ty + r->p + f.z);
                if (std::abs(f.ox - f.x) >= 0.1 || std::abs(f.oy - f.y) >= 0.1) return false;
                // Easing never quite arrives, so the last 0.1 is snapped; without it small errors
                // would add up over many attacks.
                f.setPos(f.ox, f.oy);
                f.onRun = false;
                if (onDone) onDone();
                return true;
            }
        }
        return true;
    });
}

void Fighter::addShield() {
    hasShield = true;
    auto t = resTile("ui/pquest/ice_rock.png");
    std::vector<rt::Ref<h2d::Tile>> f;
    for (int i = 0; i < 4; i++) f.push_back(t->sub(16 * i, 0, 16, 16, -8, -16));
    // Takes an earlier shield off the arena first, or it would stay there with nothing pointing at
    // it.
    if (shield) shield->remove();
    shield = rt::create<h2d::Anim>(f, 15.0, vq->scene->arena);
    shield->loop = false;
    shield->setPos(x - 20, y);
}

void Fighter::removeShield() {
    // Cleared at once, so the next blow already counts, although the picture breaks only 0.3
    // seconds later.
    hasShield = false;
    rt::Ref<h2d::Anim> s = shield;
    if (!s) return;
    game->event->wait(0.3, [s] {
        kit::sound("sfxBank/vq/icewall_destroy.wav");
        auto t = resTile("ui/pquest/ice_rock.png");
        std::vector<rt::Ref<h2d::Tile>> f;
        for (int i = 0; i < 5; i++) f.push_back(t->sub(16 * i, 16, 16, 16, -8, -16));
        s->play(f);
        s->loop = false;
        h2d::Anim* a = s.get();
        s->onAnimEnd = [a] {
            a->onAnimEnd = nullptr;
            a->remove();
        };
    });
}

}  // namespace ui::vq
