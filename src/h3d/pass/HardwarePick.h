// Finds the object under a screen point: every record is drawn with the extra shader FixedColor
// into a 3x3 target centred on (pickX, pickY) at the engine's scale, the n-th record drawn in
// the colour of n (from 1); the centre texel then names the record (pickedIndex, -1 for none).
#pragma once

#include "h3d/pass/Default.h"

namespace h3d::mat {
class Pass;
class Texture;
}  // namespace h3d::mat

namespace h3d::pass {

class FixedColor;

class HardwarePick : public Default {
    QV_CLASS(HardwarePick, Default)
public:
    double pickX = 0, pickY = 0;  // screen pixels
    rt::Ref<FixedColor> fixedColor;
    int colorID = 0;
    rt::Ref<mat::Texture> texOut;
    // Its blending and colour mask replace every record's while picking (culling and depth stay).
    rt::Ref<mat::Pass> material;
    int pickedIndex = -1;

    ~HardwarePick() override;
    void construct();
    void dispose() override;
    std::vector<hxsl::Output> getOutputs() override;
    // The default draw, then the next record's colour.
    void drawObject(pass::Object& p) override;
    pass::Object* draw(pass::Object* passes) override;

    // The colour of record number n: its low 24 bits as red, green, blue, alpha 1.
    static void colorOf(int n, Vector& out);
};

}  // namespace h3d::pass
