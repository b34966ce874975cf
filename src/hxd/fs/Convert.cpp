/*
 * Turns FBX source bytes into HMD bytes and saves them to the destination path. The working fields
 * must be set before convert runs: convertToBytes reads srcPath, srcFilename and srcBytes, and
 * save uses dstPath.
 */
#include "hxd/fs/Convert.h"

#include "hxd/File.h"
#include "hxd/fmt/fbx/HMDOut.h"
#include "hxd/fmt/fbx/Parser.h"
#include "hxd/fmt/hmd/Writer.h"
#include "hxd/res/LoadFailure.h"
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
    // The prefix is case-sensitive, the inner mark is not and must come after the first character:
    // "Hero_Anim_Run.fbx" matches at 4, while "anim_run.fbx" does not match.
    return fileName.startsWith(rt::String("Anim_")) || fileName.toLowerCase().indexOf(rt::String("_anim_")) > 0;
}

rt::Ref<rt::Bytes> ConvertFBX2HMD::convertToBytes() {
    auto root = res::namingFile(srcPath, [&] { return fmt::fbx::Parser::parse(srcBytes->getString(0, srcBytes->length())); });
    fmt::fbx::HMDOut out(srcPath);
    out.load(root);
    // The flag is false for animation files, which leaves their geometry out.
    rt::Ref<fmt::hmd::Data> d = out.toHMD(rt::String(), !isAnimationFile(srcFilename));
    // The writer is created over this buffer, so write fills the object returned below.
    auto bytes = rt::Bytes::of({});
    auto w = rt::create<fmt::hmd::Writer>(bytes);
    w->write(*d);
    return bytes;
}

void ConvertFBX2HMD::convert() { save(convertToBytes()); }

}  // namespace hxd::fs

QV_REFLECT(hxd::fs::Convert, "hxd.fs.Convert") {
    b.field("sourceExt", &hxd::fs::Convert::sourceExt);
    b.field("destExt", &hxd::fs::Convert::destExt);
}
QV_REFLECT(hxd::fs::ConvertFBX2HMD, "hxd.fs.ConvertFBX2HMD") {}
