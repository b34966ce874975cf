#include "logic/Logic.h"

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "map/Trigger.h"
#include "rt/Reflect.h"

namespace logic {

QV_REFLECT(logic::Logic, "logic.Logic") {
    b.method("hasFlag", &Logic::hasFlag);
    b.method("getFlag", &Logic::getFlag);
    b.method("setFlag", &Logic::setFlag);
    b.method("hasRTC", &Logic::hasRTC);
    b.method("hasItem", &Logic::hasItem);
}

namespace logic_standin {
namespace {
double musicVolume() { return GameProps::Props->get(rt::String("musicVolume")).toFloat() / 10; }
rt::Ref<rt::StringMap> flags() {
    if (!Game::inst || !Game::inst->state) return nullptr;
    auto& s = Game::inst->state;
    if (!s->globalFlags) s->globalFlags = rt::create<rt::StringMap>();
    return s->globalFlags;
}
}  // namespace
}  // namespace logic_standin

Logic::Logic() = default;
Logic::~Logic() = default;

void Logic::dispose() {}

int32_t Logic::get_volume() const { return GameProps::Props->get(rt::String("musicVolume")).toInt(); }

int32_t Logic::set_volume(int32_t v) {
    appliedVolume = v / 10.0;
    if (currentMusic) currentMusic->set_volume(appliedVolume);
    return v;
}

void Logic::playMusic(const rt::Ref<hxd::res::Sound>& s) {
    if (s && s == currentSound) return;
    if (currentMusic) currentMusic->stop();
    currentMusic = nullptr;
    currentSound = s;
    if (s) currentMusic = s->play(true, logic_standin::musicVolume());
}

bool Logic::hasFlag(const rt::String& name) const {
    auto f = logic_standin::flags();
    return f && f->has(name) && !f->get(name).isNull() && !f->get(name).same(rt::Value(false));
}

rt::Value Logic::getFlag(const rt::String& name) const {
    auto f = logic_standin::flags();
    return f ? f->get(name) : rt::Value();
}

void Logic::setFlag(const rt::String& name, rt::Value v) {
    if (auto f = logic_standin::flags()) f->set(name, std::move(v));
}

bool Logic::hasRTC(const rt::String& name) const {
    return Game::inst && Game::inst->state && Game::inst->state->doneRtc && Game::inst->state->doneRtc->has(name);
}

int32_t Logic::calcDamages(ent::FighterBase*, ent::Entity* attacker, const rt::Ref<rt::Anon>&) {
    lastAttacker = rt::Ref<ent::Entity>(attacker);
    int32_t d = 1;
    if (attacker && attacker->kind.tag == ent::EntityKind::EDamage) d = attacker->kind.value;
    if (attacker && attacker->kind.tag == ent::EntityKind::EPowerDamage) d = attacker->kind.value;
    return d < 1 ? 1 : d;
}

bool Logic::canPlayCards() const {
    bool locked = Game::inst && Game::inst->heroApi && Game::inst->heroApi->isLocked();
    return hasFlag(rt::String("CapitalInterior.introCards")) && !locked;
}

bool Logic::hasCard(const rt::String& id) const {
    for (auto& c : ownedCards)
        if (c == id) return true;
    return false;
}

void Logic::ask(ent::Entity*, const rt::String& text, rt::Callback<void(bool)> answer) {
    said.push_back(text);
    if (autoAnswer)
        answer(*autoAnswer);
    else
        pendingAnswer = std::move(answer);
}

void Logic::dialog(ent::Entity*, const rt::String& text, rt::Callback<void()> onEnd) {
    said.push_back(text);
    if (onEnd) onEnd();
}

void Logic::getItem(const rt::Value&, bool, const rt::String& card, rt::Callback<void()> onEnd) {
    if (!card.isNull() && !hasCard(card)) ownedCards.push_back(card);
    if (onEnd) onEnd();
}

bool Logic::hasItem(const rt::String& name, int32_t count) const {
    if (!Game::inst || !Game::inst->state) return false;
    for (auto& e : Game::inst->state->inventory)
        if (e.kind == name && e.qty >= count) return true;
    return false;
}

void Logic::goto_(const rt::String& level, const rt::String& anchor, rt::Callback<void()>, bool) {
    gotos.push_back({level, anchor, nullptr});
}

void Logic::scrollTo(rt::Ref<ent::Entity>, rt::Callback<void()> onEnd, double) {
    if (onEnd) onEnd();
}

void Logic::startRtc(const rt::String& name, rt::Ref<map::Trigger> t, rt::Callback<void()>) {
    rtcs.push_back({name, rt::String(), std::move(t)});
}

}  // namespace logic
