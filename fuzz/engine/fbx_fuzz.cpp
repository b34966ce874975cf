// Fuzz target: any bytes read as FBX text. The parser, every read of the scene library and the
// whole conversion to an HMD file must end in an rt::Error on a bad file, never crash, hang or
// recurse without bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/StartupOrder.h"
#include "h3d/Matrix.h"
#include "h3d/Quat.h"
#include "hxd/fmt/fbx/BaseLibrary.h"
#include "hxd/fmt/fbx/FbxTools.h"
#include "hxd/fmt/fbx/HMDOut.h"
#include "hxd/fmt/fbx/Parser.h"
#include "hxd/fmt/hmd/Writer.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"

namespace fbx_fuzz {
namespace {

using namespace hxd::fmt::fbx;

// Every geometry read the conversion makes, each allowed to fail on its own.
void readGeometries(BaseLibrary& lib) {
    for (auto& g : FbxTools::getAll(lib.root, rt::String("Objects.Geometry"))) {
        Geometry geom(&lib, g);
        try { geom.getIndexes(); } catch (const rt::Error&) {}
        try { geom.getMaterialByTriangle(); } catch (const rt::Error&) {}
        try { geom.getNormals(); } catch (const rt::Error&) {}
        try { geom.getTangents(true); } catch (const rt::Error&) {}
        try { geom.getUVs(); } catch (const rt::Error&) {}
        try { geom.getColors(); } catch (const rt::Error&) {}
        try { geom.getGeomMatrix(); } catch (const rt::Error&) {}
    }
}

}  // namespace
}  // namespace fbx_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = (rt::Registry::registerAll(), rt::StaticInit::runAll(app::startupOrder()), true);
    (void)registered;
    rt::Ref<hxd::fmt::fbx::FbxNode> root;
    try {
        root = hxd::fmt::fbx::Parser::parse(rt::String(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const rt::Error&) {
        return 0;
    }
    hxd::fmt::fbx::BaseLibrary lib(rt::String("fuzz.fbx"));
    try {
        lib.load(root);
    } catch (const rt::Error&) {
        return 0;
    }
    fbx_fuzz::readGeometries(lib);
    try { lib.leftHandConvert(); } catch (const rt::Error&) {}
    try { lib.autoMerge(); } catch (const rt::Error&) {}
    try {
        auto h = lib.buildHierarchy();
        for (auto& o : h.objects) lib.getDefaultMatrixes(o->model)->toMatrix(true);
    } catch (const rt::Error&) {}
    try {
        if (auto curves = lib.loadAnimationCurves()) lib.sampleCurves(*curves);
    } catch (const rt::Error&) {}
    // The conversion edits the tree, so it runs on a fresh parse of the same text.
    for (bool includeGeometry : {true, false}) {
        try {
            auto again = hxd::fmt::fbx::Parser::parse(rt::String(std::string_view(reinterpret_cast<const char*>(data), size)));
            hxd::fmt::fbx::HMDOut out(rt::String("fuzz.fbx"));
            out.load(again);
            auto d = out.toHMD(rt::String(), includeGeometry);
            rt::create<hxd::fmt::hmd::Writer>(rt::Bytes::of({}))->write(*d);
        } catch (const rt::Error&) {}
    }
    return 0;
}
