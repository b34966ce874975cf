// 3D models: the sample HMD models of qornval-hmdsample, written under the model paths (".FBX")
// that the game reads, each with its texture beside it.
#pragma once

#include <filesystem>

namespace samplegen {

// samples/content/models/*.models: one line per file, "PATH cylinder|pedestal|figure|ktx|SHAPE" or
// "PATH anim NAME FRAMES [FRAME:EVENT...] [pose=guard|sheathe] [motion=NAME] [strike=LIMB]
// [ahead=TILES] [up=TILES] [span=FROM-TO]".
void makeModels(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir);

}  // namespace samplegen
