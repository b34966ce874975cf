// The frame catalogue of 2D sprites: for an entity kind in a game style and the era of the time
// period, which sheet holds its frames and how the sheet is cut into named directional
// animations. Entries are data in the frame-list notation (parsed here); their conditions and the
// database rules are C++. `FrameCatalogue::load` is what `Sprite.loadFrames` calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ent/EntityKind.h"
#include "game/OrderedDict.h"

namespace h2d {
class Tile;
}
namespace hxd {
class BitmapData;
namespace res {
class Image;
class Loader;
}  // namespace res
}  // namespace hxd

// One entry of a frame list.
struct FrameInfo {
    enum Kind : uint8_t { F, Single, Incr, Reverse, Flip };
    Kind kind = F;
    rt::String name;
    std::optional<int> dir;
    std::optional<int> w, h;       // F: frame size in cells
    std::optional<double> sx, sy;  // F: pivot shift in cells
    std::optional<int> index;      // Single
    int a = 0, b = 0, c = 0, d = 0;  // Incr
};

// A named animation: the name without direction and its frames. Alias keys share one list, so
// retexturing a frame reaches every key that holds it. A frame may be null (an empty frame).
struct FrameAnim {
    rt::String name;
    std::shared_ptr<std::vector<rt::Ref<h2d::Tile>>> t;
};
// Keys ("move_left", "stand") in the order they were stored.
using FrameSet = OrderedDict<FrameAnim>;

// What the catalogue reads of the game in progress; the sprite and the tests fill it.
struct FrameContext {
    std::optional<int32_t> currentTime;  // the state's time period
    rt::String mainHero;                 // the state's main hero, or null
    std::optional<int32_t> heroFlags;    // the state's hero flags
    rt::String currentLevel;             // the state's current level id
    rt::String levelId;                  // the id of the level being played
    rt::Ref<hxd::res::Loader> loader;    // null: the current loader (hxd.Res.loader)
};

// The settings an entry makes and the walk reads.
struct FrameSettings {
    rt::String sheet;  // resource path; null for an empty set
    int cell = 16;
    int frameW = 1, frameH = 1;  // cells
    int pivotX = 8, pivotY = 16;  // pixels from the frame's top-left
    int startX = 0, startY = 0;   // pixels
    int maxFrames = 1000;
    bool oneRow = true;
    std::optional<std::pair<int, int>> whole;  // the whole image as the one frame of "move", at this offset
    std::vector<FrameInfo> list;
    std::vector<std::pair<rt::String, rt::String>> aliases;  // (alias, target) in the order added
};

class FrameCatalogue {
public:
    enum class Branch : uint8_t { None, First, Second };  // styles 2 to 4 have no era branch
    // How an entry finishes the lookup.
    enum class Rule : uint8_t {
        Table,           // its own sheet, settings and list
        Restyle0,        // the whole lookup again in the top-down style
        Restyle1,        // the whole lookup again in the platform style
        MonsterRow,      // the monster's database image
        ActiveFirst,     // interactive objects without entry, first era
        ActiveSecond,    // the same, second era
        ActivePlatform,  // every interactive object of the platform style, second era
        NpcFirst,        // characters without entry, first era
        NpcSecond,       // the same, second era
        Todo,            // the error "TODO " + name
    };
    // Conditions an entry tests; the first entry of a name whose condition holds serves it.
    enum class Cond : uint8_t {
        Always,
        Antik,               // the period is 3
        Servant,             // the hero flags carry FServ
        EraPresentOrAbove3,  // era Present, or a period above 3
        EraPastOrAbove3,     // era Past, or a period above 3
        EraPresent,
        EraFutur,
        PhantomLevel,        // the level is GhostForest, DemonCamp or DemonCamp2
        MountainPass,        // the level is MountainPass
        DemoniaMagi,         // the state's current level is DemoniaMagi
        PastPeriod,          // the period is 0 (not the antik's, which shares its era)
    };
    static constexpr int ANY_KIND = -1;

    // One row of the catalogue.
    struct Entry {
        int8_t style;
        Branch branch;
        int8_t kind;       // an EntityKind tag, or ANY_KIND for every kind the style's other rows miss
        const char* name;  // the compared name or constructor; nullptr: no name test; "*": any other name
        Cond cond;
        const char* sheet;
        const char* settings;  // "cell 12; frame 3 x 3; pivot 18, 36; start 0, 96; one row per entry off; whole image (dx, dy)"
        const char* frames;    // the frame list
        const char* aliases;   // "stand -> move; ..."
        Rule rule;
    };
    static const std::vector<Entry>& entries();
    // The condition in words, for tools ("" when always).
    static const char* condText(Cond c);
    static bool holds(Cond c, const FrameContext& ctx);

    // The frame-list notation: "stand/1,9,4,6; attack/1 [3 x 3] (1, 1); Single(sleep); Flip(kneel_left)".
    static std::vector<FrameInfo> parseList(std::string_view text);
    // The settings notation into s; "-" or "" changes nothing.
    static void parseSettings(std::string_view text, FrameSettings& s);
    static void parseAliases(std::string_view text, FrameSettings& s);

    // True when every pixel of the rectangle is transparent (outside the bitmap counts as
    // transparent; a negative width as 0).
    static bool isFree(const hxd::BitmapData& bmp, int x, int y, int width, int height);

    // The lookup: the entries it went through (the last one serves the kind) and the settings
    // it made. An empty set (no sheet) when the kind has nothing to cut.
    struct Choice {
        std::vector<const Entry*> trail;
        FrameSettings settings;
        bool whole = false;
        bool adjustable = true;  // the level's pivot adjustment applies
        bool done = false;       // the frames are already made (ESprite)
        FrameSet frames;
    };
    static Choice choose(const ent::EntityKind& kind, int style, const FrameContext& ctx);

    // The named animations of kind in style: the lookup, then the cut of its sheet.
    static FrameSet load(const ent::EntityKind& kind, int style, const FrameContext& ctx);
    // Cuts a sheet by settings (the walk); the sheet is the image at settings.sheet.
    static FrameSet cut(const FrameSettings& s, const FrameContext& ctx);

    // Where the walk reads each F entry of s on a sheet of that width whose rows each hold
    // framesPerRow drawn frames followed by an empty cell: what a sheet must hold for its list.
    struct Plan {
        rt::String key;
        int x, y, w, h;  // the first frame's rectangle; the others follow to its right
        int frames;
        int pivotX = 0, pivotY = 0;  // where the sprite's origin lies in each frame
    };
    static std::vector<Plan> plan(const FrameSettings& s, int sheetWidth, int framesPerRow);
    // The same with a number of drawn frames per entry (by its position in s.list).
    static std::vector<Plan> plan(const FrameSettings& s, int sheetWidth, const std::function<int(int)>& framesOf);

    // The decoded transparency of sheets is kept per image; this drops it.
    static void clearSheetCache();
    // The text of the error for a kind without frames.
    static rt::String missingFrames(const ent::EntityKind& kind, int style, const FrameContext& ctx);
    // A name with its first character in lower case.
    static rt::String lowerFirst(const rt::String& s);
};
