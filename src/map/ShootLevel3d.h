// The level of the scrolling shoot-em-up (`map.ShootLevel3d`): a 3D level whose map is cut into
// parts (bands of rows starting on multiples of 64) that scroll past the flying hero and repeat
// until the script moves on, a few drifting cloud models, and the monsters' rows (the waves),
// which sway together inside the sideways band. Rows and waves are in ShootRows.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "map/Chunk.h"
#include "ent/s/Mob.h"
#include "map/ZLevel3d.h"
#include "rt/Function.h"

class Sprite3d;
namespace h3d::scene {
class Mesh;
}

namespace map {

class ShootLevel3d : public ZLevel3d {
    QV_CLASS(ShootLevel3d, ZLevel3d)
public:
    using Row = std::vector<rt::Ref<ent::s::Mob>>;
    struct Part {
        int32_t y = 0, h = 0;                // first map row and number of rows
        std::vector<rt::Ref<Chunk>> chunks;  // the rows' chunks, then a copy of the first
        double pos = 0;                      // scroll offset
        rt::Callback<void()> onRemove;       // set by toNextPart
        // Earth walls closing the first row's dips (a river's bed) at its far edge, on the first
        // chunk only: the first row is built as the last row's neighbour, so its dips are open
        // towards the part before it, which joins on there at a part change.
        std::vector<rt::Ref<h3d::scene::Mesh>> caps;
    };
    struct Cloud {
        rt::Ref<Sprite3d> e;
        double sp = 0;  // cells per sixtieth
    };
    static constexpr int PART_ROWS = 64;
    // The fastest scroll a script may set, in rows a sixtieth: far below a part's height, so that
    // even a slow frame's long step crosses a part in several updates.
    static constexpr double MAX_SCROLL_SPEED = 8;
    // The most monsters a script may put in one row (the sample's rows hold four).
    static constexpr int MAX_ROW_MONSTERS = 64;

    std::vector<Row> waves;  // the open rows, newest first
    std::vector<int32_t> dir;
    Row currWave;
    int32_t maxWave = 5;
    double dz = 10, dx = 8;
    std::vector<Part> parts;
    int32_t currentPart = 0, nextPart = 0;
    double scrollSpeed = 0;
    double oy = 2, dh = 2;
    double scrollPos = 0, timer = 0;
    std::vector<Cloud> clouds;
    std::optional<double> oldSpeed;
    // Whether the row being filled is the constructor's, which is not among the open rows.
    bool currWaveOpen = false;
    // What `preloadCreated` made to be drawn once out of sight, and the updates seen since.
    ent::s::Mob::Preloaded warm;
    int32_t warmUpdates = 0;

    // Out of line: the rows' monster class is only declared here.
    ShootLevel3d();
    ~ShootLevel3d() override;
    void construct(rt::Value entry, rt::Value data);
    void init() override;
    void update(double dt) override;
    void sync(double dt) override;
    void dispose() override;
    // Loads every monster the script makes (`ent::s::Mob::preload`) and draws their pictures over
    // the level's first frames at a size below a pixel, in the middle of the rows' band: the
    // programs and the driver's state for them are made at the entry, not when a row first flies
    // in, attacks or dies.
    void preloadCreated(const std::vector<rt::String>& classes) override;
    // Removes the pictures drawn for the preload.
    void dropWarm();

    // The parts, each drawn after itself while it repeats.
    std::vector<std::pair<int32_t, int32_t>> repeatingBands() override;

    void setPart(int32_t index);
    void toNextPart(rt::Callback<void()> onDone);
    double minX() const { return width * 0.5 - dx; }
    double maxX() const { return width * 0.5 + dx; }
    double getZ() const { return dz; }
    void updateClouds(double dt);
    // The model of the i-th cloud (1 to 3).
    static std::string cloudModel(int i);

    // ---- the rows (ShootRows.cpp)
    void nextWave(rt::Callback<void()> onOpen, double delay);
    void waveCleared(rt::Callback<void()> onClear);
    void add(ent::s::Mob* m);
    void remove(ent::s::Mob* m);
    int32_t getRow(ent::s::Mob* m) const;
    int32_t getCurrentRow() const;
    int32_t getMobCount() const;
    bool hasMob() const { return !waves.empty(); }
    bool canMove(const Row& row) const;
    void updateRows();
    void updateMove(double dt);
    // Opens a row now (the end of `nextWave`'s waits).
    void openRow();

    // The parts of a grid where `hasGround(r)` tells whether row r has ground in column 0, as
    // {first row, rows}, lowest on the map first; fails naming a part that does not start on a
    // multiple of 64.
    static std::vector<std::pair<int32_t, int32_t>> cutParts(int32_t height, const std::function<bool(int32_t)>& hasGround);
    // The current level as a shooter level; fails naming the class otherwise.
    static ShootLevel3d& current();

private:
    void moveChunks(Part& p, double dy);
    void disposeCaps();
    // The parts of the decoded map, cut by its ground layers.
    std::vector<std::pair<int32_t, int32_t>> mapParts() const;
};

}  // namespace map
