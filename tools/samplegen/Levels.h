// Levels written as ASCII maps: a ".level" source gives a level's row and one variant row per time
// period, each with its tile layers drawn as character maps through a legend, its collision layer,
// triggers and the monsters, characters and objects placed in it.
//
//   level ID | kind KIND | music PATH | names TEXT | groupWith ID      the level row
//   variant TIME                                     starts a variant (0 past .. 3 antik)
//   flags NAME,NAME | background #RRGGBB | tileset PATH
//   legend ... end                                   "C TILE" lines: a character, a tile name
//                                                    ("NAME" or "NAME@DX,DY") or "none"
//   layer NAME [mode=M] [store=raw|lz4] [alpha=A] [blending=B] [tileset=PATH] [values=digits]
//     ...map rows... end                             (values=digits: each character is the value;
//                                                    mode=objects: "X Y TILE [flip] [turns=N]" rows,
//                                                    X and Y in cells, placed tiles not on a map)
//   collide-legend ... end | collide [store=raw|lz4] ...map rows... end
//   backdrop IMAGE WxH colour=#RRGGBB|svg=FILE [dx=F] [dy=F] [parallax] [onTop]
//                                                    a background picture: a checker of the colour
//                                                    or the SVG document content/pictures/FILE
//   trigger X Y W H ACTION ARGS...                   "-" for an absent argument
//   monster KIND X Y [id=ID] [value=JSON] | npc KIND X Y [id=ID] [card=ID] | active TYPE X Y [id=ID] [value=JSON]
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DataJson.h"
#include "DataSource.h"
#include "Tiles.h"

namespace samplegen::data {

struct LevelSources {
    const std::map<std::string, Tileset>* tilesets;  // by image path
    const Json* monsters;  // the sheets that placed entities name
    const Json* npcs;
    const Json* actives;
    std::vector<std::string> collideKinds;  // the collision sheet's ids, in order
};

struct Level {
    std::string id;
    std::string source;
    Json entry;  // the level row
    std::vector<Json> variants;  // the variant rows
    std::vector<std::vector<SourceLine>> triggerLines;  // where each variant's triggers are written
    // The background pictures the variants name: a checker of the colour and a darker one, or an
    // SVG document of content/pictures drawn to the picture's size.
    struct Backdrop {
        std::string image;
        int width = 0, height = 0, colour = 0;
        std::string svg;
    };
    std::vector<Backdrop> backdrops;
    // The blend maps of the 3D variants' grounds ("futur/blends/<level>.png", 0xAARRGGBB pixels).
    struct Blend {
        std::string path;
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };
    std::vector<Blend> blends;
};

Level readLevel(const std::filesystem::path& file, const LevelSources& sources);

// Every Goto of every variant names a level and an Anchor of that level's variant of the same time
// period; a fault throws "file:line: message" at the trigger.
void checkDoors(const std::vector<Level>& levels);

// The sheets "levelEntry" (the level rows) and "levelData" (the variant rows), the latter with the
// tile sets' properties under its `props.level.tileSets`, by image path.
std::vector<Json> levelSheets(const std::vector<Level>& levels, const std::map<std::string, Tileset>& tilesets);

// The custom types the level rows use: Action, Direction and WakeAction.
Json levelCustomTypes();

// The names of the time periods by index: past, present, futur, antik.
const std::vector<std::string>& periodNames();

}  // namespace samplegen::data
