// README.md's tables as the play-tests read them: the rows of the table whose head a test names.
#pragma once

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace play {

// The cells of a table line "| a | b | ... |", trimmed; none for a line that is no table row.
inline std::vector<std::string> tableCells(const std::string& line) {
    std::vector<std::string> out;
    size_t at = line.find('|');
    while (at != std::string::npos) {
        size_t next = line.find('|', at + 1);
        if (next == std::string::npos) break;
        std::string c = line.substr(at + 1, next - at - 1);
        size_t b = c.find_first_not_of(' '), e = c.find_last_not_of(' ');
        out.push_back(b == std::string::npos ? "" : c.substr(b, e - b + 1));
        at = next;
    }
    return out;
}

// The body rows (of `width` cells at least) of README.md's first table whose head `isHead` takes,
// read from the source folder QV_SOURCE names; `problem` says why there are none.
inline std::vector<std::vector<std::string>> readmeTable(size_t width, const std::function<bool(const std::vector<std::string>&)>& isHead,
                                                         std::string& problem) {
    std::vector<std::vector<std::string>> rows;
    const char* src = std::getenv("QV_SOURCE");
    if (!src) {
        problem = "needs QV_SOURCE";
        return rows;
    }
    std::ifstream in(std::string(src) + "/README.md");
    if (!in) {
        problem = std::string("no README.md in ") + src;
        return rows;
    }
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        auto c = tableCells(line);
        if (!inTable) {
            inTable = c.size() >= width && isHead(c);
            continue;
        }
        if (c.size() < width) break;
        if (c[0].rfind("---", 0) == 0) continue;
        rows.push_back(std::move(c));
    }
    if (rows.empty()) problem = "README.md has no such table";
    return rows;
}

}  // namespace play
