#include "game/CloudSave.h"

#include "hxd/RefusedWrites.h"
#include "hxd/Save.h"

#include "mobile/Cloud.h"
#include "rt/Reflect.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"
#include "rt/Trace.h"

bool CloudSave::_hasSave = false;
std::vector<CloudSave::Slot> CloudSave::saves;
bool CloudSave::initialiazed = false;
bool CloudSave::syncInProgress = false;
int32_t CloudSave::countLoaded = 0;
int32_t CloudSave::pending_ = 0;
rt::Callback<void()> CloudSave::callbackOnComplete;

QV_REFLECT(CloudSave, "CloudSave") {
    b.staticField("_hasSave", &CloudSave::_hasSave);
    b.staticField("initialiazed", &CloudSave::initialiazed);
    b.staticField("syncInProgress", &CloudSave::syncInProgress);
    b.staticField("countLoaded", &CloudSave::countLoaded);
    b.staticField("callbackOnComplete", &CloudSave::callbackOnComplete);
}

QV_STATIC_INIT("CloudSave") { CloudSave::reset(); }

void CloudSave::reset() {
    _hasSave = initialiazed = syncInProgress = false;
    saves.clear();
    countLoaded = pending_ = 0;
    callbackOnComplete = nullptr;
}

void CloudSave::init(rt::Callback<void()> completion) {
    if (initialiazed) return;
    mobile::Cloud::DISABLE_ENCODING = true;
    // Cloud values are read back as save records only.
    mobile::Cloud::READ_ALLOWED = State::READ_ALLOWED;
    mobile::Cloud::init(
        [completion](bool ok) {
            if (!ok) {
                rt::trace("Error when inialize cloud module.");
                return;
            }
            if (completion) completion();
        },
        true);
    saves.clear();
    _hasSave = false;
    for (int32_t n = 0; n < SLOTS; n++) {
        rt::String name = State::SAVE_NAME + rt::String(std::to_string(n));
        hxd::Save::Read r = State::read(name);
        rt::Ref<State> s = r.found == hxd::Save::Found::Value ? r.value.as<State>() : nullptr;
        // A file that reads back as some other value (a number, a text) is damaged too: it is set
        // aside like one, so that a new game in the slot cannot write over it unseen.
        if (r.found == hxd::Save::Found::Value && !s)
            hxd::Save::setAside(hxd::Save::savePath(State::PREFIX_SAVE_PATH + name).utf8(), "not a saved state");
        if (!s) s = rt::create<State>();
        if (!_hasSave && s->saveIndex && *s->saveIndex >= 0) _hasSave = true;
        saves.push_back({n, s});
    }
    initialiazed = true;
}

bool CloudSave::hasSave() {
    if (!initialiazed) init();
    return _hasSave;
}

rt::Ref<State> CloudSave::load(int32_t slot) {
    if (!initialiazed) init();
    for (auto& e : saves)
        if (e.i == slot) return e.state;
    rt::trace(rt::Value(rt::String("didn't find any save at index ") + rt::String(std::to_string(slot))));
    return rt::create<State>();
}

void CloudSave::save(const rt::String& key, const rt::Ref<State>& state) {
    // A save made before the title started the cloud (the repair tool, a debug start) would find
    // the key encoding switched on and fail.
    if (!initialiazed) init();
    int32_t idx = state->saveIndex.value_or(0);
    // A slot saved now holds a game: the title's "Load game" offers it, as it offers one read from
    // a slot file.
    if (state->saveIndex && *state->saveIndex >= 0) _hasSave = true;
    if (idx >= 0 && size_t(idx) < saves.size()) {
        saves[size_t(idx)].state = state;
    } else if (idx >= 0 && idx < SLOTS) {
        saves.resize(size_t(idx) + 1);
        saves[size_t(idx)] = {idx, state};
    }
    mobile::Cloud::save(key, "save", rt::Value(state), true);
}

void CloudSave::syncWithCloud(rt::Callback<void()> completion) {
    if (!initialiazed) {
        init([completion] { syncWithCloud(completion); });
        return;
    }
    if (completion) callbackOnComplete = completion;
    if (syncInProgress) return;
    syncInProgress = true;
    mobile::Cloud::getRecords(
        "save",
        [](rt::Ref<rt::Array> keys) {
            if (!keys || keys->length() == 0) {
                endSync();
                return;
            }
            countLoaded = 0;
            pending_ = keys->length();
            for (auto& k : std::vector<rt::Value>(keys->items)) {
                rt::String key = k.isString() ? k.asString() : rt::String("");
                if (key.indexOf("InputData") >= 0) {
                    handled();
                    continue;
                }
                try {
                    mobile::Cloud::getData(key, "save", [](rt::String name, rt::Value v) { onCloudData(name, v); }, true);
                } catch (const rt::Error& e) {
                    // A cloud value that does not read back is skipped, but still counts as handled.
                    rt::trace(rt::Value(rt::String("Error Can't unserialize cloud data with name ") + key + rt::String(" / ") +
                                    e.message()));
                    handled();
                }
            }
        },
        true);
}

void CloudSave::onCloudData(const rt::String& key, const rt::Value& value) {
    rt::Ref<State> cloud = value.as<State>();
    if (value.isNull() || !cloud) {
        rt::trace(rt::Value(rt::String("Error Can't unserialize cloud data with name ") + key + rt::String(" / ") +
                        (value.isNull() ? rt::String("null") : value.typeName())));
    } else {
        for (int32_t n = 0; n < int32_t(saves.size()); n++) {
            if (!(key == State::SAVE_NAME + rt::String(std::to_string(n)))) continue;
            // A copy filed under another slot's key is not that slot's save.
            if (cloud->saveIndex != n) {
                rt::trace(rt::Value(rt::String("Cloud save ") + key + rt::String(" belongs to another slot, ignored")));
                break;
            }
            rt::Ref<State> local = saves[size_t(n)].state;
            if (local->level && cloud->level && local->playTime == cloud->playTime &&
                local->level->level == cloud->level->level && local->level->xp == cloud->level->xp) {
                rt::trace("Local and cloud save are identical");
            } else {
                rt::trace("Local save and cloud save are different, make a merge");
                mergeStates(local, cloud, n);
            }
            break;
        }
    }
    handled();
}

void CloudSave::handled() {
    countLoaded++;
    if (syncInProgress && countLoaded == pending_) endSync();
}

void CloudSave::endSync() {
    syncInProgress = false;
    if (callbackOnComplete) {
        auto cb = callbackOnComplete;
        callbackOnComplete = nullptr;
        cb();
    }
}

void CloudSave::mergeStates(const rt::Ref<State>& local, const rt::Ref<State>& cloud, int32_t slot) {
    if (slot < 0 || size_t(slot) >= saves.size()) return;
    if (local->level) {
        // A cloud copy without its hero level cannot be compared, so it cannot win.
        if (!cloud->level) return;
        if (cloud->level->level < local->level->level) return;
        if (cloud->level->xp < local->level->xp) return;
    }
    if (cloud->playTime < local->playTime) return;
    _hasSave = true;
    saves[size_t(slot)] = {saves[size_t(slot)].i, cloud};
    // Written to the slot it was merged into, whatever slot number the copy carries.
    auto written = hxd::Save::trySave(rt::Value(cloud), State::slotPath(slot));
    if (!written.refused.empty())
        hxd::RefusedWrites::tell(hxd::Save::savePath(State::slotPath(slot)).utf8(),
                                 State::refusalLine(std::to_string(slot), written.refused), true);
}
