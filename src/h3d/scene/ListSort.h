// A stable merge sort of an intrusive singly linked list (bottom-up, runs of 1, 2, 4...): the
// element of the left run is taken whenever cmp(left, right) <= 0. With comparators that never
// answer 0 (the light and depth orders), which equal elements come first depends on this exact
// merge order, so every list of the scene sorts through this one function.
#pragma once

namespace h3d::scene {

// next(e) reads e's link, setNext(e, n) writes it; returns the new head.
template <class T, class Cmp, class Next, class SetNext>
T* sortLinkedList(T* list, Cmp cmp, Next next, SetNext setNext) {
    if (!list) return nullptr;
    int insize = 1;
    while (true) {
        T* p = list;
        list = nullptr;
        T* tail = nullptr;
        int nmerges = 0;
        while (p) {
            nmerges++;
            T* q = p;
            int psize = 0;
            for (int i = 0; i < insize && q; i++) {
                psize++;
                q = next(q);
            }
            int qsize = insize;
            while (psize > 0 || (qsize > 0 && q)) {
                T* e;
                if (psize == 0) {
                    e = q, q = next(q), qsize--;
                } else if (qsize == 0 || !q || cmp(p, q) <= 0) {
                    e = p, p = next(p), psize--;
                } else {
                    e = q, q = next(q), qsize--;
                }
                if (tail) setNext(tail, e);
                else list = e;
                tail = e;
            }
            p = q;
        }
        setNext(tail, nullptr);
        if (nmerges <= 1) return list;
        insize *= 2;
    }
}

}  // namespace h3d::scene
