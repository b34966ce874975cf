/*
 * Finds nodes in a parsed FBX tree by path and reads their properties with the kind checked, so
 * that a malformed scene stops with a message instead of yielding wrong data. Path lookups return
 * shared nodes and the list reads return references into them, so writing through a result edits
 * the scene itself. A caller must not replace a node's property while it still uses such a
 * reference.
 */
#include "hxd/fmt/fbx/FbxTools.h"

#include <cmath>

#include "rt/Error.h"

namespace hxd::fmt::fbx {

namespace {

// Being noreturn lets the value-returning readers end on a call to it.
[[noreturn]] void fbxFail(const rt::String& text) { rt::throwError(rt::Value(text)); }

}  // namespace

rt::Ref<FbxNode> FbxTools::get(const rt::Ref<FbxNode>& node, const rt::String& path, bool opt) {
    FbxNode* cur = node.get();
    // The walk commits to the first match of each segment and does not go back: A.B fails when the
    // first A lacks B, even if a second A has one.
    for (const rt::String& seg : path.split(".")) {
        FbxNode* found = nullptr;
        for (auto& c : cur->childs)
            if (c->name == seg) {
                found = c.get();
                break;
            }
        if (!found) {
            if (opt) return nullptr;
            fbxFail(node->name + rt::String(" does not have ") + path + rt::String(" (") + seg + rt::String(" not found)"));
        }
        cur = found;
    }
    return rt::Ref<FbxNode>(cur);
}

std::vector<rt::Ref<FbxNode>> FbxTools::getAll(const rt::Ref<FbxNode>& node, const rt::String& path) {
    std::vector<rt::Ref<FbxNode>> cur{node};
    for (const rt::String& seg : path.split(".")) {
        // Each pass widens the whole level, so Properties70.P gathers the P children of every
        // Properties70 in document order.
        std::vector<rt::Ref<FbxNode>> out;
        for (auto& n : cur)
            for (auto& c : n->childs)
                if (c->name == seg) out.push_back(c);
        if (out.empty()) return out;
        cur = std::move(out);
    }
    return cur;
}

std::vector<int32_t>& FbxTools::getInts(const rt::Ref<FbxNode>& node) {
    if (node->props.size() != 1 || node->props[0].kind != FbxProp::Kind::PInts)
        fbxFail(node->name + rt::String(" has ") + propsToString(node->props) + rt::String(" props"));
    return *node->props[0].ints;
}

std::vector<double>& FbxTools::getFloats(const rt::Ref<FbxNode>& node) {
    if (node->props.size() == 1) {
        FbxProp& p = node->props[0];
        if (p.kind == FbxProp::Kind::PFloats) return *p.floats;
        if (p.kind == FbxProp::Kind::PInts) {
            // The converted list replaces the property, so later calls share it and edits persist;
            // getInts on this node fails from then on.
            p = FbxProp::makeFloats(std::vector<double>(p.ints->begin(), p.ints->end()));
            return *p.floats;
        }
    }
    fbxFail(node->name + rt::String(" has ") + propsToString(node->props) + rt::String(" props"));
}

int32_t FbxTools::getId(const rt::Ref<FbxNode>& node) {
    if (node->props.size() != 3) fbxFail(node->name + rt::String(" is not an object"));
    const FbxProp& p = node->props[0];
    if (p.kind == FbxProp::Kind::PInt) return p.i;
    if (p.kind == FbxProp::Kind::PFloat) return floatToInt32(p.f);
    fbxFail(node->name + rt::String(" is not an object ") + propsToString(node->props));
}

rt::String FbxTools::getName(const rt::Ref<FbxNode>& node) {
    if (node->props.size() != 3 || node->props[1].kind != FbxProp::Kind::PString)
        fbxFail(node->name + rt::String(" is not an object"));
    const rt::String& s = node->props[1].s;
    // Model::Box gives Box; a name without the separator is returned whole.
    int k = s.lastIndexOf(rt::String("::"));
    return k < 0 ? s : s.substr(k + 2);
}

rt::String FbxTools::getType(const rt::Ref<FbxNode>& node) {
    if (node->props.size() != 3 || node->props[2].kind != FbxProp::Kind::PString)
        fbxFail(node->name + rt::String(" is not an object"));
    return node->props[2].s;
}

int32_t FbxTools::toInt(const FbxProp* p) {
    if (!p) fbxFail(rt::String("null prop"));
    if (p->kind == FbxProp::Kind::PInt) return p->i;
    if (p->kind == FbxProp::Kind::PFloat) return floatToInt32(p->f);
    fbxFail(rt::String("Invalid prop ") + p->toString());
}

double FbxTools::toFloat(const FbxProp* p) {
    if (!p) fbxFail(rt::String("null prop"));
    if (p->kind == FbxProp::Kind::PInt) return double(p->i);
    if (p->kind == FbxProp::Kind::PFloat) return p->f;
    fbxFail(rt::String("Invalid prop ") + p->toString());
}

rt::String FbxTools::toString(const FbxProp* p) {
    if (!p) fbxFail(rt::String("null prop"));
    if (p->kind == FbxProp::Kind::PString) return p->s;
    fbxFail(rt::String("Invalid prop ") + p->toString());
}

int32_t FbxTools::floatToInt32(double v) {
    if (std::isnan(v) || std::isinf(v)) return 0;
    // fmod keeps the sign of v and leaves a magnitude below 2^32, so one shift is enough to reach
    // the signed range: 3000000000 becomes -1294967296, and 4294967301 becomes 5.
    double x = std::fmod(v, 4294967296.0);
    if (x >= 2147483648.0) x -= 4294967296.0;
    else if (x < -2147483648.0) x += 4294967296.0;
    return int32_t(std::trunc(x));
}

}  // namespace hxd::fmt::fbx
