// The sound-effect table: every effect is played through `Sfx.play`, which may replace the named
// sound by a variant of "sfxConfig.cdb" chosen by weight for the kind of entity playing it, the
// level and the era, scales it by the effect volume, drops a repeat within 20 ms, lowers the music
// for a few jingles and hands looping channels to their entity.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cdb/Index.h"
#include "hxd/res/Sound.h"

namespace ent {
class Entity;
}

// One variant of a sound.
class SoundInfos : public rt::Object {
public:
    rt::Ref<hxd::res::Sound> sfx;
    double volumeMin = 1.0, volumeMax = 1.0;
    double pitchMin = 1.0, pitchMax = 1.0;
    double pan = 0;
    rt::String level;  // lower-case level identifier, or null for every level
    int32_t times = 0;  // era mask: 1 past, 2 present, 4 future; 0 every era
};

class SfxData {
public:
    static inline rt::Value root;
    static inline rt::Ref<cdb::Index> sfxConfig;
    // Fails as the database reader does, also for a document without the sheet "sfxConfig".
    static void load(const rt::String& text);
};

class Sfx {
public:
    static inline bool LOG = false;
    // Source key -> event key -> variants (a variant appears as many times as its weight).
    using Variants = std::vector<rt::Ref<SoundInfos>>;
    static inline std::map<std::string, std::map<std::string, Variants>> MAP;
    static inline bool loaded = false;
    static inline rt::String curlevel;
    static const char* const SILENT_MUSIC[4];
    // The random source of the choices, [0, 1); the general one by default (tests seed their own).
    static std::function<double()> random;

    // Builds the table from "sfxConfig.cdb"; a bad row is printed and skipped.
    static void init();
    static rt::Ref<hxd::snd::Channel> play(const rt::Ref<hxd::res::Sound>& sound, ent::Entity* entity = nullptr,
                                           double volume = 1.0, bool loop = false);
    // Plays the pack's sound at `path`; nothing, and null, when the packs hold no such file (a
    // missing sound never fails what plays it).
    static rt::Ref<hxd::snd::Channel> playIfPresent(const rt::String& path, ent::Entity* entity = nullptr,
                                                    double volume = 1.0, bool loop = false);
    static rt::Ref<hxd::snd::Channel> addChan(rt::Ref<hxd::snd::Channel> c, ent::Entity* entity);
    // The entity's source key: its kind's text without its first letter, in lower case, without
    // digits ("EMob(Bat2)" gives "mob(bat)").
    static rt::String sourceKey(ent::Entity& e);
    static void log(const rt::String& text);
};
