// The base of the filters that read another sprite as a mask. The mask sprite lies elsewhere in
// the scene and carries this filter's Hide while the filter is bound to a sprite, so it is drawn
// into a texture but not shown; when the mask was drawn earlier in the frame, the masked sprite's
// filter gets that texture and the matrix from its own texture coordinates to the mask's.
#pragma once

#include "h2d/Sprite.h"
#include "h2d/col/Matrix.h"
#include "h2d/filter/Hide.h"

namespace h3d::mat {
class Texture;
}

namespace h2d::filter {

class AbstractMask : public Filter {
    QV_CLASS(AbstractMask, Filter)
public:
    rt::Ref<Hide> hide;
    rt::Ref<col::Matrix> maskMatrix;
    rt::Ref<col::Matrix> tmpMatrix;
    Sprite* obj = nullptr;  // the sprite last drawn through this filter; non-owning
    int bindCount = 0;
    rt::Ref<Sprite> mask;

    void construct(const rt::Ref<Sprite>& mask);

    // While bound, fails with "Same mask can't be part of several filters" when m carries
    // another mask's Hide, or "Can't set mask with filter " + the filter when it has another.
    rt::Ref<Sprite> get_mask() const { return mask; }
    rt::Ref<Sprite> set_mask(const rt::Ref<Sprite>& m);
    void bind(Sprite& s) override;
    void unbind(Sprite& s) override;
    // Fails with "You can't mask with one of the sprite parents".
    void sync(RenderContext& ctx, Sprite& s) override;
    // The mask's texture and, in maskMatrix, the map from t's texture coordinates (0 to 1) to the
    // mask texture's; null when the mask was not drawn this frame.
    h3d::mat::Texture* getMaskTexture(const Tile& t);
};

}  // namespace h2d::filter
