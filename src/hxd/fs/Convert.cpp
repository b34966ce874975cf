#include "hxd/fs/Convert.h"

#include "hxd/File.h"
#include "hxd/fmt/fbx/BaseLibrary.h"
#include "hxd/fmt/fbx/Parser.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace hxd::fs {

void Convert::construct(const rt::String& sourceExt, const rt::String& destExt) {
    this->sourceExt = sourceExt;
    this->destExt = destExt;
}

void Convert::convert() { rt::throwError("Not implemented"); }

void Convert::save(const rt::Ref<rt::Bytes>& bytes) { hxd::File::saveBytes(dstPath, bytes); }

void ConvertFBX2HMD::construct() { Super::construct(rt::String("fbx"), rt::String("hmd")); }

bool ConvertFBX2HMD::isAnimationFile(const rt::String& fileName) {
    return fileName.startsWith(rt::String("Anim_")) || fileName.toLowerCase().indexOf(rt::String("_anim_")) > 0;
}

void ConvertFBX2HMD::convert() {
    rt::Ref<fmt::fbx::FbxNode> root;
    try {
        root = fmt::fbx::Parser::parse(srcBytes->getString(0, srcBytes->length()));
    } catch (const rt::Error& e) {
        rt::throwError(rt::Value(e.message() + rt::String(" in ") + srcPath));
    }
    fmt::fbx::BaseLibrary lib(srcPath);
    lib.load(root);
    // The scene loads (version, objects, connections); writing it as a model needs the model
    // output side, which is not part of this build yet.
    rt::throwError(rt::Value(rt::String("FBX to HMD output is not available yet (") + srcPath + rt::String(")")));
}

}  // namespace hxd::fs

QV_REFLECT(hxd::fs::Convert, "hxd.fs.Convert") {
    b.field("sourceExt", &hxd::fs::Convert::sourceExt);
    b.field("destExt", &hxd::fs::Convert::destExt);
}
QV_REFLECT(hxd::fs::ConvertFBX2HMD, "hxd.fs.ConvertFBX2HMD") {}
