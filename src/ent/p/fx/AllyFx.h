// The arrival and departure of an ally called by the platform hero (Rariza, Deza, Vadid). In the 2D
// eras the ally's frame is cut into one-pixel lines drawn white (`ent::z::fx::LineFx`): columns that
// fall into place and fly up away (Rariza, Vadid), rows that come in from behind and tear forwards
// (Deza). In the third era the model is stretched and lit while 36 thin streaks fly past. Each
// style's speeds are the ally's own. Every step ends, taking its drawn parts with it, once the
// figure has left the world or the level has changed, so none writes into a removed scene.
#pragma once

#include <functional>
#include <vector>

#include "ent/Npc.h"
#include "ent/z/fx/AllyFx.h"
#include "game/Sprite3d.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;
namespace map {
class Level;
}

namespace ent::p::fx {

enum class Ally { Rariza, Deza, Vadid };

class AllyFx : public rt::Object {
    QV_CLASS(AllyFx, rt::Object)
public:
    struct Streak {
        rt::Ref<Sprite3d> s;
        double dx = 0, dy = 0;
    };
    Game* game = nullptr;
    rt::Ref<map::Level> level;  // the level the power began in
    rt::Ref<Npc> figure;
    Ally ally = Ally::Rariza;
    rt::Ref<z::fx::LineFx> appear, leave;  // the 2D silhouettes, while they play
    std::vector<Streak> streaks;           // the 3D arrival's and departure's streaks
    bool removed = false;
    static inline int removals = 0;  // figures taken away by a departure or a cut-short step

    void construct(const rt::Ref<Npc>& figure, Ally ally);
    // Whether the power's steps must end: the figure gone or the level changed.
    bool gone() const;
    // Starts the arrival. `play` starts the ally's play: at once for Rariza and (3D) every ally,
    // after the columns are set up for Vadid in 2D, once the rows rest for Deza in 2D.
    void fxAppear(rt::Callback<void()> play);
    // The departure; the figure is removed at its end.
    void fxDisappear();
    // The figure taken out of the world, once.
    void removeFigure();

private:
    void appear2D(rt::Callback<void()> play);
    void appear3D();
    void leave2D();
    void leave3D();
    // One streak now and 35 after random delays below 0.1 s, each placed by `make`.
    void shower(std::function<void(Streak&)> make);
    // Moves the streaks; false once the list is empty.
    bool stepStreaks(double dt, const std::function<void(Streak&, double)>& step);
};

}  // namespace ent::p::fx
