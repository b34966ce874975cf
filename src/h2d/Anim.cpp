/*
 * Drives a tile list by a fractional position, curFrame: its whole part picks the tile and its
 * fraction weighs the cross-fade. Once per frame sync moves the position through advance, and draw
 * and getBoundsRec then read it back through getFrame. A position set by play or set_currentFrame
 * is wrapped into the tile count, while a finished non-looping run rests at exactly that count,
 * which getFrame maps to the last tile.
 */
#include "h2d/Anim.h"

#include <cmath>

#include "h2d/RenderContext.h"
#include "rt/Reflect.h"

namespace h2d {

void Anim::construct(std::vector<rt::Ref<Tile>> f, double s, const rt::Ref<Sprite>& parent) {
    fading = false;
    pause = false;
    loop = true;
    Super::construct(parent);
    frames = std::move(f);
    curFrame = 0;
    speed = s;
}

void Anim::play(std::vector<rt::Ref<Tile>> f, double atFrame) {
    frames = std::move(f);
    set_currentFrame(atFrame);
    pause = false;
}

double Anim::set_currentFrame(double f) {
    double n = double(frames.size());
    if (n == 0) {
        curFrame = 0;
        return 0;
    }
    // fmod keeps the sign of f, hence the shift: with 4 frames, 9.5 becomes 1.5 and -1 becomes 3.
    double r = std::fmod(f, n);
    if (r < 0) r += n;
    curFrame = r;
    return curFrame;
}

Tile* Anim::getFrame() const {
    int i = int(curFrame);
    if (i == int(frames.size())) i--;
    if (i < 0 || i >= int(frames.size())) return nullptr;
    return frames[size_t(i)].get();
}

void Anim::sync(RenderContext& ctx) {
    Super::sync(ctx);
    advance(ctx.elapsedTime);
}

void Anim::advance(double dt) {
    double prev = curFrame;
    if (!pause) curFrame += speed * dt;
    double n = double(frames.size());
    if (curFrame < n) return;
    rt::Ref<Anim> keep(this);  // the handler may drop the animation
    // ... or replace itself (playing another animation): the copy keeps it alive while it runs.
    auto end = onAnimEnd;
    if (loop) {
        // The overshoot is kept so that looping stays in time: with 4 frames, 4.25 continues at
        // 0.25.
        curFrame = n == 0 ? 0 : std::fmod(curFrame, n);
        if (end) end();
    } else {
        curFrame = n;
        if (prev == n) return;  // the end is reported once
        if (end) end();
    }
}

void Anim::draw(RenderContext& ctx) {
    Tile* t = getFrame();
    if (!fading || frames.empty()) {
        emitTile(ctx, t);
        return;
    }
    size_t i = size_t(int(curFrame)) + 1;
    if (i >= frames.size()) {
        if (!loop) return;
        i = 0;
    }
    Tile* t2 = frames[i].get();
    // At position 2.25, tile 2 is drawn at 0.75 of the inherited alpha and tile 3 at 0.25.
    double f = curFrame - std::floor(curFrame);
    double old = ctx.globalAlpha;
    ctx.globalAlpha = old * (1 - f);
    emitTile(ctx, t);
    ctx.globalAlpha = old * f;
    emitTile(ctx, t2);
    ctx.globalAlpha = old;
}

void Anim::getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) {
    Super::getBoundsRec(relativeTo, out, forSize);
    if (Tile* t = getFrame()) addBounds(relativeTo, out, t->dx, t->dy, t->width, t->height);
}

}  // namespace h2d

QV_REFLECT(h2d::Anim, "h2d.Anim") {
    using A = h2d::Anim;
    b.field("speed", &A::speed);
    b.field("pause", &A::pause);
    b.field("loop", &A::loop);
    b.field("fading", &A::fading);
    b.field("curFrame", &A::curFrame);
    b.field("onAnimEnd", &A::onAnimEnd);
    b.property("currentFrame", &A::get_currentFrame, &A::set_currentFrame);
}
