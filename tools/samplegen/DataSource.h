// Reading the generator's readable sources: lines with their file and number, comments and blank
// lines dropped, words and key=value options, and failures that name the file and line.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace samplegen::data {

struct SourceLine {
    std::string file;  // the path as the generator was given it
    int number = 0;    // from 1
    std::string text;  // without the line end; indentation kept

    // "file:line"
    std::string where() const { return file + ":" + std::to_string(number); }
    // Throws std::runtime_error("file:line: message").
    [[noreturn]] void fail(const std::string& message) const;
};

// The lines of a text file, without blank lines and comments (lines beginning with "#" in the first
// column; indented lines are maps and legends, where "#" is a character like another).
// An unreadable file throws "file:0: can't read".
std::vector<SourceLine> readSource(const std::filesystem::path& file);
// The whole bytes of a file; an unreadable one throws as readSource does.
std::string readBytes(const std::filesystem::path& file);
// The files of a folder (not below it) whose names end with the extension, sorted by name; none
// when the folder is missing.
std::vector<std::filesystem::path> filesOf(const std::filesystem::path& dir, const std::string& ext);

// The words of a text, split at spaces and tabs.
std::vector<std::string> words(std::string_view text);
std::string trim(std::string_view text);
bool startsWith(std::string_view text, std::string_view prefix);

// Options written as key=value (or a bare key, which reads as "true") after the positional words.
struct Options {
    std::vector<std::string> positional;
    std::map<std::string, std::string> named;
    // Splits the words; an option that appears twice fails.
    static Options of(const SourceLine& line, const std::vector<std::string>& ws, size_t from);
};

// Numbers read from a source word; a word that is not one fails naming the line.
int toInt(const SourceLine& line, const std::string& word);
double toFloat(const SourceLine& line, const std::string& word);
// "#RRGGBB" as 0xRRGGBB.
int toColour(const SourceLine& line, const std::string& word);

}  // namespace samplegen::data
