// The blocks the hero moves by leaning against them: `TreeTrunk` (also the rolling pipe) rolls
// until it hits something or settles on a "Custom" cell (water), hurting monsters in its way;
// `PushingTomb` slides 0.7 up to open a secret, the hero held meanwhile. Both lean the hero after
// 0.25 s of push and move after 0.7 s.
#pragma once

#include <optional>

#include "ent/active/Active.h"

namespace hxd::snd {
class Channel;
}

namespace ent::active {

namespace pushing {
// The push answer before the object moves: false up to 0.25 s (no lean), true from there up to
// the move threshold; nullopt when the push is long enough to move.
std::optional<bool> beforeMove(double pushTime, double moveAfter);
}  // namespace pushing

class TreeTrunk : public Active {
    QV_CLASS(TreeTrunk, Active)
public:
    bool vert = false;
    std::optional<int32_t> moving;  // direction code of the roll; 5 only while constructing
    int32_t xchk = 0, ychk = 0;
    rt::Ref<hxd::snd::Channel> chan;

    TreeTrunk();
    ~TreeTrunk() override;
    void construct(const rt::String& kind, const rt::String& id, bool vert, double x, double y);
    void push(Entity* by) override;
    void update(double dt) override;
    void remove() override;
    void play(const rt::String& name, std::optional<Sprite::PlayOptions> options = std::nullopt) override;
    bool pushAction(double t) override;
    void checkPos();
    void stopSound();

protected:
    void releaseCallbacks() override;
};

class PushingTomb : public Active {
    QV_CLASS(PushingTomb, Active)
public:
    bool vert = false;
    std::optional<int32_t> moving;
    int32_t xchk = 0, ychk = 0;
    rt::Ref<hxd::snd::Channel> chan;
    double startY = 0;
    bool pushed = false;

    PushingTomb();
    ~PushingTomb() override;
    void construct(const rt::String& kind, const rt::String& id, bool persist, double x, double y);
    void update(double dt) override;
    void remove() override;
    void play(const rt::String&, std::optional<Sprite::PlayOptions> = std::nullopt) override {}
    bool pushAction(double t) override;
    void activate(bool a) override;
    void checkPos();
    void stopSound();

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::active
