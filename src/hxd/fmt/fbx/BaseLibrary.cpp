/*
 * Indexes a parsed FBX 7 tree by object id and by link, and turns it into model hierarchies,
 * merged skinned meshes, skins and animations. Loading fills the id and link tables, and nearly
 * every later step finds its nodes through them, so it has to come first. Merging, rescaling and
 * the left-hand conversion edit the loaded tree or its links in place, and whatever is read
 * afterwards sees the edited state. Default transforms are cached by model name; building a skin
 * marks pruned joints in that cache, and loading an animation then leaves out their curves.
 * Animations go through two stages: curves on a common time grid, then one sample per grid time.
 */
#include "hxd/fmt/fbx/BaseLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "h3d/Matrix.h"
#include "h3d/Quat.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/anim/Skin.h"
#include "h3d/prim/Primitive.h"  // a new skin destroys its primitive reference on failure
#include "h3d/Vector.h"
#include "hxd/fmt/fbx/FbxTools.h"
#include "rt/Error.h"

namespace hxd::fmt::fbx {

namespace {

constexpr double kFbxDegToRad = 0.017453292519943295;
// One second in the file's time unit is 46186158000; 15 frames at this step make up a second.
constexpr double kFbxFrameUnit = 3079077200.0;
// A frame grid longer than this is refused rather than filled.
constexpr int64_t kFbxMaxFrames = 10000000;

// The noreturn mark lets a caller end a branch with it and return no value, as libOne does for a
// missing node.
[[noreturn]] void libFail(const rt::String& text) { rt::throwError(rt::Value(text)); }

rt::String libNum(int64_t v) { return rt::String(std::to_string(v)); }

// A double truncated to a whole number, as text; also beyond the range of the integer types.
std::string libWholeText(double v) {
    // The largest double prints as 309 digits, so the text with a sign and the terminator fits.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", std::trunc(v));
    return buf;
}

// The first value of a P entry is its name; the code below reads the entry's own values from
// position 4 on, x, y and z at 4, 5 and 6.
rt::String libPropName(const rt::Ref<FbxNode>& p) { return FbxTools::toString(FbxTools::prop(p, 0)); }

// A blank text has no first character to keep and gives an empty string, where substr would throw
// on npos.
std::string libTrim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The result has at least one element, an empty one for an empty text, so callers take element 0
// without a check. Splitting "a=b=c" at "=" gives three parts. `sep` must not be empty: it would
// be found at the same place forever.
std::vector<std::string> libSplit(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t k = s.find(sep, start);
        if (k == std::string::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, k - start));
        start = k + sep.size();
    }
}

// A leading decimal integer, or nothing when the text does not start with one.
std::optional<int32_t> libParseInt(const std::string& s) {
    std::string t = libTrim(s);
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    // strtoll leaves `end` at the start when it read no digits. Text after the number is ignored:
    // "12 step" gives 12.
    if (end == t.c_str()) return std::nullopt;
    return int32_t(v);
}

// Text that does not start with a number gives NaN, which the caller can tell from a real 0.
double libParseFloat(const std::string& s) {
    std::string t = libTrim(s);
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    return end == t.c_str() ? std::nan("") : v;
}

// The child elements of a document's first element with their inner texts; false on bad XML.
bool libXmlItems(const std::string& text, std::vector<std::string>& items) {
    pugi::xml_document doc;
    if (!doc.load_string(text.c_str())) return false;
    // A declaration or a comment may stand before the first element, so other node kinds are
    // passed over.
    pugi::xml_node first = doc.first_child();
    while (first && first.type() != pugi::node_element) first = first.next_sibling();
    if (!first) return false;
    for (pugi::xml_node c : first.children())
        if (c.type() == pugi::node_element) items.push_back(c.text().get());
    return true;
}

// Divides when asked rather than multiplying by 1/factor, as 1/100 has no exact double and the
// results could differ in the last bit.
void libScaleList(std::vector<double>& v, double factor, bool divide) {
    for (double& x : v) x = divide ? x / factor : x * factor;
}

// Scales the x, y and z values of a P entry. They are stored back as floats whatever kind they
// had, so a scaled whole number keeps its fraction.
void libScaleProps(const rt::Ref<FbxNode>& p, double factor, bool divide) {
    for (size_t k = 4; k <= 6; k++) {
        double v = FbxTools::toFloat(FbxTools::prop(p, k));
        p->props[k] = FbxProp::makeFloat(divide ? v / factor : v * factor);
    }
}

// Keeps the list free of duplicates, with the last mention deciding the place: adding 1 to 1, 2, 3
// gives 2, 3, 1. `v` must not refer to an element of `list`, since the removal shifts elements
// under it.
template <class T>
void libMoveToEnd(std::vector<T>& list, const T& v) {
    list.erase(std::remove(list.begin(), list.end(), v), list.end());
    list.push_back(v);
}

}  // namespace

// An empty tree stands in for the root until load sets the real one.
BaseLibrary::BaseLibrary(rt::String fileName) : fileName(std::move(fileName)) {
    root = FbxNode::make(rt::String("Root"));
    reset();
}

// Drops what was derived from the previous tree. Ids and model names can recur in another file, so
// a leftover link or cached matrix would be taken for one of the new file's.
void BaseLibrary::reset() {
    ids.clear();
    connect.clear();
    namedConnect.clear();
    invConnect.clear();
    defaultModelMatrixes.clear();
}

// The steps depend on each other: rescaling asks for parents and so needs the link tables that
// init fills.
void BaseLibrary::load(const rt::Ref<FbxNode>& r) {
    reset();
    root = r;
    // The header stores the version in thousands: 7400 becomes 7.4, whose whole part 7 passes the
    // check below.
    version = FbxTools::toInt(FbxTools::prop(FbxTools::get(root, rt::String("FBXHeaderExtension.FBXVersion")), 0)) / 1000.0;
    if (int64_t(std::trunc(version)) != 7) libFail(rt::String("FBX Version 7.x required : use FBX 2010 export"));
    for (auto& c : std::vector<rt::Ref<FbxNode>>(root->childs)) init(c);
    if (normalizeScaleOrient) updateModelScale();
    readUserProperties();
}

// Objects has to come before Connections among the root's children, because a link is taken only
// when both of its ids are already known.
void BaseLibrary::init(const rt::Ref<FbxNode>& n) {
    if (n->name == "Objects") {
        for (auto& c : n->childs) ids[FbxTools::getId(c)] = c;
    } else if (n->name == "Connections") {
        for (auto& c : n->childs) {
            if (c->name != "C") continue;
            int32_t child = FbxTools::toInt(FbxTools::prop(c, 1));
            int32_t parent = FbxTools::toInt(FbxTools::prop(c, 2));
            // A link to an id that no object has is dropped. A model linked only to such an id
            // ends up without a parent, and buildHierarchy puts it under its own root.
            if (!ids.count(child) || !ids.count(parent)) continue;
            if (c->props.size() > 3) {
                // A fourth value names the property that the link feeds, such as "d|X" for a
                // curve. Such a link is stored by name and also as a plain link, so both
                // getSpecChild and getChilds find it.
                rt::String name = FbxTools::toString(&c->props[3]);
                namedConnect[parent][name] = child;
                // This link is kept by name only. As a plain link it would count as an ordinary
                // parent of its child, and getParent fails on a second parent of the same kind.
                if (name == "LookAtProperty") continue;
            }
            connect[parent].push_back(child);
            if (parent != 0) invConnect[child].push_back(parent);
        }
    }
}

// Reads the free text that a model carries in its UDP3DSMAX property: lines of the form
// name=value, of which Events and UV are used. Their values are small XML documents.
void BaseLibrary::readUserProperties() {
    for (auto& model : FbxTools::getAll(root, rt::String("Objects.Model"))) {
        for (auto& p : FbxTools::getAll(model, rt::String("Properties70.P"))) {
            if (libPropName(p) != "UDP3DSMAX") continue;
            // The line break is spelled out in the text as these eight characters; it is no real
            // control character.
            for (const std::string& line : libSplit(FbxTools::toString(FbxTools::prop(p, 4)).utf8(), "&cr;&lf;")) {
                std::vector<std::string> parts = libSplit(line, "=");
                std::string name = libTrim(parts[0]);
                std::string value;
                // The value may contain "=" itself, so the parts after the first are joined again:
                // "a=b=c" gives the name "a" and the value "b=c".
                for (size_t k = 1; k < parts.size(); k++) value += (k > 1 ? "=" : "") + parts[k];
                value = libTrim(value);
                if (name == "Events") {
                    std::vector<std::string> items;
                    if (!libXmlItems(value, items)) libFail(rt::String("Invalid Events data in ") + FbxTools::getName(model));
                    // Starts a new list, so the events do not add up over several Events lines:
                    // the last one read stands.
                    animationEvents.emplace();
                    for (const std::string& item : items) {
                        std::vector<std::string> words = libSplit(item, " ");
                        std::string data;
                        for (size_t k = 1; k < words.size(); k++) data += (k > 1 ? " " : "") + words[k];
                        // The item "12 step left" gives frame 12 with the data "step left".
                        // Without a leading number the frame is empty, but the event is still
                        // kept.
                        animationEvents->push_back({libParseInt(words[0]), rt::String(libTrim(data))});
                    }
                } else if (name == "UV" && !value.empty()) {
                    std::vector<std::string> items;
                    if (!libXmlItems(value, items)) libFail(rt::String("Invalid UV data in ") + FbxTools::getName(model));
                    std::vector<UVFrame> frames;
                    for (const std::string& item : items) {
                        std::vector<std::string> w = libSplit(item, " ");
                        // A missing word reads as NaN. For the time this is caught later, when
                        // frameKey refuses a time that is not finite.
                        auto word = [&](size_t k) { return k < w.size() ? libParseFloat(w[k]) : std::nan(""); };
                        // The first word counts steps of 1/4800 second: 4800 * 9622116.25 is
                        // 46186158000, one second in the file's time unit. The other two are u and
                        // v.
                        frames.push_back({word(0) * 9622116.25, word(1), word(2)});
                    }
                    if (!uvAnims) uvAnims.emplace();
                    (*uvAnims)[FbxTools::getName(model)] = std::move(frames);
                }
            }
        }
    }
}

// Moves a factor of 100 out of the vertices and child offsets into the scaling of the parentless
// models. A vertex at 50 under a scaling of 1 becomes 0.5 under 100 and stays at 50 in the scene;
// a child offset of 200 becomes 2 in the same way.
void BaseLibrary::updateModelScale() {
    int32_t unit = 1, original = 1;
    for (auto& p : FbxTools::getAll(root, rt::String("GlobalSettings.Properties70.P"))) {
        rt::String name = libPropName(p);
        if (name == "UnitScaleFactor") unit = FbxTools::toInt(FbxTools::prop(p, 4));
        else if (name == "OriginalUnitScaleFactor") original = FbxTools::toInt(FbxTools::prop(p, 4));
    }
    // Other unit settings leave the tree as it is.
    if (unit != 100 || original != 1) return;
    const double f = 100;
    for (auto& v : FbxTools::getAll(root, rt::String("Objects.Geometry.Vertices"))) libScaleList(FbxTools::getFloats(v), f, true);
    for (auto& model : FbxTools::getAll(root, rt::String("Objects.Model"))) {
        // A parentless model's own translation lies outside its scaling and must not be divided; a
        // child's lies inside its ancestor's and has to be.
        bool hasParent = bool(getParent(model, rt::String("Model"), true));
        for (auto& p : FbxTools::getAll(model, rt::String("Properties70.P"))) {
            rt::String name = libPropName(p);
            if (hasParent && (name == "GeometricTranslation" || name == "Lcl Translation")) libScaleProps(p, f, true);
            else if (!hasParent && name == "Lcl Scaling") libScaleProps(p, f, false);
        }
    }
    // Elements 12 to 14 of a cluster's matrix are its translation. It shrinks with the vertices,
    // while the rotation and scale part has no length in it.
    for (auto& t : FbxTools::getAll(root, rt::String("Objects.Deformer.Transform"))) {
        std::vector<double>& m = FbxTools::getFloats(t);
        for (size_t k = 12; k <= 14 && k < m.size(); k++) m[k] /= f;
    }
    // Animated values need the same factors as the fixed ones above, or a model would jump to
    // another size or place once its animation plays.
    for (auto& cn : FbxTools::getAll(root, rt::String("Objects.AnimationCurveNode"))) {
        rt::String name = FbxTools::getName(cn);
        rt::Ref<FbxNode> model = getParent(cn, rt::String("Model"), true);
        // A curve node without a model counts as belonging to a child.
        bool isChild = !model || getParent(model, rt::String("Model"), true);
        bool divide;
        if (name == "T" && isChild) divide = true;
        else if (name == "S" && !isChild) divide = false;
        else continue;
        // The node holds the values of its channels as properties too; they follow the same factor
        // as the keys.
        for (auto& p : FbxTools::getAll(cn, rt::String("Properties70.P"))) {
            rt::String pn = libPropName(p);
            if (pn == "d|X" || pn == "d|Y" || pn == "d|Z") {
                double v = FbxTools::toFloat(FbxTools::prop(p, 4));
                p->props[4] = FbxProp::makeFloat(divide ? v / f : v * f);
            }
        }
        for (auto& c : getChilds(cn, rt::String("AnimationCurve")))
            libScaleList(FbxTools::getFloats(FbxTools::get(c, rt::String("KeyValueFloat"))), f, divide);
    }
}

// Mirrors the geometry along x. Transforms stay as the file has them: sampleCurves, createSkin and
// the default matrices apply the mirror when they are read, guided by the leftHand flag.
void BaseLibrary::leftHandConvert() {
    // A second pass would mirror the points back.
    if (leftHand) return;
    leftHand = true;
    for (auto& g : FbxTools::getAll(root, rt::String("Objects.Geometry")))
        // Tangents are mirrored with the normals, wherever the file keeps them.
        for (const char* path : {"Vertices", "LayerElementNormal.Normals", "LayerElementNormal.Tangents", "LayerElementTangent.Tangents"})
            for (auto& v : FbxTools::getAll(g, rt::String(path))) convertPoints(FbxTools::getFloats(v));
}

// Negates x in a flat x, y, z list. Numbers left over after the last full triple are not touched.
void BaseLibrary::convertPoints(std::vector<double>& a) {
    size_t n = a.size() / 3;
    for (size_t i = 0; i < n; i++) a[i * 3] = -a[i * 3];
}

// Returns the linked children in link order, or all kinds of them when `nodeName` is null. The
// list is a new one, so a caller may change links while it walks through it.
std::vector<rt::Ref<FbxNode>> BaseLibrary::getChilds(const rt::Ref<FbxNode>& node, const rt::String& nodeName) {
    std::vector<rt::Ref<FbxNode>> out;
    auto it = connect.find(FbxTools::getId(node));
    if (it == connect.end()) return out;
    for (int32_t id : it->second) {
        auto n = ids.find(id);
        if (n == ids.end()) libFail(libNum(id) + rt::String(" not found"));
        if (nodeName.isNull() || n->second->name == nodeName) out.push_back(n->second);
    }
    return out;
}

// The same walk through the opposite table. addLink and removeLink keep the two tables in step.
std::vector<rt::Ref<FbxNode>> BaseLibrary::getParents(const rt::Ref<FbxNode>& node, const rt::String& nodeName) {
    std::vector<rt::Ref<FbxNode>> out;
    auto it = invConnect.find(FbxTools::getId(node));
    if (it == invConnect.end()) return out;
    for (int32_t id : it->second) {
        auto n = ids.find(id);
        if (n == ids.end()) libFail(libNum(id) + rt::String(" not found"));
        if (nodeName.isNull() || n->second->name == nodeName) out.push_back(n->second);
    }
    return out;
}

namespace {

// `opt` forgives only a missing node. Two or more matches fail in either case, as there is no rule
// for choosing one.
rt::Ref<FbxNode> libOne(const rt::Ref<FbxNode>& node, const rt::String& nodeName, bool opt,
                        const std::vector<rt::Ref<FbxNode>>& found, const char* many, const char* one) {
    if (found.size() > 1) {
        std::vector<rt::String> names;
        for (auto& f : found) names.push_back(FbxTools::getName(f));
        libFail(FbxTools::getName(node) + rt::String(" has ") + libNum(int64_t(found.size())) + rt::String(" ") + nodeName +
                rt::String(many) + rt::String::join(names, rt::String(",")));
    }
    if (found.empty()) {
        if (opt) return nullptr;
        libFail(rt::String("Missing ") + FbxTools::getName(node) + rt::String(" ") + nodeName + rt::String(one));
    }
    return found[0];
}

}  // namespace

rt::Ref<FbxNode> BaseLibrary::getChild(const rt::Ref<FbxNode>& node, const rt::String& nodeName, bool opt) {
    return libOne(node, nodeName, opt, getChilds(node, nodeName), " childs ", " child");
}

rt::Ref<FbxNode> BaseLibrary::getParent(const rt::Ref<FbxNode>& node, const rt::String& nodeName, bool opt) {
    return libOne(node, nodeName, opt, getParents(node, nodeName), " parents ", " parent");
}

// Finds a child by the property name of its link instead of by its kind; a LookAtProperty target
// can be reached only this way. Gives null when there is none.
rt::Ref<FbxNode> BaseLibrary::getSpecChild(const rt::Ref<FbxNode>& node, const rt::String& name) {
    auto it = namedConnect.find(FbxTools::getId(node));
    if (it == namedConnect.end()) return nullptr;
    auto c = it->second.find(name);
    if (c == it->second.end()) return nullptr;
    auto n = ids.find(c->second);
    return n == ids.end() ? nullptr : n->second;
}

// Plants a cache entry marked -2, with which getObjectCurve refuses all but the Visibility and UV
// curves of that name. An existing entry is kept, and load clears the cache, so call this after
// loading and before the name's matrices are first asked for.
void BaseLibrary::ignoreMissingObject(const rt::String& name) {
    if (defaultModelMatrixes.count(name)) return;
    rt::Ref<DefaultMatrixes> d(new DefaultMatrixes());
    d->wasRemoved = -2;
    defaultModelMatrixes[name] = d;
}

bool BaseLibrary::isJointModel(const rt::Ref<FbxNode>& model) {
    return FbxTools::getType(model) == "LimbNode" && !(unskinnedJointsAsObjects && isNullJoint(model));
}

// Builds the tree of models, then decides which of them act as joints. Besides the limb models,
// these are the nodes between the bones of a skin and the place where their chains meet, and the
// nodes that the last loop finds wedged between joints.
Hierarchy BaseLibrary::buildHierarchy() {
    Hierarchy h;
    h.root = rt::Ref<TmpObject>(new TmpObject());
    // Plain pointers suffice here, because h.objects and h.root hold the objects for as long as
    // the table is used.
    std::unordered_map<int32_t, TmpObject*> byId;
    byId[0] = h.root.get();
    for (auto& model : FbxTools::getAll(root, rt::String("Objects.Model"))) {
        auto s = skipObjects.find(FbxTools::getName(model));
        if (s != skipObjects.end() && s->second) continue;
        rt::Ref<TmpObject> o(new TmpObject());
        o->model = model;
        o->isJoint = isJointModel(model);
        o->isMesh = FbxTools::getType(model) == "Mesh";
        byId[FbxTools::getId(model)] = o.get();
        h.objects.push_back(o);
    }
    for (auto& o : h.objects) {
        rt::Ref<FbxNode> pm = getParent(o->model, rt::String("Model"), true);
        TmpObject* parent = h.root.get();
        if (pm) {
            auto it = byId.find(FbxTools::getId(pm));
            // A child of a skipped model stays under the root, since its parent has no entry in
            // the table.
            if (it != byId.end()) parent = it->second;
        }
        parent->childs.push_back(o);
        o->parent = parent;
    }
    // Model connections may loop; a model that is its own ancestor would never reach the root.
    for (auto& o : h.objects) {
        // With n objects the longest chain without a loop takes n steps, from the tip of a single
        // line up to the root. One step more proves a loop. This check has to come before the
        // depth walks below, which would not end on one.
        size_t steps = 0;
        for (TmpObject* p = o.get(); p->parent; p = p->parent)
            if (++steps > h.objects.size()) {
                // The objects hold each other through their child lists: let them go first.
                for (auto& each : h.objects) each->childs.clear();
                h.root->childs.clear();
                libFail(FbxTools::getName(o->model) + rt::String(" is its own ancestor"));
            }
    }
    // The number of ancestors: 0 for the root, 1 for an object directly below it.
    auto depth = [](TmpObject* o) {
        int d = 0;
        for (; o->parent; o = o->parent) d++;
        return d;
    };
    for (auto& o : h.objects) {
        if (!o->isMesh) continue;
        rt::Ref<FbxNode> geom = getChild(o->model, rt::String("Geometry"));
        rt::Ref<FbxNode> skin = getChild(geom, rt::String("Deformer"), true);
        if (!skin) continue;
        std::vector<TmpObject*> bones;
        for (auto& cluster : getChilds(skin, rt::String("Deformer"))) {
            // A bone whose model was left out of the hierarchy has no object to walk from.
            auto it = byId.find(FbxTools::getId(getChild(cluster, rt::String("Model"))));
            if (it != byId.end() && it->second != h.root.get()) bones.push_back(it->second);
        }
        if (bones.empty()) continue;
        // The shallowest bone sets the level to which the others are raised first, so that the
        // chains can then climb side by side.
        int d = depth(bones[0]);
        for (TmpObject* b : bones) d = std::min(d, depth(b));
        std::vector<TmpObject*> list;
        for (TmpObject* b : bones) {
            // Nodes passed on the way up become joints even when no cluster names them, so the
            // bone chain has no gaps.
            while (depth(b) > d) {
                b->isJoint = true;
                b = b->parent;
            }
            libMoveToEnd(list, b);
        }
        // Climbs one level at a time until the chains meet. Say X lies under Y, and Y and Z lie
        // under A, with X and Z as bones: X is raised to Y, then Y and Z are marked, and the next
        // list holds just A, which ends the loop without marking A. The root and meshes are never
        // climbed into.
        while (list.size() >= 2) {
            std::vector<TmpObject*> next;
            for (TmpObject* b : list) {
                b->isJoint = true;
                TmpObject* p = b->parent;
                if (p && p != h.root.get() && !p->isMesh) libMoveToEnd(next, p);
            }
            list = std::move(next);
        }
    }
    // A newly marked node can make its neighbours qualify, so the pass repeats until nothing
    // changes. It ends because a mark is never taken back.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto& o : h.objects) {
            if (o->isJoint || o->isMesh) continue;
            bool parentJoint = o->parent && o->parent->isJoint;
            bool childJoint = std::any_of(o->childs.begin(), o->childs.end(), [](auto& c) { return c->isJoint; });
            bool siblingJoint = o->parent && std::any_of(o->parent->childs.begin(), o->parent->childs.end(),
                                                         [](auto& c) { return c->isJoint; });
            // Either the node hangs below a joint, or it has a joint below it and another beside
            // it. In both cases leaving it out would break up the joint tree.
            if (parentJoint || (childJoint && siblingJoint)) {
                o->isJoint = true;
                changed = true;
            }
        }
    }
    return h;
}

// True for a joint that no cluster uses and that does not hang directly below a LimbNode or Root
// model. Only the direct parent is looked at, and a joint without a parent counts as null.
bool BaseLibrary::isNullJoint(const rt::Ref<FbxNode>& model) {
    if (!getParents(model, rt::String("Deformer")).empty()) return false;
    rt::Ref<FbxNode> p = getParent(model, rt::String("Model"), true);
    if (!p) return true;
    rt::String t = FbxTools::getType(p);
    return !(t == "LimbNode" || t == "Root");
}

// Rounds to steps of 1/131072, with halves going up: 0.1 is 13107.2 steps and becomes
// 13107/131072, about 0.0999985. NaN is refused here, because later comparisons with it would
// silently come out false.
double BaseLibrary::round(double v) {
    if (std::isnan(v)) libFail(rt::String("NaN found"));
    return std::floor(v * 131072 + 0.5) / 131072;
}

// Reads a model's fixed transform once and caches it by name, so models of the same name share an
// entry. The same object is handed out each time, which is how a wasRemoved mark set by createSkin
// reaches getObjectCurve.
rt::Ref<DefaultMatrixes> BaseLibrary::getDefaultMatrixes(const rt::Ref<FbxNode>& model) {
    rt::String name = FbxTools::getName(model);
    auto it = defaultModelMatrixes.find(name);
    if (it != defaultModelMatrixes.end()) return it->second;
    rt::Ref<DefaultMatrixes> d(new DefaultMatrixes());
    for (auto& p : FbxTools::getAll(model, rt::String("Properties70.P"))) {
        rt::String pn = libPropName(p);
        auto read = [&](double mul) {
            return FbxPoint{round(FbxTools::toFloat(FbxTools::prop(p, 4)) * mul), round(FbxTools::toFloat(FbxTools::prop(p, 5)) * mul),
                            round(FbxTools::toFloat(FbxTools::prop(p, 6)) * mul)};
        };
        if (pn == "Lcl Translation") {
            FbxPoint v = read(1);
            // A part equal to the identity is left empty; sampleCurves uses that to report that an
            // object has no rotation or no scale.
            if (!(v == FbxPoint{0, 0, 0})) d->trans = v;
        } else if (pn == "Lcl Scaling") {
            FbxPoint v = read(1);
            if (!(v == FbxPoint{1, 1, 1})) d->scale = v;
        } else if (pn == "Lcl Rotation" || pn == "PreRotation") {
            // Angles are turned into radians before they are rounded: 90 degrees become
            // 205887/131072, about 1.570793.
            FbxPoint v = read(kFbxDegToRad);
            if (!(v == FbxPoint{0, 0, 0})) (pn == "PreRotation" ? d->preRot : d->rotate) = v;
        }
    }
    defaultModelMatrixes[name] = d;
    return d;
}

// The first model of that name in file order, or null. Each call walks through all models.
rt::Ref<FbxNode> BaseLibrary::findModel(const rt::String& name) {
    for (auto& m : FbxTools::getAll(root, rt::String("Objects.Model")))
        if (FbxTools::getName(m) == name) return m;
    return nullptr;
}

// Adds the link to both tables without looking for an existing one; adding it twice makes the
// child appear twice, and getChild then fails.
void BaseLibrary::addLink(const rt::Ref<FbxNode>& parent, const rt::Ref<FbxNode>& child) {
    connect[FbxTools::getId(parent)].push_back(FbxTools::getId(child));
    invConnect[FbxTools::getId(child)].push_back(FbxTools::getId(parent));
}

// Takes one occurrence out of each table and ignores a link that is not there. Links stored by
// name are not touched.
void BaseLibrary::removeLink(const rt::Ref<FbxNode>& parent, const rt::Ref<FbxNode>& child) {
    auto drop = [](std::unordered_map<int32_t, std::vector<int32_t>>& m, int32_t key, int32_t v) {
        auto it = m.find(key);
        if (it == m.end()) return;
        auto at = std::find(it->second.begin(), it->second.end(), v);
        if (at != it->second.end()) it->second.erase(at);
    };
    drop(connect, FbxTools::getId(parent), FbxTools::getId(child));
    drop(invConnect, FbxTools::getId(child), FbxTools::getId(parent));
}

bool BaseLibrary::keepJoint(const rt::String& jointName) {
    auto it = keepJoints.find(jointName);
    return it != keepJoints.end() && it->second;
}

// Merges the models named after the first into the first: their geometry is appended, their
// materials are mapped to the target's and their skin clusters are moved or joined. With fewer
// than two names there is nothing to do.
void BaseLibrary::mergeModels(const std::vector<rt::String>& names) {
    if (names.size() < 2) return;
    auto model = [&](const rt::String& name) {
        rt::Ref<FbxNode> m = findModel(name);
        if (!m) libFail(rt::String("Model not found ") + name);
        return m;
    };
    rt::Ref<FbxNode> target = model(names[0]);
    Geometry tgeom(this, getChild(target, rt::String("Geometry")));
    rt::Ref<FbxNode> tskin = getChild(tgeom.root, rt::String("Deformer"), true);
    std::vector<rt::Ref<FbxNode>> tclusters;
    if (tskin) tclusters = getChilds(tskin, rt::String("Deformer"));
    for (size_t n = 1; n < names.size(); n++) {
        rt::Ref<FbxNode> m = model(names[n]);
        Geometry geom(this, getChild(m, rt::String("Geometry")));
        // This must be read before the merge below appends to the target. With 24 numbers the
        // target has 8 points, and point 3 of the merged geometry becomes point 11.
        int32_t offset = int32_t(tgeom.getVertices().size() / 3);
        // The merged model stays in the tree; this mark makes buildHierarchy, autoMerge and the
        // animation curves pass over it.
        skipObjects[names[n]] = true;
        std::vector<rt::Ref<FbxNode>> tmats = getChilds(target, rt::String("Material"));
        // Maps the model's material positions to the target's. With A, B in the target and B, C in
        // the model the map is 1, 2, and the target ends up with A, B, C.
        std::vector<int32_t> map;
        for (auto& mat : getChilds(m, rt::String("Material"))) {
            auto at = std::find(tmats.begin(), tmats.end(), mat);
            if (at == tmats.end()) {
                tmats.push_back(mat);
                addLink(target, mat);
                map.push_back(int32_t(tmats.size() - 1));
            } else {
                map.push_back(int32_t(at - tmats.begin()));
            }
        }
        tgeom.merge(geom, map);
        rt::Ref<FbxNode> skin = getChild(geom.root, rt::String("Deformer"), true);
        if (!skin) continue;
        // Without a skin in the target there is nothing that could take over the clusters.
        if (!tskin) libFail(names[0] + rt::String(" does not have a deformer but ") + names[n] + rt::String(" has one"));
        for (auto& cluster : getChilds(skin, rt::String("Deformer"))) {
            rt::Ref<FbxNode> bone = getChild(cluster, rt::String("Model"));
            rt::Ref<FbxNode> match;
            for (auto& tc : tclusters)
                if (getChild(tc, rt::String("Model")) == bone) {
                    match = tc;
                    break;
                }
            // The bone must end up with a single cluster, since createSkin asks for its one
            // Deformer parent and would fail on two.
            if (match) removeLink(cluster, bone);
            rt::Ref<FbxNode> indexes = FbxTools::get(cluster, rt::String("Indexes"), true);
            // A cluster without indexes moves no vertex, so it has nothing to hand over.
            if (!indexes) continue;
            if (!match) {
                // No target cluster drives this bone yet, so the whole cluster changes skins. It
                // joins tclusters as well, so that a later model using the same bone is merged
                // into it.
                addLink(tskin, cluster);
                removeLink(skin, cluster);
                tclusters.push_back(cluster);
                for (int32_t& i : FbxTools::getInts(indexes)) i += offset;
            } else {
                // Indexes and weights are parallel lists: both are appended in the same order, so
                // each weight stays with its vertex.
                std::vector<int32_t> idx = FbxTools::getInts(indexes);
                std::vector<int32_t>& into = FbxTools::getInts(FbxTools::get(match, rt::String("Indexes")));
                for (int32_t i : idx) into.push_back(i + offset);
                std::vector<double> w = FbxTools::getFloats(FbxTools::get(cluster, rt::String("Weights")));
                std::vector<double>& wInto = FbxTools::getFloats(FbxTools::get(match, rt::String("Weights")));
                wInto.insert(wInto.end(), w.begin(), w.end());
            }
        }
    }
}

// Merges meshes whose skins share a joint. Each joint with several clusters forms a group of the
// meshes it moves, overlapping groups are united, and each group is then merged into one model.
void BaseLibrary::autoMerge() {
    using Group = std::shared_ptr<std::vector<rt::Ref<FbxNode>>>;
    std::vector<Group> groups;
    std::unordered_map<int32_t, Group> groupOf;
    for (auto& model : FbxTools::getAll(root, rt::String("Objects.Model"))) {
        auto s = skipObjects.find(FbxTools::getName(model));
        if (s != skipObjects.end() && s->second) continue;
        if (!isJointModel(model)) continue;
        std::vector<rt::Ref<FbxNode>> clusters = getParents(model, rt::String("Deformer"));
        // A joint with a single cluster moves one mesh only and ties nothing together.
        if (clusters.size() < 2) continue;
        Group g = std::make_shared<std::vector<rt::Ref<FbxNode>>>();
        for (auto& c : clusters) {
            rt::Ref<FbxNode> skin = getParent(c, rt::String("Deformer"));
            rt::Ref<FbxNode> geom = getParent(skin, rt::String("Geometry"));
            rt::Ref<FbxNode> m = getParent(geom, rt::String("Model"));
            int32_t id = FbxTools::getId(m);
            auto old = groupOf.find(id);
            // The mesh is already in another joint's group, so that whole group is taken over. If
            // one joint ties A to B and a second ties B to C, the second group absorbs A and B and
            // then adds C.
            if (old != groupOf.end() && old->second != g) {
                // This copy keeps the old list alive while its members' groupOf entries, which
                // also hold it, are redirected.
                Group og = old->second;
                for (auto& member : *og) {
                    libMoveToEnd(*g, member);
                    groupOf[FbxTools::getId(member)] = g;
                }
                groups.erase(std::remove(groups.begin(), groups.end(), og), groups.end());
            }
            libMoveToEnd(*g, m);
            groupOf[id] = g;
        }
        groups.push_back(g);
    }
    for (auto& g : groups) {
        // The first name becomes the merge target, so sorting makes that choice depend on the
        // names and not on the order in the file.
        std::stable_sort(g->begin(), g->end(), [](auto& a, auto& b) { return FbxTools::getName(a) < FbxTools::getName(b); });
        for (auto& other : groups) {
            if (other == g || g->empty()) continue;
            bool held = false;
            for (auto& member : *g) {
                auto at = std::find(other->begin(), other->end(), member);
                if (at != other->end()) {
                    other->erase(at);
                    held = true;
                }
            }
            // The merged meshes are about to be skipped, so a group that held one of them goes on
            // with the merge target instead.
            if (held) other->push_back((*g)[0]);
        }
        std::vector<rt::String> names;
        for (auto& member : *g) names.push_back(FbxTools::getName(member));
        mergeModels(names);
    }
}

// Gives the model's one curve object, shared by all its curve nodes, and creates it on first use.
// Null means that the model's curves are to be left out; nothing is stored then, which
// loadAnimationCurves relies on when it compares the store's size.
rt::Ref<AnimCurve> BaseLibrary::getObjectCurve(std::unordered_map<int32_t, rt::Ref<AnimCurve>>& store,
                                               const rt::Ref<FbxNode>& model, const rt::String& curveName) {
    int32_t id = FbxTools::getId(model);
    auto it = store.find(id);
    if (it != store.end()) return it->second;
    rt::String name = FbxTools::getName(model);
    auto s = skipObjects.find(name);
    if (s != skipObjects.end() && s->second) return nullptr;
    rt::Ref<DefaultMatrixes> def = getDefaultMatrixes(model);
    // A joint that createSkin removed (-1) loses all its curves. With another mark, such as the -2
    // of ignoreMissingObject, Visibility and UV still pass.
    if (def->wasRemoved && ((curveName != "Visibility" && curveName != "UV") || *def->wasRemoved == -1)) return nullptr;
    rt::Ref<AnimCurve> c(new AnimCurve());
    c->def = def;
    c->object = name;
    store[id] = c;
    return c;
}

// Scales and rounds the list in place and tells whether any value leaves the default. Values
// within 0.001 snap to it: with a default of 1, 1.0005 becomes 1 and 1.5 counts as a difference.
// `def` is given in the unit after scaling.
bool BaseLibrary::roundValues(std::vector<double>& data, double def, double mul) {
    bool differs = false;
    for (double& e : data) {
        double v = e * mul;
        if (std::abs(v - def) > 0.001) differs = true;
        else v = def;
        e = round(v);
    }
    return differs;
}

// True when no axis changes between its keys, also for an absent curve. The exact comparison works
// because roundValues has already snapped the noise away.
bool BaseLibrary::checkData(const std::optional<VectorCurve>& data) {
    if (!data) return true;
    for (const auto* list : {&data->x, &data->y, &data->z}) {
        if (!*list || (*list)->empty()) continue;
        for (double v : **list)
            if (v != (**list)[0]) return false;
    }
    return true;
}

// Reads an animation from another file against this model's default transforms, including the
// marks for removed joints.
std::optional<AnimationCurves> BaseLibrary::loadAnimationCurves(const rt::String& name, BaseLibrary& other) {
    other.defaultModelMatrixes = defaultModelMatrixes;
    return other.loadAnimationCurves(name);
}

std::optional<AnimationCurves> BaseLibrary::loadAnimationCurves(const rt::String& name, const rt::Ref<FbxNode>& animationRoot) {
    BaseLibrary other(fileName);
    other.normalizeScaleOrient = normalizeScaleOrient;
    // The scale option must be set before this call, which reads it, and the default matrices must
    // be handed over after it, because loading clears them.
    other.load(animationRoot);
    if (leftHand) other.leftHandConvert();
    other.defaultModelMatrixes = defaultModelMatrixes;
    return other.loadAnimationCurves(name);
}

// Picks the animation layer, reads its curves, and lays a regular time grid over their key times.
// Curves that never leave the default are dropped, and the result is empty when no key time
// remains.
std::optional<AnimationCurves> BaseLibrary::loadAnimationCurves(const rt::String& name) {
    rt::Ref<FbxNode> layer, lastLayer;
    int found = 0;
    bool examined = false;
    for (auto& stack : FbxTools::getAll(root, rt::String("Objects.AnimationStack"))) {
        if (!name.isNull() && FbxTools::getName(stack) != name) continue;
        for (auto& l : getChilds(stack, rt::String("AnimationLayer"))) {
            examined = true;
            lastLayer = l;
            if (!getChilds(l, rt::String("AnimationCurveNode")).empty()) {
                // Only layers that hold curves count towards this limit; without a name, the
                // layers of all stacks are looked at.
                if (++found >= 2) libFail(rt::String("Multiple animation layers curves are currently not supported"));
                layer = l;
            }
        }
    }
    // A layer without curves still supplies the animation's name.
    if (!layer) layer = lastLayer;
    if (!examined) {
        if (!name.isNull()) libFail(rt::String("Animation not found ") + name);
        if (!uvAnims) return std::nullopt;
    }
    AnimationCurves out;
    out.name = !name.isNull() ? name
               : layer        ? FbxTools::getName(getParent(layer, rt::String("AnimationStack")))
                              : rt::String("Animation");

    std::unordered_map<int32_t, rt::Ref<AnimCurve>> store;
    // The store is unordered, so the creation order is kept apart to make the result repeatable.
    std::vector<rt::Ref<AnimCurve>> order;
    std::map<double, double> frames;
    auto curveOf = [&](const rt::Ref<FbxNode>& model, const rt::String& curveName) {
        size_t before = store.size();
        rt::Ref<AnimCurve> c = getObjectCurve(store, model, curveName);
        if (store.size() != before) order.push_back(c);
        return c;
    };
    // Frames are keyed by whole steps of 200000 time units; a time that is no finite number
    // has no frame.
    auto frameKey = [this](double t) {
        if (!std::isfinite(t)) libFail(rt::String("Invalid key time in ") + fileName);
        // The time 3079077200 is 15395.386 steps and gets key 15395; times of different curves
        // within the same step thus share one frame.
        return std::trunc(t / 200000);
    };

    for (auto& cn : layer ? getChilds(layer, rt::String("AnimationCurveNode")) : std::vector<rt::Ref<FbxNode>>()) {
        rt::String cname = FbxTools::getName(cn);
        rt::Ref<FbxNode> model = getParent(cn, rt::String("Model"), true);
        // Camera curves are attached to the camera's attribute node, so the model is found one
        // link further up.
        if (!model && (cname == "FieldOfView" || cname == "Roll")) {
            rt::Ref<FbxNode> attr = getParent(cn, rt::String("NodeAttribute"), true);
            if (attr) model = getParent(attr, rt::String("Model"), true);
        }
        if (!model) continue;
        rt::Ref<AnimCurve> c = curveOf(model, cname);
        if (!c) continue;
        std::vector<rt::Ref<FbxNode>> data = getChilds(cn, rt::String("AnimationCurve"));
        if (data.empty()) continue;
        std::vector<double>& times = FbxTools::getFloats(FbxTools::get(data[0], rt::String("KeyTime")));
        for (double& t : times) {
            // Rounds the time up to a multiple of 100: 1539538617 becomes 1539538700. It is
            // written back into the key list because sampleCurves matches key times to the grid by
            // exact equality.
            double r = std::fmod(t, 100);
            if (r != 0) t += 100 - r;
            frames[frameKey(t)] = t;
        }
        // Single-value curves are handled here. A T, R or S node with fewer than three channels
        // falls through to the vector code below.
        if (data.size() != 3) {
            std::vector<double>& values = FbxTools::getFloats(FbxTools::get(data[0], rt::String("KeyValueFloat")));
            if (cname == "FieldOfView") {
                rt::Ref<FbxNode> attr = getChild(model, rt::String("NodeAttribute"));
                double fov = 45, ratio = 1.7777777777777777;
                for (auto& p : FbxTools::getAll(attr, rt::String("Properties70.P"))) {
                    rt::String pn = libPropName(p);
                    if (pn == "FieldOfView") fov = FbxTools::toFloat(FbxTools::prop(p, 4));
                    else if (pn == "FilmAspectRatio") ratio = FbxTools::toFloat(FbxTools::prop(p, 4));
                }
                // Turns a horizontal angle into the vertical one: 90 degrees at a ratio of 16/9
                // give 2 * atan(1 / 1.7778), about 58.72 degrees. The default goes through the
                // same formula, so both sides of the comparison are vertical.
                auto vertical = [&](double x) { return 2 * std::atan(std::tan(x * 0.5 * 3.141592653589793 / 180) / ratio) * 180 / 3.141592653589793; };
                for (double& v : values) v = vertical(v);
                if (roundValues(values, vertical(fov))) c->fov = ValueCurve{times, values};
                continue;
            }
            if (cname == "Roll") {
                if (roundValues(values, 0)) c->roll = ValueCurve{times, values};
                continue;
            }
            if (cname == "Visibility") {
                if (roundValues(values, 1)) c->a = ValueCurve{times, values};
                continue;
            }
        }
        VectorCurve vc;
        vc.t = times;
        // The channel names of the links tell the axes apart. An axis without a curve stays null
        // and is filled with the default further down.
        std::vector<double>*x = nullptr, *y = nullptr, *z = nullptr;
        auto named = namedConnect.find(FbxTools::getId(cn));
        if (named != namedConnect.end())
            for (auto& [pname, childId] : named->second) {
                auto n = ids.find(childId);
                if (n == ids.end() || n->second->name != "AnimationCurve") continue;
                std::vector<double>& v = FbxTools::getFloats(FbxTools::get(n->second, rt::String("KeyValueFloat")));
                if (pname == "d|X") x = &v;
                else if (pname == "d|Y") y = &v;
                else if (pname == "d|Z") z = &v;
                else libFail(rt::String("Unsupported key name ") + pname);
            }
        FbxPoint def;
        double mul = 1;
        const DefaultMatrixes& dm = *c->def;
        if (cname == "T") {
            def = dm.trans.value_or(FbxPoint{0, 0, 0});
        } else if (cname == "S") {
            def = dm.scale.value_or(FbxPoint{1, 1, 1});
        } else if (cname == "R") {
            mul = kFbxDegToRad;
            if (dm.rotate && dm.preRot) {
                auto pre = rt::create<h3d::Quat>(), rot = rt::create<h3d::Quat>(), q = rt::create<h3d::Quat>();
                pre->initRotate(dm.preRot->x, dm.preRot->y, dm.preRot->z);
                rot->initRotate(dm.rotate->x, dm.rotate->y, dm.rotate->z);
                q->multiply(*pre, *rot);
                rt::Ref<h3d::Vector> e = q->toEuler();
                def = FbxPoint{e->x, e->y, e->z};
            } else if (dm.rotate) {
                def = *dm.rotate;
            } else if (dm.preRot) {
                def = *dm.preRot;
            }
        } else {
            libFail(rt::String("Unknown curve ") + FbxTools::getName(model) + rt::String(".") + cname);
        }
        bool changed = false;
        // The call stands before the "||" so that it runs on every axis; the other way round, a
        // change in x would leave y and z unrounded and in degrees.
        if (x) changed = roundValues(*x, def.x, mul) || changed;
        if (y) changed = roundValues(*y, def.y, mul) || changed;
        if (z) changed = roundValues(*z, def.z, mul) || changed;
        // The curve object stays in the list; if it gets no curve at all, sampleCurves gives it a
        // single frame of default values.
        if (!changed) continue;
        size_t keys = z ? z->size() : y ? y->size() : x ? x->size() : 0;
        vc.x = x ? *x : std::vector<double>(keys, def.x);
        vc.y = y ? *y : std::vector<double>(keys, def.y);
        vc.z = z ? *z : std::vector<double>(keys, def.z);
        (cname == "T" ? c->t : cname == "R" ? c->r : c->s) = std::move(vc);
    }

    if (uvAnims)
        for (auto& [modelName, uvFrames] : *uvAnims) {
            rt::Ref<FbxNode> model = findModel(modelName);
            if (!model) libFail(rt::String("Missing model '") + modelName + rt::String("' required by UV animation"));
            rt::Ref<AnimCurve> c = curveOf(model, rt::String("UV"));
            if (!c) continue;
            c->uv = uvFrames;
            // UV times join the same grid, so they can refine its step or lengthen it.
            for (const UVFrame& f : uvFrames) frames[frameKey(f.t)] = f.t;
        }

    std::vector<double> times;
    for (auto& [k, t] : frames) times.push_back(t);
    if (times.empty()) return std::nullopt;
    std::sort(times.begin(), times.end());
    // Starting the step at maxTime covers a single key: the count below is then 1 + 0.
    double maxTime = times.back(), minDT = maxTime;
    for (size_t k = 1; k < times.size(); k++) minDT = std::min(minDT, times[k] - times[k - 1]);
    // The smallest gap is taken as the frame length. Keys at 0, 100, 200 and 400 give a step of
    // 100 and 5 frames. A lone time of 0 would divide 0 by 0 and is counted as one frame.
    double count = maxTime == 0 ? 1 : 1 + std::trunc((maxTime - times[0]) / minDT);
    // Frames per second: a step of half the frame unit, 1539538600, gives 30.
    out.sampling = 15 / (minDT / kFbxFrameUnit);
    // The negated comparison also refuses a NaN count, and the check has to come before the
    // conversion to an integer.
    if (!(count <= double(kFbxMaxFrames)) || count < 1)
        libFail(rt::String("Animation ") + out.name + rt::String("(") + fileName + rt::String(") has too many frames"));
    out.frameCount = int32_t(count);
    if (int64_t(times.size()) < out.frameCount) {
        // Adds the grid times that have no key: 300 in the example above. A key that lies off the
        // grid makes the list longer than the frame count, which is reported as an animation that
        // is not baked.
        std::vector<double> filled = times;
        // Bounded by the frame count, so that a step lost in rounding cannot loop forever.
        double t = times[0];
        for (int64_t k = 0; t < maxTime && k <= int64_t(out.frameCount); k++, t += minDT)
            if (!std::binary_search(times.begin(), times.end(), t)) filled.push_back(t);
        std::sort(filled.begin(), filled.end());
        if (int64_t(filled.size()) > out.frameCount)
            libFail(rt::String("Animation ") + out.name + rt::String("(") + fileName +
                    rt::String(") is not baked on a fixed framerate (detected ") + rt::String(libWholeText(out.sampling)) + rt::String(")"));
        if (int64_t(filled.size()) < out.frameCount) libFail(rt::String("assert"));
        times = std::move(filled);
    }
    out.times = std::move(times);

    auto kind = [](const AnimCurve& c) {
        return c.roll ? rt::String("roll") : c.fov ? rt::String("fov") : c.uv ? rt::String("uv") : rt::String("position");
    };
    // Curves are ordered by object and then by kind, and the stable sort keeps equal ones in
    // creation order.
    std::stable_sort(order.begin(), order.end(), [&](const rt::Ref<AnimCurve>& a, const rt::Ref<AnimCurve>& b) {
        if (a->object != b->object) return a->object < b->object;
        return kind(*a) < kind(*b);
    });
    out.curves = std::move(order);
    return out;
}

// Turns the curves into one value per grid time. A value holds from its key until the next one;
// nothing is interpolated, as the keys are expected on the grid.
std::vector<SampledCurve> BaseLibrary::sampleCurves(const AnimationCurves& anim) const {
    std::vector<SampledCurve> out;
    for (const rt::Ref<AnimCurve>& cp : anim.curves) {
        const AnimCurve& c = *cp;
        const DefaultMatrixes& def = *c.def;
        SampledCurve sc;
        sc.object = c.object;
        bool anything = c.t || c.r || c.s || c.a || c.fov || c.roll || c.uv;
        size_t transformCount, otherCount;
        if (!anything) {
            transformCount = otherCount = 1;
        } else {
            otherCount = size_t(anim.frameCount);
            // A transform that never changes is stored as one frame, while the other channels keep
            // their full length.
            transformCount = checkData(c.t) && checkData(c.r) && checkData(c.s) ? 1 : otherCount;
        }
        if (c.a) sc.alpha.emplace(otherCount, 0.0);
        if (c.roll) sc.roll.emplace(otherCount, 0.0);
        if (c.fov) sc.fov.emplace(otherCount, 0.0);
        if (c.uv) sc.uvs.emplace(otherCount * 2, 0.0);
        // Each position counts the keys already passed, so the key in force is the one at position
        // - 1, and 0 means that none has been reached.
        size_t tPos = 0, rPos = 0, sPos = 0, aPos = 0, rollPos = 0, fovPos = 0, uvPos = 0;
        // A key position moves on when its key time is the grid time; the key used is the one before.
        auto advance = [](const std::vector<double>* times, size_t& pos, double t) {
            if (times && pos < times->size() && (*times)[pos] == t) {
                pos++;
                return true;
            }
            return false;
        };
        SampledFrame frame;
        for (size_t f = 0; f < otherCount; f++) {
            double t = f < anim.times.size() ? anim.times[f] : 0;
            bool moved = advance(c.t ? &c.t->t : nullptr, tPos, t);
            // As with the rounding above, the call comes first so that each position moves on even
            // when another one already did.
            moved = advance(c.r ? &c.r->t : nullptr, rPos, t) || moved;
            moved = advance(c.s ? &c.s->t : nullptr, sPos, t) || moved;
            // The frame is rebuilt only when a key was passed; otherwise the previous one is
            // repeated.
            if (f == 0 || moved) {
                frame = SampledFrame();
                if (c.s && sPos > 0) frame.sx = (*c.s->x)[sPos - 1], frame.sy = (*c.s->y)[sPos - 1], frame.sz = (*c.s->z)[sPos - 1];
                else if (def.scale) frame.sx = def.scale->x, frame.sy = def.scale->y, frame.sz = def.scale->z;
                auto q = rt::create<h3d::Quat>();
                if (c.r && rPos > 0) q->initRotate((*c.r->x)[rPos - 1], (*c.r->y)[rPos - 1], (*c.r->z)[rPos - 1]);
                else if (def.rotate) q->initRotate(def.rotate->x, def.rotate->y, def.rotate->z);
                // The pre-rotation is not part of the keys, so it is multiplied in front of the
                // keyed or default rotation.
                if (def.preRot) {
                    auto pre = rt::create<h3d::Quat>(), both = rt::create<h3d::Quat>();
                    pre->initRotate(def.preRot->x, def.preRot->y, def.preRot->z);
                    both->multiply(*pre, *q);
                    q = both;
                }
                frame.qx = q->x, frame.qy = q->y, frame.qz = q->z, frame.qw = q->w;
                if (c.t && tPos > 0) frame.tx = (*c.t->x)[tPos - 1], frame.ty = (*c.t->y)[tPos - 1], frame.tz = (*c.t->z)[tPos - 1];
                else if (def.trans) frame.tx = def.trans->x, frame.ty = def.trans->y, frame.tz = def.trans->z;
                // The mirror along x negates the x offset and the turns about y and z, matching
                // what leftHandConvert does to the points.
                if (leftHand) {
                    frame.tx = -frame.tx;
                    frame.qy = -frame.qy;
                    frame.qz = -frame.qz;
                }
            }
            if (f < transformCount) sc.frames.push_back(frame);
            auto value = [&](const std::optional<ValueCurve>& vc, size_t& pos, std::optional<std::vector<double>>& into) {
                if (!vc) return;
                // Until its first key is reached, the channel reads 0.
                advance(&vc->t, pos, t);
                (*into)[f] = pos > 0 && pos - 1 < vc->v.size() ? vc->v[pos - 1] : 0;
            };
            value(c.a, aPos, sc.alpha);
            value(c.roll, rollPos, sc.roll);
            value(c.fov, fovPos, sc.fov);
            if (c.uv) {
                while (uvPos < c.uv->size() && (*c.uv)[uvPos].t == t) uvPos++;
                // Before the first UV frame, the first frame's values stand.
                const UVFrame* uf = c.uv->empty() ? nullptr : &(*c.uv)[uvPos > 0 ? uvPos - 1 : 0];
                (*sc.uvs)[f * 2] = uf ? uf->u : 0;
                (*sc.uvs)[f * 2 + 1] = uf ? uf->v : 0;
            }
        }
        sc.hasRotation = c.r || def.rotate || def.preRot;
        sc.hasScale = c.s || def.scale;
        out.push_back(std::move(sc));
    }
    return out;
}

// Builds the engine's animation from the sampled curves, or returns null when there is nothing to
// play. The sampled lists are moved out, as the samples are not used again.
rt::Ref<h3d::anim::LinearAnimation> BaseLibrary::loadAnimation(const rt::String& name) {
    std::optional<AnimationCurves> curves = loadAnimationCurves(name);
    if (!curves) return nullptr;
    auto anim = rt::create<h3d::anim::LinearAnimation>(curves->name, curves->frameCount, curves->sampling);
    for (SampledCurve& c : sampleCurves(*curves)) {
        std::vector<h3d::anim::LinearFrame> frames;
        frames.reserve(c.frames.size());
        for (const SampledFrame& f : c.frames) {
            h3d::anim::LinearFrame lf;
            lf.tx = f.tx, lf.ty = f.ty, lf.tz = f.tz;
            lf.qx = f.qx, lf.qy = f.qy, lf.qz = f.qz, lf.qw = f.qw;
            lf.sx = f.sx, lf.sy = f.sy, lf.sz = f.sz;
            frames.push_back(lf);
        }
        anim->addCurve(c.object, std::move(frames), c.hasRotation, c.hasScale);
        if (c.alpha) anim->addAlphaCurve(c.object, std::move(*c.alpha));
        if (c.uvs) anim->addUVCurve(c.object, std::move(*c.uvs));
        if (c.roll) anim->addPropCurve(c.object, rt::String("Roll"), std::move(*c.roll));
        if (c.fov) anim->addPropCurve(c.object, rt::String("FOVY"), std::move(*c.fov));
    }
    return anim;
}

// Builds the skin for a joint tree. On entry each joint's index holds its model id; on return from
// a new build it holds the joint's position in the skin. Unskinned end joints are removed from the
// tree, from `rootJoints` too. A skin already made for the same deformer is returned from `skins`.
rt::Ref<h3d::anim::Skin> BaseLibrary::createSkin(std::unordered_map<int32_t, rt::Ref<h3d::anim::Skin>>& skins,
                                                 const std::unordered_map<int32_t, int32_t>& geometryVertexes,
                                                 std::vector<rt::Ref<h3d::anim::Joint>>& rootJoints, int32_t bonesPerVertex) {
    using h3d::anim::Joint;
    // Children before their parents, so that a chain of unskinned end joints goes from its tip up.
    std::vector<rt::Ref<Joint>> joints;
    auto collect = [&](auto& self, const rt::Ref<Joint>& j) -> void {
        for (auto& s : j->subs) self(self, s);
        joints.push_back(j);
    };
    for (auto& j : rootJoints) collect(collect, j);

    rt::Ref<h3d::anim::Skin> skin;
    bool skinned = false;
    std::vector<rt::String> names;
    // Walks through a copy, because removing a joint erases it from the list itself.
    for (auto& j : std::vector<rt::Ref<Joint>>(joints)) {
        names.push_back(j->name);
        auto mit = ids.find(j->index);
        if (mit == ids.end()) libFail(libNum(j->index) + rt::String(" not found"));
        rt::Ref<FbxNode> model = mit->second;
        rt::Ref<FbxNode> cluster = getParent(model, rt::String("Deformer"), true);
        rt::Ref<DefaultMatrixes> def = getDefaultMatrixes(model);
        j->defMat = def->toMatrix(leftHand);
        if (!cluster) {
            // An unskinned joint stays when a remaining joint hangs below it or when its name is
            // to be kept.
            if (!j->subs.empty() || keepJoint(j->name)) continue;
            std::vector<rt::Ref<Joint>>& siblings = j->parent ? j->parent->subs : rootJoints;
            // Removing the tip may leave its parent without children, so in an unskinned chain A,
            // B, C first C goes, then B, then A.
            siblings.erase(std::remove(siblings.begin(), siblings.end(), j), siblings.end());
            joints.erase(std::remove(joints.begin(), joints.end(), j), joints.end());
            // From here on getObjectCurve refuses all curves of this joint, so skins have to be
            // built before the animations are loaded.
            def->wasRemoved = -1;
            continue;
        }
        // The first skinned joint leads to the deformer and its geometry, from which the new skin
        // takes its vertex count.
        if (!skinned) {
            skinned = true;
            rt::Ref<FbxNode> deformer = getParent(cluster, rt::String("Deformer"));
            int32_t did = FbxTools::getId(deformer);
            auto sit = skins.find(did);
            if (sit != skins.end()) return sit->second;
            rt::Ref<FbxNode> geom = getParent(deformer, rt::String("Geometry"));
            auto git = geometryVertexes.find(FbxTools::getId(geom));
            if (git == geometryVertexes.end()) libFail(rt::String("Missing geometry ") + FbxTools::getName(geom));
            skin = rt::create<h3d::anim::Skin>(rt::String(), git->second, bonesPerVertex);
            skins[did] = skin;
        }
        std::vector<double>& t = FbxTools::getFloats(FbxTools::get(cluster, rt::String("Transform")));
        j->transPos = h3d::Matrix::L(t);
        if (leftHand) {
            // Mirrors the matrix along x on both sides: entries with exactly one index in the x
            // row or column change sign, while _11 would change twice and stays.
            h3d::Matrix& m = *j->transPos;
            m._12 = -m._12, m._13 = -m._13, m._21 = -m._21, m._31 = -m._31, m._41 = -m._41;
        }
        rt::Ref<FbxNode> weightsNode = FbxTools::get(cluster, rt::String("Weights"), true);
        // A cluster without weights still gives the joint its bind matrix; it just influences no
        // vertex.
        if (!weightsNode) continue;
        std::vector<double>& weights = FbxTools::getFloats(weightsNode);
        std::vector<int32_t>& vertices = FbxTools::getInts(FbxTools::get(cluster, rt::String("Indexes")));
        for (size_t i = 0; i < vertices.size() && i < weights.size(); i++) {
            double w = weights[i];
            // Very small influences are dropped before initWeights sees the list.
            if (w < 0.01) continue;
            int32_t v = vertices[i];
            // Influences are kept per control point: an index outside the geometry is a broken file.
            if (v < 0 || v >= skin->vertexCount)
                libFail(rt::String("Invalid vertex index ") + libNum(v) + rt::String(" in cluster ") + FbxTools::getName(cluster) +
                        rt::String(" of ") + fileName);
            if (!skin->envelop) skin->envelop.emplace();
            // The list grows up to the highest vertex met so far, so vertices in between get an
            // empty entry.
            if (skin->envelop->size() <= size_t(v)) skin->envelop->resize(size_t(v) + 1);
            (*skin->envelop)[size_t(v)].push_back(h3d::anim::Influence{j, w});
        }
    }
    if (!skinned) {
        rt::String all;
        for (size_t k = 0; k < names.size(); k++) all += (k ? rt::String(",") : rt::String()) + names[k];
        libFail(rt::String("No joint is skinned (") + all + rt::String(")"));
    }
    // Reversing the children-first order puts each parent before its children: A with the children
    // B and C was collected as B, C, A and becomes A, C, B.
    std::reverse(joints.begin(), joints.end());
    // The model id is overwritten only now, because the loop above still needed it to find the
    // model.
    for (size_t k = 0; k < joints.size(); k++) joints[k]->index = int32_t(k);
    skin->setJoints(joints, rootJoints);
    skin->initWeights();
    return skin;
}

}  // namespace hxd::fmt::fbx
