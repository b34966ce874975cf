// Reading the generator's readable sources.
#include "DataSource.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace samplegen::data {

// Loads source files as numbered lines and breaks those lines into words, options and numbers.
// Each kept line carries its file and number, and the parsing helpers take the line along, so a
// malformed word ends in the same "file:line: message" exception wherever it is found. Nothing
// here keeps state between calls.
void SourceLine::fail(const std::string& message) const { throw std::runtime_error(where() + ": " + message); }

std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Some platforms let a stream open a folder, so a folder is refused explicitly.
    if (!in || std::filesystem::is_directory(file)) throw std::runtime_error(file.string() + ":0: can't read");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<SourceLine> readSource(const std::filesystem::path& file) {
    std::string bytes = readBytes(file);
    std::vector<SourceLine> lines;
    int number = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        // A last line without a line feed still counts; `at` then lands beyond the end and stops
        // the loop.
        if (end == std::string::npos) end = bytes.size();
        std::string text = bytes.substr(at, end - at);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        at = end + 1;
        // Counted before blank lines and comments are dropped, so numbers match the file: after a
        // comment and a blank line, the next line is number 3.
        number++;
        // Comments begin in the first column: "#" is also a map character and a colour's mark.
        if (trim(text).empty() || text[0] == '#') continue;
        lines.push_back({file.string(), number, text});
    }
    return lines;
}

std::vector<std::filesystem::path> filesOf(const std::filesystem::path& dir, const std::string& ext) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // With the error code, a missing folder gives false instead of an exception.
    if (!std::filesystem::is_directory(dir, ec)) return out;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
    // A directory is listed in no specified order; sorting keeps the generator's results the same
    // from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') i++;
        // Blanks at the end of the text leave an empty stretch here, which is not a word.
        if (i > start) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

std::string trim(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t')) a++;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) b--;
    return std::string(text.substr(a, b - a));
}

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

Options Options::of(const SourceLine& line, const std::vector<std::string>& ws, size_t from) {
    Options o;
    for (size_t i = from; i < ws.size(); i++) {
        size_t eq = ws[i].find('=');
        // A bare word is positional only until the first named option. From "a k=1 b", a is
        // positional, k is "1" and b is "true".
        if (eq == std::string::npos && o.named.empty()) {
            o.positional.push_back(ws[i]);
            continue;
        }
        std::string key = eq == std::string::npos ? ws[i] : ws[i].substr(0, eq);
        // Only the first '=' splits, so a value may contain more of them.
        std::string value = eq == std::string::npos ? "true" : ws[i].substr(eq + 1);
        if (!o.named.emplace(key, value).second) line.fail("option " + key + " given twice");
    }
    return o;
}

int toInt(const SourceLine& line, const std::string& word) {
    int v = 0;
    auto r = std::from_chars(word.data(), word.data() + word.size(), v);
    // The whole word must be used up: "12x" fails, and so does a number too large for int or one
    // with a leading '+'.
    if (word.empty() || r.ec != std::errc() || r.ptr != word.data() + word.size())
        line.fail("'" + word + "' is not a whole number");
    return v;
}

double toFloat(const SourceLine& line, const std::string& word) {
    double v = 0;
    auto r = std::from_chars(word.data(), word.data() + word.size(), v);
    if (word.empty() || r.ec != std::errc() || r.ptr != word.data() + word.size())
        line.fail("'" + word + "' is not a number");
    return v;
}

int toColour(const SourceLine& line, const std::string& word) {
    int v = 0;
    if (word.size() != 7 || word[0] != '#') line.fail("'" + word + "' is not a colour #RRGGBB");
    auto r = std::from_chars(word.data() + 1, word.data() + 7, v, 16);
    // Stopping early means that a character was no hex digit, as in "#12G456".
    if (r.ec != std::errc() || r.ptr != word.data() + 7) line.fail("'" + word + "' is not a colour #RRGGBB");
    return v;
}

}  // namespace samplegen::data
