/*
 * Builds a pack in two stages: a tree of nodes in memory, then its bytes. Files and directories
 * enter the tree through add and addDirectory, which share dirAt to find or make the folders on
 * the way; fromDirectories fills the same tree from disk after merging and sorting what it finds.
 * pack then writes the entry records and the contents into separate buffers and joins them behind
 * the header, because the header needs both sizes. Names are checked on the way into the tree, and
 * the serialising code relies on that.
 */
#include "hxd/fmt/pak/Writer.h"

#include <zlib.h>  // crc32()

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "hxd/File.h"

namespace hxd::fmt::pak {

// Nodes are held by pointer, so a Node* from child or dirAt stays valid when the children vector
// grows. The defaults describe an unnamed, empty directory, which is what the root is.
struct Writer::Node {
    std::string name;
    bool isDirectory = true;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<uint8_t> contents;

    Node* child(const std::string& n) {
        for (auto& c : children)
            if (c->name == n) return c.get();
        return nullptr;
    }
};

namespace {

// A path with its NULs and newlines written as escapes, for a one-line message.
std::string shownPath(const std::string& path) {
    std::string out;
    for (char c : path) out += c == '\0' ? std::string("\\0") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// Splits at each slash and refuses empty pieces, so "", "/a", "a//b" and "a/" all fail: for "a/"
// the second search starts at the end and yields an empty piece.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (piece.empty()) throw std::runtime_error("Empty piece in pack path '" + path + "'");
        if (piece == "." || piece == "..")
            throw std::runtime_error("Invalid piece '" + piece + "' in pack path '" + path + "'");
        // The record stores the name length in one byte.
        if (piece.size() > 255) throw std::runtime_error("Name longer than 255 bytes in '" + path + "'");
        // The reader refuses these: a NUL or a newline has no place in a path.
        if (piece.find('\0') != std::string::npos || piece.find('\n') != std::string::npos)
            throw std::runtime_error("NUL or newline in pack path '" + shownPath(path) + "'");
        parts.push_back(piece);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    // Lowest byte first, as the reader's le32 expects: 0x01020304 is written as 04 03 02 01.
    for (int k = 0; k < 4; k++) out.push_back(uint8_t(v >> (8 * k)));
}

// Entry records in order; file contents are appended to data as they are met.
void writeTree(const Writer::Node& n, std::vector<uint8_t>& tree, std::vector<uint8_t>& data) {
    // Fits one byte because names were limited to 255 bytes on entry; the unnamed root writes 0.
    tree.push_back(uint8_t(n.name.size()));
    tree.insert(tree.end(), n.name.begin(), n.name.end());
    tree.push_back(n.isDirectory ? 1 : 0);
    if (n.isDirectory) {
        put32(tree, uint32_t(n.children.size()));
        for (auto& c : n.children) writeTree(*c, tree, data);
        return;
    }
    // Positions and sizes are read back as signed 32-bit values, so the total is checked before
    // either is written.
    if (data.size() + n.contents.size() > size_t(INT32_MAX)) throw std::runtime_error("Pack contents pass 2 GiB");
    // Positions count from the start of the contents: after a first file of 5 bytes at 0, the next
    // one gets 5.
    put32(tree, uint32_t(data.size()));
    put32(tree, uint32_t(n.contents.size()));
    // An empty vector may pass a null pointer here; zlib then returns 0, which is also the
    // checksum of no bytes.
    put32(tree, uint32_t(crc32(0, n.contents.data(), uInt(n.contents.size()))));
    data.insert(data.end(), n.contents.begin(), n.contents.end());
}

size_t contentsSize(const Writer::Node& n) {
    size_t size = n.contents.size();
    for (auto& c : n.children) size += contentsSize(*c);
    return size;
}

std::vector<uint8_t> pack(const Writer::Node& root) {
    std::vector<uint8_t> tree, data;
    // Reserving the total up front spares repeated copies of the contents as files are appended.
    data.reserve(contentsSize(root));
    writeTree(root, tree, data);
    std::vector<uint8_t> out = {'P', 'A', 'K', 1};
    out.reserve(16 + tree.size() + data.size());
    if (tree.size() > size_t(INT32_MAX) - 16) throw std::runtime_error("Pack entry tree too large");
    // The 16 covers the 12 bytes before the tree and the 4-byte marker after it, so this size is
    // also the offset at which the contents begin.
    put32(out, uint32_t(tree.size() + 16));
    put32(out, uint32_t(data.size()));
    out.insert(out.end(), tree.begin(), tree.end());
    out.insert(out.end(), {'D', 'A', 'T', 'A'});
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

Writer::Writer() : root_(std::make_unique<Node>()) {}
Writer::~Writer() = default;
Writer::Writer(Writer&&) noexcept = default;
Writer& Writer::operator=(Writer&&) noexcept = default;

// Returns the directory at path, making the missing ones. A failure leaves the tree unchanged:
// splitPath checks the whole path first, and a file can only be met among nodes that were there
// before the call.
Writer::Node* Writer::dirAt(const std::string& path) {
    Node* n = root_.get();
    // The empty path means the root; splitPath would refuse it.
    if (path.empty()) return n;
    for (auto& piece : splitPath(path)) {
        Node* c = n->child(piece);
        if (!c) {
            auto made = std::make_unique<Node>();
            made->name = piece;
            c = made.get();
            n->children.push_back(std::move(made));
        } else if (!c->isDirectory) {
            throw std::runtime_error("'" + path + "' passes through the file '" + piece + "'");
        }
        n = c;
    }
    return n;
}

// Adding a path again replaces the file's contents and keeps its place among its siblings.
void Writer::add(const std::string& path, std::vector<uint8_t> contents) {
    // The full path is split before dirAt runs, so a bad last piece fails before any folder is
    // made.
    auto parts = splitPath(path);
    std::string name = parts.back();
    size_t slash = path.rfind('/');
    Node* dir = dirAt(slash == std::string::npos ? "" : path.substr(0, slash));
    Node* f = dir->child(name);
    if (f && f->isDirectory) throw std::runtime_error("'" + path + "' is already a directory");
    if (!f) {
        auto made = std::make_unique<Node>();
        made->name = name;
        made->isDirectory = false;
        f = made.get();
        dir->children.push_back(std::move(made));
    }
    f->contents = std::move(contents);
}

void Writer::addDirectory(const std::string& path) { dirAt(path); }

std::vector<uint8_t> Writer::build() const { return pack(*root_); }

// Applies splitPath's name rules to a single name, since this entry never goes through a path.
std::vector<uint8_t> Writer::buildFileRoot(const std::string& name, std::vector<uint8_t> contents) {
    if (name.size() > 255) throw std::runtime_error("Name longer than 255 bytes: '" + name + "'");
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos || name.find('\n') != std::string::npos)
        throw std::runtime_error("Invalid pack entry name '" + shownPath(name) + "'");
    Node n;
    n.name = name;
    n.isDirectory = false;
    n.contents = std::move(contents);
    return pack(n);
}

Writer Writer::fromDirectory(const std::string& dir) { return fromDirectories({dir}); }

namespace {

namespace fsys = std::filesystem;

// Relative path (compared piece by piece) to the folder it was found in and its full path.
using Entries = std::map<fsys::path, std::pair<std::string, fsys::path>>;

// Compares whole pieces, not characters: "/a/b" holds "/a/b/c" and itself, but not "/a/bc".
bool isInside(const fsys::path& p, const fsys::path& top) {
    auto [a, b] = std::mismatch(top.begin(), top.end(), p.begin(), p.end());
    return a == top.end();
}

// Adds the tree under `folder` (at `rel` in the pack) to the entries. A symbolic link is packed as
// what it names, a file or a folder, when that stays inside the tree (`top`, resolved); one that
// leads outside, dangles or names a folder holding it is refused. `open` holds the resolved
// folders being walked.
void walk(const fsys::path& folder, const fsys::path& rel, const std::string& dir, const fsys::path& top,
          std::vector<fsys::path>& open, Entries& entries) {
    for (auto& e : fsys::directory_iterator(folder)) {
        fsys::path r = rel / e.path().filename();
        std::error_code ec;
        if (e.is_symlink()) {
            fsys::path target = fsys::canonical(e.path(), ec);
            if (ec) throw std::runtime_error(r.generic_string() + " in " + dir + " is a broken link");
            if (!isInside(target, top))
                throw std::runtime_error(r.generic_string() + " in " + dir + " links outside it, to " + target.string());
            // Following such a link would recurse without end. A link to a folder elsewhere in the
            // tree passes and is packed again under the link's name.
            if (std::find(open.begin(), open.end(), target) != open.end())
                throw std::runtime_error(r.generic_string() + " in " + dir + " links to a folder that holds it");
        }
        // These two queries follow links, so a link counts as the kind of thing it names.
        bool folderEntry = e.is_directory();
        if (!e.is_regular_file() && !folderEntry) continue;
        auto [it, added] = entries.emplace(r, std::make_pair(dir, e.path()));
        // Only two folders may share a path, and their contents then merge; two files, or a file
        // and a folder, are refused.
        if (!added && !(folderEntry && fsys::is_directory(it->second.second)))
            throw std::runtime_error(r.generic_string() + " is in both " + it->second.first + " and " + dir);
        if (!folderEntry) continue;
        // Stored in resolved form because link targets are compared with it in that form.
        open.push_back(fsys::canonical(e.path()));
        walk(e.path(), r, dir, top, open, entries);
        open.pop_back();
    }
}

}  // namespace

Writer Writer::fromDirectories(const std::vector<std::string>& dirs) {
    Entries entries;
    for (auto& dir : dirs) {
        if (!fsys::is_directory(dir)) throw std::runtime_error("Not a directory: " + dir);
        fsys::path top = fsys::canonical(dir);
        // The top folder counts as open from the start, so a link back to it is caught too.
        std::vector<fsys::path> open = {top};
        walk(dir, fsys::path(), dir, top, open, entries);
    }
    Writer w;
    // The map's order puts a folder before what it holds and replaces the unspecified order of
    // directory listing. Comparing by piece gives "a", "a/b", "a.txt", where plain text order
    // would put "a.txt" before "a/b".
    for (auto& [rel, found] : entries) {
        const fsys::path& p = found.second;
        // Folders are added in their own right, so empty ones reach the pack too.
        if (fsys::is_directory(p)) {
            w.addDirectory(rel.generic_string());
            continue;
        }
        // Read whole: byte by byte, a pack's tens of megabytes cost seconds in a checked build.
        std::ifstream in(p, std::ios::binary | std::ios::ate);
        std::vector<uint8_t> bytes;
        if (in.is_open()) {
            // The stream was opened at its end, so tellg gives the size; a failed tellg gives -1,
            // which counts as 0.
            bytes.resize(size_t(std::max<std::streamoff>(in.tellg(), 0)));
            in.seekg(0);
            in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
            // Drops the unread tail if the file became shorter after its size was taken.
            bytes.resize(size_t(in.gcount()));
        }
        if (!in.is_open() || in.bad()) throw std::runtime_error("Can't read " + p.string() + ": " + std::strerror(errno));
        w.add(rel.generic_string(), std::move(bytes));
    }
    return w;
}

void Writer::writeFile(const std::string& path) const {
    // Built before the target is touched, so a pack that is too large fails without any change on
    // disk.
    std::vector<uint8_t> bytes = build();
    hxd::File::requireRegularOrAbsent(path);
    hxd::File::replaceFile(path, bytes.data(), bytes.size());
}

}  // namespace hxd::fmt::pak
