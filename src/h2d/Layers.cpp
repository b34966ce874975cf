/*
 * Keeps one flat child list cut into consecutive layers by a table of end indexes: layer k runs
 * from the end of layer k - 1, or from 0, up to its own end. The ends never decrease with k, and
 * adding or removing a child shifts the affected ones. under, over and ysort move children only
 * inside one layer, so they leave the table alone.
 */
#include "h2d/Layers.h"

#include "rt/Reflect.h"

namespace h2d {

void Layers::construct(const rt::Ref<Sprite>& parent) {
    layersIndexes.clear();
    layerCount = 0;
    Super::construct(parent);
}

void Layers::addChild(const rt::Ref<Sprite>& s) { addChildAt(s, 0); }

void Layers::addChildAt(const rt::Ref<Sprite>& s0, int layer) {
    rt::Ref<Sprite> s = s0;
    if (!s) rt::throwNullAccess();
    if (layer < 0) layer = 0;  // layer numbers are non-negative
    if (s->parent == this) {
        bool old = s->allocated;
        // A move inside this node is not a removal: with allocated off, removeChild skips
        // onRemove. The removal comes before the table is read, because it shifts the ends.
        s->allocated = false;
        removeChild(s);
        s->allocated = old;
    }
    while (layer >= layerCount) {
        if (int(layersIndexes.size()) <= layerCount) layersIndexes.resize(size_t(layerCount) + 1);
        // A new layer starts empty at the end of the list. With ends [2, 3], adding to layer 3
        // first gives [2, 3, 3, 3], then inserts at 3 and ends as [2, 3, 3, 4].
        layersIndexes[size_t(layerCount++)] = int(children.size());
    }
    Sprite::addChildAt(s, layersIndexes[size_t(layer)]);
    for (int i = layer; i < layerCount; i++) layersIndexes[size_t(i)]++;
}

void Layers::removeChild(const rt::Ref<Sprite>& s0) {
    rt::Ref<Sprite> s = s0;
    int idx = getChildIndex(s.get());
    if (idx < 0) return;
    children.erase(children.begin() + idx);
    if (s->allocated) s->onRemove();
    s->parent = nullptr;
    if (s->parentContainer) s->setParentContainer(nullptr);
    s->posChanged = true;
    // From the last layer down, since the ends are ascending: the first one not above idx belongs
    // to an earlier layer, and so do all below it.
    for (int k = layerCount - 1; k >= 0; k--) {
        if (layersIndexes[size_t(k)] > idx)
            layersIndexes[size_t(k)]--;
        else
            break;
    }
}

void Layers::under(const Sprite* s) {
    int i = getChildIndex(s);
    if (i < 0) return;
    int pos = 0;
    for (int k = 0; k < layerCount; k++) {
        if (layersIndexes[size_t(k)] > i) break;
        // The last end not above i is where the child's own layer starts.
        pos = layersIndexes[size_t(k)];
    }
    rt::Ref<Sprite> keep = children[size_t(i)];
    for (int p = i; p > pos; p--) children[size_t(p)] = children[size_t(p) - 1];
    children[size_t(pos)] = keep;
}

void Layers::over(const Sprite* s) {
    int i = getChildIndex(s);
    if (i < 0) return;
    for (int k = 0; k < layerCount; k++) {
        int l = layersIndexes[size_t(k)];
        if (l <= i) continue;
        rt::Ref<Sprite> keep = children[size_t(i)];
        for (int p = i; p < l - 1; p++) children[size_t(p)] = children[size_t(p) + 1];
        children[size_t(l) - 1] = keep;
        return;
    }
}

void Layers::ysort(int layer) {
    if (layer < 0 || layer >= layerCount) return;
    int start = layer == 0 ? 0 : layersIndexes[size_t(layer) - 1];
    int end = layersIndexes[size_t(layer)];
    if (start >= end) return;
    double ymax = children[size_t(start)]->y;
    // An insertion sort; ymax is the y of the last child in the sorted part, so a child already in
    // order costs one comparison.
    for (int pos = start + 1; pos < end; pos++) {
        rt::Ref<Sprite> c = children[size_t(pos)];
        if (c->y < ymax) {
            int p = pos - 1;
            while (p >= start && children[size_t(p)]->y > c->y) {
                children[size_t(p) + 1] = children[size_t(p)];
                p--;
            }
            children[size_t(p) + 1] = c;
        } else {
            ymax = c->y;
        }
    }
}

}  // namespace h2d

QV_REFLECT(h2d::Layers, "h2d.Layers") {
    using L = h2d::Layers;
    b.constructor<rt::Ref<h2d::Sprite>>();
    b.field("layerCount", &L::layerCount);
    b.method("add", &L::add);
    b.method("ysort", &L::ysort);
}
