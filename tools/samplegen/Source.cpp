/*
 * Turns text sources into numbered, trimmed lines and puts finished bytes on disk. readSource
 * loads a whole file through readBytes and keeps the lines that carry content; a caller then
 * breaks a Line up with words and converts the pieces with toInt or toNumber, which report bad
 * input through Line::fail. No state is kept between calls.
 */
#include "Source.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace samplegen {

void Line::fail(const std::string& message) const {
    throw std::runtime_error(file + ":" + std::to_string(number) + ": " + message);
}

std::vector<std::string> Line::words() const {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            i++;
            continue;
        }
        // A quote opens a quoted word only at the word's start: a"b c" gives a"b and c". The
        // closing quote ends the word even with no blank after it, and "" gives an empty word.
        if (text[i] == '"') {
            size_t end = text.find('"', i + 1);
            if (end == std::string::npos) fail("unclosed quote");
            out.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = text.find_first_of(" \t", i);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

int Line::toInt(const std::string& word) const {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would reject
    // a good number.
    errno = 0;
    // Base 0 accepts the C prefixes: 0x10 is 16 and 010 is 8.
    long v = std::strtol(word.c_str(), &end, 0);
    if (word.empty() || *end || errno || v < -1000000000L || v > 1000000000L) fail("not a whole number: \"" + word + "\"");
    return int(v);
}

double Line::toNumber(const std::string& word) const {
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    // NaN is unequal to itself, so the last test rejects "nan", which strtod accepts.
    if (word.empty() || *end || !(v == v)) fail("not a number: \"" + word + "\"");
    return v;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Returns one piece more than there are separators, so empty pieces survive: "a,,b" split at ','
// gives "a", "" and "b", and an empty string gives one empty piece.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t end = s.find(sep, start);
        out.push_back(trim(s.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

std::vector<uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ":0: can't read the file");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Line> readSource(const std::filesystem::path& file) {
    auto bytes = readBytes(file);
    std::vector<Line> out;
    std::string text(bytes.begin(), bytes.end()), name = file.string();
    int number = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Counted before the filter below, so skipped lines still count and messages match an
        // editor's numbering.
        number++;
        std::string t = trim(text.substr(start, end - start));
        if (!t.empty() && t[0] != '#') out.push_back(Line{name, number, t});
        start = end + 1;
    }
    return out;
}

std::vector<std::filesystem::path> sourcesIn(const std::filesystem::path& dir, const std::string& extension) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return out;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == extension) out.push_back(e.path());
    // Directory iteration has no specified order; sorting keeps the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

void writeOutput(const std::filesystem::path& outDir, const std::string& packPath, const std::vector<uint8_t>& bytes) {
    auto path = outDir / packPath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Flushing first brings out write errors that would otherwise stay hidden in the stream's
    // buffer.
    if (!out.flush()) throw std::runtime_error("can't write " + path.string());
}

}  // namespace samplegen
