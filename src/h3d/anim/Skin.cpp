/*
 * Turns per-vertex joint influences into fixed-size weight tables, and divides a mesh into
 * triangle groups whose joints fit a limited palette. construct sizes the tables, and initWeights
 * fills them from envelop while it builds boundJoints. split needs both results: it gathers
 * triangles into groups, merges groups, gives each joint a palette slot and rewrites vertexJoints
 * in place. From then on vertexJoints holds slots instead of positions in boundJoints.
 */
#include "h3d/anim/Skin.h"

#include <algorithm>
#include <memory>

#include "h3d/anim/PlatformSort.h"
#include "h3d/prim/Primitive.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::anim {

Skin::Skin() = default;
Skin::~Skin() = default;

void Skin::construct(const rt::String& n, int32_t vcount, int32_t bpv) {
    name = n;
    vertexCount = vcount;
    bonesPerVertex = bpv;
    if (vcount > 0) {
        // A negative bonesPerVertex counts as 0, since the cast would turn it into a huge size.
        size_t size = size_t(vcount) * size_t(std::max(bpv, 0));
        vertexJoints.assign(size, 0);
        vertexWeights.assign(size, 0.0);
        envelop.emplace();
    }
}

void Skin::setJoints(const std::vector<rt::Ref<Joint>>& joints, const std::vector<rt::Ref<Joint>>& roots) {
    allJoints = joints;
    rootJoints = roots;
    namedJoints.clear();
    // Null and unnamed joints stay in allJoints, but getJoint cannot find them.
    for (auto& j : joints)
        if (j && !j->name.isNull()) namedJoints.emplace(j->name, j);
}

Joint* Skin::getJoint(const rt::String& n) const {
    auto it = namedJoints.find(n);
    return it == namedJoints.end() ? nullptr : it->second.get();
}

void Skin::initWeights() {
    boundJoints.clear();
    size_t bpv = size_t(std::max(bonesPerVertex, 0));
    size_t size = size_t(std::max(vertexCount, 0)) * bpv;
    vertexJoints.resize(size, 0);
    vertexWeights.resize(size, 0.0);
    std::vector<Influence> list;
    for (int32_t v = 0; v < vertexCount; v++) {
        list.clear();
        if (envelop && size_t(v) < envelop->size())
            for (auto& i : (*envelop)[size_t(v)])
                if (i.j) list.push_back(i);
        // The order decides which influences survive the cut to bonesPerVertex. Keeping 0.6 and
        // 0.3 out of 0.6, 0.3 and 0.1 gives a sum of 0.9 and stored weights of about 0.667 and
        // 0.333, which again add up to 1.
        platformSort(list, &Skin::sortInfluences);
        if (list.size() > bpv) list.resize(bpv);
        double sum = 0;
        for (auto& i : list) sum += i.w;
        for (size_t k = 0; k < bpv; k++) {
            size_t p = size_t(v) * bpv + k;
            if (k < list.size()) {
                Joint* j = list[k].j.get();
                // A joint enters boundJoints at its first use, so bindIndex follows vertex order.
                // This relies on joints arriving with -1, as Joint::construct leaves them.
                if (j->bindIndex == -1) {
                    j->bindIndex = int32_t(boundJoints.size());
                    boundJoints.push_back(list[k].j);
                }
                vertexJoints[p] = j->bindIndex;
                vertexWeights[p] = (1 / sum) * list[k].w;
            } else {
                // Unused slots name joint 0 with weight 0; split ignores entries of zero weight.
                vertexJoints[p] = 0;
                vertexWeights[p] = 0;
            }
        }
    }
    // The influences are used up here, and the two tables are the only record of them afterwards.
    envelop.reset();
}

// Tests whether b contains all of a in one forward pass, so both lists must be sorted by
// bindIndex: [2, 5] is found in [1, 2, 4, 5], but [5, 2] is not. An empty a is part of any list.
bool Skin::isSub(const std::vector<Joint*>& a, const std::vector<Joint*>& b) {
    size_t pos = 0;
    for (Joint* j : a) {
        while (pos < b.size() && b[pos] != j) pos++;
        if (pos == b.size()) return false;
        pos++;
    }
    return true;
}

// Counts the joints found in just one of two lists sorted by bindIndex. For {1, 2, 4} and {2, 3,
// 4} the walk drops 1 and 3 and returns 2.
int32_t Skin::jointsDiff(const Permut& p1, const Permut& p2) {
    const auto &a = p1.joints, &b = p2.joints;
    if (a.empty() || b.empty()) return int32_t(a.size() + b.size());
    int32_t n = 0;
    size_t i = 0, k = 0;
    while (i < a.size() && k < b.size()) {
        if (a[i] == b[k]) {
            i++, k++;
        } else {
            n++;
            if (a[i]->bindIndex < b[k]->bindIndex) i++;
            else k++;
        }
    }
    return n + int32_t(a.size() - i) + int32_t(b.size() - k);
}

// Moves the triangles of one group into another of the same material that has all its joints. It
// returns after one erase, as the positions have shifted, and the caller repeats it until it
// answers false.
bool Skin::merge(std::vector<Permut*>& partition) {
    for (size_t qi = 0; qi < partition.size(); qi++) {
        Permut* q = partition[qi];
        for (Permut* r : partition) {
            if (r == q || r->material != q->material || !isSub(q->joints, r->joints)) continue;
            r->triangles.insert(r->triangles.end(), q->triangles.begin(), q->triangles.end());
            partition.erase(partition.begin() + long(qi));
            return true;
        }
    }
    return false;
}

bool Skin::split(int32_t maxBones, const std::vector<int32_t>& index, const std::vector<int32_t>* triangleMaterials) {
    // A second call must stop here, because vertexJoints already holds slots and would be
    // translated twice.
    if (splitJoints) return true;
    if (maxBones >= int32_t(boundJoints.size())) return false;
    size_t bpv = size_t(std::max(bonesPerVertex, 0));
    size_t triCount = index.size() / 3;
    triangleGroups.assign(triCount, 0);
    std::vector<std::unique_ptr<Permut>> store;
    std::vector<Permut*> partition;
    std::vector<Joint*> collected;
    auto sortJoints = [](std::vector<Joint*>& l) { platformSort(l, &Skin::sortByBindIndex); };
    for (size_t t = 0; t < triCount; t++) {
        int32_t material = 0;
        if (triangleMaterials && t < triangleMaterials->size()) material = (*triangleMaterials)[t];
        // splitIndex serves as a visited mark while triangles are scanned, so a joint shared by
        // several corners is collected once. Markers 0, 3, 6 and so on differ per triangle and
        // from the initial -1.
        int32_t marker = int32_t(t * 3);
        collected.clear();
        for (size_t c = 0; c < 3; c++) {
            int32_t v = index[t * 3 + c];
            if (v < 0) continue;
            for (size_t k = 0; k < bpv; k++) {
                size_t p = size_t(v) * bpv + k;
                // Out-of-range data names no joint rather than reading outside the lists.
                if (p >= vertexWeights.size() || p >= vertexJoints.size() || vertexWeights[p] == 0) continue;
                int32_t bi = vertexJoints[p];
                if (bi < 0 || size_t(bi) >= boundJoints.size()) continue;
                Joint* j = boundJoints[size_t(bi)].get();
                if (j->splitIndex == marker) continue;
                j->splitIndex = marker;
                collected.push_back(j);
            }
        }
        sortJoints(collected);
        Permut* target = nullptr;
        for (Permut* g : partition)
            if (g->material == material && isSub(collected, g->joints)) {
                target = g;
                break;
            }
        // With no group covering the triangle, one whose joints all occur in the triangle grows to
        // the triangle's list. maxBones is not checked here; a triangle that needs more joints
        // than that ends in the error below.
        if (!target)
            for (Permut* g : partition)
                if (g->material == material && isSub(g->joints, collected)) {
                    g->joints = collected;
                    target = g;
                    break;
                }
        if (!target) {
            store.push_back(std::make_unique<Permut>());
            target = store.back().get();
            target->joints = collected;
            target->material = material;
            partition.push_back(target);
        }
        target->triangles.push_back(int32_t(t));
    }

    // Each round first absorbs subsets, then joins the pair with the smallest union that fits
    // maxBones. Every join removes a group, so the loop ends.
    while (true) {
        while (merge(partition)) {
        }
        size_t best1 = 0, best2 = 0;
        int32_t bestU = 100000, bestD = 100000;
        bool found = false;
        for (size_t i = 0; i < partition.size(); i++) {
            Permut* g1 = partition[i];
            // A full group could only take in subsets of itself, and merge has already done that.
            if (int32_t(g1->joints.size()) == maxBones) continue;
            for (size_t k = i + 1; k < partition.size(); k++) {
                Permut* g2 = partition[k];
                if (int32_t(g2->joints.size()) == maxBones || g1->material != g2->material) continue;
                int32_t d = jointsDiff(*g1, *g2);
                // Size of the union: the differing joints plus the shared ones, which are counted
                // twice in the total. Sizes 3 and 3 with d = 2 give 2 + (6 - 2) / 2 = 4.
                int32_t u = d + (int32_t(g1->joints.size() + g2->joints.size()) - d) / 2;
                if (u > maxBones) continue;
                if (u < bestU || (u == bestU && d <= bestD)) {
                    bestU = u, bestD = d, best1 = i, best2 = k, found = true;
                }
            }
        }
        if (!found) break;
        Permut* g1 = partition[best1];
        Permut* g2 = partition[best2];
        for (Joint* j : g1->joints) {
            g2->joints.erase(std::remove(g2->joints.begin(), g2->joints.end(), j), g2->joints.end());
            g2->joints.push_back(j);
        }
        // isSub and jointsDiff need the order by bindIndex, which appending has broken.
        sortJoints(g2->joints);
        g2->triangles.insert(g2->triangles.end(), g1->triangles.begin(), g1->triangles.end());
        partition.erase(partition.begin() + long(best1));
    }

    // Group numbers are final only now, since each erase moved later groups down; n is also the
    // group's position in splitJoints.
    for (size_t n = 0; n < partition.size(); n++)
        for (int32_t t : partition[n]->triangles) triangleGroups[size_t(t)] = int32_t(n);

    struct Record {
        Joint* j;
        std::vector<Permut*> groups;
    };
    std::vector<Record> records;
    for (auto& j : boundJoints) {
        Record r{j.get(), {}};
        for (Permut* g : partition)
            if (std::find(g->joints.begin(), g->joints.end(), j.get()) != g->joints.end()) r.groups.push_back(g);
        records.push_back(std::move(r));
    }
    // Joints used by the most groups choose first, as their slot must be free in all of them. The
    // stable sort keeps ties in boundJoints order.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.groups.size() > b.groups.size(); });
    for (Permut* g : partition) g->indexedJoints.clear();
    for (auto& r : records) {
        r.j->splitIndex = -1;
        // A joint has one slot for all its groups, because a vertex shared between groups stores a
        // single index. If A is in groups 0 and 1 it takes slot 0, then B in group 0 and C in
        // group 1 can both take slot 1.
        for (int32_t s = 0; s < maxBones; s++) {
            bool free = true;
            for (Permut* g : r.groups)
                if (size_t(s) < g->indexedJoints.size() && g->indexedJoints[size_t(s)]) {
                    free = false;
                    break;
                }
            if (!free) continue;
            r.j->splitIndex = s;
            for (Permut* g : r.groups) {
                if (g->indexedJoints.size() <= size_t(s)) g->indexedJoints.resize(size_t(s) + 1, nullptr);
                g->indexedJoints[size_t(s)] = r.j;
            }
            break;
        }
        // Slots can run out even when every group fits: with maxBones 2 and groups {A, B}, {B, C}
        // and {A, C}, A takes 0, B takes 1, and C finds each slot taken in one of its groups.
        if (r.j->splitIndex == -1) rt::throwError("Failed to assign index while spliting skin");
    }

    auto& out = splitJoints.emplace();
    for (Permut* g : partition) {
        SplitJoints sj;
        sj.material = g->material;
        // A slot left empty in this group is filled with the first bound joint, so the joints
        // after it keep their positions.
        for (Joint* j : g->indexedJoints) sj.joints.push_back(j ? rt::Ref<Joint>(j) : boundJoints[0]);
        out.push_back(std::move(sj));
    }
    // This comes last because the grouping above reads vertexJoints as positions in boundJoints.
    for (auto& vj : vertexJoints)
        if (vj >= 0 && size_t(vj) < boundJoints.size()) vj = boundJoints[size_t(vj)]->splitIndex;
    return true;
}

}  // namespace h3d::anim

QV_REFLECT(h3d::anim::Skin, "h3d.anim.Skin") {
    using S = h3d::anim::Skin;
    b.constructor<rt::String, int32_t, int32_t>();
    b.field("name", &S::name).field("vertexCount", &S::vertexCount).field("bonesPerVertex", &S::bonesPerVertex);
    b.method("initWeights", &S::initWeights);
}
