// The script tools' reading of the script file: its whole text, or one line on the error output
// saying why it cannot be read (a missing file, a folder, a pipe, which would block); and their
// leading flag.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "rt/Startup.h"

namespace scripttool {

// Whether the first argument is `flag`; when it is, it is taken off (the program's name moves up
// into its place).
inline bool takeFirst(int& argc, char**& argv, const char* flag) {
    if (argc < 2 || std::strcmp(argv[1], flag) != 0) return false;
    argv[1] = argv[0];
    argc--;
    argv++;
    return true;
}

// Reads the file's text; false after printing why it cannot be read.
inline bool readText(const std::string& path, std::string& text) {

    std::stringstream ss;
    {
        std::ifstream in;
        struct stat st;
        int err = ::stat(path.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
        std::string why = err ? std::strerror(err) : S_ISREG(st.st_mode) ? "" : "not a regular file";  // a pipe would block
        if (why.empty()) {
            in.open(path, std::ios::binary);
            if (!in) why = std::strerror(errno ? errno : EIO);
        }
        if (why.empty() && !(ss << in.rdbuf()) && in.bad()) why = std::strerror(EIO);  // an empty file reads as nothing
        if (!why.empty()) {
            std::fprintf(stderr, "%s\n", rt::inputFailure("qornval-script", path, why).c_str());
            return false;
        }
    }
    text = ss.str();
    return true;
}

}  // namespace scripttool
