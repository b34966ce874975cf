/*
 * Sends SVG text to a helper process over two pipes and reads pictures back. A request is a size
 * line followed by the document; an answer is an "ok" line followed by raw pixels, or an "error"
 * line. One static object holds the process and both streams, and each successful call reads its
 * whole answer before the next request is written, which keeps the streams in step.
 */
#include "Rasteriser.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Svg.h"

namespace samplegen {

namespace rasteriser_detail {
namespace {

namespace fs = std::filesystem;

class Rasteriser {
public:
    Rasteriser() {
        // An early return leaves both streams null, which render takes as the sign to draw in this
        // process.
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec) return;
        fs::path helper = exe.parent_path() / "qornval-samplegen-raster";
        if (!fs::exists(helper)) return;
        int in[2], out[2];
        if (::pipe(in) != 0) return;
        if (::pipe(out) != 0) {
            ::close(in[0]), ::close(in[1]);
            return;
        }
        pid_ = ::fork();
        // The child must also close its copy of in[1]: while it held that writing end, its own
        // input could not reach end of file. _exit leaves the parent's copied stdio buffers and
        // exit handlers alone.
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
            std::string path = helper.string();
            char* argv[] = {path.data(), nullptr};
            ::execv(path.c_str(), argv);
            ::_exit(127);
        }
        ::close(in[0]), ::close(out[1]);
        if (pid_ < 0) {
            ::close(in[1]), ::close(out[0]);
            return;
        }
        to_ = ::fdopen(in[1], "w");
        from_ = ::fdopen(out[0], "r");
    }
    ~Rasteriser() {
        // Closing the request stream first gives the helper end of input; waiting before that
        // could block on a helper still reading.
        if (to_) std::fclose(to_);
        if (from_) std::fclose(from_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }

    Picture render(const std::string& svg, int w, int h, const std::string& where) {
        if (!to_ || !from_ || w <= 0 || h <= 0) return renderSvg(svg, w, h, where);
        // The byte count lets the document hold line breaks.
        std::fprintf(to_, "%d %d %zu\n", w, h, svg.size());
        std::fwrite(svg.data(), 1, svg.size(), to_);
        // Without the flush the request could stay in the buffer while both processes wait.
        std::fflush(to_);
        char line[512];
        if (!std::fgets(line, sizeof line, from_)) throw std::runtime_error(where + ": the rasteriser stopped");
        std::string answer = line;
        if (answer.rfind("error ", 0) == 0) {
            // The message's own line ends came as spaces.
            while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' ')) answer.pop_back();
            throw std::runtime_error(where + ": " + answer.substr(6));
        }
        Picture p(w, h);
        if (answer != "ok\n" || std::fread(p.pixels.data(), sizeof(uint32_t), p.pixels.size(), from_) != p.pixels.size())
            throw std::runtime_error(where + ": the rasteriser's answer is cut");
        return p;
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

}  // namespace
}  // namespace rasteriser_detail

Picture rasterise(const std::string& svg, int width, int height, const std::string& where) {
    static rasteriser_detail::Rasteriser r;
    return r.render(svg, width, height, where);
}

Picture renderSvgFile(const std::filesystem::path& file, int width, int height, bool cover) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": cannot read");
    std::stringstream text;
    text << in.rdbuf();
    std::string svg = text.str();
    if (cover) {
        size_t root = svg.find("<svg");
        if (root == std::string::npos) throw std::runtime_error(file.filename().string() + ": no <svg> element");
        // root + 4 is just past "<svg", so the attribute becomes the first one of the root tag.
        svg.insert(root + 4, " preserveAspectRatio=\"xMidYMid slice\"");
    }
    return rasterise(svg, width, height, file.filename().string());
}

}  // namespace samplegen
