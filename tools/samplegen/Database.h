// The sample game's database and level content: data.cdb, sfxConfig.cdb, the level scripts and
// the tile set pictures, made from the readable sources under samples/content.
#pragma once

#include <filesystem>

namespace samplegen {

// Reads SAMPLES_DIR/content/{data,tiles,levels,scripts} and writes, laid out as pack paths under
// OUT_DIR: data.cdb, sfxConfig.cdb, extra/script/<period>/<level>.js, the tile set PNGs at the
// paths the level rows name and extra/icons.png (the collision kinds' icons). The same sources
// give the same bytes. An unreadable or malformed source throws std::runtime_error with
// "file:line: message". Needs the class registry and static initialisers run (the script parser).
void makeDatabase(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir);

}  // namespace samplegen
