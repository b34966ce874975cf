// The entry point of the fuzz targets in builds without libFuzzer: runs the target over the empty
// input, then over every file given and every regular file of every folder given (in name order),
// once each. So every target compiles in every build, and its seed corpus runs as a test.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzzdriver {
namespace {

namespace fs = std::filesystem;

// Runs one input from a buffer of exactly its size, so that the sanitizers see a read past it.
void runBytes(const std::vector<char>& bytes) {
    std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    LLVMFuzzerTestOneInput(data.get(), bytes.size());
}

bool runFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", p.c_str());
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "running %s (%zu bytes)\n", p.c_str(), bytes.size());
    runBytes(bytes);
    return true;
}

// The regular files of a folder, in name order; false when it is no folder.
bool filesOf(const fs::path& dir, std::vector<fs::path>& out) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return false;
    for (const auto& e : it)
        if (e.is_regular_file(ec)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return true;
}

}  // namespace
}  // namespace fuzzdriver

int main(int argc, char** argv) {
    namespace fd = fuzzdriver;
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::printf("usage: %s FILE|FOLDER...\nRuns this fuzz target once over the empty input and over each file\n"
                    "given and each file of each folder given; a fault in the target ends the run.\n",
                    std::filesystem::path(argv[0]).filename().c_str());
        return argc < 2 ? 1 : 0;
    }
    fd::runBytes({});
    size_t runs = 1;
    for (int i = 1; i < argc; i++) {
        std::filesystem::path p(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(p)) {
            if (!fd::filesOf(p, files)) {
                std::fprintf(stderr, "cannot list %s\n", argv[i]);
                return 1;
            }
        } else {
            files.push_back(p);
        }
        for (const auto& f : files) {
            if (!fd::runFile(f)) return 1;
            runs++;
        }
    }
    std::fprintf(stderr, "%zu inputs run\n", runs);
    return 0;
}
