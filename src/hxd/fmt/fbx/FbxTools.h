// Typed reads out of parsed FBX nodes by dotted child paths. Failures are rt::Error texts naming
// the node; none carries a line number.
#pragma once

#include <vector>

#include "hxd/fmt/fbx/Data.h"

namespace hxd::fmt::fbx {

class FbxTools {
public:
    // The first child matching each "."-separated segment in turn. A missing segment fails, or
    // gives null when opt is true.
    static rt::Ref<FbxNode> get(const rt::Ref<FbxNode>& node, const rt::String& path, bool opt = false);
    // Every node reached through the segments, in order; empty as soon as a step finds nothing.
    static std::vector<rt::Ref<FbxNode>> getAll(const rt::Ref<FbxNode>& node, const rt::String& path);
    // The node's one PInts list itself (not a copy).
    static std::vector<int32_t>& getInts(const rt::Ref<FbxNode>& node);
    // The node's one PFloats list itself; a PInts list is turned into PFloats in place first.
    static std::vector<double>& getFloats(const rt::Ref<FbxNode>& node);
    // Object nodes carry three properties: id, "Class::Name" and type.
    static int32_t getId(const rt::Ref<FbxNode>& node);
    static rt::String getName(const rt::Ref<FbxNode>& node);
    static rt::String getType(const rt::Ref<FbxNode>& node);
    // Property reads; a null property fails with "null prop".
    static int32_t toInt(const FbxProp* p);
    static double toFloat(const FbxProp* p);
    static rt::String toString(const FbxProp* p);
    // Property k of the node, or null when it has fewer.
    static const FbxProp* prop(const rt::Ref<FbxNode>& node, size_t k) {
        return k < node->props.size() ? &node->props[k] : nullptr;
    }
    // A double wrapped to 32 bits as FBX ids are: modulo 2^32 into the signed range; NaN gives 0.
    static int32_t floatToInt32(double v);
};

}  // namespace hxd::fmt::fbx
