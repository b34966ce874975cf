// The pixel swirl shared by the warp portals: the captured characters leave the world, each
// becomes a batch of one-pixel particles that the growing capture radius draws round and into
// the portal; once every particle has gone the scene flashes white and the portal removes itself.
#pragma once

#include <vector>

#include "rt/ClassDecl.h"

namespace ent {
class Entity;
}

namespace ent::fx {

struct WarpSwirl {
    // Starts the capture of `ent` by `portal`; `boss` gives the half-white flash of the boss warp.
    static void start(Entity& portal, const std::vector<rt::Ref<Entity>>& ent, bool boss);
    // The particles one character frame of w × h pixels becomes.
    static int particlesFor(int w, int h) { return w * h; }
};

}  // namespace ent::fx
