// The game database: type decoding, indexes by position and by id.
#include <gtest/gtest.h>

#include "failure.h"

#include "cdb/Index.h"
#include "cdb/Json.h"
#include "cdb/Parser.h"
#include "cdb/Record.h"
#include "global/Serializer.h"
#include "hscript/Interp.h"
#include "hscript/Parser.h"

namespace cdb_test {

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
    EXPECT_TRUE(idx->resolve(Value("b"), true).isNull());
    // Scripts read the id map as a member: ids in document order, the later row's value; the map
    // is the index from then on.
    auto byId = rt::get(Value(idx), String("byId")).as<rt::StringMap>();
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->map.keys(), (std::vector<String>{String("a"), String("7")}));
    EXPECT_EQ(cdb::member(byId->get(String("a")), "v").toInt(), 4);
    byId->set(String("b"), idx->all->get(1));
    EXPECT_EQ(cdb::member(idx->resolve(Value("b")), "v").toInt(), 2);
    EXPECT_EQ(cdb::member(idx->resolve(Value("a")), "v").toInt(), 4);
    auto noid = create<cdb::IndexId>(root, String("noid"));
    EXPECT_EQ(noid->byIndex->length(), 0);
    EXPECT_EQ(failure([&] { noid->resolve(Value("x")); }), "Missing noid.x");
}

// Records answer by name like anonymous objects: through the runtime's field access, their text
// and type name, the tagged text and scripts; members set later come after the others.
TEST(CdbRecord, SeenAsAnonymousObject) {
    Value row = cdb::parseJson(std::string_view(R"({"id": "bat", "life": 3, "tags": [{"t": "a"}]})"));
    ASSERT_NE(cdb::asRecord(row), nullptr);
    EXPECT_EQ(getField(row, "life").toInt(), 3);
    EXPECT_EQ(rt::get(row, "id").toString(), String("bat"));
    EXPECT_TRUE(getField(row, "nope").isNull());
    EXPECT_TRUE(setField(row, "life", Value(4)));
    EXPECT_TRUE(setField(row, "prefix", Value("a")));
    EXPECT_EQ(row.typeName(), String("Dynamic"));
    EXPECT_EQ(row.toString(), String("{id : bat, life : 4, tags : [{t : a}], prefix : a}"));

    auto anon = create<Anon>();
    anon->set("id", Value("bat"));
    anon->set("life", Value(4));
    auto tag = create<Anon>();
    tag->set("t", Value("a"));
    anon->set("tags", Value(Array::of({Value(tag)})));
    anon->set("prefix", Value("a"));
    EXPECT_EQ(Serializer::run(row), Serializer::run(Value(anon)));

    hscript::Parser p;
    auto interp = create<hscript::Interp>();
    interp->variables[String("row")] = row;
    Value r = interp->execute(p.parseString("row.life += 1; row.extra = row.tags[0].t + row.id; row.life + ':' + row.extra"));
    EXPECT_EQ(r.toString(), String("5:abat"));
    EXPECT_EQ(cdb::member(row, "extra").toString(), String("abat"));
    interp->dispose();
}

// Rows with other members (an optional column absent, a wide sheet) read their own values.
TEST(CdbRecord, RowsOfSeveralShapes) {
    std::string wide = R"({"id": "w")";
    for (int i = 0; i < 20; i++) wide += ", \"c" + std::to_string(i) + "\": " + std::to_string(i);
    wide += "}";
    std::string doc = R"({"sheets": [{"name": "s", "columns": [{"name": "id", "typeStr": "0"}], "lines": [
        {"id": "a", "v": 1, "opt": true}, {"id": "b", "v": 2}, {"v": 3, "id": "c"}, {"id": "d", "v": 4, "opt": false}, )" +
                      wide + R"(]}], "customTypes": []})";
    Value root = cdb::Parser::parseUtf8(doc);
    auto idx = create<cdb::IndexId>(root, String("s"));
    EXPECT_EQ(idx->byIndex->length(), 5);
    EXPECT_EQ(cdb::member(idx->resolve(Value("b")), "v").toInt(), 2);
    EXPECT_TRUE(cdb::member(idx->resolve(Value("b")), "opt").isNull());
    EXPECT_EQ(cdb::member(idx->resolve(Value("c")), "v").toInt(), 3);
    EXPECT_TRUE(cdb::member(idx->resolve(Value("d")), "opt").isBool());
    EXPECT_EQ(cdb::member(idx->resolve(Value("w")), "c17").toInt(), 17);
    EXPECT_EQ(cdb::member(idx->resolve(Value("w")), "id").toString(), String("w"));
    // A member written through one index is seen through the others.
    cdb::setMember(idx->all->get(1), "name", Value("Bee"));
    EXPECT_EQ(cdb::member(idx->resolve(Value("b")), "name").toString(), String("Bee"));
}

// Dropping a database frees every object and string it made; a row kept by a reader outlives it.
TEST(CdbRecord, DroppingFreesEverything) {
    long objects = Object::liveObjects();
    long strings = String::liveBuffers();
    Value kept;
    {
        std::string doc = R"({"sheets": [{"name": "s", "columns": [{"name": "id", "typeStr": "0"}], "lines": [)";
        for (int i = 0; i < 300; i++)
            doc += std::string(i ? "," : "") + R"({"id": "r)" + std::to_string(i) + R"(", "kind": "same", "list": [{"x": 1}]})";
        doc += R"(]}], "customTypes": []})";
        Value root = cdb::Parser::parseUtf8(doc);
        auto idx = create<cdb::IndexId>(root, String("s"));
        kept = idx->resolve(Value("r250"));
        // Repeated values are one string.
        EXPECT_EQ(cdb::member(idx->all->get(0), "kind").asString().data(),
                  cdb::member(idx->all->get(299), "kind").asString().data());
    }
    EXPECT_EQ(cdb::member(cdb::member(kept, "list").as<Array>()->get(0), "x").toInt(), 1);
    EXPECT_EQ(cdb::member(kept, "id").toString(), String("r250"));
    kept = Value();
    EXPECT_EQ(Object::liveObjects(), objects);
    EXPECT_EQ(String::liveBuffers(), strings);
}

// The pack's bytes are read as they are; bytes that are not UTF-8 read as U+FFFD, as a text would.
TEST(CdbRecord, BytesAsTheyAre) {
    Value v = cdb::parseJson(std::string_view("{\"a\": \"caf\xc3\xa9 \xf0\x9f\x98\x80\", \"b\": \"x\xffy\"}"));
    EXPECT_EQ(cdb::member(v, "a").toString(), String(u"caf\u00e9 \U0001F600"));
    EXPECT_EQ(cdb::member(v, "b").toString(), String(u"x\uFFFDy"));
    EXPECT_NE(failure([] { cdb::parseJson(std::string_view("{\"a\": }")); }), "(no failure)");
}

// A byte-order mark before the document (as an editor may save data.cdb) is no part of it; one
// anywhere else is a character like any other.
TEST(CdbRecord, AByteOrderMarkBeforeTheDocumentIsNoPartOfIt) {
    Value v = cdb::parseJson(std::string_view("\xEF\xBB\xBF{\"a\": \"\xEF\xBB\xBFx\"}"));
    EXPECT_EQ(cdb::member(v, "a").toString(), String(u"\uFEFFx"));
    EXPECT_EQ(failure([] { cdb::parseJson(std::string_view("\xEF\xBB\xBF")); }), "Empty: no JSON found");
    EXPECT_NE(failure([] { cdb::parseJson(std::string_view("{}\xEF\xBB\xBF")); }), "(no failure)");
}

// An integer past 64 bits is a valid number: it reads as the nearest double, and the rest of the
// document with it (texts that look like numbers stay texts); a number that is no number still fails.
TEST(CdbRecord, AnIntegerPast64BitsReadsAsADouble) {
    Value v = cdb::parseJson(std::string_view(
        R"({"big": 123456789012345678901234567890, "low": -99999999999999999999, "t": "123456789012345678901234567890", "n": 7})"));
    EXPECT_EQ(cdb::member(v, "big").toFloat(), 123456789012345678901234567890.0);
    EXPECT_EQ(cdb::member(v, "low").toFloat(), -99999999999999999999.0);
    EXPECT_EQ(cdb::member(v, "t").toString(), String("123456789012345678901234567890"));
    EXPECT_EQ(cdb::member(v, "n").toInt(), 7);
    EXPECT_EQ(failure([] { cdb::parseJson(std::string_view("{\"a\": 12345678901234567890123--4}")); }),
              "Problem while parsing a number");
}

// An empty text (one without storage, as an empty pack entry gives) fails as an empty document.
TEST(CdbRecord, AnEmptyTextIsAnEmptyDocument) {
    EXPECT_EQ(failure([] { cdb::parseJson(std::string_view()); }), "Empty: no JSON found");
}

}  // namespace

}  // namespace cdb_test
