// Builds packs: files added by slash-separated path (directories made on the way, children in
// order of first appearance), written as the header, the entry tree, "DATA" and the contents.
// Used by the pack tool and by tests for their fixtures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hxd::fmt::pak {

class Writer {
public:
    Writer();
    ~Writer();

    // Adds a file; fails (std::runtime_error) on an empty path piece, a piece "." or "..", a piece
    // longer than 255 bytes, or a path that is already a file or directory of the other kind.
    void add(const std::string& path, std::vector<uint8_t> contents);
    void add(const std::string& path, std::string_view contents) { add(path, std::vector<uint8_t>(contents.begin(), contents.end())); }
    // Adds an empty directory (or nothing when it exists).
    void addDirectory(const std::string& path);
    // The whole pack; fails when the contents pass 2 GiB.
    std::vector<uint8_t> build() const;

    // A pack whose root record is a file rather than a directory.
    static std::vector<uint8_t> buildFileRoot(const std::string& name, std::vector<uint8_t> contents);
    // Every regular file under dir, by relative path, in name order; hidden files included.
    static Writer fromDirectory(const std::string& dir);
    // Every regular file under the folders, as one tree in name order; a path found under two of
    // them fails (std::runtime_error naming both).
    static Writer fromDirectories(const std::vector<std::string>& dirs);
    // Writes the pack to a file beside path and renames it over path (hxd::File::replaceFile): a
    // failed write leaves the previous file. An existing path that is not a regular file is refused.
    void writeFile(const std::string& path) const;

    Writer(Writer&&) noexcept;
    Writer& operator=(Writer&&) noexcept;

    // One record of the tree being built.
    struct Node;

private:
    std::unique_ptr<Node> root_;
    Node* dirAt(const std::string& path);
};

}  // namespace hxd::fmt::pak
