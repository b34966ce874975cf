// The program run as a process, as a player starts it: a working folder holding a pack of the
// fixture resources (tests/game/fixtures/res: a database, texts in English and French, packed by
// the engine's pack writer) and a documents folder the test prepares, then the program
// with its options and environment; the test checks the status, the output and the files after.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace progtest {

struct Outcome {
    int status = -1;  // the exit status; 124 when the run was stopped after a minute
    std::string out;  // standard output and error together
};

class ProgramFolder {
public:
    // Empty when the program or the sources are not known (QV_TOOLS, QV_SOURCE).
    ProgramFolder();
    ~ProgramFolder();
    explicit operator bool() const { return !dir.empty(); }

    // Runs "qornval --resources . --documents <docs> --frames 2 --verbose" in the working folder
    // (the progress lines the tests read)
    // with the extra arguments and environment
    // assignments ("LANG=de_DE.UTF-8"); the locale variables are otherwise unset. `shell` comes
    // first on the shell's line ("ulimit -f 0;": a limit the program starts under).
    Outcome run(const std::string& env = "", const std::string& args = "", const std::string& shell = "") const;
    // A fresh, empty documents folder.
    void clearDocuments() const;
    std::string file(const std::string& name) const { return docs + "/" + name; }

    std::string dir;   // the working folder, with res.pak
    std::string docs;  // the documents folder
};

// The whole content of a file, or "(none)" when it cannot be read.
std::string contentOf(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace progtest
