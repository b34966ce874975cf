// qornval-samplegen-raster: the content generator's SVG rasteriser in a process of its own, built
// without the sanitizers (the SVG library's allocations under them cost ten times as much). Reads
// requests "WIDTH HEIGHT BYTES\n" followed by the SVG text from standard input; answers each with
// "ok\n" and WIDTH x HEIGHT pixels (0xAARRGGBB, straight alpha, rows top first, native order) or
// "error MESSAGE\n". Ends at the end of its input. Takes no arguments but --help.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "Svg.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        bool help = std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h";
        std::fputs("usage: qornval-samplegen-raster < REQUESTS\n", help ? stdout : stderr);
        if (!help) return 2;
        std::fputs("The content generator's SVG rasteriser, which qornval-samplegen starts: reads requests\n"
                   "\"WIDTH HEIGHT BYTES\" and a line's end followed by the SVG text from its standard input, and\n"
                   "answers each with \"ok\" and the pixels (0xAARRGGBB, rows top first) or \"error MESSAGE\".\n",
                   stdout);
        return 0;
    }
    int w = 0, h = 0;
    size_t n = 0;
    while (std::scanf("%d %d %zu", &w, &h, &n) == 3) {
        if (std::getchar() != '\n') return 1;
        std::string svg(n, '\0');
        if (std::fread(svg.data(), 1, n, stdin) != n) return 1;
        try {
            samplegen::Picture p = samplegen::renderSvg(svg, w, h, "figure");
            std::fputs("ok\n", stdout);
            std::fwrite(p.pixels.data(), sizeof(uint32_t), p.pixels.size(), stdout);
        } catch (const std::exception& e) {
            // The asking program names the document: the message goes without this one's name.
            std::string m = e.what();
            if (m.rfind("figure: ", 0) == 0) m.erase(0, 8);
            for (auto& c : m)
                if (c == '\n') c = ' ';
            std::fprintf(stdout, "error %s\n", m.c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}
