// The game database: type decoding, indexes by position and by id.
#include <gtest/gtest.h>

#include "failure.h"

#include "cdb/Index.h"
#include "cdb/Parser.h"

using namespace rt;

namespace {

using test::failure;

TEST(CdbTypes, DecodeTypeTexts) {
    struct Row {
        const char* text;
        const char* expect;
    };
    const Row rows[] = {
        {"0", "TId"},
        {"1", "TString"},
        {"4", "TFloat"},
        {"6:item", "TRef(item)"},
        {"5:A,B,C", "TEnum([A,B,C])"},
        {"5", "TEnum([5])"},  // no ":": the whole text is the parameter
        {"10:x,y", "TFlags([x,y])"},
        {"12:tile", "TLayer(tile)"},
        {"9:Action", "TCustom(Action)"},
        {"17", "TProperties"},
    };
    for (auto& r : rows) EXPECT_EQ(cdb::Parser::getType(r.text).toString().utf8(), r.expect) << r.text;
    EXPECT_EQ(failure([] { cdb::Parser::getType("18"); }), "Unknown type 18");
    EXPECT_EQ(failure([] { cdb::Parser::getType("abc"); }), "Unknown type abc");
    EXPECT_EQ(failure([] { cdb::Parser::getType("99999999999999"); }), "Unknown type 99999999999999");
}

TEST(CdbParser, FailuresOfTheDocument) {
    EXPECT_EQ(failure([] { cdb::Parser::parse(String()); }), "CDB content is null");
    EXPECT_NE(failure([] { cdb::Parser::parse("{\"sheets\": [}"); }), "(no failure)");
    EXPECT_NE(failure([] { cdb::Parser::parse("{\"customTypes\": []}"); }), "(no failure)");
    EXPECT_NE(failure([] { cdb::Parser::parse("{\"sheets\": [{\"name\": \"a\"}], \"customTypes\": []}"); }),
              "(no failure)");
    EXPECT_NE(failure([] { cdb::Parser::parse("[1,2]"); }), "(no failure)");
    Value root = cdb::Parser::parse("{\"sheets\": [], \"customTypes\": []}");
    EXPECT_EQ(failure([&] { create<cdb::Index>(root, String("monster")); }), "'monster' not found in CDB data");
}

TEST(CdbIndex, IdRules) {
    // Empty and absent ids are skipped, the later of two equal ids wins, numbers are found by text.
    const char* doc = R"({"sheets": [
        {"name": "s", "columns": [{"name": "v", "typeStr": "3"}, {"name": "key", "typeStr": "0"}],
         "lines": [{"key": "a", "v": 1}, {"key": "", "v": 2}, {"v": 3}, {"key": "a", "v": 4}, {"key": 7, "v": 5}]},
        {"name": "noid", "columns": [{"name": "v", "typeStr": "3"}], "lines": [{"v": 1}]}],
        "customTypes": []})";
    Value root = cdb::Parser::parse(doc);
    auto idx = create<cdb::IndexId>(root, String("s"));
    EXPECT_EQ(idx->all->length(), 5);
    EXPECT_EQ(idx->byIndex->length(), 3);
    EXPECT_EQ(cdb::member(idx->resolve(Value("a")), "v").toInt(), 4);
    EXPECT_EQ(cdb::member(idx->resolve(Value(7)), "v").toInt(), 5);
    auto noid = create<cdb::IndexId>(root, String("noid"));
    EXPECT_EQ(noid->byIndex->length(), 0);
    EXPECT_EQ(failure([&] { noid->resolve(Value("x")); }), "Missing noid.x");
}

}  // namespace
