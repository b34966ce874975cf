// A 2D node that draws something: the colour, blend mode, sampling options and extra shaders the
// render context applies to everything the node draws.
#pragma once

#include <optional>

#include "h2d/BlendMode.h"
#include "h2d/Sprite.h"
#include "h3d/Vector.h"
#include "rt/Value.h"

namespace h3d {
class Matrix;
}
namespace hxsl {
class Shader;
class ShaderList;
}  // namespace hxsl

namespace h2d {

class Drawable : public Sprite {
    QV_CLASS(Drawable, Sprite)
public:
    // Multiplier colour (red, green, blue, alpha in x, y, z, w); the context multiplies the alpha
    // by its global alpha.
    rt::Ref<h3d::Vector> color;
    BlendMode blendMode = BlendMode::None;
    std::optional<bool> smooth;  // none: the context's default
    bool tileWrap = false;
    std::optional<int> colorKey;
    // Extra shaders after the base 2D shader, in ascending priority.
    rt::Ref<hxsl::ShaderList> shaders;

    void construct(const rt::Ref<Sprite>& parent = nullptr);

    // Fails with "Can't add null shader"; goes before older shaders of the same priority.
    rt::Ref<hxsl::Shader> addShader(const rt::Ref<hxsl::Shader>& s);
    bool removeShader(const hxsl::Shader* s);
    // The first shader that is a T (subclasses count), or null.
    template <class T>
    T* getShader() const;

    // The colour effects, each an extra shader reached through its property. A setter given null
    // removes the shader (nothing happens without one); given a value it reuses the shader when
    // there is one (the vector or matrix itself becomes its parameter, not a copy) or adds one.
    rt::Ref<h3d::Vector> get_colorAdd() const;
    rt::Ref<h3d::Vector> set_colorAdd(const rt::Ref<h3d::Vector>& c);
    rt::Ref<h3d::Matrix> get_colorMatrix() const;
    rt::Ref<h3d::Matrix> set_colorMatrix(const rt::Ref<h3d::Matrix>& m);
    // The colour 0xRRGGBB made transparent (alpha ignored); `colorKey` keeps what was set.
    std::optional<int> set_colorKey(std::optional<int> c);
    // The same for scripts: null or a colour.
    rt::Value set_colorKeyValue(const rt::Value& c);

    // A null tile draws a 5x5 square without texture (the context's fallback colour).
    void emitTile(RenderContext& ctx, Tile* tile) override;
};

}  // namespace h2d

#include "hxsl/ShaderList.h"

template <class T>
T* h2d::Drawable::getShader() const {
    for (hxsl::ShaderList* l = shaders.get(); l; l = l->next.get())
        if (auto* s = dynamic_cast<T*>(l->s.get())) return s;
    return nullptr;
}
