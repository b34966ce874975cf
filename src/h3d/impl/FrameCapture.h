// The last frame drawn, kept for a screenshot: when a path is set (the program option
// --screenshot FILE.png, which every drawing tool takes), the engine reads the default surface
// before the present of the run's last frame (a run with a frame limit; without one the end is
// not known in advance, so every frame is read), and `finish` writes it as a PNG when the
// program ends.
#pragma once

#include <string>

#include "rt/Object.h"

namespace hxd {
class Pixels;
}

namespace h3d {
class Engine;
}

namespace h3d::impl {

class FrameCapture {
public:
    static inline std::string path;  // empty: no capture
    static inline rt::Ref<hxd::Pixels> last;
    // Reads the frames presented while set, whatever the frame limit (play-tests' pictures).
    static inline bool everyFrame = false;

    // Takes the path from the command line's --screenshot, if given.
    static void configure();
    // Reads the frame about to be presented when it is to be kept (the engine calls it; cheap
    // otherwise: a read-back stalls the frame).
    static void capture(Engine& engine);
    // Writes the last frame to `path`; prints "<program>: ..." and returns false on failure or
    // when no frame was drawn. True with nothing to do when no path is set.
    static bool finish(const std::string& program);
    // A picture as a PNG file (8-bit RGBA, top row first); raises "Can't write <path>: ...".
    static void writePng(const hxd::Pixels& px, const std::string& file);
    // A frame of the screen as a PNG file, opaque: the window shows no alpha, and a picture
    // keeping the frame buffer's would look washed out wherever it is shown.
    static void writeScreenPng(const hxd::Pixels& px, const std::string& file);
};

}  // namespace h3d::impl
