// A figure of the gem-matching battle's arena (`ui.vq.Fighter`): the hero's four and the opponent,
// with poses cut from the character sheets, the attack run to the other side and the ice shield.
#pragma once

#include <vector>

#include "ent/EntityKind.h"
#include "h2d/Sprite.h"
#include "rt/Function.h"

class Game;
namespace h2d {
class Anim;
class Tile;
}  // namespace h2d

namespace ui::vq {

class VikingQuest;

class Fighter : public h2d::Sprite {
    QV_CLASS(Fighter, h2d::Sprite)
public:
    Fighter();
    ~Fighter() override;
    Game* game = nullptr;
    VikingQuest* vq = nullptr;
    ent::EntityKind kind;
    rt::Ref<h2d::Anim> anim;
    bool isMob = false;
    double ox = 0, oy = 0;
    double z = 0;
    rt::Ref<h2d::Anim> shield;
    bool hasShield = false;
    // On an attack run, from its start to its return home: a second run of the same fighter waits
    // for it (started during the return, the two would pull him between them for ever).
    bool onRun = false;

    void construct(const ent::EntityKind& kind, VikingQuest* vq, double x, double y);
    void play(const rt::String& pose = rt::String(""), double speed = 1, bool loop = false, rt::Callback<void()> onEnd = nullptr);
    void attack(int32_t damage, rt::Callback<void()> onDone);
    void win(bool won);
    void addShield();
    void removeShield();
    // The frames of a pose for this fighter, offsets moved; throws for a pose it does not have.
    std::vector<rt::Ref<h2d::Tile>> frames(const rt::String& pose) const;
    double stanceSpeed() const;
};

}  // namespace ui::vq
