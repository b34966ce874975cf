// Figures of the sprite sheets: each sheet's path picks a figure (samples/content/figures/
// figures.list) drawn from an SVG template of that folder, posed per frame (walking legs, a
// swung weapon, the four facings) and rasterised into the frame's cell. See figures/README.md.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Picture.h"

namespace samplegen {

// One frame of a sheet: its cell, the animation it belongs to and where the sprite's origin lies.
struct FigureFrame {
    int x = 0, y = 0, w = 0, h = 0;
    std::string anim;        // the animation's name without its direction
    int direction = 0;       // 1 up, 9 down, 4 left, 6 right, 0 none
    int index = 0, count = 1;  // the frame's place in its row
    int pivotX = 0, pivotY = 0;  // in the cell
};

class Figures {
public:
    // Reads the templates and the list of figures; a faulty source fails with its file and line.
    explicit Figures(const std::filesystem::path& samplesDir);
    ~Figures();

    // Draws the figure of the sheet at `path` into every frame's cell of p; each cell gets at
    // least one opaque pixel and nothing is drawn outside the cells.
    void draw(Picture& p, const std::string& path, const std::vector<FigureFrame>& frames);
    // The figure of `path` filling the whole picture (a sheet read as one image).
    void drawWhole(Picture& p, const std::string& path);

    // The template's name that the sheet at `path` is drawn from.
    std::string familyOf(const std::string& path) const;

    struct Template;
    struct Figure;

private:
    // A frame's figure: a picture (kept in the cache) and where it goes in the cell.
    struct Drawn {
        const Picture* picture = nullptr;
        int x = 0, y = 0;
    };
    const Figure& figureOf(const std::string& path) const;
    Drawn render(const Figure& f, const FigureFrame& frame, double scale);

    std::map<std::string, std::unique_ptr<Template>> templates_;
    std::vector<Figure> figures_;
    std::unordered_map<std::string, Picture> cache_;  // by the SVG text drawn and its size
};

}  // namespace samplegen
