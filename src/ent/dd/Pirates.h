// The five pirates of the brawler (`ent.dd.PirateRed`, `PirateLee`, `PirateBlack`, `PirateGirl`,
// `PirateBig`): each walks to the hero, attacks when lined up and steps out of his line after
// getting up, with its own speeds, distances, chances, attack box and rhythm. Lee hops in his kick
// and throws stars, Black chains punches, the Girl swings a chain and dashes, Big evades light
// blows with a backward hop.
#pragma once

#include "ent/dd/Mob.h"

namespace hxd::snd {
class Channel;
}

namespace ent::dd {

// The walk towards the hero: step k × dt, stopping D tiles away along x and 0.25 in depth.
// Answers whether the pirate is lined up (none of the four moves was needed).
bool walkTo(Mob& m, double k, double D, double dt);

class PirateRed : public Mob {
    QV_CLASS(PirateRed, Mob)
public:
    double attackTime = 0;
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void set_state(MobState s) override;
};

class PirateLee : public Mob {
    QV_CLASS(PirateLee, Mob)
public:
    double attackTime = 0;
    rt::Ref<hxd::snd::Channel> kickSound;
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    void set_state(MobState s) override;
    // Turns about; half the turns stand a moment, the other half throw a star.
    void turn();
};

class PirateBlack : public Mob {
    QV_CLASS(PirateBlack, Mob)
public:
    int32_t attackCount = 0;
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void set_state(MobState s) override;
};

class PirateGirl : public Mob {
    QV_CLASS(PirateGirl, Mob)
public:
    double moveDist = 0;
    double acc = 0;
    bool hasChain = false;
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    // While she holds the chain, "attack", "hurt", "move" and "stand" play their "_chain" forms.
    void play(const rt::String& name, std::optional<Sprite::PlayOptions> options = std::nullopt) override;
    void set_state(MobState s) override;
};

class PirateBig : public Mob {
    QV_CLASS(PirateBig, Mob)
public:
    int32_t attackCount = 0;
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    // A single hit is evaded three times in four.
    void ddHurt(Entity* attacker, int32_t hits, double pushBack = 0, bool fall = false) override;
    void set_state(MobState s) override;
};

}  // namespace ent::dd
