// The base of every shader object. A shader class keeps its program as a stored description in its
// class-level field `SRC` and the parsed form, shared by all its objects, in `_SHADER`; a class
// without a description of its own finds its ancestor's through the class record.
#pragma once

#include "hxsl/SharedShader.h"

namespace hxsl {

class Shader : public rt::Object {
    QV_CLASS(Shader, rt::Object)
public:
    int priority = 0;
    rt::Ref<SharedShader> shader;
    rt::Ref<ShaderInstance> instance;
    int constBits = 0;
    bool constModified = false;

    // Subclasses make their parameters' values first, then call this.
    void construct();
    // Finds or makes the class's shared shader; fails with the class name + " has no shader
    // source" when neither the class nor an ancestor has a description.
    void initialize();
    void setPriority(int v) { priority = v; }

    // The generated family: every shader class overrides these; the base versions fail.
    // Parameter number `index` over the description's parameters, constants included; null beyond.
    virtual rt::Value getParamValue(int index);
    virtual double getParamFloatValue(int index);
    // The object parameter number `index` holds, without taking a reference: true, with `out` set
    // (null when empty), when the parameter is kept as a reference of the class its type names
    // (h3d::Vector for a vector, h3d::Matrix for a matrix, h3d::mat::Texture for a sampler, rt::Array
    // for an array); false for a plain value, and always in the base version (getParamValue reads
    // every kind). Lets a parameter upload read vectors and matrices without making values.
    virtual bool getParamObject(int index, rt::Object*& out);
    // Packs the per-object constants into constBits, then calls updateConstantsFinal.
    virtual void updateConstants(Globals& globals);
    rt::String toString() const override;

    // Adds the constants read from the globals and selects the instance for the bits.
    void updateConstantsFinal(Globals& globals);

    // The range check of the generated family: fails with name + " is out of range " + value +
    // ">" + max when the value of a per-object Int constant does not fit.
    static void checkConstRange(const char* name, int value, int max);

private:
    // The instance updateConstantsFinal last chose, with the shared shader (kept alive, so its
    // instances are) and the bits it was chosen for: while all three hold, it is kept without
    // looking it up again.
    rt::Ref<SharedShader> chosenFrom_;
    ShaderInstance* chosen_ = nullptr;
    int chosenBits_ = 0;
};

}  // namespace hxsl
