// A shader object made at run time from any shared shader instead of a generated class: its
// parameter values live in one list, addressed by name (scripts read and write them through
// hscriptGet/hscriptSet) and by the linker's parameter index.
#pragma once

#include <unordered_map>

#include "hxsl/Shader.h"

namespace hxsl {

class DynamicShader : public Shader {
    QV_CLASS(DynamicShader, Shader)
public:
    // Where a leaf parameter's value is: values[index], then through the named fields in order.
    struct Access {
        int index = 0;
        bool hasFields = false;  // false for a top-level parameter
        std::vector<rt::String> fields;
    };

    std::vector<rt::Value> values;                 // one per top-level parameter
    std::vector<Access> accesses;                  // one per leaf parameter, in parameter-index order
    std::unordered_map<int, int> varIndexes;       // leaf parameter id -> position in accesses
    std::unordered_map<rt::String, int> varNames;  // top-level parameter name -> position in values

    void construct(rt::Ref<SharedShader> s);
    void addVarIndex(const ShaderVar& v, const Access* access = nullptr, rt::Anon* owner = nullptr);

    rt::Value getParamValue(int index) override;
    double getParamFloatValue(int index) override;
    void updateConstants(Globals& globals) override;
    rt::String toString() const override;

    // A parameter by name; any other name reads the object's own property.
    rt::Value hscriptGet(const rt::String& name);
    // Stores a parameter by name. Of the object's own properties a script may set only
    // `priority`: the others hold the shader system's state. Returns the value.
    rt::Value hscriptSet(const rt::String& name, const rt::Value& value);
};

}  // namespace hxsl
