// One gem of the gem-matching battle's board (`ui.vq.Cell`): its kind and place, its animated
// picture in the board layer, the frozen state, the small looks (appear, disappear, highlight,
// shine, thaw) and the explosion whose particle flies to what the gem feeds.
#pragma once

#include <cstdint>
#include <optional>

#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;
class WaitEvent;
namespace h2d {
class Anim;
class Interactive;
class Tile;
}  // namespace h2d

namespace ui::vq {

class VikingQuest;

// The kind of a gem; the index picks the picture rows and the mana counters.
enum class CellType : int32_t { RedMana, YellowMana, GreenMana, BlueMana, Gold, Snow, Sword };
constexpr int32_t CELL_TYPES = 7;

// A point in window coordinates where an exploding gem's particle flies.
struct Target {
    double x = 0, y = 0;
};

class Cell : public rt::Object {
    QV_CLASS(Cell, rt::Object)
public:
    static constexpr int32_t size = 16;
    static inline int64_t cellTouchId = -1;  // the finger that began on a gem, -1 for none

    int32_t x = 0, y = 0;
    CellType t = CellType::RedMana;
    rt::Ref<h2d::Interactive> touch;
    rt::Ref<h2d::Anim> anim;
    bool freezed = false;
    bool shadow = false;
    Game* game = nullptr;
    VikingQuest* vq = nullptr;  // the open battle (owns the board layer and the cell list)
    rt::Ref<WaitEvent> event;
    int32_t id = 0;

    void construct(int32_t x, int32_t y, CellType t);
    void freeze();
    void unfreeze();
    void over();
    void out();
    bool set_shadow(bool v);
    void shine();
    void appear();
    void disappear();
    void explode(rt::Callback<void()> onDone, std::optional<Target> target = std::nullopt);
    void remove();
    void update(double dt);

    // The 16 x 16 frames of a strip of "ui/pquest/VQhud.png", centred.
    static std::vector<rt::Ref<h2d::Tile>> strip(int x, int y, int frames);

private:
    void onPush(int64_t finger);
    void onRelease(int64_t finger);
    void swapToward();
};

}  // namespace ui::vq
