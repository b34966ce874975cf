// qornval-hmdsample: writes the sample models into a folder.
//   qornval-hmdsample OUT_FOLDER
// "bend_cylinder.hmd": a capped cylinder 3 units tall skinned to three joints (Base, Middle, Top)
// with two looping animations at 30 frames per second, "Bend" (60 frames: it bends sideways, most
// at frame 30; events "start" and "half") and "Swing" (30 frames, back and forth), textured with
// "bend_cylinder.png". "pedestal.hmd": a static box of two materials (a
// plain top, sides textured with "pedestal.png") with an empty "Marker" node on top. Everything
// is computed here, so the output is the same on every run.

#include <cstdio>
#include <string>

#include "SampleModels.h"
#include "h3d/impl/FrameCapture.h"
#include "hxd/File.h"
#include "hxd/Pixels.h"
#include "hxd/fmt/hmd/Data.h"
#include "rt/Error.h"
#include "rt/Class.h"
#include "rt/Startup.h"

namespace {

void save(const std::string& path, const hxd::fmt::hmd::Data& d) { hxd::File::saveBytes(rt::String(path), hmdsample::encode(d)); }

}  // namespace

int main(int argc, char** argv) {
    return rt::guardMain("qornval-hmdsample", [&] {
        const char* usage = "usage: qornval-hmdsample OUT_FOLDER\n";
        if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
            std::fputs(usage, stdout);
            std::fputs("Writes the sample models (bend_cylinder.hmd, pedestal.hmd) and their textures into OUT_FOLDER.\n",
                       stdout);
            return 0;
        }
        if (argc != 2) {
            std::fputs(usage, stderr);
            return 2;
        }
        rt::Registry::registerAll();
        std::string dir = argv[1];
        save(dir + "/bend_cylinder.hmd", *hmdsample::cylinder("bend_cylinder.png"));
        h3d::impl::FrameCapture::writePng(*hmdsample::cylinderTexture(), dir + "/bend_cylinder.png");
        save(dir + "/pedestal.hmd", *hmdsample::pedestal("pedestal.png"));
        h3d::impl::FrameCapture::writePng(*hmdsample::pedestalTexture(), dir + "/pedestal.png");
        std::printf("qornval-hmdsample: wrote bend_cylinder.hmd, bend_cylinder.png, pedestal.hmd, pedestal.png\n");
        return 0;
    });
}
