// The script API's staged effects: they start, leave per-update callbacks on the game's queue and
// stop by themselves. The alarm (siren and red overlay), the laboratory's blinking lights, electric
// floors, the cannon flight over the world map, the prequel bars, the pixel switch, and the ending
// bars with their credits line.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/PixelateShader.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/SceneView.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Layers.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h2d/filter/Shader.h"
#include "h3d/Engine.h"
#include "h3d/Vector.h"
#include "h3d/scene/Scene.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/ScriptApi.h"
#include "logic/ScriptGlobals.h"
#include "map/Level.h"
#include "map/ZLevel2d.h"
#include "map/fx/Composite.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Map.h"
#include "rt/Number.h"
#include "ui/UI.h"

namespace logic {

using rt::String;
using rt::Value;
using Args = ScriptGlobals::Args;

namespace script_staged {
namespace {

using script_api::gameOf;
rt::Ref<hxd::res::Sound> sound(const char* path) { return hxd::Res::get_loader()->loadCache<hxd::res::Sound>(String(path)); }
rt::Ref<h2d::Tile> image(const char* path) { return hxd::Res::load(String(path))->toTile().as<h2d::Tile>(); }

// The script data record, made when the game has none.
rt::Ref<rt::Anon> scriptData(Game& g) {
    auto d = g.scriptData.as<rt::Anon>();
    if (!d) {
        d = rt::create<rt::Anon>();
        g.scriptData = Value(d);
    }
    return d;
}

// The render engine's size in pixels (the screen's when there is no engine).
std::pair<int, int> engineSize() {
    if (auto& e = h3d::Engine::CURRENT) return {e->width, e->height};
    return {Game::screenWidth(), Game::screenHeight()};
}

map::fx::Composite* composite(Game& g) {
    auto* s3d = dynamic_cast<h3d::scene::Scene*>(g.s3d.get());
    return s3d ? dynamic_cast<map::fx::Composite*>(s3d->renderer.get()) : nullptr;
}

// One set of ending bars: their scene, the shared black tile, the lower bar and the closed flag.
struct Bars {
    rt::Ref<h2d::Scene> scene;
    rt::Ref<h2d::Tile> tile;
    rt::Ref<h2d::Bitmap> top, bottom;
    bool closed = false;
    void drop(Game& g) {
        if (g.view) g.view->removePass(hxd::IRef<hxd::AppScene>(scene.get()));
        scene->dispose();
    }
};

}  // namespace
}  // namespace script_staged


// ---- the alarm ----

// The siren sounds at once and every 130 steps; the overlay pulses between alpha 0 and 0.5 until
// alertStop or the end of the duration. The siren's callback is registered first: on the update
// after alertStop it sees the request before the overlay's clears it.
Value ScriptGlobals::alert(Args a) {
    Game& g = script_staged::gameOf(*this, "alert");
    marqueurStopAlerte = false;
    rt::Ref<ScriptGlobals> self(this);
    auto siren = script_staged::sound("sfxBank/alert.ogg");
    g.event->waitUntil([self, siren](double dt) {
        if (self->timerAlert > 0) self->timerAlert -= dt;
        if (self->timerAlert <= 0) {
            Sfx::play(siren);
            self->timerAlert = 130;
        }
        if (!self->marqueurStopAlerte) return false;
        siren->stop();
        self->timerAlert = 0;
        return true;
    });
    auto overlay = rt::create<h2d::Bitmap>(script_staged::image("present/fx/alert.png"));
    overlay->alpha = 0;
    double w = g.sfx ? g.sfx->width : Game::screenWidth(), h = g.sfx ? g.sfx->height : Game::screenHeight();
    overlay->set_scaleX(w / 256);
    overlay->set_scaleY(h / 256);
    if (g.sfx) g.sfx->add(overlay, Const::LAYER_UI);
    double duration = script_api::num(a, 0, 0);
    auto pulse = std::make_shared<std::array<double, 2>>(std::array<double, 2>{0, 5});  // alpha in percent, step
    auto left = std::make_shared<double>(duration);
    bool endless = duration == 0;
    g.event->waitUntil([self, overlay, pulse, left, endless](double dt) {
        bool out = false;
        if (!self->marqueurStopAlerte && !endless) {
            *left -= dt / 60;
            out = *left < 0;
        }
        if (self->marqueurStopAlerte || out) {
            self->marqueurStopAlerte = false;
            overlay->remove();
            return true;
        }
        auto& [al, step] = *pulse;
        al += step * dt;
        if (al > 50) al = 50, step = -step;
        if (al < 0) al = 0, step = -step;
        overlay->alpha = al / 100;
        return false;
    });
    return Value();
}

Value ScriptGlobals::alertStop(Args a) {
    Game& g = script_staged::gameOf(*this, "alertStop");
    marqueurStopAlerte = true;
    if (!script_api::flag(a, 0, true)) return Value();
    rt::Ref<Game> game_(&g);
    g.event->wait(0.5, [game_] {
        auto* l = game_->logic.get();
        if (!l) return;
        if (l->isMusic(script_staged::sound("music/theme/boss.ogg"))) return;
        l->playMusic(script_staged::sound("music/theme/battle_intro.ogg"));
    });
    return Value();
}

// ---- the laboratory's lights ----

// Dark for 300 steps, then light for 300 and dark for 150 in turn, each change after 20 steps of
// flicker; only while the level is "Labo".
Value ScriptGlobals::startLightBlink(Args) {
    Game& g = script_staged::gameOf(*this, "startLightBlink");
    auto data = script_staged::scriptData(g);
    data->set(String("light"), Value(false));
    marqueurStopLightBlink = false;
    if (g.env) g.env->brightness = -0.5;
    struct Blink {
        double timer = 0, period = 300, speed = 1;
    };
    auto b = std::make_shared<Blink>();
    rt::Ref<ScriptGlobals> self(this);
    rt::Ref<Game> game_(&g);
    g.event->waitUntil([self, game_, b, data](double dt) {
        Game& g = *game_;
        if (!g.level || g.level->id() != String("Labo")) return true;
        double& bright = g.env->brightness;
        if (self->marqueurStopLightBlink) {
            self->marqueurStopLightBlink = false;
            data->set(String("light"), Value(true));
            bright = 0;
            return true;
        }
        b->timer += b->speed * dt;
        bool light = data->get(String("light")).isTrue();
        if (b->timer > b->period) {
            bright = light ? -0.5 : 0;
            b->timer = 0;
            light = !light;
            data->set(String("light"), Value(light));
            b->period = light ? 300 : 150;
        } else if (b->timer > b->period - 20) {
            bright = bright == 0 ? -0.5 : 0;
        }
        return false;
    });
    return Value();
}

Value ScriptGlobals::endLightBlink(Args) {
    marqueurStopLightBlink = true;
    return Value();
}

// ---- electric floors ----

Value ScriptGlobals::startElectric(Args a) {
    Game& g = script_staged::gameOf(*this, "startElectric");
    auto data = script_staged::scriptData(g);
    Value zones = script_api::arg(a, 0);
    data->set(String("zoneElectric"), zones);
    data->set(String("electric"), Value(true));
    auto list = zones.as<rt::Array>();
    if (!list) return Value();
    for (auto& z : list->items) {
        auto tile = script_staged::image("present/fx/electric1.png");
        auto anim = rt::create<h2d::Anim>(tile->split(3), 8.0);
        anim->setPos(rt::getField(z, String("x")).toInt() * 16, rt::getField(z, String("y")).toInt() * 16);
        if (g.level && g.level->root2d) g.level->root2d->add(anim, Const::LAYER_HERO - 1);
        tabElectrics->push(Value(anim));
    }
    return Value();
}

// The animations leave their parents; the list keeps them, so a second call removes nothing new.
Value ScriptGlobals::stopElectric(Args) {
    Game& g = script_staged::gameOf(*this, "stopElectric");
    script_staged::scriptData(g)->set(String("electric"), Value(false));
    for (auto& v : tabElectrics->items)
        if (auto anim = v.as<h2d::Anim>()) anim->remove();
    return Value();
}

// ---- the cannon flight ----

// The hero flies from `from` to `to` while the map shrinks towards mid-flight and grows back;
// the landing is level "Glitch" of the future at anchor "start".
Value ScriptGlobals::canonFX(Args a) {
    Game& g = script_staged::gameOf(*this, "canonFX");
    if (!g.hero || !g.hero->sprite || !g.level) rt::throwError("canonFX needs a hero and a level");
    if (g.heroApi) g.heroApi->setLock(true);
    Sfx::play(script_staged::sound("sfxBank/rtc/canonMap.wav"));
    if (auto* l2 = dynamic_cast<map::ZLevel2d*>(g.level.get()); l2 && l2->pixelGrid) l2->pixelGrid->set_visible(false);
    Value from = script_api::arg(a, 0), to = script_api::arg(a, 1);
    double fx = rt::getField(from, String("x")).toFloat(), fy = rt::getField(from, String("y")).toFloat();
    double dx = rt::getField(to, String("x")).toFloat() - fx, dy = rt::getField(to, String("y")).toFloat() - fy;
    double dist = std::sqrt(dx * dx + dy * dy);
    double ux = dist > 0 ? dx / dist : 0, uy = dist > 0 ? dy / dist : 0;
    auto t = std::make_shared<double>(0);
    rt::Ref<Game> game_(&g);
    g.event->waitUntil([game_, t, fx, fy, ux, uy, dist](double dt) {
        Game& g = *game_;
        *t += dt * 0.003;
        if (*t > 0.5) *t += (*t - 0.5) * 0.01 * dt;
        auto hero = g.hero;
        if (!hero || !hero->sprite || !g.level) return true;
        hero->sprite->set_x(fx + ux * dist * *t);
        hero->sprite->set_y(fy + uy * dist * *t);
        double scale = 2.5 - 2 * std::sin(M_PI * *t);
        Sprite::PlayOptions o;
        o.loop = true;
        o.speed = 2 * std::sqrt(scale);
        hero->play(String("canon"), o);
        if (g.level->root2d) g.level->root2d->setScale(scale);
        hero->sprite->setScale(1 / scale);
        if (*t <= 1) return false;
        auto land = [game_] {
            Game& g = *game_;
            if (!g.state) return;
            g.state->currentLevel = String("Glitch");
            g.state->currentTime = 2;
            g.state->startAnchor = String("start");
            if (g.hero && g.hero->sprite) g.state->heroDir = g.hero->sprite->dir;
            g.state->heroX = -1.0;
            g.state->heroY = -1.0;
            g.changeLevel();
        };
        if (g.env) g.env->goto_(String("bright"), 0.5, land);
        else land();
        return true;
    });
    return Value();
}

// ---- the prequel bars ----

// Two bars leave a 22-pixel strip around the hero's feet; the watcher reads the stage anew each
// update and holds back the moves and the menu that the stage does not allow yet.
Value ScriptGlobals::initPrequel(Args a) {
    Game& g = script_staged::gameOf(*this, "initPrequel");
    if (!g.hero || !g.hero->sprite || !g.level || !g.level->root2d) rt::throwError("initPrequel needs a hero and a level");
    Value opts = script_api::arg(a, 0);
    auto tile = h2d::Tile::fromColor(0x001F00, 1000, 1000);
    auto upper = rt::create<h2d::Bitmap>(tile), lower = rt::create<h2d::Bitmap>(tile);
    g.level->root2d->add(upper, 5);
    g.level->root2d->add(lower, 5);
    double hx = g.hero->sprite->x, hy = g.hero->sprite->y;
    upper->set_x(hx * 16 - 200);
    lower->set_x(hx * 16 - 200);
    lower->set_y(std::trunc(hy * 16) + 2);
    upper->set_y(std::trunc(hy * 16) - 20 - 1000);
    auto bars = std::make_shared<std::pair<rt::Ref<h2d::Bitmap>, rt::Ref<h2d::Bitmap>>>(upper, lower);
    rt::Ref<Game> game_(&g);
    g.event->waitUntil([game_, opts, bars](double dt) {
        Game& g = *game_;
        int32_t s = rt::getField(opts, String("s")).toInt();
        if (s == 5) return true;
        if (s == 3 && bars->first) {
            bars->first->set_y(bars->first->y - dt);
            bars->second->set_y(bars->second->y + dt);
            double sh = g.sfx ? g.sfx->height : Game::screenHeight();
            double hy = g.hero && g.hero->sprite ? g.hero->sprite->y : 0;
            if (bars->second->y > hy * 16 + sh * 0.5) {
                bars->first->remove();
                bars->second->remove();
                bars->first = bars->second = nullptr;
            }
        }
        if (Keys* k = g.keys.get()) {
            if (s <= 1) k->pressed.yAxis = k->down.yAxis = 0;
            if (s == 0 && k->down.xAxis < 0) k->pressed.xAxis = k->down.xAxis = 0;
            k->pressed.menu = k->pressed.cancel = false;
        }
        return false;
    });
    return Value();
}

// ---- the pixel switch ----

// Blocks grow to 8 screen pixels and shrink again over about 63 steps; no filter is left behind.
Value ScriptGlobals::a_fxTimeSwitch(Args a) {
    Game& g = script_staged::gameOf(*this, "fxTimeSwitch");
    Value k = script_api::arg(a, 0);
    auto shader = rt::create<ent::active::PixelateShader>();
    double W = std::max(1.0, g.sfx ? double(g.sfx->width) : double(Game::screenWidth()));
    double H = std::max(1.0, g.sfx ? double(g.sfx->height) : double(Game::screenHeight()));
    int ew = script_staged::engineSize().first, eh = script_staged::engineSize().second;
    shader->pixelSize = rt::create<h3d::Vector>(1 / W, 1 / H, 0, 1);
    shader->screenPixel = rt::create<h3d::Vector>(1.0 / std::max(1, ew), 1.0 / std::max(1, eh), 0, 1);
    auto filter = rt::create<h2d::filter::Shader>(shader, String("texture"));
    filter->nearest = true;
    if (auto* c = script_staged::composite(g)) c->colorFilter = filter;
    if (g.sfx) g.sfx->set_filter(filter);
    auto t = std::make_shared<double>(0);
    rt::Ref<Game> game_(&g);
    g.event->waitUntil([game_, shader, t, W, H, k](double dt) {
        *t += 0.05 * dt;
        double s = std::sin(*t);
        shader->pixelSize = rt::create<h3d::Vector>(std::ceil(s * 8 / W * 1024 + 1e-8) / 1024,
                                                    std::ceil(s * 8192 / H + 1e-8) / 1024, 0, 1);
        if (*t <= M_PI) return false;
        if (game_->sfx) game_->sfx->set_filter(nullptr);
        if (auto* c = script_staged::composite(*game_)) c->colorFilter = nullptr;
        script_api::callK(k);
        return true;
    });
    return Value();
}

// ---- the ending bars and the credits ----

// Two black bars a tenth of the screen high (a fifth when tall) in a scene of their own, the
// credits line in the lower one; the HUD's status panels are away while they stand. A resize
// rebuilds them once per size, carrying the credits over.
Value ScriptGlobals::initEndingBars(Args a) {
    Game& g = script_staged::gameOf(*this, "initEndingBars");
    bool tall = script_api::flag(a, 0);
    auto bars = std::make_shared<script_staged::Bars>();
    bars->scene = rt::create<h2d::Scene>();
    if (g.view) g.view->addPass(hxd::IRef<hxd::AppScene>(bars->scene.get()));
    int W = script_staged::engineSize().first, H = script_staged::engineSize().second;
    int barH = rt::clampToInt(std::ceil(H * (tall ? 0.2 : 0.1)));
    bars->tile = h2d::Tile::fromColor(0x000000, W, barH);
    bars->top = rt::create<h2d::Bitmap>(bars->tile);
    bars->bottom = rt::create<h2d::Bitmap>(bars->tile);
    if (Game::TOUCH && g.input) g.input->setInputState(InputState::ENDING);
    // The HUD's status panels leave at once: the top bar would cut them across.
    if (g.ui) g.ui->hideStatusAtOnce();
    rt::Ref<h2d::HtmlText> old = credits;
    auto font = hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(String("extra/font/Verdana32.fnt"))->toFont();
    credits = rt::create<h2d::HtmlText>(font, bars->bottom);
    credits->smooth = true;
    if (old) {
        credits->set_text(old->text);
        credits->set_x(old->x);
    }
    // On a small screen a line of the font is taller than the bar: the line shrinks to fit in it,
    // so that no letter is cut at the screen's edge.
    double lineH = font->lineHeight > 0 ? font->lineHeight : font->size;
    double fit = lineH > 0 ? std::min(1.0, barH * 0.9 / lineH) : 1.0;
    credits->setScale(fit);
    credits->set_y(fit < 1 ? (barH - lineH * fit) * 0.5 : (barH - credits->get_textHeight()) * 0.3);
    bars->scene->add(bars->top, 10);
    bars->scene->add(bars->bottom, 10);
    bars->bottom->set_y(H - barH);
    rt::Ref<Game> game_(&g);
    closeEnding = rt::fn([game_, bars](Value onDone) {
        bars->closed = true;
        auto t = std::make_shared<double>(0);
        game_->event->waitUntil([game_, bars, t, onDone](double dt) {
            *t += 2 * dt;
            int H = script_staged::engineSize().second;
            while (*t > 1) {
                bars->tile->scaleToSize(bars->tile->width, bars->tile->height + 1);
                bars->bottom->set_y(bars->bottom->y - 1);
                *t -= 1;
                if (H < bars->tile->height * 2) {
                    if (game_->ui) game_->ui->showStatus(true);
                    if (auto f = onDone.as<rt::Function>()) f->call({});
                    bars->drop(*game_);
                    return true;
                }
            }
            return false;
        });
        return Value();
    });
    rt::Ref<ScriptGlobals> self(this);
    g.event->waitUntil([self, game_, bars, W, H, tall](double) {
        if (bars->closed) return true;
        auto [w, h] = script_staged::engineSize();
        if (w == W && h == H) return false;
        bars->drop(*game_);
        Value t(tall);
        self->initEndingBars(std::span<const Value>(&t, 1));
        return true;
    });
    return Value();
}

// Each line fades in over 20 steps, holds 2 seconds (0.5 for an empty line, 0.5 less for a grey
// line starting with a tab, 2 more for the last one) and fades out; an empty line goes first.
Value ScriptGlobals::setCredits(Args a) {
    if (!credits) rt::throwError("Null access");
    Game& g = script_staged::gameOf(*this, "setCredits");
    std::string text = script_api::str(a, 0).utf8();
    size_t b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
    text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    auto lines = std::make_shared<std::vector<std::string>>();
    lines->push_back("");
    for (size_t p = 0;;) {
        size_t n = text.find('\n', p);
        lines->push_back(text.substr(p, n == std::string::npos ? std::string::npos : n - p));
        if (n == std::string::npos) break;
        p = n + 1;
    }
    rt::Ref<h2d::HtmlText> line = credits;
    line->alpha = 0;
    rt::Ref<Game> game_(&g);
    // The chain holds itself only through its pending callbacks.
    auto next = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weak = next;
    *next = [game_, line, lines, weak] {
        if (lines->empty()) {
            line->set_text(String(""));
            return;
        }
        std::string l = lines->front();
        lines->erase(lines->begin());
        double hold = l.empty() ? 0.5 : 2;
        if (lines->empty()) hold += 2;
        if (!l.empty() && l[0] == '\t') {
            l = "<font color='#aaaaaa'>" + l.substr(1) + "</font>";
            hold -= 0.5;
        }
        line->set_text(String(l.c_str()));
        line->set_x((script_staged::engineSize().first - line->get_textWidth() * line->scaleX) * 0.5);
        auto speed = std::make_shared<double>(0.05);
        game_->event->wait(hold, [speed] { *speed = -*speed; });
        auto self = weak.lock();
        game_->event->waitUntil([line, speed, self](double dt) {
            line->alpha = std::min(1.0, line->alpha + *speed * dt);
            if (line->alpha >= 0) return false;
            line->alpha = 0;
            if (self && *self) (*self)();
            return true;
        });
    };
    (*next)();
    return Value();
}

Value ScriptGlobals::a_closeEndingBars(Args a) {
    if (!closeEnding) rt::throwError("Null access");
    Value k = script_api::arg(a, 0);
    rt::Ref<Game> game_ = game;
    // The pad comes back (and to the front) before the script goes on: what the script shows next,
    // the ending's slideshow, is drawn over it.
    Value done(rt::fn([k, game_] {
        if (Game::TOUCH && game_ && game_->input) game_->input->setInputState(InputState::STOP_ENDING);
        script_api::callK(k);
    }));
    closeEnding->call(std::span<const Value>(&done, 1));
    return Value();
}

}  // namespace logic
