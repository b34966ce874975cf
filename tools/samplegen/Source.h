// Reading the generator's plain text sources: lines with their numbers, words, numbers, and
// failures that name the file and the line; writing output files under pack paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace samplegen {

struct Line {
    std::string file;  // as given, for messages
    int number = 0;
    std::string text;  // trimmed
    // Throws std::runtime_error "file:line: message".
    [[noreturn]] void fail(const std::string& message) const;
    // The text split at blanks; "double quoted" words keep their blanks (without the quotes).
    std::vector<std::string> words() const;
    int toInt(const std::string& word) const;
    double toNumber(const std::string& word) const;
};

// The lines of a source that are neither blank nor comments ("#" first); an unreadable file fails
// naming it (line 0).
std::vector<Line> readSource(const std::filesystem::path& file);
// The files of a folder with the given extension, in name order (none when the folder is missing).
std::vector<std::filesystem::path> sourcesIn(const std::filesystem::path& dir, const std::string& extension);

// Writes bytes to outDir/packPath, making its folders.
void writeOutput(const std::filesystem::path& outDir, const std::string& packPath, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readBytes(const std::filesystem::path& file);

std::string trim(const std::string& s);
std::vector<std::string> split(const std::string& s, char sep);

}  // namespace samplegen
