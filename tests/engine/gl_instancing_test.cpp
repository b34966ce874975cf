// The instanced variant of a program's text: the parameter array grows to one block per
// instance, every read is offset by the instance drawn, and the fragment stage gets the index
// from the vertex stage, declared ahead of the functions that read the parameters.
#include <gtest/gtest.h>

#include <string>

#include "h3d/impl/GlDriver.h"

namespace gl_instancing_test {

using h3d::impl::GlDriver;

TEST(GlInstancing, RewritesTheParameterReadsOfEachStage) {
    const std::string vertex =
        "#version 320 es\nprecision highp float;\nin vec3 position;\nuniform vec4 vertexGlobals[4];\n"
        "uniform vec4 vertexParams[3];\n\n\nvoid main(void) {\n\tgl_Position = vec4(position, 1.) * "
        "mat4(vertexParams[0], vertexParams[1], vertexParams[2], vertexGlobals[3]);\n}";
    const std::string fragment =
        "#version 320 es\nprecision highp float;\nlayout(location=0) out vec4 OUTPUT1;\nuniform vec4 fragmentParams[2];\n"
        "vec3 val0(void){\n\treturn fragmentParams[1].xyz;\n}\n\nvoid main(void) {\n\tOUTPUT1 = vec4(val0(), "
        "fragmentParams[0].w);\n}";
    std::string v = GlDriver::instancedStageCode(vertex, true, 3, 8);
    EXPECT_NE(v.find("uniform vec4 vertexParams[24];"), std::string::npos) << v;
    EXPECT_NE(v.find("mat4(vertexParams[gl_InstanceID * 3 + 0], vertexParams[gl_InstanceID * 3 + 1], "
                     "vertexParams[gl_InstanceID * 3 + 2], vertexGlobals[3])"),
              std::string::npos)
        << v;
    EXPECT_NE(v.find("flat out highp int qvInstance;\nuniform vec4 vertexGlobals[4];"), std::string::npos) << v;
    EXPECT_NE(v.find("void main(void) {\n\tqvInstance = gl_InstanceID;\n"), std::string::npos) << v;

    std::string f = GlDriver::instancedStageCode(fragment, false, 2, 8);
    EXPECT_NE(f.find("uniform vec4 fragmentParams[16];"), std::string::npos) << f;
    // Declared before val0, which reads the parameters ahead of main.
    size_t decl = f.find("flat in highp int qvInstance;"), use = f.find("fragmentParams[qvInstance * 2 + 1].xyz");
    EXPECT_NE(decl, std::string::npos) << f;
    EXPECT_NE(use, std::string::npos) << f;
    EXPECT_LT(decl, use);
    EXPECT_NE(f.find("fragmentParams[qvInstance * 2 + 0].w"), std::string::npos) << f;

    struct Case {
        const char* what;
        std::string code;
        bool vertex;
        int paramsSize;
        bool rewritten;
    } cases[] = {
        {"a stage without parameters only passes the index", "uniform vec4 fragmentGlobals[1];\nvoid main(void) {\n}", false, 0,
         true},
        {"a declared size other than the program's is refused", "uniform vec4 fragmentParams[5];\nvoid main(void) {\n}", false, 2,
         false},
        {"no main is refused", "uniform vec4 vertexParams[2];\n", true, 2, false},
        {"a text already naming the index is refused", "uniform vec4 vertexParams[2];\nint qvInstance;\nvoid main(void) {\n}",
         true, 2, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!GlDriver::instancedStageCode(c.code, c.vertex, c.paramsSize, 4).empty(), c.rewritten);
    }
}

}  // namespace gl_instancing_test
