// The list sort the animation data relies on: runs of fewer than 12 elements are sorted by
// insertion (an element moves left while cmp(it, left neighbour) < 0), longer lists by a merge of
// two sorted halves that takes the right element only when cmp(right, left) < 0. A comparator
// answering 0 therefore keeps the order, and one that never answers 0 gives this exact order.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace h3d::anim {

template <class T, class Cmp>
void platformSort(std::vector<T>& v, Cmp cmp) {
    struct Rec {
        static void sort(std::vector<T>& a, std::vector<T>& tmp, size_t lo, size_t hi, Cmp& c) {
            if (hi - lo < 12) {
                for (size_t i = lo + 1; i < hi; i++)
                    for (size_t j = i; j > lo && c(a[j], a[j - 1]) < 0; j--) std::swap(a[j], a[j - 1]);
                return;
            }
            size_t mid = lo + (hi - lo) / 2;
            sort(a, tmp, lo, mid, c);
            sort(a, tmp, mid, hi, c);
            tmp.clear();
            size_t i = lo, j = mid;
            while (i < mid && j < hi) {
                if (c(a[j], a[i]) < 0) tmp.push_back(a[j++]);
                else tmp.push_back(a[i++]);
            }
            while (i < mid) tmp.push_back(a[i++]);
            while (j < hi) tmp.push_back(a[j++]);
            for (size_t k = 0; k < tmp.size(); k++) a[lo + k] = std::move(tmp[k]);
        }
    };
    if (v.size() < 2) return;
    std::vector<T> tmp;
    Rec::sort(v, tmp, 0, v.size(), cmp);
}

}  // namespace h3d::anim
