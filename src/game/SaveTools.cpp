/*
 * Holds one saved state in memory and works on it through static functions. loadSave fills it from
 * a slot, moveHeroPosition and mergeState change it in place, and commit hands it to
 * State::saveGame. The state's identity carries a rule between calls: unreadable_ points at the
 * same object as save after a damaged read, and commit compares the two. Load before moving the
 * hero or committing, since both work on the held state without creating one.
 */
#include "game/SaveTools.h"
#include "rt/Reflect.h"
#include "rt/StaticInit.h"
#include "rt/Trace.h"

rt::Ref<State> SaveTools::save;
std::optional<int32_t> SaveTools::loadedSlot_;
rt::Ref<State> SaveTools::unreadable_;

QV_REFLECT(SaveTools, "SaveTools") { b.staticField("save", &SaveTools::save); }

QV_STATIC_INIT("SaveTools") {
    SaveTools::save = nullptr;
}

namespace {
rt::String num(double f) { return rt::floatToString(f); }
rt::String optText(const std::optional<int32_t>& v) { return v ? rt::String(std::to_string(*v)) : rt::String("null"); }
}  // namespace

void SaveTools::log(const rt::String& text) { rt::trace(rt::Value(rt::String("SaveTools::") + text)); }

rt::Ref<State> SaveTools::loadSave(int32_t slot) {
    rt::String name = State::SAVE_NAME + rt::String(std::to_string(slot));
    hxd::Save::Read r = State::read(name);
    save = r.found == hxd::Save::Found::Value ? r.value.as<State>() : nullptr;
    // A value that reads well but is no State is treated as damaged: the file is set aside, and
    // the Damaged mark makes the slot unwritable below.
    if (r.found == hxd::Save::Found::Value && !save) {
        r.found = hxd::Save::Found::Damaged;
        r.problem = "not a saved state";
        hxd::Save::setAside(hxd::Save::savePath(State::PREFIX_SAVE_PATH + name).utf8(), r.problem);
    }
    // A missing or damaged slot still gives the caller a fresh state, so the result is never null.
    if (!save) save = rt::create<State>();
    loadedSlot_ = slot;
    // A slot that could not be read is not an empty one: the tool will not write over it.
    unreadable_ = r.found == hxd::Save::Found::Damaged ? save : nullptr;
    if (unreadable_)
        log(rt::String("Slot ") + rt::String(std::to_string(slot)) + rt::String(" can't be read (") + rt::String(r.problem) +
            rt::String("): it will not be overwritten"));
    log(rt::String("Current Save Loaded ") + optText(save->saveIndex));
    log(rt::String("Current hero pos ") + num(save->heroX) + rt::String(", ") + num(save->heroY) + rt::String(" , ") + num(save->heroZ));
    log(rt::String("prevSave ") + (save->prevSave.isNull() ? rt::String("null") : save->prevSave));
    log(rt::String("currentLevel") + (save->currentLevel.isNull() ? rt::String("null") : save->currentLevel));
    return save;
}

void SaveTools::moveHeroPosition(double dx, double dy, double dz) {
    save->heroX += dx;
    save->heroY += dy;
    save->heroZ += dz;
    log(rt::String("Hero new position ") + num(save->heroX) + rt::String("/") + num(save->heroY) + rt::String("/") + num(save->heroZ));
}

bool SaveTools::inventoryContains(const rt::String& kind) {
    for (auto& e : save->inventory)
        if (e.kind == kind) return true;
    return false;
}

// With nothing held, the given state itself is adopted and bound to slot 0. Otherwise its progress
// overwrites the held state's, while saveIndex stays, so commit still writes to the held state's
// slot.
void SaveTools::mergeState(const rt::Ref<State>& s) {
    if (!save) {
        save = s;
        s->saveIndex = 0;
        loadedSlot_ = 0;
        return;
    }
    log("Start merge");
    save->currentLevel = s->currentLevel;
    save->currentTime = s->currentTime;
    save->startAnchor = s->startAnchor;
    save->mainHero = s->mainHero;
    save->heroX = s->heroX;
    save->heroY = s->heroY;
    save->heroZ = s->heroZ;
    save->heroDir = s->heroDir;
    save->heroFlags = s->heroFlags;
    save->doneRtc = s->doneRtc;
    // The inventory is a union by kind, checked against items just added too: held A merged with
    // A, B, B gives A, B.
    for (auto& e : s->inventory)
        if (!inventoryContains(e.kind)) save->inventory.push_back(e);
    save->equip = s->equip;
    save->teamPersist = s->teamPersist;
    save->team = s->team;
    save->pendingRtc = s->pendingRtc;
    save->currentAlly = s->currentAlly;
    save->globalFlags = s->globalFlags;
    save->levelData = s->levelData;
    save->tacticsTroups = s->tacticsTroups;
    save->sylves = s->sylves;
    save->sylvesTime = s->sylvesTime;
    save->gameMode = s->gameMode;
    log("Merge done");
    rt::trace(rt::Value(save->toString()));
}

void SaveTools::commit() {
    if (save && save == unreadable_) {
        log(rt::String("Not saved: slot ") + rt::String(std::to_string(loadedSlot_.value_or(0))) + rt::String(" could not be read"));
        return;
    }
    // A slot loaded from no file has no slot number yet: it goes back to the slot it came from.
    if (!save->saveIndex && loadedSlot_) save->saveIndex = loadedSlot_;
    State::saveGame(save);
}
