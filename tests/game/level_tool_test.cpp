// qornval-level over the sample's packs (the build folder's res.pak): the ground layer's
// auto-tiled cells, "x y tile" a line, then the collision grid a row a line with its kinds by name;
// a missing level or period is one line and status 1, a wrong command line status 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "map/CollideKind.h"
#include "tool_run.h"

namespace level_tool_test {

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

TEST(LevelTool, PrintsTheGroundCellsAndTheCollisionGrid) {
    const char* tools = std::getenv("QV_TOOLS");
    if (!tools || !std::filesystem::exists("res.pak")) FAIL() << test::kNeedsEnv << "; " << test::kNeedsBuildFolder;
    auto r = test::runTool("qornval-level", "FirstVillage");
    ASSERT_EQ(r.status, 0) << r.out;
    auto l = lines(r.out);
    ASSERT_FALSE(l.empty());
    int cells = -1;
    ASSERT_EQ(std::sscanf(l[0].c_str(), "ground %d cells", &cells), 1) << l[0];
    ASSERT_GT(cells, 0);
    ASSERT_GT(l.size(), size_t(cells) + 1);
    for (int i = 1; i <= cells; i++) {
        int x, y, tile;
        char rest;
        EXPECT_EQ(std::sscanf(l[size_t(i)].c_str(), "%d %d %d%c", &x, &y, &tile, &rest), 3) << l[size_t(i)];
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_GE(tile, 0);
    }
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(l[size_t(cells) + 1].c_str(), "collision %dx%d", &w, &h), 2) << l[size_t(cells) + 1];
    ASSERT_EQ(l.size(), size_t(cells) + 2 + size_t(h));
    std::set<std::string> kinds;
    for (int y = 0; y < h; y++) {
        std::istringstream row(l[size_t(cells) + 2 + size_t(y)]);
        int n = 0;
        for (std::string k; row >> k; n++) kinds.insert(k);
        EXPECT_EQ(n, w) << "row " << y;
    }
    for (auto& k : kinds)
        EXPECT_TRUE(k == "Null" || map::isListedKind(map::collideKindOf(rt::String(k)))) << k;
    EXPECT_TRUE(kinds.count("Full") || kinds.count("No")) << r.out;

    // The same level in a period named by its name, and the failures.
    EXPECT_EQ(test::runTool("qornval-level", "FirstVillage --period present").out, r.out);
    struct Row {
        const char* args;
        int status;
        const char* out;
    };
    const Row rows[] = {
        {"Nowhere", 1, "qornval-level: no level Nowhere\n"},
        {"FirstVillage --period 7", 1, "qornval-level: unknown period 7 (0 past, 1 present, 2 futur, 3 antik)\n"},
        {"", 2, "usage: qornval-level NAME [--period P]\n"},
        {"FirstVillage --frames 3", 2, "usage: qornval-level NAME [--period P]\n"},
    };
    for (auto& row : rows) {
        auto f = test::runTool("qornval-level", row.args);
        EXPECT_EQ(f.status, row.status) << row.args;
        EXPECT_EQ(f.out, row.out) << row.args;
    }
}

}  // namespace level_tool_test
