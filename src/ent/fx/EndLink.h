// How an effect entity that removes itself at the end of its own sprite's animation is reached by
// that end: through a link the entity empties when it goes, never a reference.
#pragma once

#include <memory>

#include "rt/Function.h"

namespace ent {
class Entity;
}

namespace ent::fx {

// Held by the effect as a member. The sprite belongs to the effect and its animation holds the end
// callback: a callback holding the effect would make the two keep each other for good (every sword
// swing of a level left its trail and model alive until the level changed), and so would an
// animation that never ends.
class EndLink {
public:
    EndLink() = default;
    EndLink(const EndLink&) = delete;
    EndLink& operator=(const EndLink&) = delete;
    ~EndLink() { cut(); }

    // The end callback that removes `e` while it lives; a new one cuts the one before.
    rt::Callback<void()> removal(Entity& e);
    // Callbacks made before reach nothing from now on.
    void cut();

private:
    std::shared_ptr<Entity*> link_;
};

}  // namespace ent::fx
