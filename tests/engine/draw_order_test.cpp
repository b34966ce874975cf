// The order of the general random source's draws: C++ leaves the order in which a call's arguments
// are evaluated open, and the two compilers the project builds with take opposite ones (GCC the
// last argument first, clang the first), so a call given two draws as arguments, f(rnd(), rnd()),
// plays a seed differently in the two builds. The game's sources draw into named locals first;
// this check reads them (through QV_SOURCE) and names every call that still draws twice in its
// arguments. std::min and std::max of identical draws are left alone: either order gives the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tool_run.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace draw_order_test {

namespace {

// The functions that draw from the general random source (hxd::Math's and the sources' own short
// names for it).
const std::set<std::string> kDraws = {"random", "srand", "rnd", "srnd", "srand1", "randomBelow", "randInt",
                                      "cloudRandInt", "evilRnd", "below", "draw4", "chance", "birdChance", "jitter", "shake"};
const std::set<std::string> kNotCalls = {"if", "for", "while", "switch", "return", "sizeof", "catch", "decltype",
                                         "alignof", "noexcept", "static_assert", "defined", "alignas"};

bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text with comments, string and character literals blanked (line breaks kept).
std::string blanked(const std::string& s) {
    std::string o = s;
    size_t i = 0, n = s.size();
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; k++)
            if (o[k] != '\n') o[k] = ' ';
    };
    while (i < n) {
        if (s.compare(i, 2, "//") == 0) {
            size_t e = s.find('\n', i);
            e = e == std::string::npos ? n : e;
            blank(i, e), i = e;
        } else if (s.compare(i, 2, "/*") == 0) {
            size_t e = s.find("*/", i + 2);
            e = e == std::string::npos ? n : e + 2;
            blank(i, e), i = e;
        } else if (s[i] == 'R' && i + 1 < n && s[i + 1] == '"' && (i == 0 || !identChar(s[i - 1]))) {
            size_t open = s.find('(', i + 2);
            if (open == std::string::npos) break;
            std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            size_t e = s.find(close, open);
            e = e == std::string::npos ? n : e + close.size();
            blank(i + 1, e), i = e;
        } else if (s[i] == '"' || (s[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(s[i - 1]))))) {
            char q = s[i];
            size_t e = i + 1;
            while (e < n && s[e] != q && s[e] != '\n') e += s[e] == '\\' ? 2 : 1;
            blank(i + 1, e), i = e + 1;
        } else {
            i++;
        }
    }
    return o;
}

// The index of the bracket closing the one at `open`, or npos.
size_t closing(const std::string& s, size_t open) {
    int depth = 0;
    for (size_t i = open; i < s.size(); i++) {
        if (s[i] == '(' || s[i] == '[' || s[i] == '{') depth++;
        else if ((s[i] == ')' || s[i] == ']' || s[i] == '}') && --depth == 0) return i;
    }
    return std::string::npos;
}

// Whether an argument draws when it is evaluated: a call of a drawing function outside the bodies
// of the lambdas it makes (those run later, if ever).
bool draws(const std::string& a) {
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] == '[') {
            size_t j = i;
            while (j > 0 && std::isspace(static_cast<unsigned char>(a[j - 1]))) j--;
            // A lambda's introducer, not an index: nothing but an operator or an opening before it.
            if (j == 0 || std::string("(,=?:{").find(a[j - 1]) != std::string::npos) {
                size_t e = closing(a, i);
                size_t body = e == std::string::npos ? std::string::npos : a.find('{', e);
                size_t end = body == std::string::npos ? std::string::npos : closing(a, body);
                if (end == std::string::npos) return false;
                i = end;
                continue;
            }
        }
        if (!identChar(a[i]) || (i > 0 && identChar(a[i - 1]))) continue;
        size_t e = i;
        while (e < a.size() && identChar(a[e])) e++;
        size_t k = e;
        while (k < a.size() && std::isspace(static_cast<unsigned char>(a[k]))) k++;
        if (k < a.size() && a[k] == '(' && kDraws.count(a.substr(i, e - i))) return true;
        i = e - 1;
    }
    return false;
}

std::string squeezed(const std::string& s) {
    std::string o;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) o += c;
    return o;
}

// Each call (by its line and text) of which two arguments or more draw.
std::vector<std::string> callsDrawingTwice(const std::string& source) {
    std::string s = blanked(source);
    std::vector<std::string> found;
    for (size_t open = 0; (open = s.find('(', open)) != std::string::npos; open++) {
        size_t p = open;
        while (p > 0 && std::isspace(static_cast<unsigned char>(s[p - 1]))) p--;
        if (p == 0) continue;
        std::string callee;
        if (s[p - 1] != '>') {
            size_t b = p;
            while (b > 0 && identChar(s[b - 1])) b--;
            callee = s.substr(b, p - b);
            if (callee.empty() || std::isdigit(static_cast<unsigned char>(callee[0])) || kNotCalls.count(callee)) continue;
        }
        size_t close = closing(s, open);
        if (close == std::string::npos) continue;
        std::vector<std::string> args;
        int depth = 0;
        size_t from = open + 1;
        for (size_t i = open + 1; i < close; i++) {
            char c = s[i];
            if (c == '(' || c == '[' || c == '{') depth++;
            else if (c == ')' || c == ']' || c == '}') depth--;
            else if (c == ',' && depth == 0) args.push_back(s.substr(from, i - from)), from = i + 1;
        }
        args.push_back(s.substr(from, close - from));
        std::vector<std::string> drawing;
        for (auto& a : args)
            if (draws(a)) drawing.push_back(squeezed(a));
        if (drawing.size() < 2) continue;
        bool symmetric = (callee == "min" || callee == "max") &&
                         std::all_of(drawing.begin(), drawing.end(), [&](const std::string& a) { return a == drawing[0]; });
        if (symmetric) continue;
        int line = int(std::count(s.begin(), s.begin() + std::ptrdiff_t(open), '\n')) + 1;
        found.push_back(std::to_string(line) + ": " + callee + "(" + squeezed(s.substr(open + 1, close - open - 1)) + ")");
    }
    return found;
}

TEST(DrawOrder, CallsGivenTwoDrawsAreFound) {
    struct Case {
        const char* code;
        size_t found;
    };
    const Case cases[] = {
        {"a->setPos(x + hxd::Math::srand(1), y + hxd::Math::srand(1));", 1},
        {"rt::create<Drop>(k, x + srnd(1),\n    y + srnd(0.4));", 1},
        {"f(c ? rnd() : 0, rnd());", 1},
        {"g(h(rnd(), rnd()), 1);", 1},                                   // the inner call
        {"double dy = srnd(1), dx = srnd(1);\nsetPos(x + dx, y + dy);", 0},  // sequenced declarations
        {"parts.push_back({rnd(), rnd() * 2});", 0},                     // a braced list is sequenced
        {"e->x = srand(4), e->y = srand(6);", 0},                        // the comma operator too
        {"double v = std::min(rnd() * 3, rnd() * 3);", 0},                // either order, one value
        {"double v = std::min(rnd() * 3, rnd() * 0.5);", 1},
        {"wait(rnd() * 0.2, [self] { f(rnd()); });", 0},                 // the lambda draws later
        {"at(int(random() * W), int(random() * H));", 1},
        {"// f(rnd(), rnd());\nf(\"rnd()\", \"rnd()\");", 0},             // comments and strings
        {"if (rnd() < 0.5 && rnd() < 0.5) go(grand(1), operand(2));", 0},
    };
    for (auto& c : cases) EXPECT_EQ(callsDrawingTwice(c.code).size(), c.found) << c.code;
}

TEST(DrawOrder, NoCallOfTheGameDrawsTwiceInItsArguments) {
    const char* src = std::getenv("QV_SOURCE");
    if (!src) FAIL() << test::kNeedsEnv;
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (auto& e : fs::recursive_directory_iterator(fs::path(src) / "src")) {
        auto ext = e.path().extension();
        if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), size_t(100)) << "no sources under " << src;
    std::string report;
    for (auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        for (auto& c : callsDrawingTwice(text.str())) report += fs::relative(f, src).string() + ":" + c + "\n";
    }
    EXPECT_EQ(report, "") << "calls that draw twice in their arguments (draw into named locals first, the last "
                             "argument's draw first to keep what the game did):\n"
                          << report;
}

}  // namespace

}  // namespace draw_order_test
