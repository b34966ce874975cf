// The slideshow window: construction and teardown, captions, the scene fade, the fitting to the
// window and the intro's three scenes. The ending's scenes are in IntroEnding.cpp, the particle
// effects in IntroEffects.cpp.
#include "ui/Intro.h"

#include <algorithm>
#include <cmath>

#include "game/DeviceInfo.h"
#include "game/Game.h"
#include "game/SceneView.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "game/Texts.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/Engine.h"
#include "h3d/shader/SinusDeform.h"
#include "hxd/BitmapData.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "logic/Logic.h"
#include "map/fx/Scene.h"
#include "rt/Array.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ui {

// Both fields count from zero and neither is derived from the other. Scene 0 uses two caption
// lines, three in German, so a show started at step 1 needs introTxtStep at 2 or 3 for its
// captions to match.
QV_REFLECT(ui::Intro, "ui.Intro") {
    b.field("step", &Intro::step);
    b.field("introTxtStep", &Intro::introTxtStep);
}

namespace intro_window {
namespace {

rt::Ref<hxd::res::Loader> loader() { return hxd::Res::get_loader(); }
rt::Ref<h2d::Tile> tile(const char* path) { return loader()->loadCache<hxd::res::Image>(rt::String(path))->toTile(); }

// The last index is inclusive, hence the + 1: " ab " gives a = 1, b = 2 and a length of 2. A
// string of blanks only gives an empty one.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace
}  // namespace intro_window


Intro::Intro() = default;
Intro::~Intro() = default;

// Scales the 1920 x 1080 design so that it covers the window, then sizes the black bars to leave a
// band 865 units high. A 1920 x 1080 window gives scale 1 and bars of ceil(107.5) = 108. A 2340 x
// 1080 one (ratio 2.17, wide) gives scale 1.21875, w = 1920, h = 887 and barHeight = 11 + 30 = 41,
// so 66 above and 26 below.
Intro::Fit Intro::fitFor(int winW, int winH) {
    Fit f{};
    double lo = std::min(winW, winH), hi = std::max(winW, winH);
    // Long side over short side, so a portrait window is judged like a landscape one; a zero side
    // counts as ratio 1.
    double ratio = lo > 0 ? hi / lo : 1;
    f.scale = std::max(winH / 1080.0, winW / 1920.0);
    f.w = rt::clampToInt(std::ceil(winW / f.scale));
    f.h = rt::clampToInt(std::ceil(winH / f.scale));
    bool wide = ratio > 1.9;
    f.barHeight = rt::clampToInt(std::ceil((f.h - 865) * 0.5)) + (wide ? 30 : 0);
    f.upHeight = wide ? f.barHeight + 25 : f.barHeight;
    f.downHeight = wide ? f.barHeight - 15 : f.barHeight;
    // In both cases the lower bar ends one unit below the screen (973 + 108 = 1081 for h = 1080),
    // so rounding leaves no gap at the edge.
    f.downY = wide ? f.h + 16 - f.barHeight : f.h + 1 - f.barHeight;
    f.captionInTop = wide;
    return f;
}

// Flattens the first two inner arrays into one list of lines. An entry that is not an array is
// skipped, but a null line becomes an empty string, so the lines after it keep their places.
std::vector<rt::String> Intro::endTextsOf(const rt::Value& args) {
    std::vector<rt::String> out;
    auto a = args.as<rt::Array>();
    if (!a) return out;
    for (int k = 0; k < std::min(2, a->length()); k++) {
        auto texts = a->get(k).as<rt::Array>();
        if (!texts) continue;
        for (auto& v : texts->items) {
            std::string s = v.isNull() ? std::string() : v.toString().utf8();
            // Turns each ellipsis character, three bytes in UTF-8, into three dots. The search
            // restarts from the front and ends because the replacement never contains the
            // character.
            for (size_t p; (p = s.find("\xE2\x80\xA6")) != std::string::npos;) s.replace(p, 3, "...");
            out.emplace_back(intro_window::trim(s));
        }
    }
    return out;
}

// Without an engine the design size is returned, which makes `fitFor` give scale 1.
int Intro::winW() const {
    auto* e = game ? dynamic_cast<h3d::Engine*>(game->engine) : nullptr;
    return e ? e->width : 1920;
}
int Intro::winH() const {
    auto* e = game ? dynamic_cast<h3d::Engine*>(game->engine) : nullptr;
    return e ? e->height : 1080;
}

// A null `args` selects the intro, anything else the ending with its texts. The scene, root and
// caption must exist before `init`, which fills them.
void Intro::construct(const rt::Value& args, rt::Callback<void()> end) {
    Window::construct();
    onEnd = std::move(end);
    ending = !args.isNull();
    if (ending) {
        endTexts = endTextsOf(args);
    } else if (game && game->logic && intro_window::loader()->exists(rt::String("music/intro.ogg"))) {
        game->logic->playMusic(intro_window::loader()->loadCache<hxd::res::Sound>(rt::String("music/intro.ogg")));
    }
    s2d = rt::create<h2d::Scene>();
    root = rt::create<h2d::Sprite>();
    s2d->add(root, 0);
    if (game && game->view) {
        // Saved before the two changes below, so that `dispose` both drops this scene and brings
        // the sfx pass back.
        passesBefore_ = game->view->passes;
        game->view->addPass(hxd::IRef<hxd::AppScene>(s2d.get()));
        if (game->sfx) game->view->removePass(hxd::IRef<hxd::AppScene>(game->sfx.get()));
    }
    curText = rt::create<h2d::Text>(FontManager::get_IntroFont());
    if (DeviceInfo::getDeviceRatio() >= 1.6) curText->setScale(1.3);
    curText->smooth = true;
    // The slideshow's own clock, for the scene cues when no music plays.
    rt::Ref<Intro> self(this);
    // dt counts sixtieths of a second, so dt / 60 adds seconds. Returning false keeps the clock
    // running until the slideshow is disposed.
    everyFrame([self](double dt) {
        self->elapsed += dt / 60;
        return false;
    });
    // Kept because `init` moves `step` on. A scene compares the two to see whether the show began
    // with it and the music has to jump there.
    initStep = step;
    init();
}

void Intro::init() {
    if (ending)
        initEnd();
    else
        initIntro();
}

// The Ref held by the waiting callback keeps the window alive until then, so `f` may capture a
// bare `this`. After disposal the callback still fires but skips `f`.
void Intro::at(double seconds, std::function<void()> f) {
    if (!game || !game->event) return;
    rt::Ref<Intro> self(this);
    game->event->wait(seconds, [self, f] {
        if (!self->disposed) f();
    });
}

// Runs `f` each frame until it returns true. Disposal is tested first, so `f` never touches a
// scene that has been torn down.
void Intro::everyFrame(std::function<bool(double)> f) {
    if (!game || !game->event) return;
    rt::Ref<Intro> self(this);
    game->event->waitUntil([self, f](double dt) { return self->disposed || f(dt); });
}

rt::Ref<h2d::Bitmap> Intro::bitmap(const char* path) { return rt::create<h2d::Bitmap>(intro_window::tile(path), root); }

// Only the pictures under `root` go; the bars with the caption and the black covers hang on `s2d`
// and stay.
void Intro::clearRoot() {
    while (root->numChildren() > 0) root->removeChild(root->getChildAt(0));
}

// Types one caption letter by letter while it fades in. A rate of 0.3 characters per sixtieth of a
// second is 18 per second, so a line of 90 takes about five seconds.
void Intro::makeText(const rt::String& text) {
    curText->alpha = 0;
    fullText = text.isNull() ? rt::String("NULL?") : text;
    curText->set_text(fullText);
    curText->set_x((rt::clampToInt(std::ceil(winW() / s2d->scaleX)) - int(curText->scaleX * curText->get_textWidth())) >> 1);
    curText->set_text(rt::String(""));
    // The previous caption's callback holds its own Ref to the old voice and stops it when it sees
    // the new caption number.
    voice_ = nullptr;
    if (ending && intro_window::loader()->exists(rt::String("sfxBank/voices/sceres.wav")))
        voice_ = Sfx::play(intro_window::loader()->loadCache<hxd::res::Sound>(rt::String("sfxBank/voices/sceres.wav")), nullptr, 1, true);
    auto f = std::make_shared<double>(0);
    auto n = std::make_shared<int>(0);
    rt::Ref<Intro> self(this);
    rt::String line = fullText;
    rt::Ref<hxd::snd::Channel> voice = voice_;
    // The number taken here is this caption's claim on the text object; any later increment makes
    // the callback below give up.
    int32_t caption = ++caption_;
    everyFrame([self, f, n, line, voice, caption](double dt) {
        // A newer caption, or a new scene of the intro, took the line over.
        if (self->caption_ != caption) {
            if (voice) voice->stop();
            return true;
        }
        auto& t = *self->curText;
        t.alpha = std::min(1.0, t.alpha + 0.03 * dt);
        *f += 0.3 * dt;
        // The text is set again only when a whole new letter is due. After a long frame `n` jumps
        // straight to the current count, so several letters can appear at once.
        if (*f >= *n + 1) {
            *n = int(*f);
            t.set_text(line.substr(0, *n));
            if (*n >= line.length()) {
                if (voice) voice->stop();
                return true;
            }
        }
        return false;
    });
}

// Raising the number ends a typing callback that still runs, which would otherwise write its line
// back on the next frame.
void Intro::clearText() {
    caption_++;
    fullText = rt::String("");
    curText->set_text(fullText);
    curText->alpha = 0;
}

// Fades the caption out in about 34 frames. It stops as soon as `step` changes, so a fade begun in
// one scene cannot dim the captions of the next.
void Intro::hideText() {
    int32_t s = step;
    rt::Ref<Intro> self(this);
    everyFrame([self, s](double dt) {
        if (self->step != s) return true;
        self->curText->alpha -= 0.03 * dt;
        if (self->curText->alpha < 0) {
            self->curText->alpha = 0;
            return true;
        }
        return false;
    });
}

// Darkens the screen in about 50 frames, builds the next scene while it is fully black, then
// lightens again.
void Intro::fadeNext() {
    auto black = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0, 10000, 10000));
    s2d->add(black, 10);
    black->alpha = 0;
    auto d = std::make_shared<double>(1);
    rt::Ref<Intro> self(this);
    everyFrame([self, black, d](double dt) {
        black->alpha += 0.02 * dt * *d;
        if (black->alpha > 1) {
            *d = -1;
            // Set to exactly 1 so that the next frame falls below it and `init` is not run a
            // second time. If `init` disposes the slideshow, `everyFrame` ends this callback.
            black->alpha = 1;
            self->init();
        } else if (black->alpha <= 0) {
            black->remove();
            return true;
        }
        return false;
    });
}

double Intro::getPosition() {
    auto music = game && game->logic ? game->logic->currentMusic : nullptr;
    if (music) return music->position;
    // No music: the time since the slideshow began, moved as the music would be.
    return elapsed + positionOffset_;
}

// With no music the clock itself is left alone and only an offset is stored: at elapsed = 2, a
// jump to 30.1 stores 28.1, and `getPosition` then gives 30.1.
void Intro::setPosition(double t) {
    auto music = game && game->logic ? game->logic->currentMusic : nullptr;
    if (music)
        music->set_position(t);
    else
        positionOffset_ = t - elapsed;
}

// Polls the position instead of using a timer, so the change of scene follows the music even if
// the game's clock lags behind it.
void Intro::waitMusic(double t) {
    rt::Ref<Intro> self(this);
    everyFrame([self, t](double) {
        if (self->getPosition() < t) return false;
        self->fadeNext();
        return true;
    });
}

// `root` sits at the middle of the screen, so a centred picture 1920 wide gets x = -960. With
// `bottom` the lower edge lands at 433, half of the 865 band rounded up. Positions are absolute:
// offsets must be added after this call.
void Intro::center(bool bottom) {
    for (auto& c : root->children) {
        auto* b = dynamic_cast<h2d::Bitmap*>(c.get());
        if (!b || !b->tile) continue;
        b->set_x(-(b->tile->width >> 1));
        b->set_y(bottom ? 433 - b->tile->height : -(b->tile->height >> 1));
        b->smooth = true;
    }
}

// Lays everything out for the current window size; does nothing until `construct` has made the
// scene. Each scene also ends with it.
void Intro::onResize() {
    if (!s2d) return;
    Fit f = fitFor(winW(), winH());
    s2d->setScale(f.scale);
    w = f.w;
    h = f.h;
    root->setPos(w >> 1, h >> 1);
    barHeight = f.barHeight;
    // The bars are rebuilt because their size is part of their tile. Both are made together, so
    // testing `up` covers `down` too.
    if (up) {
        up->remove();
        down->remove();
    }
    up = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0, w, f.upHeight));
    down = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0, w, std::max(1, f.downHeight)));
    (f.captionInTop ? up : down)->addChild(curText);
    s2d->add(up, 10);
    s2d->add(down, 10);
    down->set_y(f.downY);
    // A caption may be half typed. It is measured with its full text and then put back as it was,
    // so it does not shift while typing goes on.
    rt::String shown = curText->text;
    curText->set_text(fullText);
    curText->set_x((w - curText->get_textWidth()) >> 1);
    curText->set_y(((f.captionInTop ? barHeight + 15 : barHeight) - curText->get_textHeight()) >> 1);
    curText->set_text(shown);
}

// The flag is raised first: a second call returns at once, and pending `at` and `everyFrame`
// callbacks do nothing more.
void Intro::dispose() {
    if (disposed) return;
    disposed = true;
    if (voice_) voice_->stop();
    voice_ = nullptr;
    // The passes as they were before the slideshow (the touch pad stays last).
    if (game && game->view) game->view->passes = passesBefore_;
    passesBefore_.clear();
    if (s2d) s2d->dispose();
    lucioles.clear();
    parts.clear();
    stars.clear();
    tears.clear();
    remove();
}

// ---------------------------------------------------------------------------------------------
// The intro's scenes

void Intro::initIntro() {
    clearRoot();
    // The scenes change on the music, the captions on the game's clock: a stall (a long frame is
    // not counted by the clock) can bring the next scene before the last caption has faded, and
    // the line must not stay over the new scene.
    if (step == 1 || step == 2) clearText();
    // Takes the next line of the "intro" texts. The index runs on through all scenes, so each must
    // show its lines in order: German uses 3 + 2 + 3, other languages 2 + 2 + 2.
    auto next = [this] {
        rt::Value lines = Texts::DATA ? Texts::DATA->get(rt::String("intro")) : rt::Value();
        auto a = lines.as<rt::Array>();
        makeText(a ? a->get(introTxtStep).toString() : rt::String());
        introTxtStep++;
    };
    auto hide = [this] { hideText(); };
    bool de = State::getLang() == rt::String("de");
    switch (step) {
    case 0: {
        // Layers that cannot be made into one texture are scaled down to 2048 wide.
        bool scaled = false;
        // One layer is tried for all: if its texture cannot be made, the four picture layers in
        // front of the background go through the scaled path.
        try {
            intro_window::tile("ui/intro/01/tree1.png");
        } catch (...) {
            scaled = true;
        }
        auto layer = [&](const char* path) {
            if (!scaled) return bitmap(path);
            auto img = intro_window::loader()->loadCache<hxd::res::Image>(rt::String(path));
            auto src = img->toBitmap();
            int sw = src->get_width(), sh = src->get_height();
            auto small = rt::create<hxd::BitmapData>(2048, int(sh * 2048.0 / sw));
            small->drawScaled(0, 0, small->get_width(), small->get_height(), *src, 0, 0, sw, sh);
            auto t = h2d::Tile::fromBitmap(*small);
            // Stretches the smaller texture back to the picture's own size, so centring and
            // offsets stay the same: a 4096 x 1024 picture is stored as 2048 x 512 but still shown
            // as 4096 x 1024.
            t->scaleToSize(sw, sh);
            return rt::create<h2d::Bitmap>(t, root);
        };
        std::vector<IntroLayer> layers = {{bitmap("ui/intro/01/background.jpg"), 0},
                                          {layer("ui/intro/01/tree2.png"), 0.8},
                                          {layer("ui/intro/01/tree1.png"), 0.9},
                                          {layer("ui/intro/01/wall.png"), 1},
                                          {layer("ui/intro/01/foreground.png"), 1.2}};
        auto cover = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0, 10000, 10000));
        s2d->add(cover, 10);
        rt::Ref<Intro> self(this);
        at(2, [self, layers, cover] {
            self->everyFrame([layers](double dt) {
                // The factor gives the depth: the background (0) stands still, while the
                // foreground (1.2) drifts left by 0.18 a frame.
                for (auto& l : layers) l.b->set_x(l.b->x - dt * 0.15 * l.s);
                return false;
            });
            self->everyFrame([cover](double dt) {
                // About 200 frames, a little over three seconds, from black to the full picture.
                cover->alpha -= 0.005 * dt;
                if (cover->alpha >= 0) return false;
                cover->remove();
                return true;
            });
        });
        at(4, next);
        at(14, hide);
        at(16, next);
        // German splits this passage into two captions. The second between hiding and showing
        // leaves room for the fade of about 34 frames, which would otherwise pull the new line's
        // alpha down.
        if (de) {
            at(24, hide);
            at(25, next);
        }
        at(28, hide);
        // The fade to black takes about 0.8 s, so scene 1 is built near 30.1, the position it
        // jumps to when the show starts there.
        waitMusic(29.3);
        center(false);
        // Starts at 1 to leave the background centred. The shift to the right gives the layers
        // room for their drift to the left.
        for (size_t i = 1; i < layers.size(); i++) layers[i].b->setPos(layers[i].b->x + 140, layers[i].b->y - 19);
        layers.back().b->set_x(layers.back().b->x + 20);
        setLucioleFx(100);
        break;
    }
    case 1: {
        for (auto& l : lucioles) l.p->remove();
        lucioles.clear();
        if (initStep == step) setPosition(30.1);
        bitmap("ui/intro/02/background.jpg");
        auto flames = bitmap("ui/intro/02/flames.png");
        flames->addShader(rt::create<h3d::shader::SinusDeform>(20, 0.01, 1.5));
        bitmap("ui/intro/02/bgTown.png");
        auto demonArmy = bitmap("ui/intro/02/demonArmy.png");
        auto empireArmy = bitmap("ui/intro/02/empireArmy.png");
        // Children are drawn in order, so this darkens the background and the armies but not the
        // two figures added after it.
        auto dimmer = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0, 4096, 4096), root);
        dimmer->alpha = 0;
        auto demonKing = bitmap("ui/intro/02/demonKing.png");
        auto emperor = bitmap("ui/intro/02/emperor.png");
        center(false);
        demonKing->set_x(demonKing->x - 960);
        emperor->set_x(emperor->x + 960);
        demonArmy->set_x(demonArmy->x - 200);
        empireArmy->set_x(empireArmy->x + 200);
        // Speed of the two figures; 0 means they wait offstage or have arrived.
        auto v = std::make_shared<double>(0);
        everyFrame([=](double dt) {
            // The armies close in slowly and are held at -960, the centred position of a picture
            // 1920 wide.
            demonArmy->set_x(std::min(-960.0, demonArmy->x + 0.15 * dt));
            empireArmy->set_x(std::max(-960.0, empireArmy->x - 0.15 * dt));
            if (*v > 0) {
                *v *= std::pow(1.07, dt);
                demonKing->set_x(demonKing->x + *v * dt);
                emperor->set_x(emperor->x - *v * dt);
                // The two move as mirror images, so testing one is enough. Starting from speed 1
                // and growing by 7% a frame, they cover the 960 units in about 62 frames and are
                // then set exactly in place.
                if (demonKing->x > -960) {
                    demonKing->set_x(-960);
                    emperor->set_x(-960);
                    *v = 0;
                }
            }
            return false;
        });
        rt::Ref<Intro> self(this);
        at(2, next);
        at(9, hide);
        at(10, [self, v, dimmer] {
            *v = 1;
            self->everyFrame([dimmer](double dt) {
                dimmer->alpha += 0.01 * dt;
                if (dimmer->alpha <= 0.5) return false;
                dimmer->alpha = 0.5;
                return true;
            });
        });
        at(11, next);
        at(18, hide);
        waitMusic(50.5);
        setDustFx(500);
        break;
    }
    case 2: {
        for (auto& p : parts) p.p->remove();
        parts.clear();
        if (initStep == step) setPosition(51.3);
        std::vector<IntroLayer> layers = {{bitmap("ui/intro/03/background.jpg"), 1.1},
                                          {bitmap("ui/intro/03/NPC_background.png"), 0.95},
                                          {bitmap("ui/intro/03/Demons.png"), 0.95},
                                          {bitmap("ui/intro/03/statue.png"), 0.9},
                                          {bitmap("ui/intro/03/NPC_foreground.png"), 0.8},
                                          {bitmap("ui/intro/03/confettis.png"), 0.6},
                                          {bitmap("ui/intro/03/fogAd.jpg"), 0.6}};
        onResize();
        center(true);
        // Added to the colours below, so the dark parts of this JPEG, which has no alpha, leave
        // the scene visible.
        layers.back().b->blendMode = h2d::BlendMode::Add;
        auto demons = layers[2].b;
        demons->alpha = 0;
        auto q = std::make_shared<double>(0);
        everyFrame([layers, q, demons](double dt) {
            *q += 0.01 * dt;
            // Recomputed from `q` each frame, not accumulated. Dividing by the factor makes near
            // layers sink faster: 50 units per unit of `q` at 0.6, about 27 at 1.1.
            for (auto& l : layers) l.b->set_y(*q * 30 / l.s + (432 - l.b->tile->height));
            // Must come after the loop, which has just reset y; otherwise the 375 would add up
            // frame after frame.
            demons->set_y(demons->y - 375);
            return false;
        });
        rt::Ref<Intro> self(this);
        at(2, next);
        if (de) {
            at(6, hide);
            at(7, next);
            at(12, hide);
        } else {
            at(10, hide);
        }
        // The last caption comes with the demons' fade-in of about 100 frames; the text index is
        // not advanced, as no line follows.
        at(13, [self, demons] {
            rt::Value lines = Texts::DATA ? Texts::DATA->get(rt::String("intro")) : rt::Value();
            auto a = lines.as<rt::Array>();
            self->makeText(a ? a->get(self->introTxtStep).toString() : rt::String());
            self->everyFrame([demons](double dt) {
                demons->alpha += 0.01 * dt;
                if (demons->alpha <= 1) return false;
                demons->alpha = 1;
                return true;
            });
        });
        at(23, hide);
        // The last scene ends on the game's clock, not on the music. The fade then calls `init`
        // with step 3, which disposes the slideshow behind the black.
        at(25, [self] { self->fadeNext(); });
        break;
    }
    default:
        dispose();
        return;
    }
    onResize();
    // Raised only once the scene is built: the tests against `initStep` above need the old value,
    // while the callbacks queued here run later and see the new one.
    step++;
}

}  // namespace ui
