// The program names the file whose contents fail at start-up: a pack with a broken game database,
// mounted from the program's working directory; the sample's packs with a damaged file the game
// cannot run without mounted over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <vector>

#include "hxd/fmt/pak/Writer.h"
#include "tool_run.h"

namespace {

// A PNG file of w x h pixels of one colour.
std::string pngOf(int w, int h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(w);
    img.height = png_uint_32(h);
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4, 0x80);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

TEST(ProgramFiles, BrokenDatabaseNamesItsFile) {
    const char* tools = std::getenv("QV_TOOLS");
    if (!tools) FAIL() << test::kNeedsEnv;
    auto dir = std::filesystem::temp_directory_path() / ("qv-broken-db-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "docs");
    hxd::fmt::pak::Writer w;
    w.add("data.cdb", std::string_view(R"({"customTypes": []})"));
    w.add("sfxConfig.cdb", std::string_view(R"({"sheets": [{"name": "sfxConfig", "columns": [], "lines": []}], "customTypes": []})"));
    w.writeFile((dir / "res.pak").string());
    std::string cmd = "cd " + dir.string() + " && " + std::filesystem::absolute(tools).string() +
                      "/qornval --resources . --documents " + (dir / "docs").string() + " --frames 2 2>&1";
    auto run = test::runCommand(cmd);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find("Missing sheets in data.cdb"), std::string::npos) << run.out;
    std::filesystem::remove_all(dir);
}

// A damaged interface font or touch-pad configuration, in a pack mounted over the sample's, ends
// the program as it sets up the game (a chapter start, no title) with one line naming the file and
// a failing status, not a frame loop drawing nothing for good; so do an empty database and a HUD
// atlas too small for the HUD's frames (drawn as smeared blocks of its edge pixels).
TEST(ProgramFiles, ADamagedStartUpFileEndsTheProgramWithALineNamingIt) {
    const char* tools = std::getenv("QV_TOOLS");
    if (!tools) FAIL() << test::kNeedsEnv;
    namespace fs = std::filesystem;
    if (!fs::exists("res.pak") || !fs::exists("res1.pak")) FAIL() << test::kNeedsBuildFolder;
    struct Case {
        const char* path;
        std::string content;
        const char* line;
    };
    const Case cases[] = {
        {"extra/font/huitBit.fnt", "<?xml version=\"1.0\"?><font><a></b></font>",
         "qornval: XML error: Start-end tags mismatch at byte 32 in extra/font/huitBit.fnt\n"},
        {"extra/font/huitBit.fnt", "JUNKJUNK", "qornval: Unknown font signature 4B4E554A in extra/font/huitBit.fnt\n"},
        {"extra/inputConfig.txt", "{\"inputDatas\": [\"abc",
         "qornval: extra/inputConfig.txt: A string is opened, but never closed.\n"},
        {"data.cdb", "", "qornval: Empty: no JSON found in data.cdb\n"},
        {"ui/HUDsheet.png", pngOf(3, 5), "qornval: 3x5 pixels, smaller than the HUD's frame of "},
    };
    auto dir = fs::temp_directory_path() / ("qv-damaged-start-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + std::string(": ") + c.line);
        fs::remove_all(dir);
        fs::create_directories(dir / "docs");
        fs::create_symlink(fs::absolute("res.pak"), dir / "res.pak");
        fs::create_symlink(fs::absolute("res1.pak"), dir / "res1.pak");
        hxd::fmt::pak::Writer w;
        w.add(c.path, std::string_view(c.content));
        w.writeFile((dir / "res2.pak").string());
        std::string cmd = "cd " + dir.string() + " && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null timeout -k 5 120 " +
                          fs::absolute(tools).string() + "/qornval --resources . --documents " + (dir / "docs").string() +
                          " --chapter Start --screen 480x270 --frames 30 2>&1";
        auto run = test::runCommand(cmd);
        EXPECT_EQ(run.status, 1) << run.out;
        // The whole line; for the atlas, its start and its end.
        if (std::string(c.path) == "ui/HUDsheet.png") {
            EXPECT_EQ(run.out.rfind(c.line, 0), 0u) << run.out;
            EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
            EXPECT_NE(run.out.find(") in ui/HUDsheet.png\n"), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.out, c.line);
        }
    }
    fs::remove_all(dir);
}

// A language file without a group of texts (the title's: its menu showed "newgame", "loadgame")
// shows the English texts of that group, and says so in one line naming the file and the group.
// The player's language is French, by the settings file.
TEST(ProgramFiles, ALanguageFileWithoutAGroupShowsItsEnglishTexts) {
    const char* tools = std::getenv("QV_TOOLS");
    const char* source = std::getenv("QV_SOURCE");
    if (!tools || !source) FAIL() << test::kNeedsEnv;
    namespace fs = std::filesystem;
    if (!fs::exists("res.pak") || !fs::exists("res1.pak")) FAIL() << test::kNeedsBuildFolder;
    std::string xml;
    {
        std::FILE* f = std::fopen((std::string(source) + "/samples/res/extra/lang/fr.xml").c_str(), "rb");
        ASSERT_TRUE(f);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) xml.append(buf, n);
        std::fclose(f);
    }
    // The group's lines, up to its end at the top level.
    size_t from = xml.find("\t<g id=\"title\">"), to = xml.find("\n\t</g>", from);
    ASSERT_NE(to, std::string::npos);
    xml.erase(from, to + 6 - from);
    auto dir = fs::temp_directory_path() / ("qv-lang-group-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "docs");
    fs::create_symlink(fs::absolute("res.pak"), dir / "res.pak");
    fs::create_symlink(fs::absolute("res1.pak"), dir / "res1.pak");
    std::FILE* props = std::fopen((dir / "docs" / "props.sav").c_str(), "wb");
    ASSERT_TRUE(props);
    std::fputs("oy4:langy2:frg", props);  // the player's language
    std::fclose(props);
    hxd::fmt::pak::Writer w;
    w.add("extra/lang/fr.xml", std::string_view(xml));
    w.writeFile((dir / "res2.pak").string());
    std::string cmd = "cd " + dir.string() + " && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null timeout -k 5 120 " +
                      fs::absolute(tools).string() + "/qornval --resources . --documents " + (dir / "docs").string() +
                      " --screen 480x270 --frames 5 2>&1";
    auto run = test::runCommand(cmd);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "extra/lang/fr.xml: no group title, its English texts are shown\n");
    fs::remove_all(dir);
}

}  // namespace
