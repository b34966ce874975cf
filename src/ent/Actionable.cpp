/*
 * Runs the scripts attached to an entity when the hero hits it, acts on it or uses a power on it.
 * The action and power paths return false when `scriptLock` is set or their script is absent, and
 * true once the script has been started, not when it has finished.
 */
#include "ent/Actionable.h"

#include "ent/HeroApi.h"
#include "game/Game.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace ent {

QV_REFLECT(ent::Actionable, "ent.Actionable") {
    b.field("id", &Actionable::id);
    b.field("scriptValue", &Actionable::scriptValue);
    b.field("script", &Actionable::script);
    b.field("powerScript", &Actionable::powerScript);
    b.field("onHitScript", &Actionable::onHitScript);
    b.method("getActionTip", &Actionable::getActionTip);
    b.method("heroHit", &Actionable::heroHit);
    b.method("heroAction", &Actionable::heroAction);
    b.method("powerAction", &Actionable::powerAction);
    b.method("pushAction", &Actionable::pushAction);
}

void Actionable::heroHit() {
    if (onHitScript) onHitScript([] {});
}

bool Actionable::heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) {
    if (scriptLock || !script) return false;
    if (onStart) onStart();
    // The script gets an empty continuation when there is no `onEnd`, so it can call its argument
    // without a test.
    script(onEnd ? onEnd : Continuation([] {}));
    return true;
}

bool Actionable::powerAction(const rt::String& power, int32_t level, Continuation next) {
    if (scriptLock) return false;
    // With no game or no `heroApi` the hero counts as unlocked.
    if (game && game->heroApi && game->heroApi->isLocked()) return false;
    if (!powerScript) return false;
    powerScript(power, level, next);
    return true;
}

void Actionable::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("onHit")) {
        onHitScript = rt::fromValue<rt::Callback<void(Continuation)>>(args);
        // Storing the callback completes at once, so `onEnd` is called here and not by the base
        // class.
        if (onEnd) onEnd();
        return;
    }
    Entity::scriptSpecial(name, args, std::move(onEnd));
}

// Afterwards `heroHit` does nothing, and `heroAction` and `powerAction` return false.
void Actionable::releaseCallbacks() {
    Entity::releaseCallbacks();
    script = nullptr;
    powerScript = nullptr;
    onHitScript = nullptr;
}

}  // namespace ent
