// The tactics turn cycle: the player's phase update (cursor, selection, confirm and cancel), the
// phase banner, the end of the player's phase and the victory fade.
#include <algorithm>
#include <cmath>

#include "ent/t/Fighter.h"
#include "ent/t/Hero.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "h2d/Bitmap.h"
#include "h2d/Graphics.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Direction.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Loader.h"
#include "logic/Script.h"
#include "logic/TacticsIA.h"
#include "ent/HeroApi.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "ui/Bar.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"

namespace logic {

namespace tactics_turn {
namespace {

// Runs the battle frame by frame and hands the turn from one side to the other. Each update passes
// a row of gates (ended battle, banner, deaths, victory, locked hero), then moves the cursor,
// finds the unit under it and sends confirm or cancel to the pending `action`, or selects a unit
// when there is none. A turn change goes through transition, whose flag holds the update back
// until the banner has left, and its callback starts the next phase. Longer effects run as waiters
// on the game's events, which share small cells of state and end by returning true.
void sound(const char* path) { ent::t::sfx(path, nullptr); }

rt::Ref<h2d::Font> bonusFont() {
    auto loader = hxd::Res::get_loader();
    rt::String path("extra/font/bonus.fnt");
    // Without a loader or the font file the answer is null, so callers must cope with having no
    // font.
    if (!loader || !loader->exists(path)) return nullptr;
    return loader->loadCache<hxd::res::BitmapFont>(path)->toFont();
}

}  // namespace
}  // namespace tactics_turn

void TacticsIA::update(double dt) {
    using tactics_turn::sound;
    if (disposed || finished || talkDemonFriend || transitionEnCours) return;
    // An order run below may drop the last outside reference to the controller; this one keeps the
    // members valid until the method returns.
    rt::Ref<TacticsIA> self(this);
    // Deaths are played one at a time: the front unit starts to die, and the flag holds the whole
    // update until it is cleared elsewhere.
    if (!tabDeathEnCours.empty() && !deathEnCours) {
        deathEnCours = true;
        auto first = tabDeathEnCours.front();
        first->die();
    }
    if (deathEnCours) return;
    // Tested after the deaths, so the victory waits for the last one to finish.
    if (monsters.empty()) {
        startVictory();
        return;
    }
    auto& keys = *game->keys;
    if (game->heroApi && game->heroApi->isLocked()) {
        if (cursor) cursor->sprite->set_visible(false);
        removeTip();
        // During the enemy's phase the player's keys do nothing except this: holding attack or
        // confirm sets the game speed to 1.
        if (actifPlayer == rt::String("iaTurn") && !transitionEnCours && (keys.down.attack || keys.down.confirm))
            game->speed = 1;
        return;
    }
    // A locked cursor stops the movement and the search for a target, but confirm and cancel below
    // are still read.
    if (!lockCursor) {
        cursor->sprite->set_visible(true);
        // The tip shows the life it was built with, so it is built again when the target's life
        // differs.
        if (target && target->life != tipLife && tip && tip->parent) initTip();
        if (curfheal) {
            auto healer = curfheal;
            jumpSearch(allies, [healer](const ent::t::Fighter& c) {
                return &c != healer.get() &&
                       std::hypot(c.sprite->x - healer->sprite->x, c.sprite->y - healer->sprite->y) <= 1;
            });
        } else if (curf) {
            jumpSearch(monsters, [this](const ent::t::Fighter& c) {
                // A sprite stands at the cell's x + 0.5 and y + 1, which is undone here to get the
                // map index. On a level 20 wide, a sprite at (4.5, 3) is cell (4, 2), index 44.
                int64_t i = int64_t(std::trunc((c.sprite->x - 0.5) + (c.sprite->y - 1) * width));
                return pathFind.get(i) < 0;
            });
        } else
            stepCursor(dt);
        Unit found;
        for (auto& f : fighters)
            if (f->get_px() == cx && f->get_py() == cy) {
                found = f;
                break;
            }
        // A tip belongs to one target: it is removed when the unit under the cursor changes, even
        // if the new cell is empty.
        if (found != target) {
            if (tip) removeTip();
            target = found;
            if (target) {
                cursor->sprite->set_x(cx + 0.5);
                cursor->sprite->set_y(cy + 0.5);
                initTip();
            }
        } else if (target && !tip)
            initTip();
    }
    // While an order is pending, the unit looks toward the cursor; on its own cell there is no
    // direction to take.
    if (lastAlly && !lastAlly->played && target != lastAlly && action)
        lastAlly->setDir(hxd::Direction::from(cx - lastAlly->get_px(), cy - lastAlly->get_py()));
    if (keys.pressed.confirm || touchConfirm) {
        touchConfirm = false;
        if (action) {
            // Called through a copy, because the order may replace or clear `action` while it is
            // still running.
            auto a = action;
            a(true);
        } else {
            removePreview();
            if (target) {
                lastAlly = target;
                if (target->played)
                    sound("sfxBank/ui/cancel.wav");
                else {
                    sound("sfxBank/ui/confirm.wav");
                    // A unit of the player's side gets a pending order for its move; for an enemy
                    // the range is shown and no order is stored.
                    if (target->pSide) {
                        target->play(rt::String("move"));
                        initMove(*target);
                        auto u = target;
                        // A plain pointer, since a counted reference inside the controller's own
                        // member would keep it alive forever.
                        TacticsIA* me = this;
                        action = [me, u](bool go) { me->actMove(u, go); };
                    } else
                        initMove(*target);
                }
            }
        }
    }
    // The order just run may have ended the battle, and the members used below could be gone.
    if (disposed) return;
    if (keys.pressed.cancel || touchCancel) {
        touchCancel = false;
        if (action) {
            sound("sfxBank/ui/cancel.wav");
            auto h = action;
            // Cleared before the call, so that an order set by the handler survives.
            action = nullptr;
            h(false);
        } else {
            removePreview();
            // With nothing to cancel, the key serves to jump to the next ally that has yet to act.
            lastAlly = nextAlly(target, false);
            if (lastAlly) {
                cx = lastAlly->get_px();
                cy = lastAlly->get_py();
                tsEntity->sprite->set_x(cx);
                tsEntity->sprite->set_y(cy);
                moveScrollTo(cx + 0.5, cy + 0.5);
            }
        }
    }
    if (disposed || !cursor) return;
    cursor->sprite->set_x(cx + 0.5);
    cursor->sprite->set_y(cy + 0.5);
    // With touch input the view follows the separate scroll entity, so the cursor can stay on its
    // cell while the view is elsewhere.
    bool touch = game->input && game->input->useTouch;
    auto& e = touch ? *tsEntity : *cursor;
    updateScrollPos(e.sprite->x, e.sprite->y);
}

void TacticsIA::jumpSearch(const std::vector<Unit>& list, const std::function<bool(const ent::t::Fighter&)>& accept) {
    auto& p = game->keys->pressed;
    // One direction per press: a horizontal press wins over a vertical one, and without a press
    // the cursor stays.
    int dir = p.xAxis > 0 ? 1 : p.xAxis < 0 ? 2 : p.yAxis > 0 ? 3 : p.yAxis < 0 ? 4 : 0;
    if (!dir) return;
    double best = 1000;
    int32_t bx = cx, by = cy;
    for (auto& c : list) {
        double x = c->sprite->x - 0.5, y = c->sprite->y - 1;
        // Strictly ahead, so the unit under the cursor is not found again.
        bool ahead = dir == 1 ? x > cx : dir == 2 ? x < cx : dir == 3 ? y > cy : y < cy;
        if (!ahead || !accept(*c)) continue;
        // Straight-line distance in cells. From (5, 5) with right pressed, a unit at (7, 5) is 2
        // away and one at (6, 8) about 3.16, so the first is taken; equal distances keep the
        // earlier unit in the list.
        double d = std::sqrt((x - cx) * (x - cx) + (c->sprite->y - cy - 1) * (c->sprite->y - cy - 1));
        if (d < best) {
            best = d;
            bx = c->get_px();
            by = c->get_py();
        }
    }
    // Still the old cell when no unit was accepted.
    cx = bx;
    cy = by;
}

void TacticsIA::stepCursor(double dt) {
    auto& k = *game->keys;
    // Kept so that a step into a stop zone can be undone.
    int32_t ox = cx, oy = cy;
    // Each axis has its own counter, so both can step in one frame and move the cursor diagonally.
    int32_t sx = tactics::stepAxis(xWait, xHeld, k.down.xAxis, k.pressed.xAxis, dt);
    int32_t sy = tactics::stepAxis(yWait, yHeld, k.down.yAxis, k.pressed.yAxis, dt);
    int32_t h = game->level->height;
    if (sx < 0) {
        // The sound follows the key and not the movement, so it is also heard at the edge of the
        // level.
        tactics_turn::sound("sfxBank/ui/cursor.wav");
        if (cx - 1 >= 0) cx--;
    } else if (sx > 0) {
        tactics_turn::sound("sfxBank/ui/cursor.wav");
        if (cx < width - 1) cx++;
    }
    if (sy < 0) {
        tactics_turn::sound("sfxBank/ui/cursor.wav");
        if (cy - 1 >= 0) cy--;
    } else if (sy > 0) {
        tactics_turn::sound("sfxBank/ui/cursor.wav");
        if (cy < h - 1) cy++;
    }
    // The zone includes its left and top edge and excludes the far ones: x = 3 with a width of 2
    // covers 3 and 4. Both axes are put back, so a diagonal step into a zone does not slide along
    // it.
    for (auto& t : game->level->triggers)
        if ((t->is(Action::ScrollStop) || t->is(Action::TacticalStop)) && t->x <= cx && cx < t->x + t->width &&
            t->y <= cy && cy < t->y + t->height) {
            cx = ox;
            cy = oy;
            break;
        }
}

void TacticsIA::showCancel(bool show) {
    if (cancel) cancel->set_visible(show);
}

void TacticsIA::removePreview() {
    // The pointer is cleared after removal, so several paths can call this in a row without harm.
    if (!movePreview) return;
    movePreview->remove();
    movePreview = nullptr;
}

void TacticsIA::transition(const rt::String& name, rt::Callback<void()> onDone) {
    // A request made during another banner or with no monsters left is dropped, and its `onDone`
    // is never called.
    if (transitionEnCours || monsters.empty()) return;
    actifPlayer = name;
    // Holds the update back from here until the banner has left the screen.
    transitionEnCours = true;
    if (grosPortrait) grosPortrait->remove();
    if (tip) tip->remove();
    tactics_turn::sound("sfxBank/tactics/turn_switch.wav");
    auto* hud = game->ui.get();
    auto s2d = hud->s2d;
    double W = s2d->width;
    auto overlay = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x000000, int(s2d->width), int(s2d->height)));
    s2d->addChild(overlay);
    overlay->alpha = 0;
    bool ia = name == rt::String("iaTurn");
    auto tile = picture(ia ? "ui/turnsBanner2.png" : "ui/turnsBanner.png", 220, 40, ia ? 0xA02020 : 0x2050B0);
    double bw = tile->width;
    double sign = ia ? 1 : -1;
    // Where the three phases end: slide in, slow drift, slide out. The enemy's banner travels
    // right from beyond the left edge, to -10, to 0, to W; the player's travels left to 0, to -10,
    // to -bw.
    std::vector<double> stops = ia ? std::vector<double>{-10, 0, W} : std::vector<double>{0, -10, -bw};
    auto label = rt::create<h2d::Text>(tactics_turn::bonusFont());
    s2d->addChildAt(label, 3);
    label->set_textColor(0xFFFFFF);
    label->set_text(ui::kit::text("tactics", ia ? "iaTurn" : "playerTurn"));
    label->set_x(2.0 * hud->width / 5);
    label->set_y((hud->height - label->get_textHeight()) * 0.5);
    label->alpha = 0;
    auto banner = rt::create<h2d::Bitmap>(tile);
    banner->set_x(ia ? -bw : hud->width);
    banner->set_y((hud->height - tile->height) * 0.5);
    banner->alpha = 0;
    s2d->addChildAt(banner, 2);
    // The phase is shared by both waiters: the banner's advances it, the label's just reads it.
    auto step = ent::makeCell(0);
    rt::Ref<TacticsIA> self(this);
    game->event->waitUntil([label, step, sign](double dt) {
        // The label fades in and drifts with the banner during the first two phases, then fades
        // out in the third.
        if (step->value <= 1) {
            label->alpha += 0.05 * dt;
            if (label->alpha >= 1) label->alpha = 1;
            label->set_x(label->x + sign * 0.1 * dt);
        } else if (step->value == 2)
            label->alpha -= 0.1 * dt;
        if (step->value < 3) return false;
        label->remove();
        return true;
    });
    auto shield = ent::makeCell(rt::Ref<h2d::Bitmap>());
    const char* shieldImage = ia ? "ui/enemyShield.png" : "ui/allyShield.png";
    game->event->waitUntil([self, banner, overlay, step, sign, stops, W, shield, shieldImage, onDone, s2d](double dt) {
        // The drift covers 10 pixels at 0.3 per unit of time, about 33 units, which is how long
        // the text can be read; the slides take a tenth of the width per unit.
        double speed = step->value == 1 ? 0.3 : W / 10;
        banner->set_x(banner->x + sign * speed * dt);
        if (step->value == 0 && banner->alpha < 1) {
            banner->alpha += 0.05 * dt;
            overlay->alpha += 0.02 * dt;
        } else if (step->value == 2 && banner->alpha > 0.4) {
            banner->alpha -= 0.1 * dt;
            if (shield->value) shield->value->alpha -= 0.05 * dt;
        } else
            banner->alpha = 1;
        double stop = stops[size_t(std::min(step->value, 2))];
        if (!(sign < 0 ? banner->x < stop : banner->x > stop)) return false;
        // Snapped back to the stop, so an overshoot on a slow frame is not carried into the next
        // phase.
        banner->set_x(stop);
        step->value++;
        // The shield appears once, as the drift begins.
        if (step->value == 1 && !shield->value) {
            auto t = picture(shieldImage, 32, 32);
            // The tile is offset by half its size, so the shield shrinks around its centre.
            auto sh = rt::create<h2d::Bitmap>(t->sub(0, 0, t->width, t->height, -int(t->width * 0.5), -int(t->height * 0.5)));
            auto* hud = self->game->ui.get();
            s2d->addChildAt(sh, 3);
            sh->set_x(hud->width / 5.0);
            sh->set_y(hud->height * 0.5);
            sh->set_scaleX(2);
            sh->set_scaleY(2);
            shield->value = sh;
            auto f = ent::makeCell(1.0);
            // The shield starts white and at double size: the size is back to 1 after about 3.3
            // units of time, the white is gone after about 10, well within the drift.
            self->game->event->waitUntil([sh, f](double dt) {
                sh->set_colorAdd(rt::create<h3d::Vector>(f->value, f->value, f->value));
                if (sh->scaleX > 1) {
                    double s = sh->scaleX - 0.3 * dt;
                    sh->set_scaleX(s);
                    sh->set_scaleY(s);
                } else {
                    sh->set_scaleX(1);
                    sh->set_scaleY(1);
                }
                if (f->value > 0) {
                    f->value -= 0.1 * dt;
                    return false;
                }
                sh->set_scaleX(1);
                sh->set_scaleY(1);
                sh->set_colorAdd(rt::create<h3d::Vector>(0, 0, 0));
                return true;
            });
        }
        if (step->value < 3) return false;
        if (shield->value) shield->value->remove();
        overlay->remove();
        banner->remove();
        // Must come before the callback, which may ask for another banner; with the flag still
        // set, that request would be dropped.
        self->transitionEnCours = false;
        if (onDone && running(self.get())) onDone();
        return true;
    });
}

void TacticsIA::nextTurn() {
    if (monsters.empty() || disposed) return;
    rt::Ref<TacticsIA> self(this);
    if (game->heroApi) game->heroApi->setLock(true);
    // A copy is shuffled, so `monsters` keeps its order for the indexes and searches that use it.
    enemyOrder = monsters;
    tactics::shuffle(enemyOrder, [] { return hxd::Math::random(); });
    // The allies are freed here for the player's next phase, although the enemies act first.
    for (auto& a : allies) a->set_played(false);
    for (auto& m : monsters) m->stillFreezing = false;
    // Shared by the script's callback and the waiter below, and outlives this call.
    auto alert = ent::makeCell(false);
    bool raised = false;
    if (noAggro) {
        auto anchor = game->level->getAnchor(rt::String("alerte"));
        // One ally beyond the anchor's y is enough: the loop stops there, so the alert script runs
        // once.
        for (auto& a : allies)
            if (a->sprite->y > anchor->y) {
                // Set before the script starts, because without a script `done` runs at once and
                // clears it; set afterwards, it would hold the waiter forever.
                alert->value = true;
                raised = true;
                isTalking = true;
                auto done = [self, alert] {
                    self->isTalking = false;
                    // From now on the enemies are hostile, and later turns skip the anchor test.
                    self->noAggro = false;
                    alert->value = false;
                    if (running(self.get())) self->reinitScroll();
                };
                if (game->script)
                    game->script->call(rt::String("alerte"), {}, done);
                else
                    done();
                break;
            }
    }
    // The local flag is tested and not the cell, which may already be cleared; the waiter then
    // goes on at its first check.
    if (raised) {
        game->event->waitUntil([self, alert](double) {
            if (alert->value) return false;
            self->enemyStep();
            return true;
        });
        return;
    }
    if (!noAggro) {
        reinitScroll();
        enemyStep();
        return;
    }
    // Passive enemies and no alert: only the waiting script runs.
    enemyOrder.clear();
    isTalking = true;
    auto done = [self] {
        // Cleared even when the battle has stopped, so the talking state does not outlast the
        // script.
        self->isTalking = false;
        if (!running(self.get())) return;
        self->reinitScroll();
        self->enemyStep();
    };
    if (game->script)
        game->script->call(rt::String("waitingForBattle"), {}, done);
    else
        done();
}

void TacticsIA::startVictory() {
    // Stops the update at its first test, so the victory is started once.
    finished = true;
    for (auto& a : allies) a->set_played(false);
    auto s2d = game->ui->s2d;
    auto overlay = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x000000, int(s2d->width), int(s2d->height)));
    s2d->addChild(overlay);
    overlay->alpha = 0;
    rt::Ref<TacticsIA> self(this);
    Game* g = game;
    g->event->waitUntil([self, overlay, g](double) {
        // A fixed amount per call, whatever the elapsed time: about 50 calls to reach full black.
        overlay->alpha += 0.02;
        if (overlay->alpha < 1) return false;
        // Removing a unit may change the controller's list, so the loops use a copy, which also
        // keeps the units alive until their release after the end callback.
        auto copy = self->fighters;
        for (auto& u : copy) u->remove();
        // Runs behind the black screen, so the change of scene is not seen.
        if (auto end = self->onEnd) end();
        for (auto& u : copy) u->release();
        // These steps hold the game and the overlay but not the controller, which can therefore be
        // let go while the picture returns.
        g->event->wait(1.1, [overlay, g] {
            g->event->waitUntil([overlay](double) {
                overlay->alpha -= 0.02;
                if (overlay->alpha > 0) return false;
                overlay->remove();
                return true;
            });
        });
        return true;
    });
}

}  // namespace logic
