/*
 * Runs the game's heads-up display in a 2D scene of its own: life, gold, experience, ally power,
 * air and boss gauges, tips, the pause and the tactics and Fame extras. construct() makes the
 * scene and must come before init(), which builds the nodes that update() then uses unchecked.
 * update() polls the game state and moves the gauges. Longer effects are closures given to
 * game->event->waitUntil(); they watch shared members such as curTip, bossBar, currentTimer and
 * cancelShow, and end once those change. Open windows sit in one shared list, walked over a copy
 * where a window's own code runs.
 */
#include "ui/UI.h"

#include "logic/TacticsIA.h"
#include "ui/TacticsLifeBar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ent/Actionable.h"
#include "ent/Damage.h"
#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/s/Hero.h"
#include "map/ShootLevel3d.h"
#include "cdb/Index.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/SceneView.h"
#include "game/Sprite3d.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "game/Texts.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Console.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/ScaleGrid.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/TileGroup.h"
#include "h2d/Tile.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Mesh.h"
#include "h3d/shader/ColorMatrix.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Any.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "mobile/Utils.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/MainLoop.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "ui/Bar.h"
#include "ui/Menu.h"
#include "ui/Window.h"

namespace ui {

// The strings are the names these members are reached by at run time, so renaming a C++ member
// alone leaves callers by name working, while changing a string breaks them.
QV_REFLECT(ui::UI, "ui.UI") {
    b.field("coolDown", &UI::coolDown);
    b.field("powerRecoverSpeed", &UI::powerRecoverSpeed);
    b.field("lockEntities", &UI::lockEntities);
    b.field("showGold", &UI::showGold);
    b.method("isPaused", &UI::isPaused);
    b.method("togglePause", &UI::togglePause);
    b.method("isLocked", &UI::isLocked);
    b.method("areEntitiesLocked", &UI::areEntitiesLocked);
    b.method("removeTip", &UI::removeTip);
    b.method("removeBossBar", &UI::removeBossBar);
    b.method("hasBossBar", &UI::hasBossBar);
    b.method("hideAchieve", &UI::hideAchieve);
    b.method("hasAchieve", &UI::hasAchieve);
    b.method("showStatus", &UI::showStatus);
    b.method("forceRefreshLife", &UI::forceRefreshLife);
}

namespace hud_object {
namespace {
void playSound(const char* path) {
    auto loader = hxd::Res::get_loader();
    if (!loader) return;
    Sfx::play(loader->loadCache<hxd::res::Sound>(rt::String(path)));
}
// Integer halving of a possibly negative size, as an arithmetic shift does.
int half(double v) { return rt::clampToInt(std::floor(v)) >> 1; }
// Walks up the class chain by name, so a subclass counts as its base class too. A null object
// gives false.
bool isClass(const rt::Object* o, const char* name) {
    for (auto* c = o ? o->getClass() : nullptr; c; c = rt::getSuperClass(c))
        if (c->name() == rt::String(name)) return true;
    return false;
}
// An index that is not loaded gives a null value, so callers test the row and not the index.
rt::Value row(const rt::Ref<cdb::IndexId>& index, const rt::String& id) {
    return index ? index->resolve(rt::Value(id), true) : rt::Value();
}
// A missing table, group or key gives a null string instead of failing.
rt::String textOf(const char* group, const char* key) {
    if (!Texts::DATA) return rt::String();
    rt::Value g = Texts::DATA->get(rt::String(group));
    rt::Value v = g.isNull() ? rt::Value() : rt::get(g, rt::String(key));
    return v.isNull() ? rt::String() : v.toString();
}
// Pads to two digits for the countdown: 5 gives "05" and 12 stays "12".
rt::String two(int v) {
    std::string s = std::to_string(v);
    return rt::String(s.size() < 2 ? "0" + s : s);
}
// The status panel's picture: its size places the menu icon at its edge and sizes the menu button.
rt::Ref<h2d::Tile> statusPanel() { return sheet(0, 35, 57, 20); }
// The pause menu's bag, drawn alone on a clear ground.
rt::Ref<h2d::Tile> menuIconTile() { return sheet(424, 186, 15, 16); }
// Where the life number's tab stands on the panel (17 pixels wide, its sides at x and x + 16).
constexpr int LIFE_TAB_X = 32;
}  // namespace
}  // namespace hud_object

UI::UI() = default;
UI::~UI() = default;

// Adds the scene both to the view's passes and to the event system; dispose() undoes the two
// registrations. The members set here are what onResize() needs, so that one can run before init()
// has built the nodes.
void UI::construct() {
    powerRecoverSpeed = 1.0;
    visible = true;
    game = Game::inst.get();
    s2d = rt::create<h2d::Scene>();
    if (game) view = game->view;
    if (view) view->addPass(hxd::IRef<hxd::AppScene>(s2d.get()));
    if (game && game->sevents) game->sevents->addScene(s2d.get());
}

// Builds the nodes in scene order: a node added later to the same layer is drawn over the earlier
// ones. Positions that depend on the scene size are provisional here, as onResize() and update()
// set them again.
void UI::init() {
    using namespace hud_object;
    auto font = getFont();
    console = rt::create<h2d::Console>(font);
    s2d->add(console, 9);
    gameInfo = rt::create<h2d::Text>(font);
    s2d->add(gameInfo, 1);
    gameInfo->dropShadow = h2d::Text::DropShadow{1, 1, 0, 0.5};
    gameInfo->visible = GameProps::Props && GameProps::Props->get(rt::String("showInfos")).isTrue();
    // Power gauge.
    EnergyBar e;
    e.root = rt::create<h2d::Sprite>();
    s2d->add(e.root, 0);
    e.root->setPos(10, 28);
    e.bg = rt::create<h2d::Bitmap>(sheet(0, 81, 41, 9), e.root);
    // Four bars lie on the same spot: 0 to 2 show the three charge levels and 3 shows the
    // cooldown. updateEnergy() sets their widths from 0 to 32.
    for (int y : {134, 140, 146, 152}) e.fg.push_back(rt::create<h2d::Bitmap>(sheet(0, y, 32, 3, 6, 3), e.root));
    e.num = rt::create<BigNumber>(0, e.root);
    e.num->setPos(20, 1);
    auto ally = getAllyIcon();
    e.ico = rt::create<h2d::Bitmap>(ally ? ally : h2d::Tile::fromColor(0), e.root);
    e.ico->setPos(-8, -1);
    // The touch area hangs on the ally icon and is larger than the gauge: 41 x 9 becomes 53.3 x
    // 13.5.
    auto touch = rt::create<h2d::Interactive>(e.bg->tile->width * 1.3, e.bg->tile->height * 1.5, e.ico);
    // A push moves on to the next ally and wraps at the end of the team. Only the index changes
    // here; updateEnergy() notices the difference from e.cur and swaps the icon.
    fingerRule(*touch, [this] {
        auto* st = game ? game->state.get() : nullptr;
        if (st && !st->team.empty()) st->currentAlly = (st->currentAlly + 1) % int32_t(st->team.size());
    });
    energyBar = std::move(e);
    // Air and shoot gauges.
    airBar.root = rt::create<Bar>(BarKind::AirMeter, s2d);
    airBar.root->set_width(50);
    airBar.root->visible = false;
    airBar.root->y = 10;
    airBar.charge = 1.0;
    shootBar = rt::create<Bar>(BarKind::ShootBar, s2d);
    shootBar->visible = false;
    shootBar->y = 4;
    // Status panel and menu icon.
    statusBg = rt::create<h2d::Sprite>();
    s2d->add(statusBg, 0);
    statusBg->setPos(0, 5);
    auto panel = statusPanel();
    rt::create<h2d::Bitmap>(panel, statusBg);
    // The life number's tab rises from the panel's top edge: the number's plate lies in the
    // panel's outline, above the life gauge, and crosses none of their borders.
    rt::create<h2d::Bitmap>(sheet(0, 20, 17, 7), statusBg)->setPos(LIFE_TAB_X, -5);
    menuIcon = rt::create<h2d::Sprite>();
    s2d->add(menuIcon, 0);
    auto mi = menuIconTile();
    rt::create<h2d::Bitmap>(mi, menuIcon);
    // With the 57 x 20 panel at (0, 5) and the 15 x 16 icon this gives (52, 7): the icon overlaps
    // the panel's right edge by 5 pixels and is centred on its height.
    menuIcon->setPos(statusBg->x + panel->width - 5, statusBg->y + (panel->height - mi->height) / 2);
    // One button covers panel and icon, 72 x 20. showStatus() and recordStatusForHide() later move
    // this same button between the two nodes.
    menuButton = rt::create<h2d::Interactive>(panel->width + mi->width, panel->height, statusBg);
    fingerRule(*menuButton, [this] { togglePause(); });
    life = rt::create<Bar>(BarKind::Life, statusBg);
    life->set_value(0);
    life->setPos(13, 4);
    // Its number right-aligned in the tab (the bar's x 33, a pixel of the tab left beside it); the
    // digits' empty top row on the tab's highlight, their plate's six rows under it.
    static_assert(LIFE_TAB_X + 14 - 13 == 33, "the life number's right edge in its tab");
    // The number's y counts from the bar, so the bar's own y is taken off: with the bar at 4 this
    // is -8, which is -4 on the panel.
    life->numberY = -4 - life->y;
    life->set_text(rt::String("0"));
    xp = rt::create<Bar>(BarKind::XP, statusBg);
    xp->setPos(13, 12);
    // Gold and Fame panels.
    auto goldPanel = sheet(0, 62, 32, 15);
    goldBg = rt::create<h2d::Sprite>();
    s2d->add(goldBg, 1);
    // Starts just beyond the right edge; update() slides it in when the amount changes.
    goldBg->setPos(width + 32, 4);
    rt::create<h2d::Bitmap>(goldPanel, goldBg);
    gold = rt::create<BigNumber>(game && game->state ? game->state->gold : 0, goldBg);
    gold->set_icon(Icon(Icon::Gold));
    gold->setPos(14, 4);
    debugLayer = rt::create<h2d::Sprite>();
    windows.clear();
    windowFame = rt::create<h2d::Sprite>();
    s2d->add(windowFame, 1);
    windowFame->y = 60;
    windowFame->visible = false;
    rt::create<h2d::Bitmap>(goldPanel, windowFame);
    int32_t fameNow = game && game->state && game->state->tacticsTroups ? game->state->tacticsTroups->Fame : 0;
    fame = rt::create<BigNumber>(fameNow, windowFame);
    fame->set_icon(Icon(Icon::Fame));
    fame->setPos(14, 4);
    // Loading picture and caption.
    loadingImg = rt::create<h2d::Bitmap>(resTile("ui/loading.png"));
    s2d->add(loadingImg, 0);
    loadingImg->visible = false;
    loadingText = rt::create<h2d::Text>(FontManager::get_BonusFont());
    s2d->add(loadingText, 0);
    loadingText->set_text(textOf("title", "loading"));
    loadingText->visible = false;
}

// Picks the whole zoom that leaves the scene about 180 units high, then shifts it by one if the
// scene would be narrower than 256 or wider than 342 units and the new height stays within 172 to
// 210. 1920 x 1440 starts at 8 (240 wide) and drops to 7; 1920 x 1050 starts at 5 (384 wide) and
// rises to 6. A step down ends at 342 or less, so the second test cannot undo the first.
int UI::zoomFor(int W, int H) {
    int z = H / 180;
    auto fits = [&](int k) { return double(H) / k >= 172 && double(H) / k <= 210; };
    if (z >= 2 && double(W) / z < 256 && double(W) / (z - 1) <= 342 && fits(z - 1)) z = z - 1;
    if (z >= 1 && double(W) / z > 342 && double(W) / (z + 1) >= 256 && fits(z + 1)) z = z + 1;
    // A screen under 180 pixels high would give 0 (a division by zero below): draw it unzoomed.
    return std::max(z, 1);
}

// Derives the scene size from the screen size, then places what hangs on the right edge or the
// middle. The size comes first because the windows and nodes below are laid out from it. 1920 x
// 1440 at zoom 7 gives 275 x 206.
void UI::onResize() {
    int W = Game::screenWidth(), H = Game::screenHeight();
    int z = zoomFor(W, H);
    zoom = z;
    // The scene shows whole units: a zoomed size is rounded up.
    width = (W + z - 1) / z;
    height = (H + z - 1) / z;
    s2d->setFixedSize(width, height);
    // A copy, because a window that closes or opens another while resizing would change the list
    // under the loop.
    std::vector<rt::Ref<Window>> copy = windows;
    for (auto& w : copy) w->onResize();
    if (curTip) curTip->set_x(width - 6 - curTip->scaleX * curTip->get_textWidth());
    if (goldBg) goldBg->set_x(width + 32);
    if (loadingText) loadingText->setPos(width * 0.5 - loadingText->get_textWidth() * 0.5, height - loadingText->get_textHeight() - 10);
    if (loadingImg && loadingImg->tile && loadingImg->tile->width > 0) {
        // Scaled by the width alone, so the picture keeps its proportions and may run past or fall
        // short of the bottom edge.
        loadingImg->setScale(double(width) / loadingImg->tile->width);
        loadingImg->setPos(0, 0);
    }
}

// Switches the status panel, gold, power gauge and menu icon; windows, tips and the other gauges
// are left as they are. The stored flag matters too: updateEnergy() sets the power gauge's
// visibility again on its next run and reads it for that.
bool UI::set_visible(bool v) {
    if (statusBg) statusBg->visible = v;
    if (goldBg) goldBg->visible = v;
    if (energyBar) energyBar->root->visible = v;
    if (menuIcon) menuIcon->visible = v;
    visible = v;
    return v;
}

// The hero is locked as soon as one open window asks for it.
bool UI::isLocked() const {
    for (auto& w : windows)
        if (w->lockHero) return true;
    return false;
}

// Holds when the HUD's own flag is set or one open window asks for it; a window's hero lock does
// not count here.
bool UI::areEntitiesLocked() const {
    if (lockEntities) return true;
    for (auto& w : windows)
        if (w->lockEntities) return true;
    return false;
}

// Redraws the life gauge unconditionally and without the effect. update() acts only on a changed
// ratio, so going from 10 of 20 to 20 of 40 would leave the old number there, while this call
// refreshes it.
void UI::forceRefreshLife() {
    if (!game || !game->heroApi || !game->state) return;
    int32_t l = game->heroApi->get_life();
    double ratio = double(l) / game->state->get_maxLife();
    life->fg->tile = ratio > 0.25 ? sheet(0, 112, 35, 3) : sheet(0, 122, 35, 3);
    life->set_value(ratio);
    life->set_text(rt::String(std::to_string(l)));
}

// Advances the HUD by dt, which counts sixtieths of a second: timers kept in seconds take dt / 60.
// The life ratio comes first because the low-life warning further down uses it.
void UI::update(double dt) {
    using namespace hud_object;
    State* st = game ? game->state.get() : nullptr;
    ent::HeroApi* hero = game ? game->heroApi : nullptr;
    // Stays 0 without a hero or a state, which also keeps the low-life warning off.
    double ratio = 0;
    // 1. Life.
    if (hero && st) {
        ratio = double(hero->get_life()) / st->get_maxLife();
        if (life->value != ratio) {
            // Compared before set_value() overwrites the old ratio; the effect plays for a gain
            // and not for a loss.
            bool up = life->value < ratio;
            life->fg->tile = ratio > 0.25 ? sheet(0, 112, 35, 3) : sheet(0, 122, 35, 3);
            if (up) life->playFx(1.5);
            life->set_value(ratio);
            life->set_text(rt::String(std::to_string(hero->get_life())));
        }
    }
    // 2-3. Gold and its panel.
    goldTimer -= dt;
    // The state's gold is held to 9999 before it is shown, and an amount of 9001 or more asks for
    // the achievement. The limit is written back to the state itself, so gold above it is lost.
    if (st && gold->value != st->gold) {
        if (st->gold >= 10000) st->gold = 9999;
        if (st->gold >= 9001) st->unlockAch(rt::String("gold"));
        gold->set_value(st->gold);
        gold->playFx(2);
        goldTimer = 300;
    }
    if (showGold) goldTimer = 300;
    // While the timer runs (300, about five seconds) the panel closes 20 % of the remaining way
    // per unit of dt: at width 320 it goes from 352 towards 288, 12.8 in the first step.
    // Afterwards it leaves at 5 per unit and stops just off screen.
    if (goldTimer > 0)
        goldBg->x += (width - 32 - goldBg->x) * 0.2 * dt;
    else
        goldBg->x = std::min(double(width + 32), goldBg->x + 5 * dt);
    // The position is written straight to the fields here, so the flag that makes the scene
    // recompute the node has to be set by hand.
    goldBg->posChanged = true;
    // Drops below the tip while there is one, as both stand in the top right corner.
    goldBg->y = curTip ? 24 : 4;
    // 4. Experience.
    if (st && st->level && State::services.nextXPLevel) {
        double next = State::services.nextXPLevel(st->level->level);
        if (next != 0) xp->set_value(st->level->xp / next);
    }
    // 5. Low-life warning.
    if (ratio < 0.25 && ratio != 0 && !isPaused()) {
        lowLifeTimer += dt / 60;
        // The lower the life, the faster the beat: a ratio of 0.2 sounds every 1.0 second and 0.04
        // every 0.6.
        double threshold = ratio * 2.5 + 0.5;
        if (lowLifeTimer > threshold) {
            bool versus = game && game->hero && isClass(game->hero.get(), "ent.sf.Hero");
            if (!(hero && hero->isLocked()) && !versus) playSound("sfxBank/low_life.wav");
            // Takes off the threshold instead of clearing the timer, so the time run over counts
            // towards the next beat and the rhythm does not drift.
            lowLifeTimer -= threshold;
        }
    } else {
        lowLifeTimer = 0;
    }
    // Fades the icon in step with the beat: opaque at 0, gone at 1 second. With the warning off
    // the timer is 0, which restores full opacity.
    if (life->iconBmp) life->iconBmp->alpha = 1 - std::sin(lowLifeTimer * M_PI * 0.5);
    // 6. Gauges.
    updateEnergy(isPaused() ? 0 : dt);
    updateAir(isPaused() ? 0 : dt);
    updateShoot();
    updateDebug();
    // 7. Action label.
    if (actionTip && actionTip->parent) {
        auto* boxNode = actionTip->parent;
        auto* grid = dynamic_cast<h2d::ScaleGrid*>(boxNode);
        double bw = grid ? grid->width : 0, bh = grid ? grid->height : 0;
        // Placed anew on each update, since setActionTip() changes the box's width with its text.
        boxNode->setPos(half(width - bw), height - bh - 5);
    }
    // 8. Windows, over a copy: all of them, or while paused those that allow it.
    std::vector<rt::Ref<Window>> copy = windows;
    // An update may close a window or open another, which would upset a loop over the list itself.
    // isPaused() is asked again for each window, so a pause that begins in this loop holds back
    // the windows after it.
    for (auto& w : copy)
        if (!isPaused() || w->allowPause) w->update(dt);
    // 9. Frame rate.
    if (gameInfo->visible && hxd::Timer::calc_tmod > 0)
        gameInfo->set_text(rt::String(std::to_string(int(hxd::Timer::wantedFPS / hxd::Timer::calc_tmod)) + "fps"));
    gameInfo->setPos(width - gameInfo->get_textWidth() - 10, gameInfo->get_textHeight());
    // 10.
    windowFame->set_x(width - 32);
}

// The layer belongs to the level's root and not to the HUD's scene. When the level changes its
// parent no longer matches, and it moves over to the new root.
void UI::updateDebug() {
    auto* lvl = game ? game->level.get() : nullptr;
    if (!lvl || !lvl->root2d) return;
    if (debugLayer->parent != lvl->root2d.get()) lvl->root2d->add(debugLayer, 10);
    auto P = GameProps::Props;
    debugLayer->visible = P && (P->get(rt::String("showCollide")).isTrue() || P->get(rt::String("showHit")).isTrue());
}

// Slides the status group in or out. Starting one direction raises the cancel flag of the other,
// so a slide still under way gives up at its next step and two slides do not pull at the same
// nodes.
void UI::showStatus(bool show) {
    std::vector<rt::Ref<h2d::Sprite>> moved = {statusBg, energyBar ? energyBar->root : nullptr, menuIcon};
    // A shared cell, since the closure keeps its speed between steps. It starts at 0.2 and gains
    // 0.05 per node moved, so the nodes of one step also differ slightly in speed.
    auto speed = rt::create<rt::Cell<double>>();
    speed->value = 0.2;
    if (curTip) curTip->visible = show;
    cancelShow = !show;
    cancelHide = show;
    auto panel = hud_object::statusPanel();
    int panelW = panel->width;
    auto mi = hud_object::menuIconTile();
    rt::Ref<UI> self(this);
    if (show) {
        // Back on the panel the button covers panel and icon again. While hidden it sat on the
        // icon alone.
        menuButton->remove();
        menuButton->width = panelW + mi->width;
        menuButton->height = panel->height;
        statusBg->addChild(menuButton);
        game->event->waitUntil([self, speed](double dt) {
            if (self->cancelShow) return true;
            bool all = true;
            // The records hold the places to return to. If nothing was hidden there are none, and
            // the slide ends at its first step.
            for (auto& r : self->oldPos) {
                if (r.elmts->x >= r.x) continue;
                r.elmts->x += speed->value * dt;
                speed->value += 0.05;
                // Stops exactly at the recorded place, so the node counts as arrived and does not
                // overshoot.
                if (r.elmts->x > r.x) r.elmts->x = r.x;
                r.elmts->posChanged = true;
                if (r.elmts->x < r.x) all = false;
            }
            // A finished show drops the records, so that the next hide records the shown places.
            if (all) self->oldPos.clear();
            return all;
        });
    } else {
        recordStatusForHide();
        game->event->waitUntil([self, speed, moved, panelW](double dt) {
            if (self->cancelHide) return true;
            bool all = true;
            for (auto& m : moved) {
                if (!m) continue;
                if (m == self->menuIcon) {
                    // Where the icon stays, it falls through to the common slide below until it
                    // reaches 10, then rests there.
                    if (self->menuIconStays()) {
                        if (m->x <= 10) continue;
                    } else {
                        // It follows the panel, and is out when the panel is: pinned to the
                        // panel's edge it would never reach -80 itself.
                        m->x = self->statusBg->x + panelW - 5;
                        m->posChanged = true;
                        speed->value += 0.05;
                        if (self->statusBg->x > -80) all = false;
                        continue;
                    }
                }
                // At -80 the 57-pixel panel is well out of sight, and the icon at its edge stands
                // at -28 with its right side at -13.
                if (m->x <= -80) continue;
                m->x -= speed->value * dt;
                speed->value += 0.05;
                if (m->x < -80) m->x = -80;
                m->posChanged = true;
                if (m->x > -80) all = false;
            }
            return all;
        });
    }
}

// Shared by the sliding and the instant hide: keeps the places that a later show returns to, and
// moves the menu button onto the icon, shrunk to its size, so that it goes where the icon goes.
void UI::recordStatusForHide() {
    // Only a hide from the shown places records them: a second hide would record off-screen ones.
    if (oldPos.empty())
        for (auto& m : {statusBg, energyBar ? energyBar->root : nullptr, menuIcon})
            if (m) oldPos.push_back({m, m->x, m->y});
    auto mi = hud_object::menuIconTile();
    menuButton->remove();
    menuButton->width = mi->width;
    menuButton->height = mi->height;
    menuIcon->addChild(menuButton);
}

// In these modes the icon remains on screen as the way into the menu while the rest of the status
// group is away.
bool UI::menuIconStays() const {
    return game && (game->get_inTactics() || game->get_inLaboMode() || game->get_inOldGame());
}

// Leaves the group as a finished slide would, without the steps, so that showStatus(true) can
// bring it back from the same records.
void UI::hideStatusAtOnce() {
    if (curTip) curTip->visible = false;
    // A slide under way in either direction stops at its next step.
    cancelShow = true;
    cancelHide = true;
    // Must run before the nodes are moved below, or the off-screen places would be recorded as the
    // ones to return to.
    recordStatusForHide();
    for (auto& m : {statusBg, energyBar ? energyBar->root : nullptr})
        if (m && m->x > -80) {
            m->x = -80;
            m->posChanged = true;
        }
    // Where a finished slide leaves the menu icon: at the screen's left in a battle or a minigame,
    // else at the panel's edge.
    if (menuIconStays())
        menuIcon->x = std::min(menuIcon->x, 10.0);
    else
        menuIcon->x = statusBg->x + hud_object::statusPanel()->width - 5;
    menuIcon->posChanged = true;
}

// Swaps the HUD for the loading picture and back. Turning it off shows the HUD whatever its
// visibility was before.
void UI::enableLoading(bool on) {
    loadingText->visible = on;
    loadingImg->visible = on;
    set_visible(!on);
    // The touch pad hides with the HUD while the loading picture shows.
    if (game && game->input) {
        game->input->hideEverything = on;
        game->input->onResize();
    }
}

void UI::togglePause() {
    if (!pause) {
        State* st = game ? game->state.get() : nullptr;
        // Bit 32 of the hero flags forbids opening the pause, as does an open ui.Intro window.
        // Both tests stand in the opening branch, so neither can stop a pause from being closed.
        if (st && st->heroFlags && (*st->heroFlags & 32)) return;
        for (auto& w : windows)
            if (hud_object::isClass(w.get(), "ui.Intro")) return;
        pause = Pause{};
        pause->root = rt::create<h2d::Sprite>();
        // Saved before set_visible(false) below overwrites it, so that closing the pause returns
        // to a hidden HUD if it was hidden before.
        pause->visible = visible;
        if (game)
            for (auto& e : game->entities)
                for (auto& c : e->channels) {
                    // Keeps the volume each channel had before muting it; closing the pause gives
                    // it back. A channel started during the pause is not in the list and is left
                    // alone.
                    pause->volumes.emplace_back(c, c->volume);
                    c->set_volume(0);
                }
        s2d->add(pause->root, 2);
        rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0, 4096, 4096, 0.4), pause->root);
        set_visible(false);
        pauseToggles++;
        // The pause is set up before the menu is made, so code run by the menu's creation already
        // finds it. That code could also end the pause, hence the test before the window is
        // stored.
        auto menu = rt::create<Menu>();
        if (pause) pause->win = menu;
    } else {
        auto* menu = dynamic_cast<Menu*>(pause->win.get());
        // A locked menu refuses to be closed, and the pause goes on.
        if (menu && menu->lock) return;
        set_visible(pause->visible);
        pause->root->remove();
        if (pause->win) pause->win->remove();
        // Volumes are restored while the record still exists; reset() drops it and with it the
        // references to the channels.
        for (auto& [c, v] : pause->volumes) c->set_volume(v);
        pause.reset();
        // The menu put the touch pad in its menu layout: the game's controls come back.
        if (game && game->input) game->input->rollbackInputState();
        pauseToggles++;
    }
}

// Undoes construct() and init(). Windows go first, while the scene and the event system they
// belong to are still there.
void UI::dispose() {
    // Windows still open go without their completions (their own queues and touch areas too).
    std::vector<rt::Ref<Window>> copy = windows;
    for (auto& w : copy) {
        w->onEnd = nullptr;
        w->remove();
    }
    windows.clear();
    if (view) view->removePass(hxd::IRef<hxd::AppScene>(s2d.get()));
    if (game && game->sevents && s2d) game->sevents->removeScene(s2d.get());
    view = nullptr;
    // Removed on its own because updateDebug() hangs it in the level's root, which the disposal of
    // the HUD's scene does not reach.
    if (debugLayer) debugLayer->remove();
    if (s2d) s2d->dispose();
}

// ---- ally power gauge

int32_t UI::levelForCharge(double charge) {
    // Indexed by whole units of 60 charge: level 1 from 60, level 2 from 180, level 3 from 300.
    // 179 gives entry 2 and so level 1. Outside the table the level is 0.
    static const int32_t T[] = {0, 1, 1, 2, 2, 3};
    int i = rt::clampToInt(std::floor(charge / 60));
    return i >= 0 && i < 6 ? T[i] : 0;
}

// The highest charge for an ally's unlock step, in units of 60: 1, 3 and 5 are the very points
// where levelForCharge() reaches levels 1, 2 and 3. An unknown step gives 0, so nothing can be
// charged.
double UI::maxCharge(int32_t unlock) {
    static const double T[] = {1, 3, 5};
    return unlock >= 0 && unlock < 3 ? T[unlock] : 0;
}

// Seconds until the ally can be called again, growing with the level used: 8, 12 or 30.
double UI::coolDownFor(int32_t level) {
    static const double T[] = {8, 12, 30};
    return level >= 1 && level <= 3 ? T[level - 1] : 0;
}

// Empties the charge and takes the glow off the hero. updateEnergy() calls it on idle frames too,
// which costs little as dropGlow() stops at once without a shader.
void UI::cancelCharge() {
    if (!energyBar) return;
    energyBar->charge = 0;
    dropGlow();
}

// Expects the power gauge to exist. Clearing the shader makes updateGlow() build and attach a new
// one, which is how the glow moves to another hero sprite.
void UI::dropGlow() {
    auto& e = *energyBar;
    if (!e.shader) return;
    if (game && game->hero && game->hero->sprite) game->hero->sprite->removeShader(e.shader);
    e.shader = nullptr;
}

void UI::flashHero() {
    ent::RestrictTime era = ent::Entity::era();
    if (era == ent::RestrictTime::Futur || !game || !game->hero || !game->event) return;
    Sprite* sprite = game->hero->sprite.get();
    auto tile = sprite ? sprite->getCurrentTile() : nullptr;
    if (!tile || !sprite->anim) return;
    // A white copy of the hero's frame over it that swells and fades in 10 frames.
    auto flash = rt::create<h2d::Bitmap>(tile->center(), rt::Ref<h2d::Sprite>(sprite->anim));
    // The tile is centred on its middle, so the node is shifted by half the frame: the flash then
    // grows around the hero's middle and not from a corner.
    flash->setPos(tile->dx + tile->width * 0.5, tile->dy + tile->height * 0.5);
    flash->alpha = 0.5;
    flash->set_colorAdd(rt::create<h3d::Vector>(1, 1, 1, 0));
    // Over the ten or so frames of the fade this reaches about 1.3 times the size in the Past era,
    // and 1.5 by 1.33 otherwise.
    double sx = era == ent::RestrictTime::Past ? 0.03 : 0.05, sy = era == ent::RestrictTime::Past ? 0.03 : 0.033;
    game->event->waitUntil([flash, sx, sy](double dt) {
        flash->set_scaleX(flash->scaleX + sx * dt);
        flash->set_scaleY(flash->scaleY + sy * dt);
        flash->alpha -= 0.05 * dt;
        if (flash->alpha >= 0) return false;
        flash->remove();
        return true;
    });
}

void UI::updateGlow(int32_t level) {
    auto& e = *energyBar;
    Sprite* sprite = game && game->hero ? game->hero->sprite.get() : nullptr;
    bool is3D = ent::Entity::era() == ent::RestrictTime::Futur;
    // Attached once and kept until dropGlow(); later calls just replace its matrix.
    if (!e.shader) {
        e.shader = rt::create<h3d::shader::ColorMatrix>(nullptr);
        if (is3D && dynamic_cast<Sprite3d*>(sprite)) {
            // In 3D the sword glows, not the whole model.
            for (auto* m : static_cast<Sprite3d*>(sprite)->getMeshes())
                if (m->name == rt::String("sword01")) {
                    if (m->material) m->material->mainPass()->addShader(e.shader);
                    break;
                }
        } else if (sprite) {
            sprite->addShader(e.shader);
        }
    }
    // Starts afresh from the identity on each call, so the scaling below does not pile up from
    // frame to frame. Below a charge of 30 the identity stays, and the hero looks normal.
    auto m = rt::create<h3d::Matrix>();
    m->identity();
    e.shader->matrix = m;
    double c = e.charge;
    if (c / 60 < 0.5) return;
    if (is3D) {
        static const double S[4][3] = {{0.2, 0.2, 0.2}, {1, 1, 1.5}, {0.2, 0.2, 0.1}, {1, 0.5, 0.5}};
        static const double O[4][3] = {{0.25, 0.4, 0.4}, {-1, 0.2, 1}, {-0.4, 0.5, -0.3}, {1, -0.4, -0.3}};
        int l = std::clamp(level, 0, 3);
        // Pulses with the clock instead of the charge, so it goes on once the charge is full. a
        // runs from 0 to 1 about five times a second and brightens and tints by the row of the
        // level.
        double a = std::abs(std::sin(rt::stamp() * 15));
        m->scale(S[l][0] + a, S[l][1] + a, S[l][2] + a);
        m->translate(a * O[l][0], a * O[l][1], a * O[l][2]);
    } else {
        double mm = std::min(0.8, c);
        double f = mm == 0.8 ? 0.45 : 0.2;
        double a = mm * std::abs(std::sin(c * f));
        // A full charge no longer changes, which freezes the first term; e.time keeps running and
        // keeps the glow alive.
        if (c >= 0.8) a += 0.2 * std::sin(e.time);
        m->scale(1 + a, 1 + a, 1 + a);
        m->translate(0.25 * a, 0.4 * a, 0.4 * a);
    }
}

// Runs the cooldown, then the gauge's visibility, the ally, the charge and last the drawing. The
// cooldown comes first so that it goes on while the gauge is hidden.
void UI::updateEnergy(double dt) {
    if (!energyBar) return;
    auto& e = *energyBar;
    State* st = game ? game->state.get() : nullptr;
    if (coolDown > 0) {
        coolDown -= powerRecoverSpeed * dt / 60;
        if (coolDown < 0) {
            coolDown = 0;
            hud_object::playSound("sfxBank/powers/cooldown.wav");
            flashHero();
        }
    }
    // Falls back to normal after each update, so whatever speeds up the recovery has to set the
    // value again each time.
    powerRecoverSpeed = 1.0;
    bool show = visible && st && !st->getEquip(0).isNull() && !(game && game->get_inTactics()) && !st->team.empty() &&
                st->mainHero.isNull();
    e.root->visible = show;
    // Hiding the gauge throws the charge away, so a key still held cannot carry it over to when
    // the gauge returns.
    if (!show) {
        cancelCharge();
        return;
    }
    int32_t n = int32_t(st->team.size());
    // Wraps both ways, since % keeps the sign: with three allies -1 gives 2 and 3 gives 0. It also
    // pulls the index back into range after the team has shrunk, which the lookups below rely on.
    st->currentAlly = ((st->currentAlly % n) + n) % n;
    // The unlock step is kept per ally under its key; an ally without a record has step 0. In the
    // Brawler mode it is 0 for everyone, so level 1 is the limit there.
    int32_t unlock = 0;
    if (st->teamPersist)
        if (auto* r = st->teamPersist->find(st->team[size_t(st->currentAlly)].k)) unlock = r->unlock;
    if (game && game->mode == Game::Brawler) unlock = 0;
    const rt::String& allyName = st->team[size_t(st->currentAlly)].k;
    if (st->currentAlly != e.cur) {
        e.cur = st->currentAlly;
        e.ico->tile = getAllyIcon();
        dropGlow();  // the charge stays
    }
    // Read before the charge is touched below: on release cancelCharge() clears the charge, and
    // this is the level that is then spent.
    int32_t level = levelForCharge(e.charge);
    double maximum = maxCharge(unlock);
    // The ally cannot come while cooling down, nor while it stands in the level itself (unless
    // it is the power's own figure during a countdown).
    bool blocked = coolDown > 0;
    if (!blocked && game)
        for (auto& en : game->entities) {
            if (!en || en->kind.tag != ent::EntityKind::ENpc || en->kind.name != allyName) continue;
            // The ally's own figure is recognised by the script value "power", and counts only
            // while a countdown runs. Another figure of the same name blocks the charge.
            auto* npc = dynamic_cast<ent::Actionable*>(en.get());
            bool power = currentTimer && npc && npc->scriptValue.isString() &&
                         npc->scriptValue.toString() == rt::String("power");
            if (!power) {
                blocked = true;
                break;
            }
        }
    ent::HeroApi* hero = game ? game->heroApi : nullptr;
    Keys* keys = game ? game->keys.get() : nullptr;
    bool canCharge = hero && !hero->isLocked() && !blocked && hero->canCharge();
    // Four outcomes: a missing or locked hero loses the charge, a released key spends it, a held
    // key lets it grow, and a hero who cannot charge loses it.
    if (!hero || hero->isLocked()) {
        cancelCharge();
    } else if (canCharge && !(keys && keys->down.attack)) {
        if (didStartVibration) {
            mobile::Utils::stopVibration();
            didStartVibration = false;
        }
        cancelCharge();
        // In the shoot-em-up an ally comes only while the level counts monsters.
        auto* shoot = dynamic_cast<map::ShootLevel3d*>(game->level.get());
        bool targets = game->mode != Game::Shooter || (shoot && shoot->getMobCount() != 0);
        if (level > 0 && targets) {
            // The special is counted from 0, so level 2 calls for 1. Its cooldown then starts at
            // 12 seconds, and coolMax keeps that total for drawing the gauge.
            if (game->hero) game->hero->unlockSpecial(allyName, level - 1);
            coolDown = coolMax = coolDownFor(level);
        }
    } else if (canCharge) {
        // Step 1 stops at 180.01, which levelForCharge() puts at level 2; the small excess keeps
        // the cap clear of the boundary.
        double cap = maximum * 60 + 0.01;
        e.charge = std::min(e.charge + dt, cap);
        int32_t reached = levelForCharge(e.charge);
        // The sound plays once per level gained, as the next frame starts from the new level. The
        // vibration is kept for levels 2 and 3, stronger at 3, and is stopped on release through
        // didStartVibration.
        if (reached != level) {
            unlockSounds++;
            hud_object::playSound("sfxBank/powers/unlock.wav");
            if (mobile::Utils::hasHaptic() && GameProps::Props &&
                GameProps::Props->get(rt::String("isHapticEnabled")).isTrue() && reached >= 2) {
                mobile::Utils::startVibration({int32_t(cap)}, {reached == 3 ? 200 : 150}, -1);
                didStartVibration = true;
            }
            level = reached;
        }
    } else {
        cancelCharge();
    }
    e.time += dt;
    // Emptied first, so the branches below need to set just the bars that show something.
    for (auto& f : e.fg) f->tile->setSize(0, 3);
    double c = e.charge, c1 = (6 - 1) * 60 + 0.01;
    if (coolDown > 0) {
        // Shrinks with the time left: 3 of 12 seconds give 8 of 32 pixels. Rounding up keeps a
        // last pixel until the cooldown is over.
        e.fg[3]->tile->setSize(rt::clampToInt(std::ceil(coolDown / coolMax * 32)), 3);
    } else if (level == 0) {
        // The first bar fills over charges 0 to 60: 30 gives floor(4800 / 300.01) = 15 pixels.
        e.fg[0]->tile->setSize(rt::clampToInt(std::floor(c * 5 * 32 / c1)), 3);
    } else if (level == 1) {
        e.fg[0]->tile->setSize(32, 3);
        // The second bar covers 60 to 180, twice the span at half the rate: 120 gives 15 pixels.
        // It stays empty if the ally's unlock step does not reach it.
        if (unlock >= 1) e.fg[1]->tile->setSize(rt::clampToInt(std::floor((c - 60) * 2.5 * 32 / c1)), 3);
    } else if (level == 2) {
        e.fg[0]->tile->setSize(32, 3);
        e.fg[1]->tile->setSize(32, 3);
        if (unlock >= 2) e.fg[2]->tile->setSize(rt::clampToInt(std::floor((c - 180) * 2.5 * 32 / c1)), 3);
    } else {
        for (int i = 0; i < 3; i++) e.fg[size_t(i)]->tile->setSize(32, 3);
    }
    e.num->visible = level != 0;
    if (level != 0 && e.num->value != level) e.num->set_value(level);
    if (canCharge) {
        e.ico->set_colorMatrix(nullptr);
    } else if (!e.ico->get_colorMatrix()) {
        // Made once when charging becomes impossible and kept; the branch above clears it to bring
        // the colours back.
        auto grey = rt::create<h3d::Matrix>();
        grey->identity();
        grey->colorSaturation(-1);
        e.ico->set_colorMatrix(grey);
    }
    // c was read after the charge was handled, so a charge just spent is 0 here and does not bring
    // back the glow that was dropped.
    if (c > 0) updateGlow(level);
}

// ---- air, shoot and boss gauges

void UI::updateAir(double dt) {
    // Two phases share wait: under water it counts down to the next hit, and after surfacing it
    // counts up to the fade-out.
    auto& bar = airBar.root;
    ent::HeroApi* hero = game ? game->heroApi : nullptr;
    if (hero && hero->underWater() && game->mode != Game::WorldMap) {
        if (!bar->visible) {
            bar->alpha = 0;
            bar->visible = true;
            bar->set_x(hud_object::half(s2d->width - bar->width));
            // Cleared on showing, so the first hit falls as soon as the air is gone.
            wait = 0;
        }
        bar->alpha = std::min(1.0, bar->alpha + 0.05 * dt);
        // A full gauge lasts 1000 units of dt, about 17 seconds; a locked hero uses no air. max()
        // lands exactly on 0, which the comparison below depends on.
        if (!hero->isLocked()) airBar.charge = std::max(0.0, airBar.charge - 0.001 * dt);
        if (airBar.charge == 0) {
            if (wait <= 0) {
                // A hit like any other: the hero's own hurt decides blink, sound, knock-back and death.
                if (auto& h = game->hero)
                    h->hurt(rt::create<ent::Damage>(20, h->sprite->x, h->sprite->y).get(), Const::defaultWeapon());
                // About two seconds between hits.
                wait = 120;
            }
            wait -= dt;
        }
        bar->set_value(airBar.charge);
        oldUnderwater = true;
        return;
    }
    // True for the first update out of the water only, so one refill is started per dive. It adds
    // 0.01 per unit, and min() lands exactly on 1, which ends it.
    if (oldUnderwater) {
        wait = 0;
        rt::Ref<UI> self(this);
        if (game && game->event)
            game->event->waitUntil([self](double d) {
                self->airBar.charge = std::min(1.0, self->airBar.charge + 0.01 * d);
                self->airBar.root->set_value(self->airBar.charge);
                return self->airBar.charge == 1;
            });
    }
    // Stays for about a second after surfacing, then fades over some 20 units of dt.
    if (wait > 60) {
        bar->alpha -= 0.05 * dt;
        if (bar->alpha <= 0) bar->visible = false;
    }
    wait += dt;
    oldUnderwater = false;
}

// Shown in the Shooter mode alone, and there only once the hero carries a weapon level. A hero of
// another class counts as level 0.
void UI::updateShoot() {
    if (!game || game->mode != Game::Shooter) {
        shootBar->visible = false;
        return;
    }
    auto* hero = dynamic_cast<ent::s::Hero*>(game->hero.get());
    int32_t level = hero ? hero->weaponLevel : 0;
    if (level == 0) {
        shootBar->visible = false;
        return;
    }
    if (level == 1) shootBar->set_icon(Icon(Icon::Shoot1));
    if (level == 2) shootBar->set_icon(Icon(Icon::Shoot2));
    shootBar->visible = true;
    shootBar->setPos(width - shootBar->width - 4, s2d->height - 12);
}

void UI::setShootBar(double v) { shootBar->set_value(v); }

// Replaces a boss bar that is still there and starts a follower that keeps the new one up to date.
// The monster must be an EMob with a row in the monster table; anything else throws.
void UI::initBossLife(const rt::Ref<ent::Entity>& monster, bool show) {
    if (bossBar) bossBar->remove();
    bool reboss = game && game->logic && game->logic->hasFlag(rt::String("reboss"));
    auto bar = rt::create<Bar>(reboss ? BarKind::RebossLife : BarKind::BossLife, s2d, show);
    bossBar = bar;
    bar->visible = false;
    bar->y = 8;
    if (!monster || monster->kind.tag != ent::EntityKind::EMob) rt::throwError(rt::Value(rt::String("assert")));
    rt::String name = monster->kind.name;
    rt::Value mrow = hud_object::row(Data::monster, name);
    if (mrow.isNull()) rt::throwError(rt::Value(rt::String("Null access")));
    // A monster that refers to an npc row goes by that row's name, otherwise by its own.
    rt::Value npcRef = rt::get(mrow, rt::String("npcRef"));
    rt::Value label = npcRef.isNull() ? rt::get(mrow, rt::String("name"))
                                      : rt::get(hud_object::row(Data::npc, npcRef.toString()), rt::String("name"));
    rt::String text = label.isNull() ? rt::String() : label.toString();
    bar->set_text(game->logic ? game->logic->format(text) : text);
    double rowLife = rt::get(mrow, rt::String("life")).toFloat();
    auto* fighter = dynamic_cast<ent::FighterBase*>(monster.get());
    // Holds a plain pointer to the fighter. The follower below captures mob as well, and that
    // reference keeps the pointer valid. Without a fighter or a positive table life the bar counts
    // as full.
    auto ratio = [fighter, rowLife] { return rowLife > 0 && fighter ? fighter->life / rowLife : 1.0; };
    bar->set_value(std::min(ratio(), 1.0));
    rt::Ref<UI> self(this);
    rt::Ref<ent::Entity> mob = monster;
    game->event->waitUntil([self, bar, mob, ratio, reboss](double) {
        // Another bar has taken this one's place, or removeBossBar() has cleared it: this follower
        // ends and leaves the newer bar alone.
        if (self->bossBar != bar) return true;
        if (mob->isRemoved() || !bar->parent) {
            self->removeBossBar();
            return true;
        }
        bool locked = self->game->heroApi && self->game->heroApi->isLocked();
        rt::String lid = self->game->level ? self->game->level->id() : rt::String();
        // Waits for the hero to be free, so the bar does not show over a scene that locks him; the
        // level CapitalRunner is the exception. Once shown it stays.
        if (!bar->visible && (!locked || lid == "CapitalRunner")) bar->visible = true;
        bar->set_x(hud_object::half(self->s2d->width - bar->width));
        // With the reboss flag full life fills half of the bar. The limit of 1 covers a fighter
        // with more life than its table row.
        bar->set_value(std::min(ratio() * (reboss ? 0.5 : 1.0), 1.0));
        return false;
    });
}

void UI::removeBossBar() {
    if (!bossBar) return;
    bossBar->remove();
    bossBar = nullptr;
}

// Entering a battle fades in the grid, hides gold and power gauge, and runs onDone once no
// achievement window is open. Leaving shows the gold again and fades the grid out; the power gauge
// returns through updateEnergy().
void UI::switchTactics(rt::Callback<void()> onDone) {
    tacticsInit = onDone;
    if (game && game->get_inTactics()) {
        // The grid over the level's cells, faded in.
        auto loader = hxd::Res::get_loader();
        // The grid already there is kept, so a second call during a battle does not lay another
        // over it.
        if (game->level && game->level->root2d && !tacticsGrid && loader && loader->exists(rt::String("ui/tacticsGrid.png"))) {
            auto cell = resTile("ui/tacticsGrid.png");
            auto grid = rt::create<h2d::TileGroup>(cell);
            for (int y = 0; y < game->level->height; y++)
                for (int x = 0; x < game->level->width; x++) grid->add(x * 16, y * 16, *cell);
            game->level->root2d->addChildAt(grid, Const::LAYER_UNDER);
            grid->alpha = 0;
            tacticsGrid = grid;
            game->event->waitUntil([grid](double dt) {
                grid->alpha = std::min(0.1, grid->alpha + 0.01 * dt);
                return grid->alpha >= 0.1 || !grid->parent;
            });
        }
        goldBg->visible = false;
        if (energyBar) energyBar->root->visible = false;
        menuIcon->visible = true;
        rt::Ref<UI> self(this);
        // Runs the controller's start as it stands then: a battle ended before it (its controller
        // gone) has cleared it, and a later battle's start runs once.
        game->event->waitUntil([self](double) {
            if (self->hasAchieve()) return false;
            // Taken out and cleared before the call, so a start that sets tacticsInit again does
            // not have its new value wiped.
            auto start = std::move(self->tacticsInit);
            self->tacticsInit = nullptr;
            if (start) start();
            return true;
        });
    } else {
        goldBg->visible = true;
        if (tacticsGrid) {
            // The closure keeps the old grid while the member is cleared at once, so a new battle
            // can lay its own grid during the fade.
            auto grid = tacticsGrid;
            tacticsGrid = nullptr;
            game->event->waitUntil([grid](double dt) {
                grid->alpha -= 0.1 * dt;
                if (grid->alpha < 0) grid->remove();
                return grid->alpha < 0;
            });
        }
    }
}

// The panel slides away in the labo mode and comes back outside it. The icon is shown either way,
// as menuIconStays() keeps its place on screen.
void UI::switchLaboMode() {
    showStatus(!(game && game->get_inLaboMode()));
    menuIcon->visible = true;
}

// ---- action label, tips, countdown, Fame

void UI::setActionTip(const rt::String& text) {
    // A null text takes box, label and touch area away; the next real text builds them again.
    if (text.isNull()) {
        if (actionTip && actionTip->parent) actionTip->parent->remove();
        actionTip = nullptr;
        if (actionTipInteractive) actionTipInteractive->remove();
        actionTipInteractive = nullptr;
        return;
    }
    if (!actionTip) {
        auto b = rt::create<h2d::ScaleGrid>(resTile("ui/placeNameTag.png"), 16, 2);
        s2d->add(b, 0);
        actionTip = getText(rt::String(), b);
        actionTip->setPos(13, State::isCN() || State::isJA() ? -2 : 3);
    }
    actionTip->set_text(text);
    auto* b = dynamic_cast<h2d::ScaleGrid*>(actionTip->parent);
    // 13 pixels on either side of the text, matching the label's x within the box.
    b->set_width(actionTip->get_textWidth() + 26);
    if (!actionTipInteractive) {
        actionTipInteractive = rt::create<h2d::Interactive>(b->width, b->height * 1.4, rt::Ref<h2d::Sprite>(b));
        // Push and release both raise the same static flag, so the handler needs no reference to
        // the HUD.
        auto set = [](rt::Ref<hxd::Event>) { UI::extraAction = true; };
        actionTipInteractive->onPush = set;
        actionTipInteractive->onRelease = set;
    }
}

// Ends a tip and a countdown alike: their followers find the text without a parent or the timer
// empty, and stop. A countdown ended this way does not run its onEnd.
void UI::removeTip() {
    if (curTip) curTip->remove();
    curTip = nullptr;
    currentTimer.reset();
}

// Replaces the current tip, and a running countdown with it. A null text just removes it; an
// unknown kind throws after taking its half-built text away again.
void UI::setTip(const rt::String& text, const rt::String& kind) {
    removeTip();
    if (text.isNull()) return;
    auto font = hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String("extra/font/timer.fnt"))->toFont();
    auto t = rt::create<h2d::Text>(font);
    s2d->add(t, 0);
    t->set_text(text);
    t->setPos(width - t->get_textWidth() - 6, 6);
    // Room kept to the right of the text, where the icon goes. For "child" at width 320 with a
    // 40-pixel text the text stands at 258 and the 12-pixel icon from 301 to 313.
    int margin = 6;
    rt::Ref<h2d::Tile> ico;
    int icoY = 0, extra = 0;
    if (kind.isNull()) {
    } else if (kind == "child") {
        ico = sheet(0, 376, 12, 11), icoY = 2, margin = 22;
    } else if (kind == "evil") {
        ico = sheet(0, 607, 14, 15), margin = 28, extra = 4;
    } else if (kind == "ghost") {
        ico = sheet(0, 590, 13, 14), margin = 22;
    } else if (kind == "library") {
        ico = sheet(0, 392, 11, 15), margin = 20;
    } else if (kind == "vq") {
        ico = sheet(0, 574, 18, 14), icoY = 1, margin = 28, extra = 4;
    } else {
        t->remove();
        rt::throwError(rt::Value(rt::String("TODO")));
    }
    if (ico) {
        auto b = rt::create<h2d::Bitmap>(ico, t);
        b->setPos(t->get_textWidth() + 3 + extra, icoY);
    }
    curTip = t;
    rt::Ref<UI> self(this);
    auto follow = [self, t, margin](double) {
        if (!t->parent) return true;
        t->set_x(self->s2d->width - t->get_textWidth() - margin);
        return false;
    };
    // Called once directly so that the text stands in its place before the first step of the event
    // queue.
    follow(0);
    game->event->waitUntil(follow);
}

// Shows a countdown in the tip's place and calls onEnd when it runs out. currentTimer is in
// minutes; updateEnergy() also reads it as the sign that a countdown is under way.
void UI::startTimer(rt::Callback<void()> onEnd, double minutes) {
    removeTip();
    currentTimer = minutes;
    auto font = hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String("extra/font/timer.fnt"))->toFont();
    auto t = rt::create<h2d::Text>(font);
    s2d->add(t, 0);
    bool pirate = game->level && game->level->id() == "PirateHideout";
    auto b = rt::create<h2d::Bitmap>(pirate ? sheet(0, 344, 14, 14) : sheet(0, 360, 13, 14), t);
    b->setPos(-18, 1);
    curTip = t;
    rt::Ref<UI> self(this);
    game->event->waitUntil([self, t, onEnd](double dt) {
        if (!t->parent || !self->currentTimer) return true;
        // dt / 3600 turns sixtieths of a second into minutes. The countdown stands still while the
        // hero is locked.
        if (!(self->game->heroApi && self->game->heroApi->isLocked())) *self->currentTimer -= dt / 3600;
        if (*self->currentTimer > 0) {
            // Whole seconds, rounded down: 1.5 minutes is 90 and shows "01:30".
            int s = rt::clampToInt(std::floor(*self->currentTimer * 60));
            t->set_text(hud_object::two(s / 60) + rt::String(":") + hud_object::two(s % 60));
            t->setPos((self->s2d->width - t->scaleX * t->get_textWidth()) * 0.5, 6);
            return false;
        }
        // Removed before onEnd runs, since onEnd may set a new tip or countdown that this call
        // would otherwise take away.
        self->removeTip();
        if (onEnd) onEnd();
        return true;
    });
}

// Hands out the waiting Fame, then holds onDone back until none waits and the battle's life bar is
// gone, plus the delay. If the battle's controller has gone meanwhile, onDone is not called.
void UI::playFame(rt::Callback<void()> onDone, double delay) {
    rt::Ref<UI> self(this);
    game->event->wait(0.5, [self, onDone, delay] {
        self->addFame();
        self->game->event->waitUntil([self, onDone, delay](double) {
            if (!self->game->tacticsIA) return true;
            if (self->nbFameEnAttente > 0) return false;
            auto& bars = self->game->tacticsIA->tacticsLifeBar;
            if (bars && bars->isVisible()) return false;
            self->game->event->wait(delay, [onDone] {
                if (onDone) onDone();
            });
            return true;
        });
    });
}

// Splits the waiting Fame into lots of up to 5, each with its own shake and sound at a random
// moment: 12 makes 5, 5 and 2. The total itself is credited at once and does not depend on those
// effects.
void UI::addFame() {
    State* st = game->state.get();
    while (nbFameEnAttente > 0) {
        int32_t n = std::min(nbFameEnAttente, 5);
        nbFameEnAttente -= n;
        if (!st->tacticsTroups) st->tacticsTroups = Troops{};
        st->tacticsTroups->Fame += n;
        fame->set_value(st->tacticsTroups->Fame);
        rt::Ref<UI> self(this);
        game->event->wait(Game::random ? Game::random() : 0.5, [self] { self->sendFame(); });
    }
}

void UI::sendFame() {
    windowFame->visible = true;
    hud_object::playSound("sfxBank/tactics/pick_fame.wav");
    double y0 = windowFame->y;
    auto counter = rt::create<rt::Cell<int>>();
    rt::Ref<UI> self(this);
    // Shakes the panel for 11 steps by -2 to 2 pixels around its height, then puts it back on the
    // twelfth.
    game->event->waitUntil([self, y0, counter](double) {
        if (counter->value++ > 10) {
            self->windowFame->y = y0;
            return true;
        }
        self->windowFame->y = y0 + int((Game::random ? Game::random() : 0.5) * 5) - 2;
        if (self->nbFameEnAttente <= 0)
            self->game->event->wait(1, [self] {
                self->windowFame->visible = false;
                self->addingFame = false;
            });
        else
            self->game->event->wait(0.05, [self] { self->addingFame = false; });
        return false;
    });
}

bool UI::hasAchieve() const {
    for (auto& w : windows)
        if (hud_object::isClass(w.get(), "ui.Achieve")) return true;
    return false;
}

// Ends achievement windows through their own "skip", called by name, and so also lets the start
// waiting in switchTactics() go ahead. A copy is walked because a skipped window may leave the
// list.
void UI::hideAchieve() {
    std::vector<rt::Ref<Window>> copy = windows;
    for (auto& w : copy)
        if (hud_object::isClass(w.get(), "ui.Achieve")) {
                rt::Value out;
                rt::call(rt::Value(w), rt::String("skip"), {}, out);
            }
}

// ---- texts, icons, boxes

rt::Ref<h2d::Font> UI::getFont() { return FontManager::get_InGameUIFont(); }

// Without a font the text gets the HUD's own, with dark colour, tight lines and a shadow; with one
// it is plain white. Without a parent it goes straight into the scene.
rt::Ref<h2d::HtmlText> UI::getText(const rt::String& text, rt::Ref<h2d::Sprite> parent, rt::Ref<h2d::Font> font) {
    bool own = !font;
    auto t = rt::create<h2d::HtmlText>(own ? getFont() : font);
    if (parent)
        parent->addChild(t);
    else
        s2d->addChild(t);
    if (own) {
        t->set_textColor(0x4B3129);
        t->set_lineSpacing(-1);
        t->dropShadow = h2d::Text::DropShadow{1, 1, 0xD4B898, 1};
    } else {
        t->set_textColor(0xFFFFFF);
    }
    // A plain pointer: the texts live in the HUD's scene or in windows, which go before the HUD.
    UI* hud = this;
    // Set before the text, as pictures named in the text are looked up through it.
    t->loadImage = [hud](rt::String ref) { return hud->loadImage(ref); };
    if (!text.isNull()) t->set_text(text);
    return t;
}

// The icon is a child of the text and sits at a negative x, to its left, so the two move together.
rt::Ref<h2d::HtmlText> UI::getTextIco(const Icon& icon, const rt::String& text, rt::Ref<h2d::Sprite> parent,
                                      rt::Ref<h2d::Font> font) {
    auto t = getText(text, parent, font);
    t->y = State::isJA() || State::isCN() ? 5 : 0;
    getIcon(icon, t);
    return t;
}

rt::Ref<h2d::Bitmap> UI::getIcon(const Icon& icon, rt::Ref<h2d::Sprite> parent) {
    bool asia = State::isJA() || State::isCN();
    rt::Ref<h2d::Tile> t;
    double x = -9, y = asia ? 6 : 1;
    switch (icon.kind) {
    case Icon::Gold: t = sheet(0, 199, 7, 7), x = -8, y = 1; break;
    case Icon::Level: t = sheet(0, 227, 9, 6), x = -9, y = 2; break;
    case Icon::Empty: t = h2d::Tile::fromColor(0, 0, 0, 0), x = 0, y = 0; break;
    case Icon::Item: t = loadImage(rt::String("item/") + icon.item), x = -16, y = asia ? 0 : -5; break;
    // The icon's enum value is its place in a strip of 8 x 8 pictures: value 3 starts at x 24.
    // Reordering the enum changes the pictures.
    default: t = resTile("ui/icons.png")->sub(8 * icon.kind, 0, 8, 8); break;
    }
    auto b = rt::create<h2d::Bitmap>(t, parent);
    b->setPos(x, y);
    return b;
}

// Resolves a reference of the form "group/name" to a picture. An unknown group gives null, while
// an unknown icon name throws.
rt::Ref<h2d::Tile> UI::loadImage(const rt::String& ref) {
    auto parts = ref.split(rt::String("/"));
    rt::String first = parts.empty() ? rt::String() : parts[0];
    rt::String second = parts.size() > 1 ? parts[1] : rt::String();
    if (first == "ally") {
        int x = rt::get(rt::get(hud_object::row(Data::npc, second), rt::String("icon")), rt::String("x")).toInt();
        return resTile("ui/teamIcon.png")->sub(10 * x, 0, 10, 10);
    }
    if (first == "gold") return getIcon(Icon(Icon::Gold))->tile;
    if (first == "ico") {
        Icon i;
        if (!Icon::byName(second, i)) rt::throwError(rt::Value(rt::String("Unknown enum constructor ui.Icon.") + second));
        // Cloned because the offsets are changed next, which must not reach other users of the
        // same tile.
        auto t = getIcon(i)->tile->clone();
        t->dx = 1, t->dy = 1;
        return t;
    }
    if (first == "item") {
        rt::Value icon = rt::get(Data::itemRow(second), rt::String("icon"));
        int y = icon.isNull() ? 0 : rt::get(icon, rt::String("y")).toInt();
        // Items lie in one column of 16-pixel cells: an icon y of 2 starts at 32. An item without
        // an icon takes the first cell.
        return resTile("extra/items.png")->sub(0, 16 * y, 16, 16, 0, 2);
    }
    if (first == "level") return getIcon(Icon(Icon::Level))->tile;
    if (first == "res") {
        // The rest of the reference is the path, with its slashes put back: "res/ui/a.png" loads
        // "ui/a.png".
        std::vector<rt::String> rest(parts.begin() + 1, parts.end());
        rt::String path;
        for (size_t i = 0; i < rest.size(); i++) path = i ? path + rt::String("/") + rest[i] : rest[i];
        // A text naming a missing picture shows none there instead of failing the window showing it.
        try {
            return rt::fromValue<rt::Ref<h2d::Tile>>(hxd::Res::load(path)->toTile());
        } catch (const rt::Error& e) {
            // Errors other than a missing file are passed on.
            if (!e.as<hxd::fs::NotFound>()) throw;
            rt::trace(rt::Value(rt::String("Missing image ") + path));
            return nullptr;
        }
    }
    return nullptr;
}

rt::Ref<h2d::ScaleGrid> UI::box(int w, int h, rt::Ref<h2d::Sprite> parent) {
    auto g = rt::create<h2d::ScaleGrid>(resTile("ui/dialog.png"), 4, 4);
    if (parent)
        parent->addChild(g);
    else
        s2d->addChild(g);
    g->set_width(w);
    g->set_height(h);
    return g;
}

// Makes an area answer to one finger at a time through a cell both handlers share, with -1 for
// none. A repeated push of the held finger is ignored. A second finger takes the area over and
// runs onPush again; the first one's release then does nothing. Events without a finger id are
// ignored on push.
void UI::fingerRule(h2d::Interactive& area, rt::Callback<void()> onPush, rt::Callback<void()> onRelease) {
    auto finger = rt::create<rt::Cell<int64_t>>();
    finger->value = -1;
    area.onPush = [finger, onPush](rt::Ref<hxd::Event> e) {
        if (!e || e->fingerId == -1 || e->fingerId == finger->value) return;
        finger->value = e->fingerId;
        if (onPush) onPush();
    };
    area.onRelease = [finger, onRelease](rt::Ref<hxd::Event> e) {
        if (!e || e->fingerId != finger->value) return;
        finger->value = -1;
        if (onRelease) onRelease();
    };
}

// Gives null without a team or with an index out of range, so init() puts an empty tile in its
// place. An ally key without a picture here throws, so a new ally needs its line.
rt::Ref<h2d::Tile> UI::getAllyIcon() {
    State* st = game ? game->state.get() : nullptr;
    if (!st || st->currentAlly < 0 || size_t(st->currentAlly) >= st->team.size()) return nullptr;
    const rt::String& k = st->team[size_t(st->currentAlly)].k;
    if (k == "Deza") return sheet(0, 158, 12, 11);
    if (k == "Hero") return sheet(0, 523, 12, 12);
    if (k == "Vadid") return sheet(0, 171, 14, 12, -1, -1);
    if (k == "Rariza") return sheet(0, 185, 14, 11, -1, 0);
    if (k == "Fairy") return sheet(0, 625, 12, 11);
    rt::throwError(rt::Value(rt::String("assert")));
    return nullptr;
}

}  // namespace ui
