// Small objects single levels use: the sewers' gem (picked up as an item) and the stele that takes
// it (the gem flies up, drops in, the level script's "on_active" runs), the pirates' rock pile that
// bursts on "impact", and the coin block that gives a gold coin for each of five bumps from below.
#pragma once

#include "ent/active/Active.h"

namespace ent::active {

class SewersGem : public Active {
    QV_CLASS(SewersGem, Active)
public:
    double t = 0;

    void construct(const rt::String& id, double x, double y);
    void update(double dt) override;
};

class SewersStele : public Active {
    QV_CLASS(SewersStele, Active)
public:
    bool playing = false;
    rt::Ref<Sprite> gem;  // the flying gem while the sequence runs

    void construct(const rt::String& id, double x, double y);
    void update(double dt) override;
    void remove() override;
    void playFx();

protected:
    void releaseCallbacks() override;

private:
    void arrive(double y0);
};

class PirateRocks : public Active {
    QV_CLASS(PirateRocks, Active)
public:
    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
};

class MarioBlock : public Active {
    QV_CLASS(MarioBlock, Active)
public:
    int32_t count = 0;  // coins left
    double wait = 0;    // time before the next bump counts

    void construct(const rt::String& id, double x, double y);
    void update(double dt) override;
    void deform();
};

}  // namespace ent::active
