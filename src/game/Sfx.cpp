/*
 * Turns the rows of sfxConfig.cdb into a table of variants and picks from it whenever an effect is
 * played. `init` parses the sheet through `SfxData::load` and files the usable rows in `MAP` under
 * source, then event. `play` builds the same two keys from the entity's kind and the sound's file
 * name, walks the variants that fit the level and era, and falls back to the sound it was given.
 * `curlevel` is carried from one call to the next, so the level filter uses the last level seen.
 * Until `init` has run the table is empty and sounds play unreplaced.
 */
#include "game/Sfx.h"

#include <cctype>
#include <cstdio>

#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/WaitEvent.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/fs/FileEntry.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "hxd/snd/Channel.h"
#include "hxd/snd/Clock.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Error.h"
#include "rt/Log.h"

const char* const Sfx::SILENT_MUSIC[4] = {"before_item", "secret", "levelup", "ally_join"};
std::function<double()> Sfx::random = [] { return hxd::Math::random(); };

namespace sfx_table {
namespace {

// The log the settings' sfxLog asks for.
void print(const rt::String& s) { std::printf("%s\n", s.utf8().c_str()); }
// A faulty row of the table.
void warn(const rt::String& s) { rt::log::warning(s.utf8()); }
std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
rt::String path(const rt::Ref<hxd::res::Sound>& s) { return s->entry ? s->entry->get_path() : rt::String(); }
// The path without its first 8 characters ("sfxBank/").
std::string shortPath(const rt::Ref<hxd::res::Sound>& s) {
    std::string p = path(s).utf8();
    return p.size() > 8 ? p.substr(8) : std::string();
}
bool has(const rt::Value& row, const char* name) { return !cdb::member(row, name).isNull(); }

}  // namespace
}  // namespace sfx_table


void SfxData::load(const rt::String& text) {
    root = cdb::Parser::parse(text);
    sfxConfig = rt::create<cdb::Index>(root, rt::String("sfxConfig"));
}

void Sfx::init() {
    rt::Ref<hxd::res::Any> res = hxd::Res::load(rt::String("sfxConfig.cdb"));
    if (!loaded) {
        // A changed file rebuilds the table (pack entries never change).
        res->entry->watch([] { init(); });
    } else if (LOG) {
        rt::log::info("Reloading config");
    }
    // Set before the sheet is read, so a later `init` after a failed parse does not register a
    // second watcher.
    loaded = true;
    MAP.clear();
    SfxData::load(res->toText());
    // A sound that cannot be loaded is named once, however many rows use it.
    std::map<std::string, std::pair<std::string, int>> missing;  // path -> failure, rows
    for (auto& row : SfxData::sfxConfig->all->items) {
        if (cdb::member(row, "disable").isTrue()) continue;
        rt::Value ev = cdb::member(row, "event"), snd = cdb::member(row, "sfx");
        if (!ev.isString() || ev.asString().length() == 0) {
            sfx_table::warn(rt::String("Missing event for ") + row.toString());
            continue;
        }
        if (!snd.isString() || snd.asString().length() == 0) {
            sfx_table::warn(rt::String("Missing sfx for event ") + row.toString());
            continue;
        }
        auto info = rt::create<SoundInfos>();
        try {
            info->sfx = hxd::Res::get_loader()->loadCache<hxd::res::Sound>(snd.asString());
        } catch (const rt::Error& e) {
            // The failure costs this one row; rows sharing the path add to one count, reported
            // after the loop.
            auto& m = missing[snd.asString().utf8()];
            m.first = e.message().utf8();
            m.second++;
            continue;
        }
        int weight = 1;
        if (auto props = cdb::member(row, "props").as<rt::Array>(); props && props->length() > 0) {
            rt::Value p = props->get(0);
            if (sfx_table::has(p, "volumeMin")) info->volumeMin = cdb::member(p, "volumeMin").toFloat();
            if (sfx_table::has(p, "volumeMax")) info->volumeMax = cdb::member(p, "volumeMax").toFloat();
            if (sfx_table::has(p, "pitchMin")) info->pitchMin = cdb::member(p, "pitchMin").toFloat();
            if (sfx_table::has(p, "pitchMax")) info->pitchMax = cdb::member(p, "pitchMax").toFloat();
            if (sfx_table::has(p, "panFactor")) info->pan = cdb::member(p, "panFactor").toFloat();
            if (sfx_table::has(p, "levelFilter"))
                info->level = rt::String(sfx_table::lower(cdb::member(p, "levelFilter").toString().utf8()));
            // The weight becomes a number of copies: 3 against 1 takes three of four slots. Zero
            // or less adds no copy, so the variant cannot be picked.
            if (sfx_table::has(p, "proba")) weight = cdb::member(p, "proba").toInt();
        }
        if (sfx_table::has(row, "time")) info->times = cdb::member(row, "time").toInt();
        // Source and event are stored as written, so a row for a kind of entity matches only if
        // its source already has the lower-case form `sourceKey` gives.
        std::string source = sfx_table::has(row, "source") ? cdb::member(row, "source").toString().utf8() : "global";
        auto& list = MAP[source][ev.asString().utf8()];
        for (int i = 0; i < weight; i++) list.push_back(info);
    }
    for (auto& [path, m] : missing)
        sfx_table::warn(rt::String("Could not load sound " + path + " of sheet sfxConfig in sfxConfig.cdb (" +
                                   std::to_string(m.second) + (m.second == 1 ? " row" : " rows") + "): " + m.first));
}

rt::String Sfx::sourceKey(ent::Entity& e) {
    // The key is worked out once per entity and kept on it; a later change of `kind` goes
    // unnoticed while `cachedKindStr` is set.
    if (!e.cachedKindStr.isNull()) return e.cachedKindStr;
    std::string k = e.kind.toString().utf8();
    std::string out;
    for (size_t i = 1; i < k.size(); i++)
        if (!std::isdigit(static_cast<unsigned char>(k[i]))) out += char(std::tolower(static_cast<unsigned char>(k[i])));
    e.cachedKindStr = rt::String(out);
    return e.cachedKindStr;
}

rt::Ref<hxd::snd::Channel> Sfx::playIfPresent(const rt::String& path, ent::Entity* entity, double volume, bool loop) {
    auto loader = hxd::Res::get_loader();
    if (!loader || !loader->exists(path)) return nullptr;
    return play(loader->loadCache<hxd::res::Sound>(path), entity, volume, loop);
}

rt::Ref<hxd::snd::Channel> Sfx::play(const rt::Ref<hxd::res::Sound>& sound, ent::Entity* entity, double volume, bool loop) {
    double v = volume * (GameProps::volume("sfxVolume") / 10.0);
    std::string source = entity ? sourceKey(*entity).utf8() : "global";
    std::string name = sound->entry ? sound->entry->name.utf8() : std::string();
    // Cuts a dot and a three-letter extension: "hit.wav" gives the event "hit". A name under four
    // characters gives an empty event.
    std::string event = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
    const Variants* variants = nullptr;
    if (auto s = MAP.find(source); s != MAP.end())
        if (auto e = s->second.find(event); e != s->second.end()) variants = &e->second;

    // Without a game the era is taken as the present, value 2 in the mask.
    int eraBit = 2;
    Game* game = Game::inst.get();
    if (game) {
        if (game->level) {
            rt::String id = game->level->id();
            if (id != curlevel) {
                curlevel = id;
                if (LOG) sfx_table::print(rt::String("Level ") + id);
            }
        }
        eraBit = 1 << int(Game::eraOf(game->state ? game->state->currentTime : std::nullopt));
    }

    std::string stem = name.substr(0, name.find('.'));
    // A jingle takes the music down to a fifth, say from 0.5 to 0.1, and the queued callback fades
    // it back. This runs before the repeat test, so a jingle dropped as a repeat still lowers the
    // music.
    for (auto* jingle : SILENT_MUSIC)
        if (stem == jingle && game && game->logic && game->logic->currentMusic && game->event) {
            rt::Ref<hxd::snd::Channel> music = game->logic->currentMusic;
            double o = music->volume;
            music->set_volume(o * 0.2);
            game->event->wait(2, [music, o] {
                // Unless someone changed it meanwhile.
                if (music->volume == o * 0.2) music->fadeTo(o, 2);
            });
        }

    // The last play is kept per sound resource, so two events sharing a file count as repeats of
    // each other. Loops are exempt.
    auto tooSoon = [&](const rt::Ref<hxd::res::Sound>& s) {
        return !loop && hxd::snd::Clock::now() - s->lastPlay < 0.02;
    };
    if (variants && !variants->empty()) {
        size_t n = variants->size();
        // A random slot, then a walk round the list: of 4 slots, a start at 3 visits 3, 0, 1, 2.
        // The first variant that passes the filters wins, so the slots of a filtered variant count
        // for whichever fitting one follows. The modulo also keeps a draw of 1 in range.
        size_t start = size_t(random() * double(n)) % n;
        std::string lvl = curlevel.isNull() ? std::string() : sfx_table::lower(curlevel.utf8());
        for (size_t k = 0; k < n; k++) {
            const auto& e = (*variants)[(start + k) % n];
            // A variant bound to a level is skipped while no level has been seen.
            if (!e->level.isNull() && (curlevel.isNull() || e->level.utf8() != lvl)) continue;
            // A mask of 6 passes in the present (2) and the future (4), not in the past (1).
            if (e->times != 0 && !(e->times & eraBit)) continue;
            // Both numbers are drawn before the repeat test, so a dropped repeat uses up as many
            // draws as one that plays and a seeded sequence stays aligned.
            double r1 = random(), r2 = random();
            double factor = e->volumeMin + r1 * (e->volumeMax - e->volumeMin);
            double pitch = e->pitchMin + r2 * (e->pitchMax - e->pitchMin);
            if (tooSoon(e->sfx)) {
                if (LOG) sfx_table::print(rt::String("Dup " + source + " " + event));
                return nullptr;
            }
            if (LOG)
                sfx_table::print(rt::String("Play " + source + " " + event + " --> " + sfx_table::shortPath(e->sfx) + " (vol=") +
                      rt::Value(factor).toString() + rt::String(",pitch=") + rt::Value(pitch).toString() + rt::String(")"));
            return addChan(e->sfx->play(loop, factor * v), entity);
        }
    }
    if (tooSoon(sound)) {
        if (LOG) sfx_table::print(rt::String("Dup " + source + " " + event));
        return nullptr;
    }
    if (LOG) sfx_table::print(rt::String("Default " + source + " " + event + " --> " + sfx_table::shortPath(sound)));
    return addChan(sound->play(loop, v), entity);
}

// One-shot channels are returned but not kept on the entity, and a null channel passes through
// untouched.
rt::Ref<hxd::snd::Channel> Sfx::addChan(rt::Ref<hxd::snd::Channel> c, ent::Entity* entity) {
    if (entity && c && c->loop) entity->channels.push_back(c);
    return c;
}

void Sfx::log(const rt::String& text) { sfx_table::print(text); }
