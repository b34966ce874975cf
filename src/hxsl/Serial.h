// The stored form of a shader description: the tree as anonymous records and enumeration values
// (rt::Value), and the tagged text of it, enumeration values by constructor index.
#pragma once

#include "hxsl/Ast.h"

namespace hxsl {

class Serial {
public:
    // Records in the stored field order; one record per variable, shared wherever it is used.
    // A structure's fields point back to it through `parent`: the caller that keeps the value
    // must break that cycle (write does).
    static rt::Value toValue(const ShaderTree& t);
    // The typed tree of a stored value; a malformed one fails with "Invalid shader description".
    static rt::Ref<ShaderTree> fromValue(const rt::Value& v);

    static rt::String write(const ShaderTree& t);
    // Reads a description the program carries itself (every registered record may be named).
    static rt::Ref<ShaderTree> read(const rt::String& text);
};

}  // namespace hxsl
