/*
 * Draws one figure of a level in 2D: an animated node, a shadow lying beside it in the level's
 * layers, and an optional debug box. `play` looks up a record by name and direction, and
 * `runStages` shows it after the closing and opening animations that go with the change. Positions
 * are held in tiles and turned into pixels through `size`, taken from the level at construction.
 * `init` makes no node in the futur era, so code that touches `anim` has to allow for null.
 * Callbacks left in the node or the game's queue reach the sprite through a `Link` that the
 * destructor clears.
 */
#include "game/Sprite.h"

#include <cmath>
#include <numbers>

#include "game/Data.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/Texts.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Text.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/mat/Texture.h"
#include "hxd/Direction.h"
#include "hxd/Res.h"
#include "hxd/res/DefaultFont.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "ui/UI.h"
#include "rt/Array.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "rt/Value.h"

QV_REFLECT(AnimZ, "AnimZ") {
    b.field("z", &AnimZ::z);
    b.field("shakeX", &AnimZ::shakeX);
    b.field("shakeY", &AnimZ::shakeY);
}

QV_REFLECT(Sprite, "Sprite") {
    b.field("x", &Sprite::x);
    b.field("y", &Sprite::y);
    b.field("dir", &Sprite::dir);
    b.field("freezeFactor", &Sprite::freezeFactor);
    b.field("globalSpeed", &Sprite::globalSpeed);
    b.field("shadowY", &Sprite::shadowY);
    b.method("get_z", &Sprite::get_z);
    b.method("set_z", &Sprite::set_z);
    b.method("set_x", &Sprite::set_x);
    b.method("set_y", &Sprite::set_y);
    b.method("set_dir", &Sprite::set_dir);
    b.method("get_currentAnim", &Sprite::get_currentAnim);
    b.method("hasAnim", &Sprite::hasAnim);
    b.method("remove", &Sprite::remove);
    b.method("isRemoved", &Sprite::isRemoved);
    b.method("get_alpha", &Sprite::get_alpha);
    b.method("set_alpha", &Sprite::set_alpha);
    b.method("get_visible", &Sprite::get_visible);
    b.method("set_visible", &Sprite::set_visible);
    b.method("get_currentSpeed", &Sprite::get_currentSpeed);
    b.method("set_currentSpeed", &Sprite::set_currentSpeed);
    b.method("setShadow", &Sprite::setShadow);
    b.method("setSkin", &Sprite::setSkin);
}

namespace sprite_detail {
namespace {

using rt::Ref;
using rt::String;

// A link to a sprite that does not keep it alive: the callbacks the sprite leaves in its node and
// in the game's queue reach it through one, so neither forms a cycle nor dangles.
struct Link : rt::Object {
    Sprite* s = nullptr;
};

// The map is allocated once and not destroyed, so a sprite that dies while the program shuts down
// can still look itself up.
std::unordered_map<const Sprite*, Ref<Link>>& links() {
    static auto* m = new std::unordered_map<const Sprite*, Ref<Link>>();
    return *m;
}

// One link per sprite, made on first use. The key is a bare address, so `~Sprite` has to erase the
// entry; otherwise a new sprite at the same address would be given the old link.
Ref<Link> linkOf(Sprite* s) {
    auto& l = links()[s];
    if (!l) {
        l = rt::create<Link>();
        l->s = s;
    }
    return l;
}

const String& dirName(int d) {
    static const String none;
    return d >= 0 && d < int(hxd::Direction::VALUES.size()) ? hxd::Direction::VALUES[size_t(d)] : none;
}

bool named(int d) { return d == 1 || d == 4 || d == 6 || d == 9; }

}  // namespace
}  // namespace sprite_detail

// The transitions still to show before a record: the end of the outgoing animation, then the start
// of the new one; then the record itself with the options.
struct SpriteStages {
    Sprite::Record end, start, rec;
    Sprite::PlayOptions opts;
};

// ---- AnimZ ----

void AnimZ::construct(std::vector<rt::Ref<h2d::Tile>> frames, double speed, const rt::Ref<h2d::Sprite>& parent) {
    z = 0;
    shakeX = 0;
    shakeY = 0;
    Super::construct(std::move(frames), speed, parent);
}

// Lifts the drawn figure along the parent's vertical axis and leaves the node's own `y` on the
// ground. Under an unscaled, unturned parent a `z` of 16 raises it 16 pixels. The shake is added
// afterwards in absolute coordinates, so the parent's scale does not affect it.
void AnimZ::calcAbsPos() {
    Super::calcAbsPos();
    if (parent) {
        absX -= parent->matC * z;
        absY -= parent->matD * z;
    } else {
        absY -= z;
    }
    absX += shakeX;
    absY += shakeY;
}

// ---- Sprite: construction ----

rt::Callback<void()> Sprite::noEnd() {
    static auto* f = new rt::Callback<void()>([] {});
    return *f;
}

rt::Ref<h2d::Font> Sprite::hudFont() {
    if (FontManager::InGameUIFont) return FontManager::InGameUIFont;
    return hxd::res::DefaultFont::get();
}

Sprite::~Sprite() {
    auto& l = sprite_detail::links();
    auto it = l.find(this);
    if (it != l.end()) {
        // Queued callbacks may hold the link longer than the map does, so it is emptied before the
        // entry goes.
        it->second->s = nullptr;
        l.erase(it);
    }
}

void Sprite::construct(const ent::EntityKind& k) {
    globalSpeed = 1;
    blendMode = BlendMode::Alpha;
    freezeFactor = 1;
    levelOverValue = false;
    rotation2D = 0;
    shadowY = 0;
    debugBoundsColor = 0xFF0000;
    kind = k;
    game = Game::inst.get();
    size = game && game->level ? game->level->cellSize : 0;
    set_blendMode(BlendMode::Alpha);
    // Must come before the position setters, which move the node and shadow made here.
    init();
    set_y(0);
    set_x(0);
    set_globalSpeed(1);
}

// A sprite with coordinates and no node: `init` is not run, so the fields needed are filled in by
// hand. `set_x` and `set_y` still work on it, while `isRemoved` reports true.
rt::Ref<Sprite> Sprite::positionOnly(double px, double py) {
    auto s = rt::createEmpty<Sprite>();
    s->globalSpeed = 1;
    s->blendMode = BlendMode::Alpha;
    s->freezeFactor = 1;
    s->debugBoundsColor = 0xFF0000;
    s->kind = ent::EntityKind::plain(ent::EntityKind::ENull);
    s->game = Game::inst.get();
    s->size = s->game && s->game->level ? s->game->level->cellSize : 0;
    s->x = px;
    s->y = py;
    return s;
}

h2d::Layers* Sprite::root2d() const {
    if (!game || !game->level || !game->level->root2d) rt::throwNullAccess();
    return game->level->root2d.get();
}

FrameContext Sprite::frameContext() const {
    FrameContext c;
    if (game && game->state) {
        c.currentTime = game->state->currentTime;
        c.mainHero = game->state->mainHero;
        c.heroFlags = game->state->heroFlags;
        c.currentLevel = game->state->currentLevel;
    }
    if (game && game->level) c.levelId = game->level->id();
    return c;
}

void Sprite::init() {
    std::optional<int32_t> t = game && game->state ? game->state->currentTime : std::nullopt;
    // Here a period past 3 counts as the futur (the catalogue's branch test says past).
    ent::RestrictTime era = !t || *t == 0 || *t == 3 ? ent::RestrictTime::Past
                            : *t == 1                ? ent::RestrictTime::Present
                                                     : ent::RestrictTime::Futur;
    if (era == ent::RestrictTime::Futur) {
        if (anim) anim->set_x(0);
        return;
    }
    int mode = game ? game->mode : 0;
    if (mode == 0 || mode == 2)
        dir = 9;
    else if (mode == 1)
        dir = 6;
    anim = rt::create<AnimZ>();
    if (kind.tag != ent::EntityKind::ENull) root2d()->addChildAt(anim, Const::LAYER_HERO);
    loadFrames(kind, mode);
    bool shadowed = kind.tag == ent::EntityKind::EHero || kind.tag == ent::EntityKind::EMob || kind.tag == ent::EntityKind::ENpc;
    if (era != ent::RestrictTime::Present || mode == 1 || !shadowed) return;
    if (kind.tag == ent::EntityKind::EMob && kind.name == "ZTurret") return;
    Record ref;
    for (const char* k : {"move", "move_down", "stand", "stand_down", "move_left"})
        if (auto* r = animFrames.find(rt::String(k))) {
            ref = *r;
            break;
        }
    if (!ref && !animFrames.empty()) ref = animFrames.begin()->second;
    // A reference without a first frame sizes no shadow.
    if (!ref || !ref->t || ref->t->empty() || !ref->t->front()) return;
    const auto& f = *ref->t->front();
    // A frame of 16 by 24 asks for a shadow of 16 by 7, the 7.2 being truncated.
    setShadow(f.width, rt::truncToInt(0.3 * f.height));
}

void Sprite::loadFrames(const ent::EntityKind& k, int style) {
    animFrames.clear();
    FrameSet set = FrameCatalogue::load(k, style, frameContext());
    // A new record per key: `play` compares records by address, so after a reload even the same
    // name starts afresh.
    for (auto& [key, rec] : set) animFrames.set(key, std::make_shared<FrameAnim>(rec));
}

// ---- playing ----

void Sprite::play(const rt::String& name, std::optional<PlayOptions> options) {
    if (!anim) return;  // no node: the 3D era's model sprite plays instead
    PlayOptions o = options ? std::move(*options) : PlayOptions{};
    if (!o.speed) o.speed = 1;
    if (!o.loop) o.loop = true;
    static const rt::String sep("_");
    Record r;
    if (sprite_detail::named(dir))
        if (auto* f = animFrames.find(name + sep + sprite_detail::dirName(dir))) r = *f;
    if (!r)
        if (auto* f = animFrames.find(name)) r = *f;
    if (r) {
        // The record is already looping, so just its speed changes and the cycle is not thrown
        // back to its start. With an `onEnd` the full path is taken, since the callback has to be
        // installed.
        if (r == currentAnimObj && *o.loop && anim->loop && o.onEnd.isNull()) {
            set_currentSpeed(*o.speed);
            return;
        }
        if (dummyAnimText) {
            dummyAnimText->remove();
            dummyAnimText = nullptr;
        }
        if (fx) {
            fx->remove();
            fx = nullptr;
        }
        auto st = std::make_shared<SpriteStages>();
        if (auto* s = animFrames.find(rt::String("start_") + name)) st->start = *s;
        // `currentAnimObj` still names the outgoing record here, which the "end_" lookup needs; it
        // is replaced once the stages have begun.
        if (currentAnimObj)
            if (auto* e = animFrames.find(rt::String("end_") + currentAnimObj->name)) st->end = *e;
        st->rec = r;
        st->opts = o;
        runStages(r, st);
        currentAnimObj = r;
        if (name == "scare") {
            auto img = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String("present/fx/fxScare.png"));
            fx = rt::create<h2d::Anim>(img->toTile()->split(), anim->speed * 2, anim);
            fx->loop = true;
            fx->setPos(-8, -40);
        }
        return;
    }
    // A looping request for the missing name already current must stop here, or repeated calls
    // would queue further label cycles.
    if (currentAnimObj && currentAnimObj->name == name && *o.loop) return;
    // With nothing played yet, some existing animation is started first so there is a frame to
    // freeze on. The recursion goes one level deep because the name passed is in the table.
    if (!currentAnimObj) {
        static const rt::String move("move");
        if (animFrames.has(move))
            play(move);
        else if (!animFrames.empty())
            play(animFrames.begin()->first);
    }
    if (!dummyAnimText) {
        dummyAnimText = rt::create<h2d::Text>(hudFont(), anim);
        dummyAnimText->setScale(0.5);
        // The label names the missing animation for whoever inspects the sprite; a player sees
        // the frozen frame only, never the name over the figure.
        dummyAnimText->set_visible(false);
    }
    h2d::Tile* cur = anim->getFrame();
    dummyAnimText->set_y(cur ? cur->dy - 2 : -18);
    dummyAnimText->set_text(name);
    dummyAnimText->set_x(-std::trunc(dummyAnimText->get_textWidth() * dummyAnimText->scaleX * 0.5));
    // An empty record carries the requested name for `get_currentAnim`, and its address tells
    // `labelCycle` whether this request is still the current one.
    auto missing = std::make_shared<FrameAnim>();
    missing->name = name;
    missing->t = std::make_shared<std::vector<rt::Ref<h2d::Tile>>>();
    currentAnimObj = missing;
    anim->onAnimEnd = noEnd();
    anim->loop = false;
    anim->speed = 0;
    frozenSpeed.reset();
    labelCycle(missing, o);
}

// Plays one stage per call and clears it, and the node's end callback makes the next call. With
// both transitions present that is three calls: end, start, record. Speed, loop and `onEnd` from
// the options take effect with the record alone; the transitions run at the speed the node already
// has.
void Sprite::runStages(Record rec, std::shared_ptr<SpriteStages> st) {
    // The stage callback is replaced while it runs: rec and st are this call's own copies.
    auto next = [link = sprite_detail::linkOf(this), rec, st] {
        if (link->s) link->s->runStages(rec, st);
    };
    if (st->end) {
        anim->onAnimEnd = next;
        anim->play(*st->end->t);
        st->end = nullptr;
    } else if (st->start) {
        anim->onAnimEnd = next;
        anim->play(*st->start->t);
        st->start = nullptr;
    } else {
        set_currentSpeed(*st->opts.speed);
        anim->loop = *st->opts.loop;
        // A null `onEnd` is replaced, since the stage callback would otherwise stay in the node
        // and run again.
        anim->onAnimEnd = st->opts.onEnd ? st->opts.onEnd : noEnd();
        anim->play(*rec->t);
    }
}

// Plays the part of the animation's end for a name without frames: after a wait of 1 it calls
// `onEnd`, and queues itself again if the request loops. Without an event queue `onEnd` is not
// called.
void Sprite::labelCycle(const Record& missing, const PlayOptions& opts) {
    if (!game || !game->event) return;
    game->event->wait(1, [link = sprite_detail::linkOf(this), missing, opts] {
        Sprite* s = link->s;
        if (!s || s->currentAnimObj != missing) return;
        // A removed sprite's cycle ends: it would call onEnd across level changes for ever.
        if (s->isRemoved()) {
            if (s->dummyAnimText) s->dummyAnimText->remove();
            s->dummyAnimText = nullptr;
            return;
        }
        if (!*opts.loop && s->dummyAnimText) {
            s->dummyAnimText->remove();
            s->dummyAnimText = nullptr;
        }
        // `onEnd` may drop the last other reference to the sprite; this one keeps it alive for the
        // test below. It may also play something else, which ends the cycle.
        rt::Ref<Sprite> keep(s);
        if (opts.onEnd) opts.onEnd();
        if (link->s && s->currentAnimObj == missing && *opts.loop) s->labelCycle(missing, opts);
    });
}

bool Sprite::hasAnim(const rt::String& name) {
    if (animFrames.has(name)) return true;
    return animFrames.has(name + rt::String("_") + sprite_detail::dirName(dir));
}

rt::String Sprite::get_currentAnim() const { return currentAnimObj ? currentAnimObj->name : rt::String(""); }

int32_t Sprite::set_dir(int32_t d) {
    if (d == dir) return d;
    dir = d;
    if (!anim) return d;
    double frame = anim->curFrame;
    rt::String base = get_currentAnim();
    // The record's name may carry a direction, which has to go before `play` adds the new one:
    // "attack_big_left" becomes "attack_big", while "attack_big" stays as it is.
    auto parts = base.split(rt::String("_"));
    if (parts.size() > 1) {
        const rt::String& last = parts.back();
        if (last == "down" || last == "left" || last == "right" || last == "up") {
            rt::String b = parts[0];
            for (size_t i = 1; i + 1 < parts.size(); i++) b = b + rt::String("_") + parts[i];
            base = b;
        }
    }
    PlayOptions o;
    o.speed = get_currentSpeed();
    o.onEnd = anim->onAnimEnd;
    o.loop = anim->loop;
    play(base, o);
    anim->curFrame = frame;
    return d;
}

// Splits the circle into quarters centred on the axes, after wrapping the angle into 0 to 2π. So 0
// gives 6, π/2 gives 9, π gives 4, and -π/2 wraps to 3π/2 and gives 1.
int32_t Sprite::dirOfAngle(double a) {
    constexpr double pi = std::numbers::pi;
    double b = std::fmod(a, 2 * pi);
    if (b < 0) b += 2 * pi;
    if (b > 7 * pi / 4 || b <= pi / 4) return 6;
    if (b <= 3 * pi / 4) return 9;
    if (b <= 5 * pi / 4) return 4;
    return 1;
}

double Sprite::set_rotation(double a) {
    rotation = a;
    set_dir(dirOfAngle(a));
    return a;
}

// ---- speed ----

double Sprite::set_freezeFactor(double f) {
    if (anim) {
        // A factor of 0 keeps the speed it stopped, so a later factor can give it back.
        if (freezeFactor == 0) {
            if (f != 0) {
                anim->speed = frozenSpeed.value_or(0) * f;
                frozenSpeed.reset();
            }
        } else if (f == 0) {
            // Stored with the old factor divided out: a speed of 8 at factor 0.5 is kept as 16,
            // and a later factor of 0.25 gives 4.
            frozenSpeed = anim->speed / freezeFactor;
            anim->speed = 0;
        } else {
            anim->speed *= f / freezeFactor;
        }
    }
    freezeFactor = f;
    return f;
}

// Undoes the product `set_currentSpeed` forms: speed 1 at global speed 2 and freeze factor 0.5 is
// 8 in the node and reads back as 1. The zero tests avoid a division by zero.
double Sprite::get_currentSpeed() {
    if (!anim) return 0;
    double unit = 8 * globalSpeed;
    if (unit == 0) return 0;
    if (freezeFactor == 0) return frozenSpeed.value_or(0) / unit;
    return anim->speed / (unit * freezeFactor);
}

double Sprite::set_currentSpeed(double v) {
    if (!anim) return v;
    if (freezeFactor == 0) {
        frozenSpeed = v * 8 * globalSpeed;
        anim->speed = 0;
    } else {
        anim->speed = v * 8 * globalSpeed * freezeFactor;
    }
    return v;
}

double Sprite::set_globalSpeed(double v) {
    // Read before `globalSpeed` changes, since converting the node's speed back needs the old
    // value.
    double s = get_currentSpeed();
    globalSpeed = v;
    set_currentSpeed(s);
    return v;
}

// ---- plain drawing properties ----

int32_t Sprite::set_outlineColor(int32_t) { return 0; }

void Sprite::addShader(const rt::Ref<hxsl::Shader>& s) {
    if (anim) anim->addShader(s);
}

bool Sprite::removeShader(const rt::Ref<hxsl::Shader>& s) { return anim && anim->removeShader(s.get()); }

void Sprite::expr(const rt::String&, const rt::String&, const rt::String&) {}

rt::Ref<h3d::Vector> Sprite::get_colorAdd() { return anim ? anim->get_colorAdd() : nullptr; }

rt::Ref<h3d::Vector> Sprite::set_colorAdd(const rt::Ref<h3d::Vector>& v) {
    if (anim) anim->set_colorAdd(v);
    return v;
}

double Sprite::set_x(double v) {
    x = v;
    if (anim) anim->set_x(size * v);
    // The shadow is a sibling of the node, not a child, so it has to be moved as well.
    if (shadow) shadow->set_x(size * v);
    return v;
}

double Sprite::set_y(double v) {
    y = v;
    if (anim) anim->set_y(size * v);
    if (shadow) shadow->set_y(size * v + shadowY);
    return v;
}

double Sprite::set_z(double v) {
    if (!anim) {
        zTiles = v;
        return v;
    }
    anim->z = size * v;
    // `z` is used in `calcAbsPos`, so the node must be told to compute its position again. The
    // shadow stays put, which keeps it on the ground as the figure rises.
    anim->posChanged = true;
    return v;
}

double Sprite::get_z() {
    if (!anim) return zTiles;
    return size == 0 ? 0 : anim->z / size;
}

double Sprite::set_rotation2D(double a) {
    if (anim) anim->set_rotation(a);
    rotation2D = a;
    // `addBounds` turns the box against the sprite's rotation, so it has to be built again for the
    // new angle.
    if (currentBounds2D) set_debugBounds(debugBounds);
    return a;
}

bool Sprite::set_loop(bool b) {
    if (anim) anim->loop = b;
    return b;
}

double Sprite::get_alpha() { return anim ? anim->color->w : 1; }

double Sprite::set_alpha(double v) {
    if (shadow && game && game->env && game->env->shade) shadow->color->w = game->env->shade->power * v;
    if (anim) anim->color->w = v;
    return v;
}

bool Sprite::get_visible() { return anim && anim->visible; }

bool Sprite::set_visible(bool v) {
    if (anim) anim->set_visible(v);
    if (shadow) shadow->set_visible(v);
    return v;
}

Sprite::BlendMode Sprite::set_blendMode(BlendMode m) {
    if (anim) {
        switch (m) {
        case BlendMode::None: anim->blendMode = h2d::BlendMode::None; break;
        case BlendMode::Add: anim->blendMode = h2d::BlendMode::Add; break;
        case BlendMode::Alpha:
        case BlendMode::AlphaLight: anim->blendMode = h2d::BlendMode::Alpha; break;
        }
    }
    blendMode = m;
    return m;
}

void Sprite::setScale(double s) {
    if (anim) anim->setScale(s);
}
double Sprite::get_scaleX() { return anim ? anim->scaleX : 1; }
double Sprite::set_scaleX(double v) {
    if (anim) anim->set_scaleX(v);
    return v;
}
double Sprite::get_scaleY() { return anim ? anim->scaleY : 1; }
double Sprite::set_scaleY(double v) {
    if (anim) anim->set_scaleY(v);
    return v;
}
rt::Ref<h3d::Vector> Sprite::get_color() { return anim ? anim->color : nullptr; }
int32_t Sprite::get_frameCount() { return anim ? int32_t(anim->frames.size()) : 0; }
double Sprite::get_currentFrame() { return anim ? anim->curFrame : 0; }
double Sprite::set_currentFrame(double f) { return anim ? anim->set_currentFrame(f) : f; }

rt::Ref<h2d::Tile> Sprite::getCurrentTile() const { return anim ? rt::Ref<h2d::Tile>(anim->getFrame()) : nullptr; }

// ---- shadow ----

std::vector<Sprite::ShadowRect> Sprite::shadowRects(int imageWidth) {
    static const int sizes[7][2] = {{14, 7}, {12, 7}, {10, 5}, {6, 5}, {4, 3}, {32, 10}, {24, 10}};
    std::vector<ShadowRect> out;
    int cx = 0, cy = 0, r = 0;
    // Follows the order of the shapes in the image. At a width of 45 the first three start at 0,
    // 15 and 28; the fourth, from 39, would need 46 with its gap, so it opens a new row at y 8.
    for (auto& s : sizes) {
        int w = s[0], h = s[1];
        // Rows wrap at the image's width, one pixel apart.
        if (cx + w + 1 > imageWidth) {
            cy += r + 1;
            cx = 0;
            r = 0;
        }
        r = std::max(r, h);
        out.push_back({cx, cy, w, h});
        cx += w + 1;
    }
    return out;
}

void Sprite::buildShadows() {
    // The table is shared between sprites and built once. It is filled in a local first, so a
    // failed load leaves it empty and the next call tries again.
    if (!SHADOWS.empty()) return;
    auto img = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String("present/fx/shadows.png"));
    auto tile = img->toTile();
    std::vector<ShadowEntry> out;
    for (auto& r : shadowRects(tile->width))
        out.push_back({r.w, r.h, tile->sub(r.x, r.y, r.w, r.h, -rt::truncToInt(r.w * 0.5), -rt::truncToInt(r.h * 0.7))});
    SHADOWS = std::move(out);
}

// The lowest score wins and a tie keeps the earlier entry; an entry wider than asked counts
// fourfold. For 16 by 7, the 14 by 7 shape scores (2*2+1)*(0+1) = 5 and the 24 by 10 one 17*4*4 =
// 272. The result is -1 if no score is below 1000.
int Sprite::chooseShadow(int w, int h) {
    int best = -1;
    int bestScore = 1000;
    for (size_t i = 0; i < SHADOWS.size(); i++) {
        const auto& e = SHADOWS[i];
        int score = (2 * std::abs(e.w - w) + 1) * (std::abs(e.h - h) + 1);
        if (e.w > w) score *= 4;
        if (score < bestScore) {
            bestScore = score;
            best = int(i);
        }
    }
    return best;
}

void Sprite::setShadow(int32_t w, int32_t h) {
    if (isRemoved()) return;
    removeShadow();
    buildShadows();
    int i = chooseShadow(w, h);
    shadow = rt::create<h2d::Bitmap>(i >= 0 ? SHADOWS[size_t(i)].t : nullptr);
    root2d()->addChildAt(shadow, Const::LAYER_SHADOW);
    updateShadowColor();
    set_x(x);
    set_y(y);
}

void Sprite::removeShadow() {
    if (!shadow) return;
    shadow->remove();
    shadow = nullptr;
}

void Sprite::updateShadowColor() {
    if (!shadow || !game || !game->env || !game->env->shade) return;
    const map::fx::EnvShade& shade = *game->env->shade;
    // The colour is packed as red, green, blue from the high byte down: 0x804020 gives about 0.50,
    // 0.25 and 0.13.
    uint32_t c = uint32_t(shade.color);
    shadow->color->x = double((c >> 16) & 0xFF) / 255;
    shadow->color->y = double((c >> 8) & 0xFF) / 255;
    shadow->color->z = double(c & 0xFF) / 255;
    shadow->color->w = shade.power * get_alpha();
}

int32_t Sprite::set_shadowY(int32_t v) {
    if (shadow) shadow->set_y(size * y + v);
    shadowY = v;
    return v;
}

// ---- layers ----

void Sprite::remove() {
    // The node is detached but kept, so `add` can bring it back; the shadow is dropped and needs
    // another `setShadow`.
    if (anim && anim->parent) anim->remove();
    removeShadow();
}

bool Sprite::isRemoved() { return !anim || !anim->parent; }

void Sprite::add() {
    if (anim) root2d()->addChildAt(anim, Const::LAYER_HERO);
}

void Sprite::under() {
    if (anim) root2d()->addChildAt(anim, Const::LAYER_UNDER);
}

bool Sprite::get_isLevelOver() { return levelOverValue; }

bool Sprite::set_isLevelOver(bool v) {
    if (v != levelOverValue && anim) root2d()->addChildAt(anim, v ? Const::LAYER_HERO + 1 : Const::LAYER_HERO);
    levelOverValue = v;
    return v;
}

// Once under the target's node, the sprite's own position counts from that node and is not
// converted here. A null target, or one without a node, puts it back on the hero layer.
void Sprite::follow(Sprite* target) {
    if (target && target->anim && anim)
        target->anim->addChild(anim);
    else
        add();
}

// ---- debug bounds ----

rt::Ref<h2d::col::Bounds> Sprite::set_debugBounds(const rt::Ref<h2d::col::Bounds>& b) {
    debugBounds = b;
    if (currentBounds2D) {
        currentBounds2D->remove();
        currentBounds2D = nullptr;
    }
    if (b) currentBounds2D = addBounds(*b, debugBoundsColor);
    return b;
}

rt::Ref<h2d::Bitmap> Sprite::addBounds(const h2d::col::Bounds& b, int32_t color) {
    double sx = get_scaleX(), sy = get_scaleY();
    // The box is built at a hundred times its size and shown at 0.01, so fractions of a pixel
    // survive the truncation: 0.25 tiles of 18 pixels make 450, shown as 4.5. Dividing by the
    // scale cancels the sprite's own.
    int w = rt::truncToInt((b.xMax - b.xMin) * size * 100 / sx);
    int h = rt::truncToInt((b.yMax - b.yMin) * size * 100 / sy);
    // An empty or inverted box draws nothing rather than asking for a negative tile.
    auto bmp = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(color, std::max(w, 0), std::max(h, 0), 0.5), anim);
    double px = b.xMin * size / sx, py = b.yMin * size / sy;
    double c = std::cos(-rotation2D), s = std::sin(-rotation2D);
    double rx = px * c - py * s, ry = px * s + py * c;
    bmp->setPos(rx, ry);
    bmp->set_rotation(-rotation2D);
    bmp->setScale(0.01);
    auto marker = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFF0000, 50, 50), bmp);
    marker->setPos((rx + 0.25) * -100, (ry + 0.25) * -100);
    return bmp;
}

// ---- skins and screen position ----

void Sprite::setSkin(const rt::String& name) {
    // Swaps the texture inside the existing tiles, so the new image needs the same layout as the
    // old one. Its folder comes from the first tile found: "a/b/old.png" with the name "new"
    // becomes "a/b/new.png". One texture then serves all the frames, and whatever else holds these
    // tiles sees the change.
    rt::Ref<rt::Object> skin;
    for (auto& [key, rec] : animFrames) {
        if (!rec || !rec->t) continue;
        for (auto& t : *rec->t) {
            if (!t) continue;
            if (!skin) {
                auto* tex = t->getTexture();
                if (!tex) rt::throwNullAccess();
                auto parts = tex->name.split(rt::String("/"));
                rt::String path("");
                for (size_t i = 0; i + 1 < parts.size(); i++) path = path + parts[i] + rt::String("/");
                path = path + name + rt::String(".png");
                skin = hxd::Res::get_loader()->loadCache<hxd::res::Image>(path)->toTile()->innerTex;
            }
            t->setTexture(skin);
        }
    }
}

rt::Ref<h3d::Vector> Sprite::getScreenPos(double dx, double dy, double dz) {
    auto v = rt::create<h3d::Vector>();
    if (!anim || !game || !game->level || !game->level->root2d) return v;
    auto& root = *game->level->root2d;
    int hudZoom = game->ui && game->ui->s2d ? game->ui->s2d->get_zoom() : 1;
    // Converts from the game scene's zoom to the interface's: with zooms 4 and 2, a node at 100
    // under a root at -20 gives (100-20)*2 = 160. An interface zoom that is not positive counts as
    // 1.
    double k = double(game->sfx ? game->sfx->get_zoom() : 1) / (hudZoom > 0 ? hudZoom : 1);
    v->x = std::trunc((anim->x + dx + root.x) * k);
    v->y = std::trunc((anim->y + dy - dz + root.y) * k);
    return v;
}
