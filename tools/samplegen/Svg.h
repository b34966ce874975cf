// Vector figures: SVG documents rasterised into the generator's pictures, so a maintainer edits a
// figure in any SVG editor and rebuilds. The same document gives the same pixels on every run.
#pragma once

#include <string>

#include "Picture.h"

namespace samplegen {

// Draws the document scaled from its viewBox (or its width and height) to width x height pixels.
// `where` names the source in errors ("file.svg", or "file.frames:12").
Picture renderSvg(const std::string& svgText, int width, int height, const std::string& where);

// Copies `src` over `dst` at (x, y), blending by the source's alpha.
void blit(Picture& dst, const Picture& src, int x, int y);

}  // namespace samplegen
