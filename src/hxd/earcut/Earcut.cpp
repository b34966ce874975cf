#include "hxd/earcut/Earcut.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rt/Error.h"

namespace hxd::earcut {

namespace {

// Sign of the turn p -> q -> r; an ear turns negatively.
double turn(const EarNode* p, const EarNode* q, const EarNode* r) {
    return (q->y - p->y) * (r->x - q->x) - (q->x - p->x) * (r->y - q->y);
}

bool equals(const EarNode* a, const EarNode* b) { return a->x == b->x && a->y == b->y; }

// Points on the edges count as inside.
bool inTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
    return (cx - px) * (ay - py) - (ax - px) * (cy - py) >= 0 && (ax - px) * (by - py) - (bx - px) * (ay - py) >= 0 &&
           (bx - px) * (cy - py) - (cx - px) * (by - py) >= 0;
}

bool inTriangle(const EarNode* a, const EarNode* b, const EarNode* c, const EarNode* p) {
    return inTriangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y);
}

bool crosses(const EarNode* p1, const EarNode* q1, const EarNode* p2, const EarNode* q2) {
    return (turn(p1, q1, p2) > 0) != (turn(p1, q1, q2) > 0) && (turn(p2, q2, p1) > 0) != (turn(p2, q2, q1) > 0);
}

// Whether the diagonal a -> b starts into the inside of the polygon at a.
bool entersAt(const EarNode* a, const EarNode* b) {
    if (turn(a->prev, a, a->next) < 0) return turn(a, b, a->next) >= 0 && turn(a, a->prev, b) >= 0;
    return turn(a, b, a->prev) < 0 || turn(a, a->next, b) < 0;
}

// Even-odd test of the midpoint of a -> b against a's ring.
bool middleInside(const EarNode* a, const EarNode* b) {
    const EarNode* p = a;
    bool inside = false;
    double mx = (a->x + b->x) * 0.5, my = (a->y + b->y) * 0.5;
    do {
        const EarNode* n = p->next;
        if ((p->y > my) != (n->y > my) && mx < (n->x - p->x) * (my - p->y) / (n->y - p->y) + p->x) inside = !inside;
        p = n;
    } while (p != a);
    return inside;
}

bool intersectsPolygon(const EarNode* a, const EarNode* b) {
    const EarNode* p = a;
    do {
        const EarNode* n = p->next;
        if (p->i != a->i && n->i != a->i && p->i != b->i && n->i != b->i && crosses(p, n, a, b)) return true;
        p = n;
    } while (p != a);
    return false;
}

EarNode* getLeftmost(EarNode* start) {
    EarNode* p = start;
    EarNode* leftmost = start;
    do {
        if (p->x < leftmost->x) leftmost = p;
        p = p->next;
    } while (p != start);
    return leftmost;
}

// Spreads the low 16 bits of v over the even bits.
uint32_t spread(uint32_t v) {
    v = (v | (v << 8)) & 0x00FF00FFu;
    v = (v | (v << 4)) & 0x0F0F0F0Fu;
    v = (v | (v << 2)) & 0x33333333u;
    v = (v | (v << 1)) & 0x55555555u;
    return v;
}

// The grid cell of a scaled coordinate; out-of-range and NaN (a square of zero or overflowing
// size) clamp, so the conversion stays defined and the order stays monotonic.
uint32_t cell(double v) {
    if (!(v > 0)) return 0;
    if (v >= 32767) return 32767;
    return uint32_t(v);
}

// Bottom-up merge sort of the nextZ list by z, stable; rebuilds prevZ.
EarNode* sortLinked(EarNode* list) {
    int inSize = 1;
    int numMerges;
    do {
        EarNode* p = list;
        list = nullptr;
        EarNode* tail = nullptr;
        numMerges = 0;
        while (p) {
            numMerges++;
            EarNode* q = p;
            int pSize = 0;
            for (int k = 0; k < inSize; k++) {
                pSize++;
                q = q->nextZ;
                if (!q) break;
            }
            int qSize = inSize;
            while (pSize > 0 || (qSize > 0 && q)) {
                EarNode* e;
                if (pSize != 0 && (qSize == 0 || !q || p->z <= q->z)) {
                    e = p;
                    p = p->nextZ;
                    pSize--;
                } else {
                    e = q;
                    q = q->nextZ;
                    qSize--;
                }
                if (tail)
                    tail->nextZ = e;
                else
                    list = e;
                e->prevZ = tail;
                tail = e;
            }
            p = q;
        }
        tail->nextZ = nullptr;
        inSize *= 2;
    } while (numMerges > 1);
    return list;
}

}  // namespace

EarNode* Earcut::newNode(int i, double x, double y) {
    if (used == pool.size()) pool.emplace_back();
    EarNode* n = &pool[used++];
    *n = EarNode();
    n->i = i;
    n->x = x;
    n->y = y;
    return n;
}

std::vector<int> Earcut::triangulateCoords(const std::vector<double>& xy, const std::vector<int>* holes) {
    int count = int(std::min(xy.size() / 2, size_t(std::numeric_limits<int>::max())));
    // A NaN or infinite coordinate makes every geometric test meaningless: no triangles.
    for (size_t k = 0; k < size_t(count) * 2; k++)
        if (!std::isfinite(xy[k])) return {};
    bool hasHoles = holes && !holes->empty();
    int outerLen = hasHoles ? (*holes)[0] : count;
    if (outerLen < 3) return {};
    if (hasHoles) {
        int prev = outerLen;
        for (int h : *holes) {
            if (h < prev || h > count) rt::throwError("Invalid hole position");
            prev = h;
        }
    }
    used = 0;
    EarNode* outer = setLinkedList(xy, 0, outerLen, true);
    if (holes) outer = eliminateHoles(xy, *holes, count, outer);
    return triangulateNode(outer, count > 80);
}

EarNode* Earcut::setLinkedList(const std::vector<double>& xy, int start, int end, bool clockwise) {
    double s = 0;
    for (int i = start, j = end - 1; i < end; j = i++) s += (xy[2 * j] - xy[2 * i]) * (xy[2 * i + 1] + xy[2 * j + 1]);
    EarNode* first = nullptr;
    EarNode* last = nullptr;
    auto append = [&](int i) {
        EarNode* n = newNode(i, xy[2 * i], xy[2 * i + 1]);
        if (last) {
            last->next = n;
            n->prev = last;
        } else {
            first = n;
        }
        last = n;
    };
    if (clockwise == (s > 0))
        for (int i = start; i < end; i++) append(i);
    else
        for (int i = end - 1; i >= start; i--) append(i);
    last->next = first;
    first->prev = last;
    return last;
}

EarNode* Earcut::eliminateHoles(const std::vector<double>& xy, const std::vector<int>& holes, int count, EarNode* outer) {
    holeQueue.clear();
    for (size_t k = 0; k < holes.size(); k++) {
        int start = holes[k];
        int end = k + 1 < holes.size() ? holes[k + 1] : count;
        if (start >= end) continue;  // a hole of no points is nothing to cut out
        EarNode* list = setLinkedList(xy, start, end, false);
        if (list == list->next) list->steiner = true;
        holeQueue.push_back(getLeftmost(list));
    }
    // A strict order (ties keep their input order): a comparator that never reports equality is no
    // valid ordering for a library sort.
    std::stable_sort(holeQueue.begin(), holeQueue.end(), [](const EarNode* a, const EarNode* b) { return a->x < b->x; });
    for (EarNode* hole : holeQueue) {
        eliminateHole(hole, outer);
        // Cleaning around the bridge may have taken the outer node out of the ring; walking from a
        // removed node could loop forever, so go on from the first node still in it.
        while (outer->removed) outer = outer->next;
        outer = filterPoints(outer, outer->next);
        if (!outer) return nullptr;
    }
    return outer;
}

void Earcut::eliminateHole(EarNode* hole, EarNode* outer) {
    EarNode* bridge = findHoleBridge(hole, outer);
    if (!bridge) return;
    EarNode* b = splitPolygon(bridge, hole);
    filterPoints(b, b->next);
}

EarNode* Earcut::findHoleBridge(EarNode* hole, EarNode* outer) {
    EarNode* p = outer;
    double hx = hole->x, hy = hole->y;
    double qx = -std::numeric_limits<double>::infinity();
    EarNode* m = nullptr;
    // The nearest edge to the left of the hole point on its horizontal, and its left end.
    do {
        EarNode* n = p->next;
        // A horizontal edge gives no crossing point (0/0).
        if (hy <= p->y && hy >= n->y && n->y != p->y) {
            double x = p->x + (hy - p->y) * (n->x - p->x) / (n->y - p->y);
            if (x <= hx && x > qx) {
                qx = x;
                m = p->x < n->x ? p : n;
            }
        }
        p = n;
    } while (p != outer);
    if (!m) return nullptr;

    // Points inside the triangle (hole point, crossing, m) would hide m: take the one at the
    // smallest angle to the horizontal instead.
    EarNode* stop = m;
    double tBest = std::numeric_limits<double>::infinity();
    for (p = m->next; p != stop; p = p->next) {
        if (hx >= p->x && p->x >= m->x &&
            inTriangle(hy < m->y ? hx : qx, hy, m->x, m->y, hy < m->y ? qx : hx, hy, p->x, p->y)) {
            double tan = std::fabs(hy - p->y) / (hx - p->x);
            if ((tan < tBest || (tan == tBest && p->x > m->x)) && entersAt(p, hole)) {
                m = p;
                tBest = tan;
            }
        }
    }
    return m;
}

EarNode* Earcut::splitPolygon(EarNode* a, EarNode* b) {
    EarNode* a2 = newNode(a->i, a->x, a->y);
    EarNode* b2 = newNode(b->i, b->x, b->y);
    EarNode* an = a->next;
    EarNode* bp = b->prev;
    a->next = b;
    b->prev = a;
    a2->next = an;
    an->prev = a2;
    b2->next = a2;
    a2->prev = b2;
    bp->next = b2;
    b2->prev = bp;
    return b2;
}

void Earcut::removeNode(EarNode* p) {
    p->next->prev = p->prev;
    p->prev->next = p->next;
    if (p->prevZ) p->prevZ->nextZ = p->nextZ;
    if (p->nextZ) p->nextZ->prevZ = p->prevZ;
    p->removed = true;
}

EarNode* Earcut::filterPoints(EarNode* start, EarNode* end) {
    if (!start) return nullptr;
    if (!end) end = start;
    EarNode* p = start;
    bool again;
    do {
        again = false;
        if (!p->steiner && (equals(p, p->next) || turn(p->prev, p, p->next) == 0)) {
            removeNode(p);
            p = end = p->prev;
            if (p == p->next) return nullptr;
            again = true;
        } else {
            p = p->next;
        }
    } while (again || p != end);
    return end;
}

std::vector<int> Earcut::triangulateNode(EarNode* ring, bool hashed) {
    triangles.clear();
    ring = filterPoints(ring);
    hasSize = false;
    if (hashed && ring) {
        minX = ring->x;
        minY = ring->y;
        double maxX = minX, maxY = minY;
        EarNode* p = ring;
        do {
            minX = std::min(minX, p->x);
            minY = std::min(minY, p->y);
            maxX = std::max(maxX, p->x);
            maxY = std::max(maxY, p->y);
            p = p->next;
        } while (p != ring);
        size = std::max(maxX - minX, maxY - minY);
        hasSize = true;
    }
    earcutLinked(ring, 0);
    std::vector<int> result(triangles.begin(), triangles.end());
    triangles.clear();
    used = 0;
    return result;
}

// The passes chain into each other and a split ring cuts its two halves in turn; both go through a
// stack of pending rings instead of recursion, in the same order, so depth never grows with input.
void Earcut::earcutLinked(EarNode* first, int firstPass) {
    work.clear();
    if (first) work.push_back({first, firstPass});
    while (!work.empty()) {
        auto [ear, pass] = work.back();
        work.pop_back();
        while (ear) {
            if (pass == 0 && hasSize) indexCurve(ear);
            EarNode* stop = ear;
            EarNode* nextRing = nullptr;
            while (ear->prev != ear->next) {
                EarNode* prev = ear->prev;
                EarNode* next = ear->next;
                if (hasSize ? isEarHashed(ear) : isEar(ear)) {
                    triangles.push_back(prev->i);
                    triangles.push_back(ear->i);
                    triangles.push_back(next->i);
                    removeNode(ear);
                    // Skipping the next node yields fewer slivers.
                    ear = stop = next->next;
                    continue;
                }
                ear = next;
                if (ear == stop) {
                    if (pass == 0) {
                        nextRing = filterPoints(ear);
                    } else if (pass == 1) {
                        nextRing = cureLocalIntersections(ear);
                    } else {
                        splitEarcut(ear);
                    }
                    pass++;
                    break;
                }
            }
            ear = nextRing;
        }
    }
}

bool Earcut::isEar(const EarNode* ear) const {
    const EarNode* a = ear->prev;
    const EarNode* b = ear;
    const EarNode* c = ear->next;
    if (turn(a, b, c) >= 0) return false;
    for (const EarNode* p = c->next; p != a; p = p->next)
        if (inTriangle(a, b, c, p) && turn(p->prev, p, p->next) >= 0) return false;
    return true;
}

bool Earcut::isEarHashed(const EarNode* ear) const {
    const EarNode* a = ear->prev;
    const EarNode* b = ear;
    const EarNode* c = ear->next;
    if (turn(a, b, c) >= 0) return false;
    double minTX = std::min({a->x, b->x, c->x}), minTY = std::min({a->y, b->y, c->y});
    double maxTX = std::max({a->x, b->x, c->x}), maxTY = std::max({a->y, b->y, c->y});
    int minZ = zValue(minTX, minTY);
    int maxZ = zValue(maxTX, maxTY);
    for (const EarNode* p = ear->nextZ; p && p->z <= maxZ; p = p->nextZ)
        if (p != a && p != c && inTriangle(a, b, c, p) && turn(p->prev, p, p->next) >= 0) return false;
    for (const EarNode* p = ear->prevZ; p && p->z >= minZ; p = p->prevZ)
        if (p != a && p != c && inTriangle(a, b, c, p) && turn(p->prev, p, p->next) >= 0) return false;
    return true;
}

int Earcut::zValue(double x, double y) const {
    uint32_t cx = spread(cell((x - minX) * 32767 / size));
    uint32_t cy = spread(cell((y - minY) * 32767 / size));
    return int(cx | (cy << 1));
}

void Earcut::indexCurve(EarNode* start) {
    EarNode* p = start;
    do {
        if (p->z == -1) p->z = zValue(p->x, p->y);
        p->prevZ = p->prev;
        p->nextZ = p->next;
        p = p->next;
    } while (p != start);
    p->prevZ->nextZ = nullptr;
    p->prevZ = nullptr;
    sortLinked(p);
}

EarNode* Earcut::cureLocalIntersections(EarNode* start) {
    EarNode* p = start;
    do {
        EarNode* a = p->prev;
        EarNode* b = p->next->next;
        if (crosses(a, p, p->next, b) && entersAt(a, b) && entersAt(b, a)) {
            triangles.push_back(a->i);
            triangles.push_back(p->i);
            triangles.push_back(b->i);
            removeNode(p);
            removeNode(p->next);  // a removed node keeps its links
            p = start = b;
        }
        p = p->next;
    } while (p != start);
    return p;
}

void Earcut::splitEarcut(EarNode* start) {
    EarNode* a = start;
    do {
        for (EarNode* b = a->next->next; b != a->prev; b = b->next) {
            if (a->i != b->i && isValidDiagonal(a, b)) {
                EarNode* c = splitPolygon(a, b);
                a = filterPoints(a, a->next);
                c = filterPoints(c, c->next);
                // Cut a's half first: the stack takes the last pushed first.
                if (c) work.push_back({c, 0});
                if (a) work.push_back({a, 0});
                return;
            }
        }
        a = a->next;
    } while (a != start);
}

bool Earcut::isValidDiagonal(const EarNode* a, const EarNode* b) const {
    if (equals(a, b)) return true;
    return a->next->i != b->i && a->prev->i != b->i && !intersectsPolygon(a, b) && entersAt(a, b) && entersAt(b, a) &&
           middleInside(a, b);
}

}  // namespace hxd::earcut
