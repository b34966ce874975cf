// Ear-clipping triangulation of a simple polygon with optional holes: holes are bridged into the
// outer ring, larger inputs index their points by z-order, and rings without ears go through a pass
// that cures local self-intersections and a pass that splits them along a valid diagonal.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace hxd::earcut {

// One vertex of a ring.
struct EarNode {
    EarNode* next = nullptr;
    EarNode* prev = nullptr;
    // Links of the list sorted by z-order value, or null.
    EarNode* nextZ = nullptr;
    EarNode* prevZ = nullptr;
    double x = 0;
    double y = 0;
    // The point's position in the input list.
    int i = 0;
    // The z-order value, -1 until computed.
    int z = -1;
    // A hole of a single point, which cleaning must keep.
    bool steiner = false;
    // Taken out of its ring during the current call; its links still point where they did.
    bool removed = false;
};

class Earcut {
public:
    Earcut() = default;
    Earcut(const Earcut&) = delete;
    Earcut& operator=(const Earcut&) = delete;

    // Three point positions per triangle. points is any indexable list of objects with x and y;
    // holes, when given, lists the position in points where each hole starts (the outer ring ends
    // at the first). Points with a NaN or infinite coordinate give an empty list; hole positions
    // that go backwards or past the end fail with "Invalid hole position".
    template <class Points>
    std::vector<int> triangulate(const Points& points, const std::vector<int>* holes = nullptr) {
        coords.clear();
        for (const auto& p : points) {
            coords.push_back(double(p.x));
            coords.push_back(double(p.y));
        }
        return triangulateCoords(coords, holes);
    }

    // The same on a flat list x0, y0, x1, y1, ...
    std::vector<int> triangulateCoords(const std::vector<double>& xy, const std::vector<int>* holes = nullptr);

    // Nodes made so far; they are reused by every later call.
    size_t allocatedNodes() const { return pool.size(); }

private:
    // A ring waiting to be cut, with the pass it is in.
    struct Pending {
        EarNode* ear;
        int pass;
    };

    std::vector<int> triangles;
    // Every node created, in creation order; the first `used` belong to the current call.
    std::deque<EarNode> pool;
    size_t used = 0;
    double minX = 0, minY = 0, size = 0;
    bool hasSize = false;
    // Scratch lists reused across calls.
    std::vector<double> coords;
    std::vector<EarNode*> holeQueue;
    std::vector<Pending> work;

    EarNode* newNode(int i, double x, double y);
    EarNode* setLinkedList(const std::vector<double>& xy, int start, int end, bool clockwise);
    EarNode* eliminateHoles(const std::vector<double>& xy, const std::vector<int>& holes, int count, EarNode* outer);
    void eliminateHole(EarNode* hole, EarNode* outer);
    EarNode* findHoleBridge(EarNode* hole, EarNode* outer);
    EarNode* splitPolygon(EarNode* a, EarNode* b);
    EarNode* filterPoints(EarNode* start, EarNode* end = nullptr);
    void removeNode(EarNode* p);
    std::vector<int> triangulateNode(EarNode* ring, bool hashed);
    void earcutLinked(EarNode* ear, int pass);
    bool isEar(const EarNode* ear) const;
    bool isEarHashed(const EarNode* ear) const;
    int zValue(double x, double y) const;
    void indexCurve(EarNode* start);
    EarNode* cureLocalIntersections(EarNode* start);
    void splitEarcut(EarNode* start);
    bool isValidDiagonal(const EarNode* a, const EarNode* b) const;
};

}  // namespace hxd::earcut
