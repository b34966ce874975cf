// The parsed FBX text tree: nodes with their typed property values and child nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rt/Object.h"

namespace hxd::fmt::fbx {

// One property value. Array values are shared: the node access reads and replaces them in place.
struct FbxProp {
    enum class Kind : uint8_t { PInt, PFloat, PString, PIdent, PInts, PFloats };

    Kind kind = Kind::PInt;
    int32_t i = 0;
    double f = 0;
    rt::String s;
    std::shared_ptr<std::vector<int32_t>> ints;
    std::shared_ptr<std::vector<double>> floats;

    static FbxProp makeInt(int32_t v) { FbxProp p; p.kind = Kind::PInt; p.i = v; return p; }
    static FbxProp makeFloat(double v) { FbxProp p; p.kind = Kind::PFloat; p.f = v; return p; }
    static FbxProp makeString(rt::String v) { FbxProp p; p.kind = Kind::PString; p.s = std::move(v); return p; }
    static FbxProp makeIdent(rt::String v) { FbxProp p; p.kind = Kind::PIdent; p.s = std::move(v); return p; }
    static FbxProp makeInts(std::vector<int32_t> v) {
        FbxProp p; p.kind = Kind::PInts; p.ints = std::make_shared<std::vector<int32_t>>(std::move(v)); return p;
    }
    static FbxProp makeFloats(std::vector<double> v) {
        FbxProp p; p.kind = Kind::PFloats; p.floats = std::make_shared<std::vector<double>>(std::move(v)); return p;
    }

    // Printed form for messages: PInt(3), PString(Model::Box), PInts([1,2,3]); long arrays are cut.
    rt::String toString() const;
};

// One node: its name, its properties in order and its children in order (empty without a block).
// Nodes are shared: the scene library keeps them in its indexes and edits their values in place.
class FbxNode : public rt::Object {
public:
    rt::String name;
    std::vector<FbxProp> props;
    std::vector<rt::Ref<FbxNode>> childs;

    static rt::Ref<FbxNode> make(rt::String name, std::vector<FbxProp> props = {},
                                 std::vector<rt::Ref<FbxNode>> childs = {});
    rt::String toString() const override;
};

// The printed property list of a node, for messages: [PInt(1),PString(a)].
rt::String propsToString(const std::vector<FbxProp>& props);

}  // namespace hxd::fmt::fbx
