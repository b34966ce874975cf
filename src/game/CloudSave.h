// The four save slots held for the title screen, mirrored in the cloud key-value store: each slot
// save is also sent to the cloud, and one synchronisation merges the cloud copies into the slots
// when they are at least as far in the game.
#pragma once

#include "game/State.h"

class CloudSave : public rt::Object {
    QV_CLASS(CloudSave, rt::Object)
public:
    struct Slot {
        int32_t i = 0;
        rt::Ref<State> state;
    };
    static constexpr int32_t SLOTS = 4;

    static bool _hasSave;
    static std::vector<Slot> saves;
    static bool initialiazed;
    static bool syncInProgress;
    static int32_t countLoaded;
    static rt::Callback<void()> callbackOnComplete;

    static void init(rt::Callback<void()> completion = nullptr);
    static bool hasSave();
    static rt::Ref<State> load(int32_t slot);
    static void save(const rt::String& key, const rt::Ref<State>& state);
    static void syncWithCloud(rt::Callback<void()> completion = nullptr);
    static bool isSyncInProgress() { return syncInProgress; }
    static void mergeStates(const rt::Ref<State>& local, const rt::Ref<State>& cloud, int32_t slot);

    // Back to the state at program start (tests).
    static void reset();

private:
    static void onCloudData(const rt::String& key, const rt::Value& value);
    static void endSync();
    // One more cloud entry dealt with; the synchronisation ends with the last.
    static void handled();
    static int32_t pending_;
};
