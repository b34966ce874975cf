// Fuzz target: any bytes read as an HMD model, then everything the model library reads from the
// data block without a GPU: every geometry's buffers (whole, per group, positions for the
// collider), every skin with its weights, every animation and transitions between them. A bad
// file must end in an rt::Error, never a read outside the data or an index followed outside a list,
// and each failure of the library names the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/StartupOrder.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/anim/Skin.h"
#include "h3d/anim/Transition.h"
#include "h3d/prim/HMDModel.h"
#include "hxd/fmt/hmd/Library.h"
#include "hxd/fmt/hmd/Reader.h"
#include "hxd/fs/BytesFileEntry.h"
#include "hxd/fs/FileInput.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hxd::fmt::hmd;
    static bool registered = (rt::Registry::registerAll(), rt::StaticInit::runAll(app::startupOrder()), true);
    (void)registered;
    auto entry = rt::create<hxd::fs::BytesFileEntry>("fuzz.hmd", rt::Bytes::of(std::vector<uint8_t>(data, data + size)));
    rt::Ref<Library> lib;
    try {
        lib = rt::create<Library>(entry, rt::create<Reader>(rt::create<hxd::fs::FileInput>(entry))->readHeader());
    } catch (const rt::Error&) {
        return 0;
    }
    auto attempt = [](auto f, bool library = true) {
        try {
            f();
        } catch (const rt::Error& e) {
            if (library && e.value().isString() && e.message().indexOf(rt::String("fuzz.hmd")) < 0) std::abort();
        }
    };
    for (size_t g = 0; g < lib->header->geometries.size(); g++) {
        const Geometry& geom = lib->header->geometries[g];
        attempt([&] { lib->getBuffers(geom, geom.vertexFormat); });
        for (size_t m = 0; m < geom.indexCounts.size(); m++)
            attempt([&] { lib->getBuffers(geom, geom.vertexFormat, std::nullopt, int(m)); });
        attempt([&] { lib->makePrimitive(int(g))->getCollider(); });
    }
    for (auto& model : lib->header->models)
        if (model.skin && model.geometry >= 0)
            attempt([&] {
                auto s = lib->makeSkin(*model.skin);
                lib->loadSkin(lib->header->geometries[size_t(model.geometry)], *s);
            });
    std::vector<rt::Ref<h3d::anim::LinearAnimation>> anims;
    for (auto& a : lib->header->animations)
        attempt([&] {
            if (auto l = lib->loadAnimation(a.name)) anims.push_back(l);
        });
    attempt([&] { lib->loadAnimation(); });
    // Transitions between the first few: their common frame count comes from the file's counts.
    for (size_t i = 0; i < anims.size() && i < 4; i++)
        for (size_t k = 0; k < anims.size() && k < 4; k++)
            attempt([&] { rt::create<h3d::anim::Transition>(rt::String("t"), anims[i], anims[k]); }, false);
    return 0;
}
