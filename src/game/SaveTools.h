// The save repair tool of the title screen: loads a slot, nudges the saved hero position, merges
// the progress of a chapter state into it and saves it back. Every step goes to the trace log.
#pragma once

#include "game/State.h"

class SaveTools : public rt::Object {
    QV_CLASS(SaveTools, rt::Object)
public:
    static rt::Ref<State> save;

    static rt::Ref<State> loadSave(int32_t slot);
    static bool hasSaveLoaded() { return bool(save); }
    static void moveHeroPosition(double dx, double dy, double dz);
    static void mergeState(const rt::Ref<State>& s);
    static bool inventoryContains(const rt::String& kind);
    static void commit();
    static void log(const rt::String& text);

private:
    // The slot the held state was loaded from, for a state that carries no slot number.
    static std::optional<int32_t> loadedSlot_;
    // The state held for a slot whose file could not be read: commit refuses to write it.
    static rt::Ref<State> unreadable_;
};
