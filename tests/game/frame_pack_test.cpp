// The frame catalogue over the built pack: every row of the catalogue, looked up for a kind and
// game state that reach it, cuts its frames from the generated sheets; the loop guards end on
// their rows; the drops have their sheets.
#include <gtest/gtest.h>

#include "frame_sheets.h"

#include <set>

#include "game/FrameCoverage.h"
#include "hxd/File.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "tool_run.h"

namespace frame_pack_test {

TEST(FramePack, EveryRowBuildsFromThePackedSheets) {
    if (!hxd::File::exists(rt::String("res.pak"))) FAIL() << test::kNeedsBuildFolder;
    scene2dtest::nullEngine();
    framesheets::DataScope keep;
    auto fs = rt::create<hxd::fmt::pak::FileSystem>();
    fs->loadPak(rt::String("res.pak"));
    auto bytes = fs->get(rt::String("data.cdb"))->getBytes();
    Data::loadUtf8(std::string_view(reinterpret_cast<const char*>(bytes->data.data()), bytes->data.size()));
    FrameContext base;
    base.loader = rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs));
    auto cases = FrameCoverage::cases(base);
    std::set<const FrameCatalogue::Entry*> rows;
    int failed = 0, guards = 0, drops = 0;
    for (const auto& c : cases) {
        std::string why = FrameCoverage::check(c);
        if (!why.empty()) failed++;
        EXPECT_EQ(why, "") << FrameCoverage::describe(c);
        if (c.entry) rows.insert(c.entry);
        guards += c.endsOn != nullptr;
        drops += c.label == "drop";
    }
    EXPECT_EQ(rows.size(), FrameCatalogue::entries().size());
    EXPECT_EQ(guards, 2);
    EXPECT_EQ(drops, 9);
    EXPECT_EQ(failed, 0);
    FrameCatalogue::clearSheetCache();
    base.loader->dispose();
}

}  // namespace frame_pack_test
