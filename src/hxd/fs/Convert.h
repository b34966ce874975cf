// A converter of the local file system: turns a source file of one extension into a cached file of
// another. Subclasses override convert; the file system sets the four working fields around it.
#pragma once

#include "rt/Bytes.h"
#include "rt/ClassDecl.h"

namespace hxd::fs {

class Convert : public rt::Object {
    QV_CLASS(Convert, rt::Object)
public:
    // Extensions without the dot; sourceExt in lower case.
    rt::String sourceExt;
    rt::String destExt;
    // Set only during one conversion.
    rt::String srcPath;
    rt::String dstPath;
    rt::String srcFilename;
    rt::Ref<rt::Bytes> srcBytes;

    void construct(const rt::String& sourceExt, const rt::String& destExt);

    // Reads srcBytes and writes dstPath (with save). The base fails with "Not implemented".
    virtual void convert();
    // Writes the bytes to dstPath.
    void save(const rt::Ref<rt::Bytes>& bytes);
};

// The built-in FBX converter. Source files named "Anim_..." or "..._anim_..." hold animations only.
class ConvertFBX2HMD : public Convert {
    QV_CLASS(ConvertFBX2HMD, Convert)
public:
    void construct();
    void convert() override;
    // The HMD file of srcBytes (srcPath names the source in messages); what convert saves.
    rt::Ref<rt::Bytes> convertToBytes();

    // Whether a source file of this name is converted without its geometry.
    static bool isAnimationFile(const rt::String& fileName);
};

}  // namespace hxd::fs
