// What the program tells of the writes its disk refuses: one line per file until that file is
// written again, and one line for a folder that takes no writes in place of a line per file in it.
// The lines told are kept for the whole run; `reset` forgets them (a test that starts anew).
#pragma once

#include <set>
#include <string>

namespace hxd {

class RefusedWrites {
public:
    // Tells a write the disk refused (a read-only or full disk, a file in a folder's place), on the
    // error output: `line`, which names the file and the cause, once until a write of that file
    // succeeds again (every time with `everyTime`). Where the file's folder itself refuses writes,
    // one line says so for the folder, once, in place of the lines of every file in it.
    static void tell(const std::string& path, const std::string& line, bool everyTime = false);
    // Forgets the refusals told of a file and of its own folder, once the file is written: a
    // refusal of either is told anew the next time.
    static void forgetRefusal(const std::string& path);
    static void reset();

private:
    static std::set<std::string>& files();
    static std::set<std::string>& folders();
};

}  // namespace hxd
