// Sprite sheets drawn from the frame catalogue itself: every kind and game state that reaches a row
// (the coverage's cases, with the generated database's rows) is looked up as the game looks it up,
// and each sheet is drawn where the catalogue's walk reads it, so no sheet drifts from its list.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace samplegen {

// Every sheet the catalogue names or the database's rows give, "extra/none.png", the shadow
// sheet, the "scare" overlay and a skin of the first era's hero, each frame holding the figure that
// samples/content/figures gives the sheet. Reads OUT_DIR/data.cdb, so it runs after the database.
void makeCatalogueSheets(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir);
// The frames drawn on each sheet, one "sheet PATH W H WHOLE" line then "frame X Y W H ANIMATION
// DIRECTION INDEX" lines (the direction 1 up, 9 down, 4 left, 6 right, 0 none).
void printCatalogueSheets(const std::filesystem::path& outDir, std::ostream& out);

}  // namespace samplegen
