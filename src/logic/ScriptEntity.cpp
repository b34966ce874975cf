#include "logic/ScriptEntity.h"

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "logic/Script.h"
#include "rt/Reflect.h"

QV_REFLECT(logic::ScriptEntity, "logic.ScriptEntity") {
    b.field("e", &logic::ScriptEntity::e);
    b.field("fighter", &logic::ScriptEntity::fighter);
    b.field("script", &logic::ScriptEntity::script);
    b.field("moveSpeed", &logic::ScriptEntity::moveSpeed);
    b.field("iconTime", &logic::ScriptEntity::iconTime);
    b.method("same", &logic::ScriptEntity::same);
}

namespace logic {

ScriptEntity::ScriptEntity() = default;
ScriptEntity::~ScriptEntity() = default;

void ScriptEntity::construct(rt::Ref<ent::Entity> ent, rt::Ref<Script> s) {
    iconTime = 0;
    moveSpeed = 1.0;
    game = Game::inst;
    script = std::move(s);
    e = std::move(ent);
    fighter = rt::Ref<ent::FighterBase>(dynamic_cast<ent::FighterBase*>(e.get()));
    // Platform levels walk faster in the 2D periods.
    if (game && game->mode == 1 && game->state) {
        std::optional<int32_t> t = game->state->currentTime;
        if (!t || *t == 0 || *t == 3) moveSpeed = 16.0 / 7;
        else if (*t == 1) moveSpeed = 8.0 / 7;
    }
}

}  // namespace logic
