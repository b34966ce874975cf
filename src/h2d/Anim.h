// Plays a list of tiles at a speed in frames per second, looping or stopping at the end (reported
// once through onAnimEnd), optionally cross-fading between frames. Time comes from the frame's
// elapsed seconds, so the speed does not depend on the frame rate.
#pragma once

#include <vector>

#include "h2d/Drawable.h"
#include "h2d/Tile.h"
#include "rt/Function.h"

namespace h2d {

class Anim : public Drawable {
    QV_CLASS(Anim, Drawable)
public:
    std::vector<rt::Ref<Tile>> frames;
    double speed = 0;
    bool pause = false;
    bool loop = false;
    bool fading = false;
    double curFrame = 0;
    rt::Callback<void()> onAnimEnd;

    void construct(std::vector<rt::Ref<Tile>> frames = {}, double speed = 15, const rt::Ref<Sprite>& parent = nullptr);
    void play(std::vector<rt::Ref<Tile>> frames, double atFrame = 0);
    double get_currentFrame() const { return curFrame; }
    // The position modulo the frame count (0 without frames).
    double set_currentFrame(double f);
    // The frame shown: the last one once a non-looping animation has stopped; null without frames.
    Tile* getFrame() const;
    void sync(RenderContext& ctx) override;
    // Advances by dt seconds (the per-frame step of sync).
    void advance(double dt);
    void draw(RenderContext& ctx) override;
    void getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) override;
};

}  // namespace h2d
