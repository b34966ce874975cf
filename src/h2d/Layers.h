// A node whose children are grouped into numbered layers: layer 0 is drawn first, and inside a
// layer the children keep their list order. Layers are made on demand and never removed.
#pragma once

#include "h2d/Sprite.h"

namespace h2d {

class Layers : public Sprite {
    QV_CLASS(Layers, Sprite)
public:
    // For each layer k, the index in children one past its last child.
    std::vector<int> layersIndexes;
    int layerCount = 0;

    void construct(const rt::Ref<Sprite>& parent = nullptr);

    // On top of layer 0.
    void addChild(const rt::Ref<Sprite>& s) override;
    // The second argument is a layer number (non-negative), not a child index.
    void addChildAt(const rt::Ref<Sprite>& s, int layer) override;
    void add(const rt::Ref<Sprite>& s, int layer) { addChildAt(s, layer); }
    void removeChild(const rt::Ref<Sprite>& s) override;
    // To the bottom or the top of its own layer.
    void under(const Sprite* s);
    void over(const Sprite* s);
    // Sorts one layer by ascending y; equal y keep their order.
    void ysort(int layer);
};

}  // namespace h2d
