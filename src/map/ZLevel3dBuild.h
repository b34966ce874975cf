// The working data of one 3D level build, shared by the build steps (ZLevel3dBuild.cpp) and the
// cell walk of wall, crest and slope pieces (ZLevel3dWalls.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "game/BigTexture.h"
#include "hxd/Rand.h"
#include "map/ZLevel3d.h"

namespace map {

// The height and the water offset of a value of the "height" layer.
int32_t heightOfValue(int32_t v, bool worldMap);
int32_t waterOffsetOfValue(int32_t v, bool worldMap);

struct ZLevel3d::Build {
    using Set = std::vector<std::vector<rt::Ref<Asset>>>;  // by piece kind, the variants

    std::vector<int32_t> waterOffset;
    const std::vector<int>* heightLayerData = nullptr;
    std::vector<bool> specialCells;
    rt::Ref<hxd::Rand> rand;
    // Per ground layer.
    int32_t waterTile = 0, raisedTile = 0;
    std::vector<int32_t> slopeCodes;
    rt::Ref<BigTextureElement> underwaterElement;
    Set cliffSets, deepCliffSets;
    bool deepSame = true;  // the deep set is the cliff set itself
    std::vector<Set> specialSets;
    std::vector<bool> specialInner;
    bool isCapital = false;
    rt::Ref<BigTextureElement> cliffElement;
    double cliffUvShift = 0.5;
    std::vector<int32_t> heightOverride;
    // Counters of the pieces placed (tests).
    int32_t pieces = 0;

    void markSpecial(int64_t i) {
        if (i < 0) return;
        if (uint64_t(i) >= specialCells.size()) specialCells.resize(size_t(i) + 1, false);
        specialCells[size_t(i)] = true;
    }
    bool special(int64_t i) const { return i >= 0 && uint64_t(i) < specialCells.size() && specialCells[size_t(i)]; }
    const Set& deep() const { return deepSame ? cliffSets : deepCliffSets; }
    // One draw of the generator for a list of n entries (the seeds advance even for 0).
    int32_t draw(int32_t n) {
        int32_t v = rand->nextInt();
        return n > 0 ? v % n : 0;
    }
};

}  // namespace map
