// The settings record of the whole program (`Game.Props`), its defaults (`Game.DEFAULT_PROPS`),
// version and upgrade, and its file "props.sav" in the documents folder. The game object's class
// forwards its class-level settings fields and operations here.
#pragma once

#include <string>

#include "rt/Array.h"

class GameProps {
public:
    static constexpr int32_t PROPS_VERSION = 10;
    static rt::Ref<rt::Anon> DEFAULT_PROPS;
    static rt::Ref<rt::Anon> Props;

    // A new record holding the defaults.
    static rt::Ref<rt::Anon> makeDefaults();
    // A copy of a settings record, sub-records and lists included.
    static rt::Ref<rt::Anon> copy(const rt::Ref<rt::Anon>& r);
    // The settings a value read from `file` gives: every declared member with a value of its kind
    // and in its range. A member of another kind or out of its range is told in one line naming
    // the file and the member, and taken as its default (a whole number out of its range: its
    // nearest end; a version that is no number: this one, so that nothing is upgraded away), and
    // counted in `reset`; a member the file lacks takes its default untold. Null when the value is
    // not a record at all. Without a file (a check of a record, not a read) nothing is told.
    static rt::Ref<rt::Anon> sanitize(const rt::Value& v, const std::string& file = "", int* reset = nullptr);

    // The graphics modes (gfx.mode 0 high to 2 low: Keys::setQuality).
    static constexpr int32_t QUALITY_LEVELS = 3;

    // Reads the settings file; a copy of the defaults when it is missing or unreadable. A file
    // with a setting taken as its default (sanitize) is kept as "props.sav.damaged" and replaced by
    // the settings in use.
    static void load();
    static void save();
    static rt::String path();

    static void resetProps();
    static void checkProps();
    static void upgradeProps(int32_t v);
    // Gives the record its graphics member when it lacks one (the game object does it at start).
    static void ensureGfx();

    // The settings as they are used, in range whatever a change since the file's reading set.
    // A volume setting ("musicVolume", "sfxVolume", ...) from 0 to 10; 10 when it is no number.
    static int32_t volume(const char* name);
    // The graphics mode (gfx.mode) from 0 to count - 1; 0 when it is no number.
    static int32_t gfxMode(int32_t count);

    // Developer mode: the settings' `dev` flag, or the program's --dev for this run alone (the
    // file keeps its own value). The developer keys, the title's debug menu, live reloading and
    // the game's traces follow it.
    static bool developerMode();
    static inline bool devOption = false;
};
