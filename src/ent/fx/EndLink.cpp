#include "ent/fx/EndLink.h"

#include "ent/Entity.h"

namespace ent::fx {

rt::Callback<void()> EndLink::removal(Entity& e) {
    cut();
    link_ = std::make_shared<Entity*>(&e);
    return [link = link_] {
        if (Entity* fx = *link) {
            rt::Ref<Entity> keep(fx);  // removing may drop the game's last reference
            fx->remove();
        }
    };
}

void EndLink::cut() {
    if (link_) *link_ = nullptr;
    link_ = nullptr;
}

}  // namespace ent::fx
