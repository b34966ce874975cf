// The card game's texture-coordinate scale (UVScale.hxsl): the card face's digit parts show a
// window of their digit strip through it.
#pragma once

#include "logic/cg/UVScale.shader.h"

namespace logic::cg {

class UVScale : public hxsl::Shader {
    QV_CLASS(UVScale, hxsl::Shader)
    QV_SHADER_logic__cg__UVScale
public:
    void construct(double x, double y);
};

}  // namespace logic::cg
