// Translation files and the keys of translatable texts.
#include <gtest/gtest.h>

#include "failure.h"

#include "game/ExtractTexts.h"

namespace texts_test {

using namespace rt;

namespace {

using test::failure;

Ref<ExtractTexts> table(const char* lang, const char* text) {
    auto t = create<ExtractTexts>(String(lang));
    t->load(String(text));
    return t;
}

TEST(TranslationFile, RowsAndLanguages) {
    struct Row {
        const char* lang;
        const char* text;
        const char* key;
        const char* trad;  // null: no usable translation
    };
    const Row rows[] = {
        {"de", "k;w;o;t\n", "k", "t"},
        {"fr", "k;w;o;t\n", "k", "o"},          // French reads the third column
        {"de", "k;w;o\n", "k", nullptr},         // the added fourth cell is empty
        {"fr", "k;w;o\n", "k", "o"},
        {"de", "k;w;o;  spaced  \n", "k", "spaced"},
        {"de", "k;w;o;t;;\n", "k", "t"},         // empty cells after the fourth are dropped
        {"de", "\xEF\xBB\xBFk;w;o;t\r\n", "k", "t"},
        {"de", "k;w;\"say \"\"hi\"\"\";\"a;b\"\n", "k", "a;b"},
        {"de", "k;w;o;wait\xE2\x80\xA6\n", "k", "wait..."},
        {"de", "k;w;o;first\nk;w;o;second\n", "k", "second"},
        {"de", "k;w;o;t", "k", nullptr},         // no line end: the last row is lost... and fails
    };
    for (auto& r : rows) {
        auto t = create<ExtractTexts>(String(r.lang));
        try {
            t->load(String(r.text));
        } catch (const Error&) {
        }
        String tr = t->translation(r.key);
        if (r.trad) { EXPECT_EQ(tr.utf8(), r.trad) << r.text; }
        else EXPECT_TRUE(tr.isNull()) << r.text;
    }
    EXPECT_EQ(table("de", "k;w;\"say \"\"hi\"\"\";t\n")->keys.at(String("k")).original, String("say \"hi\""));
}

TEST(TranslationFile, CellSplitting) {
    // a;;b gives a, "" and b (three cells: a fourth is added); a;b; gives two cells.
    EXPECT_EQ(table("de", "a;;b\n")->keys.at(String("a")).original, String("b"));
    EXPECT_EQ(failure([] { table("de", "a;b;\n"); }), "Missing values [a,b]");
    EXPECT_EQ(failure([] { table("de", "a;b;c;d;e\n"); }), "Missing values [a,b,c,d,e]");
    EXPECT_EQ(failure([] { table("de", "k;w;o;t"); }), "Unclosed value @6");
    EXPECT_EQ(failure([] { table("de", "k;w;\"open"); }), "Unclosed value @5");
    // A binary file's bytes are quoted, never sent to the console as they are: control characters
    // as \xNN, a long row by its start.
    EXPECT_EQ(failure([] { table("de", "a\x01\x1b[31m;b;\n"); }), "Missing values [a\\x01\\x1B[31m,b]");
    EXPECT_EQ(failure([] { table("de", (std::string(200, 'z') + ";b;\n").c_str()); }),
              "Missing values [" + std::string(80, 'z') + "...]");
    // Rows read before a failure stay.
    auto t = create<ExtractTexts>(String("de"));
    EXPECT_NE(failure([&] { t->load("a;w;o;t\nb;c\n"); }), "(no failure)");
    EXPECT_EQ(t->translation("a"), String("t"));
    // Blank lines are harmless.
    EXPECT_EQ(table("de", "\n\r\nk;w;o;t\n\n")->keys.size(), 1u);
}

TEST(TranslationKeys, FormatAndKey) {
    struct Row {
        const char* text;
        const char* context;
        const char* expect;  // null: not translated
    };
    const Row rows[] = {
        {"Hello", nullptr, "Hello"},
        {"   ", nullptr, nullptr},
        {"_id", nullptr, nullptr},
        {"  _id  ", nullptr, "_id"},  // begins with a space, not "_"
        {"Deza", nullptr, nullptr},
        {"/", nullptr, nullptr},
        {"Hello#World", nullptr, "Hello\n#World"},
        {" a \r\n\r\n b ", nullptr, "a\nb"},
        {"village", "music", nullptr},
        {"flag", "setFlag", nullptr},
        {"Hi", "talk", "Hi"},
    };
    for (auto& r : rows) {
        String got = ExtractTexts::formatDialog(String(r.text), r.context ? String(r.context) : String());
        if (r.expect) { EXPECT_EQ(got.utf8(), r.expect) << r.text; }
        else EXPECT_TRUE(got.isNull()) << r.text;
    }
    EXPECT_EQ(ExtractTexts::specialApis.size(), 67u);
    // md5("Hello") = 8b1a9953c4611296a827abf8c47804d7
    EXPECT_EQ(ExtractTexts::makeKey("res/a.js", "_main", "Hello"), String("res/a.js (_main) 8b1a9"));
}

}  // namespace

}  // namespace texts_test
