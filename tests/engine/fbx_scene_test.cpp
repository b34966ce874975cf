// FBX scene library and geometry: version check, connections, unit normalisation, the
// left-handed conversion, default transforms, the joint hierarchy, model merging, polygons and
// layers, and the reading of animation curves onto a frame grid; over small hand-written scenes
// and the two sample files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "failure.h"
#include "h3d/Matrix.h"
#include "hxd/fmt/fbx/BaseLibrary.h"
#include "hxd/fmt/fbx/FbxTools.h"
#include "hxd/fmt/fbx/Parser.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace fbx_scene_test {

using hxd::fmt::fbx::BaseLibrary;
using hxd::fmt::fbx::FbxNode;
using hxd::fmt::fbx::FbxTools;
using hxd::fmt::fbx::Geometry;
using hxd::fmt::fbx::Parser;
using test::failure;

namespace {

// Builds the text of a whole small scene. The order of the parts matters: connections naming
// objects that have not been read are dropped, so Objects comes first, and "before" holds sections
// such as GlobalSettings that go between the header and the objects.
std::string scene(const std::string& objects, const std::string& connections, const std::string& before = "", int version = 7400) {
    return "FBXHeaderExtension: { FBXVersion: " + std::to_string(version) + " }\n" + before + "Objects: {\n" + objects +
           "}\nConnections: {\n" + connections + "}\n";
}

// One Model object line. The id is what the "C:" lines refer to, and the "Model::" prefix is cut
// off again by FbxTools::getName, so tests look the model up by the bare name.
std::string model(int id, const std::string& name, const std::string& type, const std::string& props = "") {
    return "Model: " + std::to_string(id) + ", \"Model::" + name + "\", \"" + type + "\" { Properties70: { " + props + " } }\n";
}

// One property row with three numbers. The name, its repetition, an empty string and "A" come
// first, so the values are properties 4 to 6 of the P node. The stream prints six significant
// digits, which is enough for the short values used here but not for key times.
std::string p3(const std::string& name, double x, double y, double z) {
    std::ostringstream s;
    s << "P: \"" << name << "\", \"" << name << "\", \"\", \"A\"," << x << "," << y << "," << z << "\n";
    return s.str();
}

// A library together with the tree it was loaded from. The library edits that tree in place, so
// tests read scaled, mirrored or merged data back through root. It lives on the heap because
// geometries are given its raw pointer, and that address has to survive when Loaded is moved; a
// Geometry must not outlive its Loaded.
struct Loaded {
    std::unique_ptr<BaseLibrary> lib;
    rt::Ref<FbxNode> root;
};

// Parses and loads in one go. Parser and library failures pass through to the caller, which lets a
// test wrap the whole call in failure().
Loaded load(const std::string& text) {
    Loaded l;
    // This name is part of expected messages, such as "Invalid key time in test.fbx", so it can't
    // be changed alone.
    l.lib = std::make_unique<BaseLibrary>(rt::String("test.fbx"));
    l.root = Parser::parse(rt::String(text));
    l.lib->load(l.root);
    return l;
}

// Loads a file from the samples folder. Without QV_SOURCE the path is relative to the working
// directory's parent.
Loaded loadSample(const char* name) {
    std::ifstream in(std::string(std::getenv("QV_SOURCE") ? std::getenv("QV_SOURCE") : "..") + "/samples/fbx/" + name);
    std::stringstream s;
    s << in.rdbuf();
    // EXPECT rather than ASSERT, because a fatal assertion can't return from a function that
    // returns a value. A missing file reads as empty text and is named here before the load goes
    // on.
    EXPECT_FALSE(s.str().empty()) << name;
    return load(s.str());
}

// Declared ahead because geometryOf uses it before its definition.
rt::Ref<FbxNode> byName(const Loaded& l, const char* name);

// The geometry of the model of that name.
Geometry geometryOf(const Loaded& l, const char* name) {
    // Follows the connection from the model to its geometry instead of searching by name. getChild
    // fails unless there is exactly one Geometry child, so the link "geometry id, model id" must
    // be in the scene.
    return Geometry(l.lib.get(), l.lib->getChild(byName(l, name), rt::String("Geometry")));
}

// Finds an object by its short name, or gives null when none has it. Models are searched before
// geometries, and mesh() gives both the same name, so such a name means the model; a geometry is
// found only when no model shares its name, like "G" in the unit scale test.
rt::Ref<FbxNode> byName(const Loaded& l, const char* name) {
    for (auto& m : FbxTools::getAll(l.root, rt::String("Objects.Model")))
        if (FbxTools::getName(m) == name) return m;
    for (auto& m : FbxTools::getAll(l.root, rt::String("Objects.Geometry")))
        if (FbxTools::getName(m) == name) return m;
    return nullptr;
}

// The accepted versions are 7000 up to 7999, tested at both ends, and the library keeps the number
// divided by 1000. The rest covers how the three forms of connection are looked up.
TEST(FbxScene, VersionAndConnections) {
    struct Case {
        int version;
        const char* failure;
        double value;
    } cases[] = {{6100, "FBX Version 7.x required : use FBX 2010 export", 0},
                 {8000, "FBX Version 7.x required : use FBX 2010 export", 0},
                 {7000, "(no failure)", 7},
                 {7999, "(no failure)", 7.999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        BaseLibrary lib(rt::String("v.fbx"));
        EXPECT_EQ(failure([&] { lib.load(Parser::parse(rt::String(scene("", "", "", c.version)))); }), c.failure);
        // A value of 0 marks the cases that fail to load, where no version is compared.
        if (c.value) {
            EXPECT_DOUBLE_EQ(lib.version, c.value);
        }
    }

    // A connection lists the child first, then the parent. B hangs under A plainly, C and D
    // through named properties, and the last link gives B a parent 99 that is no object. The plain
    // children come out as B and D: the "LookAtProperty" link is found only by getSpecChild, while
    // the "Other" link counts both ways.
    auto l = load(scene(model(1, "A", "Null") + model(2, "B", "Null") + model(3, "C", "Null") + model(4, "D", "Null"),
                        "C: \"OO\",1,0\nC: \"OO\",2,1\nC: \"OP\",3,1, \"LookAtProperty\"\nC: \"OP\",4,1, \"Other\"\nC: \"OO\",2,99\n"));
    auto a = byName(l, "A");
    // The last argument allows the parent to be missing and gives null; without it the same lookup
    // fails, as the end of this block checks.
    EXPECT_EQ(l.lib->getParent(a, rt::String("Model"), true), nullptr);  // the scene root is no object
    std::vector<std::string> childs;
    for (auto& c : l.lib->getChilds(a)) childs.push_back(FbxTools::getName(c).utf8());
    EXPECT_EQ(childs, (std::vector<std::string>{"B", "D"}));
    EXPECT_EQ(FbxTools::getName(l.lib->getSpecChild(a, rt::String("LookAtProperty"))).utf8(), "C");
    EXPECT_EQ(FbxTools::getName(l.lib->getSpecChild(a, rt::String("Other"))).utf8(), "D");
    EXPECT_EQ(l.lib->getSpecChild(a, rt::String("None")), nullptr);
    // getChild wants a single child of the kind: two are an error that lists their names, and none
    // is an error too.
    EXPECT_EQ(failure([&] { l.lib->getChild(a, rt::String("Model")); }), "A has 2 Model childs B,D");
    EXPECT_EQ(failure([&] { l.lib->getChild(a, rt::String("Geometry")); }), "Missing A Geometry child");
    EXPECT_EQ(failure([&] { l.lib->getParent(a, rt::String("Model")); }), "Missing A Model parent");

    // Connections read before the objects they name are dropped.
    BaseLibrary early(rt::String("e.fbx"));
    // The text is written out by hand because scene() always puts the objects first.
    early.load(Parser::parse(rt::String("FBXHeaderExtension: { FBXVersion: 7400 }\nConnections: { C: \"OO\",2,1 }\nObjects: {\n" +
                                        model(1, "A", "Null") + model(2, "B", "Null") + "}\n")));
    EXPECT_TRUE(early.connect.empty());
}

TEST(FbxScene, UnitScaleNormalisationAndLeftHandedPoints) {
    // When a file's unit differs from its original unit, the factor moves from the data to the top
    // models. With 100 against 1 a vertex at 250 becomes 2.5 and Top's scale 1 becomes 100, so the
    // product is still 250. Top's own translation stays 30, as its scale does not act on it, but
    // the child's 40 lies under that scale and becomes 0.4.
    auto settings = [](int unit, int original) {
        return "GlobalSettings: { Properties70: { P: \"UnitScaleFactor\", \"double\", \"Number\", \"\"," + std::to_string(unit) +
               "\nP: \"OriginalUnitScaleFactor\", \"double\", \"Number\", \"\"," + std::to_string(original) + " } }\n";
    };
    std::string objects = "Geometry: 10, \"Geometry::G\", \"Mesh\" { Vertices: *6 { a: 250,10,20,-100,0,5 } }\n" +
                          model(1, "Top", "Mesh", p3("Lcl Scaling", 1, 1, 1) + p3("Lcl Translation", 30, 0, 0)) +
                          model(2, "Child", "Null", p3("Lcl Translation", 30, 40, 50));
    std::string links = "C: \"OO\",1,0\nC: \"OO\",2,1\nC: \"OO\",10,1\n";
    auto l = load(scene(objects, links, settings(100, 1)));
    EXPECT_EQ(FbxTools::getFloats(FbxTools::get(byName(l, "G"), rt::String("Vertices"))),
              (std::vector<double>{2.5, 0.1, 0.2, -1, 0, 0.05}));
    auto top = l.lib->getDefaultMatrixes(byName(l, "Top"));
    EXPECT_EQ(top->scale->x, 100);
    EXPECT_EQ(top->trans->x, 30);
    // Default transforms are rounded to a fixed step, so the expected 0.4 has to go through the
    // same rounding to compare equal.
    EXPECT_DOUBLE_EQ(l.lib->getDefaultMatrixes(byName(l, "Child"))->trans->y, BaseLibrary::round(0.4));
    // Equal factors, whatever their size, leave the points as they are in the file.
    for (auto [unit, original] : {std::pair{100, 100}, std::pair{1, 1}}) {
        auto same = load(scene(objects, links, settings(unit, original)));
        EXPECT_EQ(FbxTools::getFloats(FbxTools::get(byName(same, "G"), rt::String("Vertices")))[0], 250);
    }

    l.lib->leftHandConvert();
    // The second call must change nothing. Were the points mirrored again, x would be back at 2.5
    // and the test below would fail.
    l.lib->leftHandConvert();
    EXPECT_EQ(FbxTools::getFloats(FbxTools::get(byName(l, "G"), rt::String("Vertices"))),
              (std::vector<double>{-2.5, 0.1, 0.2, 1, 0, 0.05}));
    // x is negated in each full group of three; the seventh number starts a group that is not
    // complete and stays 7.
    std::vector<double> seven{1, 2, 3, 4, 5, 6, 7};
    BaseLibrary::convertPoints(seven);
    EXPECT_EQ(seven, (std::vector<double>{-1, 2, 3, -4, 5, 6, 7}));
}

TEST(FbxScene, DefaultTransformsAreRoundedAndCachedByName) {
    // Rounding is to multiples of 1/131072: 0.1 * 131072 is 13107.2, which becomes 13107. Expected
    // values elsewhere call round() for this reason instead of writing the decimal.
    EXPECT_EQ(BaseLibrary::round(0.1), 13107.0 / 131072);
    EXPECT_EQ(BaseLibrary::round(-0.5 / 131072), 0.0);  // halves go up
    EXPECT_EQ(failure([] { BaseLibrary::round(std::nan("")); }), "NaN found");

    // Spin has a rotation and a scale of one, Moved a translation and a pre-rotation. A part that
    // is absent or does nothing is left empty, so the scale of 1,1,1 has no value, just like the
    // translation Spin lacks.
    auto l = load(scene(model(1, "Spin", "Null", p3("Lcl Rotation", 90, 0, 0) + p3("Lcl Scaling", 1, 1, 1)) +
                            model(2, "Moved", "Null", p3("Lcl Translation", 1, 2, 3) + p3("PreRotation", 0, 0, 180)),
                        ""));
    auto spin = l.lib->getDefaultMatrixes(byName(l, "Spin"));
    // Angles are given in degrees in the file and kept in radians.
    EXPECT_EQ(spin->rotate->x, BaseLibrary::round(M_PI / 2));
    EXPECT_FALSE(spin->scale.has_value());
    EXPECT_FALSE(spin->trans.has_value());
    // The second request gives the very same object, not an equal copy.
    EXPECT_EQ(l.lib->getDefaultMatrixes(byName(l, "Spin")), spin);
    auto moved = l.lib->getDefaultMatrixes(byName(l, "Moved"));
    EXPECT_EQ(moved->preRot->z, BaseLibrary::round(M_PI));
    EXPECT_FALSE(moved->rotate.has_value());

    // Only a translation, left-handed: the x of the translation is mirrored.
    auto m = moved->toMatrix(true);
    EXPECT_EQ(m->_41, -1);
    EXPECT_EQ(m->_42, 2);
    EXPECT_EQ(m->_43, 3);
    EXPECT_EQ(m->_11, 1);
    EXPECT_EQ(m->_22, 1);
}

TEST(FbxScene, SampleSkinnedBarHasItsJointsAndCurves) {
    auto l = loadSample("bar_skinned_walk.fbx");
    auto h = l.lib->buildHierarchy();
    std::vector<std::string> objects;
    // Prints each object as name, flags and parent, so one comparison covers order, kind and
    // nesting. The parent of a top object is the hierarchy's root, which has no model.
    for (auto& o : h.objects)
        objects.push_back(FbxTools::getName(o->model).utf8() + (o->isJoint ? ":joint" : "") + (o->isMesh ? ":mesh" : "") + "<" +
                          (o->parent->model ? FbxTools::getName(o->parent->model).utf8() : "root"));
    EXPECT_EQ(objects, (std::vector<std::string>{"Bar:mesh<root", "Hip:joint<root", "Knee:joint<Hip"}));

    Geometry g = geometryOf(l, "Bar");
    EXPECT_EQ(g.getMaterialByTriangle(), (std::vector<int32_t>{0, 0, 0, 0}));
    // Two quads give 8 polygon corners with three numbers each, so a point shared by both quads
    // has its normal repeated.
    EXPECT_EQ(g.getNormals()->size(), 8u * 3);  // expanded from the control points
    EXPECT_EQ(*g.getUVs()[0].index, (std::vector<int32_t>{0, 1, 3, 2, 2, 3, 5, 4}));

    auto curves = l.lib->loadAnimationCurves();
    ASSERT_TRUE(curves.has_value());
    EXPECT_EQ(curves->name.utf8(), "Walk");
    EXPECT_EQ(curves->frameCount, 3);
    EXPECT_DOUBLE_EQ(curves->sampling, 30);
    // The knee is the only animated object, so the hip gets no curve entry at all.
    ASSERT_EQ(curves->curves.size(), 1u);
    auto& knee = *curves->curves[0];
    EXPECT_EQ(knee.object.utf8(), "Knee");
    ASSERT_TRUE(knee.r.has_value());
    // Keys of 0, -45 and -90 degrees, in rounded radians. The channels that do not move are filled
    // with zeros to the same three frames.
    EXPECT_EQ(*knee.r->y, (std::vector<double>{0, BaseLibrary::round(-M_PI / 4), BaseLibrary::round(-M_PI / 2)}));
    EXPECT_EQ(*knee.r->x, (std::vector<double>{0, 0, 0}));
    // A named animation that is absent is a failure. Asking without a name in a file that has none
    // gives an empty result instead, as the static panel shows.
    EXPECT_EQ(failure([&] { l.lib->loadAnimationCurves(rt::String("Run")); }), "Animation not found Run");

    // Sampled: the knee turns about y frame by frame and keeps its default translation.
    auto sampled = l.lib->sampleCurves(*curves);
    ASSERT_EQ(sampled.size(), 1u);
    ASSERT_EQ(sampled[0].frames.size(), 3u);
    EXPECT_TRUE(sampled[0].hasRotation);
    EXPECT_FALSE(sampled[0].hasScale);
    for (int f = 0; f < 3; f++) {
        SCOPED_TRACE(f);
        // A turn by an angle about y is the quaternion with y = sin(angle/2) and w = cos(angle/2).
        // At frame 1 the angle is -45 degrees, giving about -0.383 and 0.924. The angle is rounded
        // before it is halved, in the same order as the curve values.
        double half = BaseLibrary::round(-f * M_PI / 4) / 2;
        EXPECT_NEAR(sampled[0].frames[f].qy, std::sin(half), 1e-12);
        EXPECT_NEAR(sampled[0].frames[f].qw, std::cos(half), 1e-12);
        EXPECT_EQ(sampled[0].frames[f].tz, 1);
    }
}

TEST(FbxScene, SampleStaticPanelHasTwoMaterialsAndNoAnimation) {
    auto l = loadSample("panel_two_materials.fbx");
    Geometry g = geometryOf(l, "Panel");
    EXPECT_EQ(g.getMaterialByTriangle(), (std::vector<int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(l.lib->getChilds(byName(l, "Panel"), rt::String("Material")).size(), 2u);
    auto idx = g.getIndexes();
    // vidx names the control point at each corner, with the end-of-polygon marks removed. idx
    // builds triangles from corner numbers, not control points, so the second quad starts at 4
    // even though it shares points 1 and 4 with the first.
    EXPECT_EQ(idx.vidx, (std::vector<int32_t>{0, 1, 4, 3, 1, 2, 5, 4}));
    EXPECT_EQ(idx.idx, (std::vector<int32_t>{0, 3, 1, 1, 3, 2, 4, 7, 5, 5, 7, 6}));
    EXPECT_FALSE(l.lib->loadAnimationCurves().has_value());
    EXPECT_EQ(l.lib->getDefaultMatrixes(byName(l, "Panel"))->trans->z, -5);
}

// A mesh model with its geometry; polygons, materials, an optional second UV layer and skin.
std::string mesh(int id, const std::string& name, const std::string& verts, const std::string& polys, const std::string& mats,
                 bool twoUV = false) {
    // Counts list entries by their commas, so an empty list would count as 1; pass at least one
    // value. The parser checks nothing loosely here: a wrong count after "*" makes the parse fail.
    auto count = [](const std::string& list) { return std::to_string(std::count(list.begin(), list.end(), ',') + 1); };
    int corners = int(std::count(polys.begin(), polys.end(), ',')) + 1;
    std::string normals, uvIndex;
    // One normal of 0,0,1 per polygon corner, to match the "ByPolygonVertex" mapping.
    for (int k = 0; k < corners; k++) normals += std::string(k ? "," : "") + "0,0,1";
    // The layer has a single coordinate pair and no index of its own, so the geometry falls back
    // to the control point numbers as its UV index.
    std::string uv = "LayerElementUV: 0 { UV: *2 { a: 0,0 } }\n";
    // The geometry's id is the model's plus 100, and nothing links the two here: the caller must
    // add a connection such as 101,1 for geometryOf to work.
    return "Geometry: " + std::to_string(id + 100) + ", \"Geometry::" + name + "\", \"Mesh\" {\n Vertices: *" + count(verts) +
           " { a: " + verts + " }\n PolygonVertexIndex: *" + count(polys) + " { a: " + polys + " }\n" +
           " LayerElementNormal: 0 { MappingInformationType: \"ByPolygonVertex\" Normals: *" + std::to_string(corners * 3) +
           " { a: " + normals + " } }\n" + uv + (twoUV ? uv : "") +
           " LayerElementMaterial: 0 { MappingInformationType: \"ByPolygon\" Materials: *" + count(mats) + " { a: " + mats +
           " } }\n}\n" + model(id, name, "Mesh");
}

// In the polygon list the last corner v of each polygon is stored as -v-1: -4 ends the quad at
// point 3, -7 the triangle at 6 and -3 the pair at 2.
TEST(FbxGeometry, PolygonsLayersAndTriangles) {
    auto l = load(scene(mesh(1, "Quad", "0,0,0,1,0,0,1,1,0,0,1,0,5,5,5,6,6,6,7,7,7", "0,1,2,-4,4,5,-7,1,-3", "2,5"),
                        "C: \"OO\",101,1\n"));
    Geometry g = geometryOf(l, "Quad");
    auto idx = g.getIndexes();
    // A quad, a triangle, and a two-corner polygon that makes no triangle.
    EXPECT_EQ(idx.vidx, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 1, 2}));
    // Triangles run against the order of the corners: the quad's corners 0 to 3 give 0,3,1 and
    // 1,3,2, and the triangle's 4 to 6 give 4,6,5. The pair at corners 7 and 8 adds nothing.
    EXPECT_EQ(idx.idx, (std::vector<int32_t>{0, 3, 1, 1, 3, 2, 4, 6, 5}));
    // Building the indexes must leave the stored list with its negative end marks, since merging
    // and later reads depend on them.
    EXPECT_EQ(g.getPolygons(), (std::vector<int32_t>{0, 1, 2, -4, 4, 5, -7, 1, -3}));
    // The quad's material 2 is repeated for its two triangles, then comes the triangle's 5. The
    // pair has no entry in the list, and needs none.
    EXPECT_EQ(g.getMaterialByTriangle(), (std::vector<int32_t>{2, 2, 5}));
    EXPECT_EQ(*g.getUVs()[0].index, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 1, 2}));
    EXPECT_EQ(g.getGeomMatrix(), nullptr);
    EXPECT_EQ(g.getTangents(true), nullptr);
    // Missing colours are accepted, so the failure comes from the tangents, which are required
    // unless the argument is true as above.
    EXPECT_EQ(failure([&] { g.getColors(); g.getTangents(); }),
              "Geometry does not have LayerElementTangent.Tangents (LayerElementTangent not found)");

    // Normals stored per control point are spread over the corners. The polygon 0,1,-1 visits
    // points 0, 1 and 0 again, so the first normal appears twice.
    auto byVertex = load(scene(
        "Geometry: 5, \"Geometry::N\", \"Mesh\" { Vertices: *6 { a: 0,0,0,1,1,1 } PolygonVertexIndex: *3 { a: 0,1,-1 }\n"
        " LayerElementNormal: 0 { MappingInformationType: \"ByVertice\" Normals: *6 { a: 1,2,3,4,5,6 } } }\n",
        ""));
    // There is no model or connection in this scene, so the geometry node is taken straight from
    // the tree.
    Geometry n(byVertex.lib.get(), FbxTools::get(byVertex.root, rt::String("Objects.Geometry")));
    EXPECT_EQ(*n.getNormals(), (std::vector<double>{1, 2, 3, 4, 5, 6, 1, 2, 3}));
}

TEST(FbxGeometry, MergeAppendsShiftedPolygonsAndMappedMaterials) {
    auto l = load(scene(mesh(1, "Big", "0,0,0,1,0,0,1,1,0,0,1,0", "0,1,2,-4", "0") + mesh(2, "Small", "0,0,0,1,0,0,1,1,0", "0,1,-3", "1") +
                            mesh(3, "TwoUV", "0,0,0,1,0,0,1,1,0", "0,1,-3", "0", true),
                        "C: \"OO\",101,1\nC: \"OO\",102,2\nC: \"OO\",103,3\n"));
    Geometry big = geometryOf(l, "Big"), small = geometryOf(l, "Small"), two = geometryOf(l, "TwoUV");
    // The second argument maps the merged mesh's material numbers to new ones: Small uses material
    // 1, which becomes 9, the entry at position 1.
    big.merge(small, {7, 9});
    // Small's points follow Big's four, so its corners shift by 4. The end mark -3 means point 2,
    // which becomes 6 and is stored as -7.
    EXPECT_EQ(big.getPolygons(), (std::vector<int32_t>{0, 1, 2, -4, 4, 5, -7}));
    EXPECT_EQ(big.getVertices().size(), 21u);
    EXPECT_EQ(*big.getMaterials(), (std::vector<int32_t>{0, 9}));
    EXPECT_EQ(big.getNormals()->size(), 21u);
    // The UV index shifts by the number of coordinate pairs, not of points: Big has one pair, so
    // Small's 0,1,2 become 1,2,3.
    EXPECT_EQ(*big.getUVs()[0].index, (std::vector<int32_t>{0, 1, 2, 3, 1, 2, 3}));
    // Both meshes must have the same number of UV layers; here the target has two and Small one.
    EXPECT_EQ(failure([&] { two.merge(small, {0}); }), "Different UV layer (1 should be 2)");
}

TEST(FbxScene, HierarchyMarksJointsAndMergingJoinsSharedSkins) {
    // Two skinned meshes "B" and "A" bound to the same bone; an unskinned limb under a plain
    // object; a helper object under a joint.
    std::string skin = [] {
        std::string s;
        // Each mesh gets its own skin (41, 42) and cluster (51, 52), both clusters holding points
        // 0 and 2 with weights 1 and 0.5. The equal values make the shifted indexes after a merge
        // easy to recognise.
        for (int k : {1, 2}) {
            std::string d = std::to_string(40 + k), c = std::to_string(50 + k);
            s += "Deformer: " + d + ", \"Deformer::Skin" + std::to_string(k) + "\", \"Skin\" { }\n";
            s += "Deformer: " + c + ", \"SubDeformer::Cl" + std::to_string(k) + "\", \"Cluster\" { Indexes: *2 { a: 0,2 } Weights: *2 { a: 1,0.5 }"
                 " Transform: *16 { a: 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1 } }\n";
        }
        return s;
    }();
    std::string objects = mesh(1, "B", "0,0,0,1,0,0,1,1,0", "0,1,-3", "0") + mesh(2, "A", "0,0,0,1,0,0,1,1,0,0,1,0", "0,1,2,-4", "0") +
                          model(10, "Spine", "LimbNode") + model(11, "Bone", "LimbNode") + model(12, "Helper", "Null") +
                          model(20, "Prop", "Null") + model(21, "Limb", "LimbNode") + skin;
    // The chain of a skin runs bone 11, cluster, skin, geometry, model. Bone 11 is a child of both
    // clusters, and that is what makes the two meshes share a skeleton.
    std::string links =
        "C: \"OO\",1,0\nC: \"OO\",2,0\nC: \"OO\",10,0\nC: \"OO\",11,10\nC: \"OO\",12,11\nC: \"OO\",20,0\nC: \"OO\",21,20\n"
        "C: \"OO\",101,1\nC: \"OO\",102,2\nC: \"OO\",41,101\nC: \"OO\",42,102\nC: \"OO\",51,41\nC: \"OO\",52,42\n"
        "C: \"OO\",11,51\nC: \"OO\",11,52\n";
    auto flags = [](BaseLibrary& lib) {
        std::string out;
        // Iterating over a member of the returned temporary is sound because binding to the member
        // keeps the whole result alive for the loop. Reading it through a function that returns a
        // reference would not.
        for (auto& o : lib.buildHierarchy().objects)
            out += FbxTools::getName(o->model).utf8() + (o->isJoint ? "+ " : "- ");
        return out;
    };
    {
        // Each block loads the scene afresh, because the option and the merge change the library
        // and its tree.
        auto l = load(scene(objects, links));
        // Helper follows its joint parent; Prop has a joint child and a joint beside it.
        EXPECT_EQ(flags(*l.lib), "B- A- Spine+ Bone+ Helper+ Prop+ Limb+ ");
        // As objects, the unskinned limbs under no limb (Spine, Limb) are no joints, and Prop no
        // longer has a joint child.
        l.lib->unskinnedJointsAsObjects = true;
        EXPECT_EQ(flags(*l.lib), "B- A- Spine- Bone+ Helper+ Prop- Limb- ");
        // Limb is a null joint since no skin uses it and no limb is above it; Bone is used by the
        // clusters.
        EXPECT_EQ(l.lib->isNullJoint(byName(l, "Limb")), true);
        EXPECT_EQ(l.lib->isNullJoint(byName(l, "Bone")), false);
    }
    {
        auto l = load(scene(objects, links));
        // B comes first in the file, yet A is the mesh that stays, and B disappears from the
        // hierarchy.
        l.lib->autoMerge();
        EXPECT_EQ(flags(*l.lib), "A- Spine+ Bone+ Helper+ Prop+ Limb+ ");
        Geometry a = geometryOf(l, "A");
        EXPECT_EQ(a.getPolygons(), (std::vector<int32_t>{0, 1, 2, -4, 4, 5, -7}));
        // One cluster for the shared bone, with the second mesh's indexes after the first's points.
        auto clusters = l.lib->getChilds(l.lib->getChild(a.root, rt::String("Deformer")), rt::String("Deformer"));
        ASSERT_EQ(clusters.size(), 1u);
        // B's cluster indexes 0 and 2 move past A's four points and become 4 and 6; their weights
        // are appended in the same order, so both lists stay parallel.
        EXPECT_EQ(FbxTools::getInts(FbxTools::get(clusters[0], rt::String("Indexes"))), (std::vector<int32_t>{0, 2, 4, 6}));
        EXPECT_EQ(FbxTools::getFloats(FbxTools::get(clusters[0], rt::String("Weights"))), (std::vector<double>{1, 0.5, 1, 0.5}));
    }
    {
        // Models that are each other's parent fail, and the objects made so far are freed.
        auto loop = load(scene(model(1, "P", "Null") + model(2, "Q", "Null"), "C: \"OO\",1,2\nC: \"OO\",2,1\n"));
        // Counted after loading, so that only what buildHierarchy creates and drops is measured.
        long before = rt::Object::liveObjects();
        EXPECT_EQ(failure([&] { loop.lib->buildHierarchy(); }), "P is its own ancestor");
        EXPECT_EQ(rt::Object::liveObjects(), before);
    }
    auto l = load(scene(objects, links));
    // Merging a single model is accepted and must not fail; a name that matches no model does.
    l.lib->mergeModels({rt::String("A")});
    EXPECT_EQ(failure([&] { l.lib->mergeModels({rt::String("A"), rt::String("Nope")}); }), "Model not found Nope");
}

// One model with a translation curve node whose keys are the given times and x values.
std::string curveScene(const std::vector<double>& times, const std::vector<double>& xs, const std::string& node = "T",
                       const std::string& modelProps = "") {
    // Builds the chain that animation loading walks: curve 5 in node 4, node in layer 3, layer in
    // stack 2, with the node also linked to model 1. The node's name picks what is animated, "T"
    // for translation and "R" for rotation, and the curve is linked as "d|X", so y and z have no
    // keys.
    std::ostringstream t, x;
    // Seventeen digits carry a double through text unchanged. With the default six, a key time of
    // 1539538600 would be written as 1.53954e+09 and miss its frame.
    t.precision(17);
    x.precision(17);
    for (size_t k = 0; k < times.size(); k++) t << (k ? "," : "") << times[k];
    for (size_t k = 0; k < xs.size(); k++) x << (k ? "," : "") << xs[k];
    std::string objects = model(1, "Obj", "Null", modelProps) +
                          "AnimationStack: 2, \"AnimStack::Take\", \"\" { }\nAnimationLayer: 3, \"AnimLayer::L\", \"\" { }\n"
                          "AnimationCurveNode: 4, \"AnimCurveNode::" + node + "\", \"\" { }\n"
                          "AnimationCurve: 5, \"AnimCurve::\", \"\" { KeyTime: *" + std::to_string(times.size()) + " { a: " + t.str() +
                          " } KeyValueFloat: *" + std::to_string(xs.size()) + " { a: " + x.str() + " } }\n";
    return scene(objects, "C: \"OO\",1,0\nC: \"OO\",3,2\nC: \"OO\",4,3\nC: \"OP\",4,1, \"Lcl\"\nC: \"OP\",5,4, \"d|X\"\n");
}

TEST(FbxCurves, KeyTimesMakeAFixedFrameGrid) {
    // Two frames at 30 per second, so S/2 is one frame and a second is 30 * S/2 = 46186158000. The
    // rejected case reports its rate from the smallest gap: 46186158000 / 200000 is 230930.79, cut
    // to 230930.
    const double S = 3079077200.0;
    // frames is the length of the expected grid, which can exceed the number of keys: with keys at
    // 0, S/2 and 3S/2 the missing frame at S is filled in. When failure is set, frames and grid
    // are not read.
    struct Case {
        std::vector<double> times;
        int frames;
        const char* failure;
        std::vector<double> grid;
    } cases[] = {
        {{0, S / 2, S}, 3, nullptr, {0, S / 2, S}},
        {{0, S / 2, 3 * S / 2}, 4, nullptr, {0, S / 2, S, 3 * S / 2}},
        {{0, 1000000, 1500000}, 4, nullptr, {0, 500000, 1000000, 1500000}},
        {{0, 300000, 500000}, 3, nullptr, {0, 300000, 500000}},
        {{0, 250000, 450000, 900000}, 5, "Animation Take(test.fbx) is not baked on a fixed framerate (detected 230930)", {}},
        // 150 is moved to the next multiple of 100; 0 and 150000 share a frame, the later stays.
        {{150, 150000, 400000}, 2, nullptr, {150000, 400000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.times.back());
        std::vector<double> xs(c.times.size());
        for (size_t k = 0; k < xs.size(); k++) xs[k] = double(k + 1);
        auto l = load(curveScene(c.times, xs));
        if (c.failure) {
            EXPECT_EQ(failure([&] { l.lib->loadAnimationCurves(); }), c.failure);
            continue;
        }
        auto a = l.lib->loadAnimationCurves();
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->frameCount, c.frames);
        EXPECT_EQ(a->times, c.grid);
    }
    // A key time beyond the range of doubles has no frame.
    std::string huge = curveScene({0, 7}, {1, 2});
    // The time is put into the text afterwards because no finite double prints as 1e999. The 8 is
    // the length of the text being replaced and must change with it.
    huge.replace(huge.find("a: 0,7 }"), 8, "a: 0,1e999 }");
    auto inf = load(huge);
    EXPECT_EQ(failure([&] { inf.lib->loadAnimationCurves(); }), "Invalid key time in test.fbx");

    auto l = load(curveScene({0, S / 2, S}, {1, 2, 3}));
    auto a = l.lib->loadAnimationCurves();
    EXPECT_DOUBLE_EQ(a->sampling, 30);
    EXPECT_EQ(a->name.utf8(), "Take");
    auto keyTimes = FbxTools::getFloats(FbxTools::get(FbxTools::get(l.root, rt::String("Objects.AnimationCurve")), rt::String("KeyTime")));
    // The exact value of S/2 shows that the key time went through the text without losing digits.
    // It is already a multiple of 100, so aligning the times would leave it alone.
    EXPECT_EQ(keyTimes[1], 1539538600);
}

TEST(FbxCurves, ValuesAreRoundedAgainstTheModelDefaults) {
    const double S = 3079077200.0;
    // Within 0.001 of the default translation: no translation data, but the object has a curve.
    auto still = load(curveScene({0, S}, {5.0004, 4.9995}, "T", p3("Lcl Translation", 5, 0, 0)));
    auto a = still.lib->loadAnimationCurves();
    ASSERT_EQ(a->curves.size(), 1u);
    EXPECT_FALSE(a->curves[0]->t.has_value());

    auto turn = load(curveScene({0, S}, {0, 90}, "R"));
    // Copied by value, since the curves it comes from are temporaries that end with this
    // statement.
    auto r = turn.lib->loadAnimationCurves()->curves[0]->r;
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r->x, (std::vector<double>{0, BaseLibrary::round(M_PI / 2)}));
    // z has no curve of its own and is filled with zeros for both frames.
    EXPECT_EQ(*r->z, (std::vector<double>{0, 0}));

    // Left-handed frames mirror x: the translation's x and the rotation's y and z.
    auto moved = load(curveScene({0, S / 2, S}, {1, 1, 4}, "T", p3("Lcl Translation", 0, 2, 3)));
    moved.lib->leftHandConvert();
    // Taken as a copy, because the sampled list is a temporary. The conversion has to come before
    // this, as it decides which way the frames are mirrored.
    auto frames = moved.lib->sampleCurves(*moved.lib->loadAnimationCurves())[0].frames;
    ASSERT_EQ(frames.size(), 3u);
    // Scale one, no rotation, then the translation: x is the key's 1 mirrored to -1, while 2 and 3
    // come from the model's default, since only x has keys.
    EXPECT_EQ(frames[0], (hxd::fmt::fbx::SampledFrame{1, 1, 1, 0, 0, 0, 1, -1, 2, 3}));
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(frames[2].tx, -4);
    // A constant transform is one frame.
    auto constant = load(curveScene({0, S / 2, S}, {7, 7, 7}, "T"));
    EXPECT_EQ(constant.lib->sampleCurves(*constant.lib->loadAnimationCurves())[0].frames.size(), 1u);

    // An animation file is read against the model file's default transforms.
    auto modelFile = load(scene(model(1, "Obj", "Null", p3("Lcl Translation", 5, 0, 0)), "C: \"OO\",1,0\n"));
    // Asking for the defaults first stores them under the name "Obj". The animation file's own Obj
    // has no translation, so the 5 found in the curve's defaults below can only come from this
    // model file.
    modelFile.lib->getDefaultMatrixes(byName(modelFile, "Obj"));
    auto animFile = Parser::parse(rt::String(curveScene({0, S}, {5.0004, 9})));
    auto fromFile = modelFile.lib->loadAnimationCurves(rt::String(), animFile);
    ASSERT_TRUE(fromFile.has_value());
    // 5.0004 is close enough to the default 5 to become exactly that, and the 9 keeps the channel
    // from being dropped as unchanged.
    EXPECT_EQ(*fromFile->curves[0]->t->x, (std::vector<double>{5, 9}));
    EXPECT_EQ(fromFile->curves[0]->def->trans->x, 5);

    auto odd = load(curveScene({0, S}, {0, 1}, "Q"));
    EXPECT_EQ(failure([&] { odd.lib->loadAnimationCurves(); }), "Unknown curve Obj.Q");

    std::vector<double> v{1.0000001, 2};
    // A value close to the default given as second argument is replaced by it in place; the 2 is a
    // real change and stays.
    EXPECT_TRUE(BaseLibrary::roundValues(v, 1));
    EXPECT_EQ(v, (std::vector<double>{1, 2}));
    EXPECT_TRUE(BaseLibrary::checkData(std::nullopt));
    // Equal values compare as -1, not 0.
    EXPECT_EQ(BaseLibrary::sortDistinctFloats(1, 1), -1);
}

TEST(FbxScene, UserPropertiesGiveEventsAndUVAnimations) {
    // The property's single string holds several "name = value" lines, separated by the entities
    // &cr;&lf;. The last line has a second equals sign in its value and a name of no interest, and
    // must not disturb the other two.
    std::string udp = "P: \"UDP3DSMAX\", \"KString\", \"U\", \"\", \"Events = <e><a>12 step left</a><a>20</a></e>&cr;&lf;"
                      "UV = <u><f>1 0.5 0.25</f></u>&cr;&lf;Other = x=y\"\n";
    auto l = load(scene(model(1, "Obj", "Null", udp), "C: \"OO\",1,0\n"));
    ASSERT_TRUE(l.lib->animationEvents.has_value());
    ASSERT_EQ(l.lib->animationEvents->size(), 2u);
    // An event's text is a frame number followed by optional data: the data keeps its inner space,
    // and is empty when only the number is given.
    EXPECT_EQ((*l.lib->animationEvents)[0].frame, 12);
    EXPECT_EQ((*l.lib->animationEvents)[0].data.utf8(), "step left");
    EXPECT_EQ((*l.lib->animationEvents)[1].data.utf8(), "");
    ASSERT_TRUE(l.lib->uvAnims.has_value());
    auto& uv = l.lib->uvAnims->at(rt::String("Obj"));
    ASSERT_EQ(uv.size(), 1u);
    // Times are converted to the unit of the key times: 1 in the text becomes 9622116.25. The two
    // numbers after it are u and v, unchanged.
    EXPECT_EQ(uv[0].t, 9622116.25);
    EXPECT_EQ(uv[0].v, 0.25);
    // The inner tag is never closed. The failure already comes from load(), as these properties
    // are read while loading and not when the animation is requested.
    auto bad = "P: \"UDP3DSMAX\", \"KString\", \"U\", \"\", \"Events = <e><a>1</e>\"\n";
    EXPECT_EQ(failure([&] { load(scene(model(1, "Obj", "Null", bad), "")); }), "Invalid Events data in Obj");
    // A UV animation alone gives curves; one naming no model fails.
    auto curves = l.lib->loadAnimationCurves();
    ASSERT_TRUE(curves.has_value());
    EXPECT_EQ(curves->frameCount, 1);
    // Added by hand after loading, since names read from the file belong to models that exist. The
    // name is checked only when the curves are loaded.
    l.lib->uvAnims->emplace(rt::String("Ghost"), std::vector<hxd::fmt::fbx::UVFrame>{});
    EXPECT_EQ(failure([&] { l.lib->loadAnimationCurves(); }), "Missing model 'Ghost' required by UV animation");
}

}  // namespace
}  // namespace fbx_scene_test
