// Saved values as whole text files: the tagged text serialization of a value, optionally followed
// by a checksum, written only when the text changes and always by replacing the file atomically.
// Reading never fails: any failure gives the caller's default.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rt/Value.h"

namespace hxd {

class Save {
public:
    // Class and enumeration names that a read may create; everything else in the text is refused.
    using Allowed = std::vector<std::string>;

    // Writes the value to name + ".sav"; false when the file already held exactly this text. A
    // value whose text a read would refuse (nested too deep, larger than maxFileSize) raises
    // before anything is written.
    static bool save(const rt::Value& value, const rt::String& name = "save", bool checksum = false);
    static rt::String saveData(const rt::Value& value, bool checksum = false);
    // Writes a text made by saveData to name + ".sav", as save does.
    static bool saveText(const std::string& data, const rt::String& name);
    // A save the disk may refuse: what became of it. `refused` is the cause ("No space left on
    // device") when the file could not be written, and the file then keeps its last content.
    struct Outcome {
        bool written = false;
        std::string refused;
    };
    static Outcome trySaveText(const std::string& data, const rt::String& name);
    static Outcome trySave(const rt::Value& value, const rt::String& name);
    static rt::String savePath(const rt::String& name);
    // The value read from name + ".sav", or `def` itself when anything fails.
    static rt::Value load(const rt::Value& def, const rt::String& name = "save", bool checksum = false,
                          const Allowed& allowed = {});

    // What a read found. A damaged file (unreadable, too large, a text that does not read back) is
    // set aside before anything can write over it; it stays reported as damaged until a new
    // value is saved under its name.
    enum class Found { Value, Absent, Damaged };
    struct Read {
        Found found = Found::Absent;
        rt::Value value;
        std::string problem;  // why a damaged file is damaged
    };
    static Read read(const rt::String& name, bool checksum = false, const Allowed& allowed = {});
    // Moves the file away to path + ".damaged" (or ".damaged.1", ... : an earlier one is never
    // replaced) and prints one line saying so; for a file whose value its reader refuses. Returns
    // the new path, empty when the file could not be moved.
    static std::string setAside(const std::string& path, const std::string& problem);
    // Verifies and strips the checksum when asked, then reads the text; raises on any failure.
    static rt::Value loadData(const rt::String& text, bool checksum = false, const Allowed& allowed = {});
    static rt::String makeCRC(const rt::String& data);

    // The seam to the tagged text serialization, shared by every saved or sent value.
    static rt::String serialize(const rt::Value& value);
    static rt::Value unserialize(const rt::String& text, const Allowed& allowed);

    // Whole-file helpers for every small file the game keeps. Reading gives none when the file is
    // missing, unreadable or larger than maxFileSize; writing goes to a new file that then replaces
    // the old one, so that a crash mid-write leaves the old content, and raises on failure.
    static constexpr size_t maxFileSize = 16u << 20;
    static std::optional<std::string> readFile(const std::string& path);
    // The same with the reason when there is no content: Absent for a missing path or one that is
    // not a regular file (a folder, a pipe: never opened), Damaged for one that cannot be read.
    struct FileRead {
        Found found = Found::Absent;
        std::string bytes;
        std::string problem;
    };
    static FileRead readFileChecked(const std::string& path);
    static void writeFileAtomic(const std::string& path, const std::string& bytes);
    // The same without raising: the cause when the disk refused the write, else empty. A missing
    // folder of the path is made first. A write that succeeds makes RefusedWrites forget the
    // file's refusal.
    static std::string tryWriteFile(const std::string& path, const std::string& bytes);
    // Creates a folder and its parents; false when that fails.
    static bool makeFolders(const std::string& path);
    // Removes the "NAME.sav.tmp" and "NAME.sav.tmp.N" files (regular files) of a folder: what a
    // write cut short by a crash or a kill left behind (the saved file itself is whole). Returns
    // their names.
    static std::vector<std::string> removeStrayTemporaries(const std::string& folder);
    // Takes this process's lock of a folder: an advisory lock on its file "qornval.lock", which the
    // system releases when the process ends, however it ends. Held: another process holds it.
    // Unavailable: no lock file can be opened there (a read-only folder), and none is held.
    enum class Lock { Taken, Held, Unavailable };
    static Lock lockFolder(const std::string& folder);

    // SHA-1 of the bytes, as 40 lower-case hexadecimal digits.
    static std::string sha1Hex(const std::string& bytes);

private:
    // Files found damaged in this run, with where each was set aside (empty: it could not be).
    static std::map<std::string, std::string>& damagedFiles();
};

}  // namespace hxd
