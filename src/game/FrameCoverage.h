// Which kind, game style and game state reach each row of the frame catalogue, and whether the row
// builds there from the sheets the current loader serves: the coverage that the tests, the frames
// tool and the sample generator share (the generator draws every sheet these cases cut).
#pragma once

#include <string>
#include <vector>

#include "game/FrameCatalogue.h"

class FrameCoverage {
public:
    struct Case {
        const FrameCatalogue::Entry* entry = nullptr;  // the row the lookup must go through; null for drops
        ent::EntityKind kind;
        int style = 0;
        FrameContext ctx;
        std::string expectError;                  // the brawler's unknown monsters end in "TODO " + name
        const FrameCatalogue::Entry* endsOn = nullptr;  // loop guards: the row the lookup must end on
        std::string label;                        // what the case is, for reports
    };
    // One case per row of the catalogue (the first kind and state found that reach it; rows no
    // candidate reaches are given with `kind` ENull and fail their check), the two loop guards and
    // the drops in each period. Candidate names are the listed ones, "Unlisted" and the ids of the
    // database's monster, npc and active sheets.
    // With `all`, instead of one case per row: every lookup of a candidate kind and state that
    // succeeds, once (what the sample generator draws sheets for).
    static std::vector<Case> cases(const FrameContext& base, bool all = false);
    // Empty when the case builds: its lookup goes through its row and every frame-reading entry
    // of non-zero size yields a frame; else why not.
    static std::string check(const Case& c);
    // "EMob(ZBat) in style 0, period 1, level GhostForest"
    static std::string describe(const Case& c);
};
