/*
 * Builds parsed FBX nodes and turns their property values into text for messages. A property
 * prints its kind and value, a node's property list is joined from those texts, and both array
 * kinds go through one list printer that cuts long lists. The text is for reading only, since the
 * cut and the number format both lose data.
 */
#include "hxd/fmt/fbx/Data.h"

#include <cstdio>
#include <string>

namespace hxd::fmt::fbx {

namespace {

// Arrays in messages show their first values only: a vertex list would swamp the text.
constexpr size_t kFbxPrintedValues = 16;

// Fifteen significant digits print 0.1 as 0.1 without its binary tail, and the longest such text
// fits the buffer.
std::string fbxNumberText(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

template <class T, class F>
std::string fbxListText(const std::vector<T>& values, F text) {
    std::string out = "[";
    for (size_t k = 0; k < values.size() && k < kFbxPrintedValues; k++) {
        if (k) out += ",";
        out += text(values[k]);
    }
    // Exactly 16 values print whole; 20 values print the first 16 and then ,...(20 values).
    if (values.size() > kFbxPrintedValues) out += ",...(" + std::to_string(values.size()) + " values)";
    return out + "]";
}

}  // namespace

rt::String FbxProp::toString() const {
    switch (kind) {
    case Kind::PInt: return rt::String("PInt(" + std::to_string(i) + ")");
    case Kind::PFloat: return rt::String("PFloat(" + fbxNumberText(f) + ")");
    case Kind::PString: return rt::String("PString(") + s + rt::String(")");
    case Kind::PIdent: return rt::String("PIdent(") + s + rt::String(")");
    case Kind::PInts:
        // The array kinds need a non-null list, which makeInts and makeFloats supply.
        return rt::String("PInts(" + fbxListText(*ints, [](int32_t v) { return std::to_string(v); }) + ")");
    case Kind::PFloats: return rt::String("PFloats(" + fbxListText(*floats, fbxNumberText) + ")");
    }
    return rt::String("?");
}

rt::String propsToString(const std::vector<FbxProp>& props) {
    rt::String out("[");
    for (size_t k = 0; k < props.size(); k++) {
        if (k) out += rt::String(",");
        out += props[k].toString();
    }
    return out + rt::String("]");
}

rt::Ref<FbxNode> FbxNode::make(rt::String name, std::vector<FbxProp> props, std::vector<rt::Ref<FbxNode>> childs) {
    rt::Ref<FbxNode> n(new FbxNode());
    n->name = std::move(name);
    n->props = std::move(props);
    n->childs = std::move(childs);
    return n;
}

rt::String FbxNode::toString() const { return rt::String("FbxNode(") + name + rt::String(")"); }

}  // namespace hxd::fmt::fbx
