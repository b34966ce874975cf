// Programs, buffers and texture units of the GL driver, recorded on a real context; then whole
// draws into a render target, read back.
#include "gpu_fixture.h"
#include "hxsl/Cache.h"
#include "shared/hxsl_trees.h"

#include "h3d/Vector.h"
#include "rt/Error.h"

#include <cstring>

// Its own namespace, so that the file can share a unit with others (unity build).
namespace gpu_program_test {

using namespace gputest;
using namespace h3d;
using namespace h3d::mat;
using Calls = std::vector<std::string>;

namespace {

const char* kPosVertex = R"(
attribute vec3 position;
void main() { gl_Position = vec4(position, 1.0); }
)";
const char* kWhite = "void main() { gl_FragColor = vec4(1.0); }\n";

// A program reading position, normal and uv (the standard 8-float layout).
rt::Ref<impl::RuntimeShader> pnuShader() {
    // The vertex stage adds normal to uv so that the linker keeps all three attributes; one that
    // is never read would be dropped, and the array counts in the tests below would change.
    return makeShader({input(1, "position", 3), input(2, "normal", 3), input(3, "uv", 2)}, R"(
attribute vec3 position;
attribute vec3 normal;
attribute vec2 uv;
varying vec2 v;
void main() { v = uv + normal.xy; gl_Position = vec4(position, 1.0); }
)",
                      "varying vec2 v;\nvoid main() { gl_FragColor = vec4(v, 0.0, 1.0); }\n");
}

}  // namespace

// selectShader returns true when the program changes and false when it is already current, in
// which case it makes no GL call.
TEST_F(GpuTest, ProgramIsCompiledOnceAndSelectedOnChange) {
    auto three = pnuShader();
    auto one = makeShader({input(1, "position", 3)}, kPosVertex, kWhite);
    EXPECT_TRUE(driver->selectShader(three.get()));
    EXPECT_EQ(record([&] { EXPECT_FALSE(driver->selectShader(three.get())); }), Calls{});
    EXPECT_EQ(driver->curShader->stride, 8);
    EXPECT_EQ(*driver->getShaderInputNames(), (std::vector<rt::String>{rt::String("position"), rt::String("normal"), rt::String("uv")}));

    // The first selection of a program also records its compile and link calls, so only the end of
    // the list is checked. Going from three attributes to one turns off arrays 2 and 1, highest
    // first.
    auto calls = record([&] { EXPECT_TRUE(driver->selectShader(one.get())); });
    ASSERT_GE(calls.size(), 3u);  // compile and link, then use and two arrays off
    EXPECT_EQ(calls[calls.size() - 2], "glDisableVertexAttribArray(2)");
    EXPECT_EQ(calls.back(), "glDisableVertexAttribArray(1)");
    // This program is already compiled, so the list can be exact: use it, then turn on the two
    // arrays that were off.
    calls = record([&] { driver->selectShader(three.get()); });
    EXPECT_EQ(calls, (Calls{"glUseProgram(" + std::to_string(driver->curShader->p) + ")", "glEnableVertexAttribArray(1)",
                            "glEnableVertexAttribArray(2)"}));
}

TEST_F(GpuTest, DroppedInputKeepsItsPlaceInThePacking) {
    // "unused" is declared but never read: the linker drops it, the next input still counts it.
    auto s = makeShader({input(1, "position", 3), input(2, "unused", 2), input(3, "color", 4)}, R"(
attribute vec3 position;
attribute vec2 unused;
attribute vec4 color;
varying vec4 c;
void main() { c = color; gl_Position = vec4(position, 1.0); }
)",
                        "varying vec4 c;\nvoid main() { gl_FragColor = c; }\n");
    driver->selectShader(s.get());
    const auto& p = *driver->curShader;
    // attribs and attribNames hold just the two inputs the linker kept, index for index, so color
    // is entry 1 in both. Its offset still skips the dropped input: 3 floats of position plus 2 of
    // unused make 5, and with color's 4 the stride is 9.
    ASSERT_EQ(p.attribs.size(), 2u);
    EXPECT_EQ(p.attribNames[1], rt::String("color"));
    EXPECT_EQ(p.attribs[1].offset, 5);
    EXPECT_EQ(p.stride, 9);
}

TEST_F(GpuTest, CompileFailureNamesTheLine) {
    auto s = makeShader({input(1, "position", 3)}, "void main() {\n  gl_Position = nothing;\n}\n", kWhite);
    // The real log, then a log of the form that carries the line number from character 9.
    std::string real = errorOf([&] { driver->selectShader(s.get()); });
    EXPECT_NE(real.find("nothing"), std::string::npos) << real;
    std::string msg;
    {
        // Only the log is replaced; the compile itself still fails in GL. In the text below,
        // counting from 0, character 9 is the 4 after "0:".
        sdl::GLTrace trace;
        trace.inner().GetShaderInfoLog = [](GLuint, GLsizei, GLsizei*, GLchar* log) {
            std::strcpy(log, "ERROR: 0:4: 'nothing' : undeclared identifier");
        };
        msg = errorOf([&] { driver->selectShader(s.get()); });
    }
    EXPECT_EQ(msg.rfind("An error occurred compiling the shaders: ", 0), 0u) << msg;
    EXPECT_NE(msg.find("(gl_Position = nothing;)"), std::string::npos) << msg;
    EXPECT_NE(msg.find("\n\n1\t#version 100\n2\tprecision mediump float;\n"), std::string::npos) << msg;
}

// A link that fails without a log is tried again with the version ten lower, until 130 fails too
// and the error is raised.
TEST_F(GpuTest, EmptyLinkLogLowersTheVersionOnTheFirstProgramOnly) {
    auto s = makeShader({input(1, "position", 3)}, kPosVertex, kWhite);
    driver->shaderVersion = 160;
    std::string msg;
    {
        sdl::GLTrace trace;
        trace.setLogging(false);
        // The lambdas put in place of GL entries capture nothing, so the counter has to be static.
        // It is zeroed in a separate statement because a static keeps its value if the test runs
        // again in the same process.
        static int links;
        links = 0;
        // Answers 0 to every program query, so each link counts as failed; the count of 4 relies
        // on one query per link.
        trace.inner().GetProgramiv = [](GLuint, GLenum, GLint* out) {
            links++;
            *out = 0;
        };
        trace.inner().GetProgramInfoLog = [](GLuint, GLsizei, GLsizei*, GLchar* log) { log[0] = 0; };
        // This context compiles none of the lowered desktop versions: only the link is under test.
        trace.inner().GetShaderiv = [](GLuint, GLenum, GLint* out) { *out = 1; };
        msg = errorOf([&] { driver->selectShader(s.get()); });
        // At 160, then the kept text's version line lowered to 150, 140 and 130.
        EXPECT_EQ(links, 4);
    }
    // The lowered version stays set on the driver after the failure, and the message carries both
    // stages as last tried, with a version line of 130.
    EXPECT_EQ(*driver->shaderVersion, 130);
    EXPECT_EQ(msg.rfind("Program linkage failure: \nVertex=\n#version 130\nprecision mediump float;\n", 0), 0u) << msg;
    EXPECT_NE(msg.find("\n\nFragment=\n#version 130\nprecision mediump float;\nvoid main() { gl_FragColor"), std::string::npos) << msg;
    EXPECT_TRUE(driver->programs.empty());
}

TEST_F(GpuTest, BufferRangesOfOnePoolSetPointersOnce) {
    auto s = pnuShader();
    driver->selectShader(s.get());
    auto a = rt::create<Buffer>(4, 8, std::initializer_list<BufferFlag>{BufferFlag::Managed, BufferFlag::Quads});
    auto b = rt::create<Buffer>(4, 8, std::initializer_list<BufferFlag>{BufferFlag::Managed, BufferFlag::Quads});
    ASSERT_EQ(a->buffer, b->buffer);
    // Stride and offsets are in bytes: 8 floats are 32, normal starts after 3 floats at 12 and uv
    // after 6 at 24. The offsets leave out where the buffer's range starts in the pool; a draw
    // reaches it through its start index. That is why selecting b, a range of the same pool, makes
    // no call.
    auto calls = record([&] { driver->selectBuffer(a.get()); });
    EXPECT_EQ(calls, (Calls{"glBindBuffer(34962," + std::to_string(a->buffer->vbuf->b) + ")",
                            "glVertexAttribPointer(0,3,5126,false,32,0)", "glVertexAttribPointer(1,3,5126,false,32,12)",
                            "glVertexAttribPointer(2,2,5126,false,32,24)"}))
        << "attribute locations are assumed to follow declaration order";
    EXPECT_EQ(record([&] { driver->selectBuffer(b.get()); }), Calls{});
    auto idx = engine->mem->quadIndexes->ibuf;
    // Start index 6 is the pool's second quad. Indexes take 2 bytes each, so the offset is 12, and
    // 2 triangles make a count of 6.
    EXPECT_EQ(record([&] { driver->draw(idx, 6, 2); }),
              (Calls{"glBindBuffer(34963," + std::to_string(idx) + ")", "glDrawElements(4,6,5123,12)"}));
    EXPECT_EQ(record([&] { driver->draw(idx, 0, 1); }), (Calls{"glDrawElements(4,3,5123,0)"}));
}

TEST_F(GpuTest, BufferLayoutMismatchesAreReported) {
    struct Case {
        std::vector<rt::Ref<hxsl::ShaderVar>> inputs;
        const char* vertex;
        int stride;
        const char* error;
    };
    // In the first two cases the stride covers the shader's floats (10 for 9, 6 for 5), and the
    // error comes from the layout: inputs are looked up by name in the standard position, normal,
    // uv order. There color has no place, and uv would need floats 6 and 7 of a 6-float vertex. In
    // the third, 4 floats are fewer than the shader's 5.
    const Case cases[] = {
        {{input(1, "position", 3), input(3, "uv", 2), input(4, "color", 4)},
         "attribute vec3 position; attribute vec2 uv; attribute vec4 color; varying vec4 c;\n"
         "void main() { c = color + vec4(uv, 0.0, 0.0); gl_Position = vec4(position, 1.0); }\n",
         10, "Buffer is missing 'color' data, set it to RAW format ?"},
        {{input(1, "position", 3), input(3, "uv", 2)},
         "attribute vec3 position; attribute vec2 uv; varying vec4 c;\n"
         "void main() { c = vec4(uv, 0.0, 1.0); gl_Position = vec4(position, 1.0); }\n",
         6, "Buffer is missing UV data, set it to RAW format ?"},
        {{input(1, "position", 3), input(3, "uv", 2)},
         "attribute vec3 position; attribute vec2 uv; varying vec4 c;\n"
         "void main() { c = vec4(uv, 0.0, 1.0); gl_Position = vec4(position, 1.0); }\n",
         4, "Buffer stride (4) and shader stride (5) mismatch"},
    };
    for (const auto& c : cases) {
        auto s = makeShader(c.inputs, c.vertex, "varying vec4 c;\nvoid main() { gl_FragColor = c; }\n");
        driver->selectShader(s.get());
        auto b = rt::create<Buffer>(4, c.stride);
        EXPECT_EQ(errorOf([&] { driver->selectBuffer(b.get()); }), c.error);
        b->dispose();
    }
    driver->curShader = nullptr;
    auto b = rt::create<Buffer>(4, 8);
    EXPECT_EQ(errorOf([&] { driver->selectBuffer(b.get()); }), "No shader selected");
}

TEST_F(GpuTest, TextureUnitsBindOnChangeAndMissingTexturesGetDefaults) {
    auto s = makeShader({input(1, "position", 3)}, kPosVertex, R"(
uniform sampler2D fragmentTextures[2];
uniform samplerCube fragmentTexturesCube[1];
void main() { gl_FragColor = texture2D(fragmentTextures[0], vec2(0.0)) + texture2D(fragmentTextures[1], vec2(0.0))
  + textureCube(fragmentTexturesCube[0], vec3(1.0)); }
)",
                        2, 1);
    driver->selectShader(s.get());
    auto t = rt::create<Texture>(4, 4);
    shader::Buffers bufs;
    // One list serves all units: the two 2D textures first, then the cube. The null entries ask
    // for defaults, a magenta texture for 2D and the default cube texture.
    bufs.fragment.tex = {t, nullptr, nullptr};
    auto calls = record([&] { driver->uploadShaderBuffers(bufs, 2); });
    // fromColor and defaultCubeTexture return cached objects, so these are the very textures the
    // driver bound, not new ones with the same colour.
    auto magenta = Texture::fromColor(0xFF00FF);
    auto cube = Texture::defaultCubeTexture();
    EXPECT_EQ(driver->boundTextures.size(), 3u);
    EXPECT_EQ(driver->boundTextures[0], t->t);
    EXPECT_EQ(driver->boundTextures[1], magenta->t);
    EXPECT_EQ(driver->boundTextures[2], cube->t);
    // The start of the list belongs to unit 0. Its bind has to precede the filter call, as
    // glTexParameteri acts on the bound texture.
    EXPECT_EQ(calls[0], "glActiveTexture(33984)");
    EXPECT_EQ(calls[2], "glBindTexture(3553," + std::to_string(t->t->t) + ")");
    EXPECT_EQ(calls[3], "glTexParameteri(3553,10240,9729)");
    // Nothing changed: no call. A filter change waits until the unit binds again.
    EXPECT_EQ(record([&] { driver->uploadShaderBuffers(bufs, 2); }), Calls{});
    t->set_filter(Filter::Nearest);
    EXPECT_EQ(record([&] { driver->uploadShaderBuffers(bufs, 2); }), Calls{});
    // Clearing curShader makes selectShader treat the same program as a change. The units then
    // bind afresh, and the filter set above reaches GL: the last number goes from 9729 to 9728.
    driver->curShader = nullptr;
    driver->selectShader(s.get());
    calls = record([&] { driver->uploadShaderBuffers(bufs, 2); });
    EXPECT_NE(std::find(calls.begin(), calls.end(), "glTexParameteri(3553,10240,9728)"), calls.end());
}

// ---- Whole draws, read back ----

namespace {
uint32_t at(const rt::Ref<hxd::Pixels>& p, int x, int y) { return uint32_t(p->getPixel(x, y)); }
}  // namespace

TEST_F(GpuTest, TexturedQuadIsDrawnIntoATarget) {
    // A 2x2 texture: red, green on the top row, blue, white below (given top row first).
    auto px = hxd::Pixels::alloc(2, 2, hxd::PixelFormat::RGBA);
    px->setPixel(0, 0, int32_t(0xFFFF0000)), px->setPixel(1, 0, int32_t(0xFF00FF00));
    px->setPixel(0, 1, int32_t(0xFF0000FF)), px->setPixel(1, 1, int32_t(0xFFFFFFFF));
    auto tex = Texture::fromPixels(*px);

    // Each texel covers 8x8 pixels of the 16x16 target, so samples at 2 and 13 fall well inside
    // one and do not depend on how its edges are rasterised.
    auto out = drawTexturedQuad(tex);
    ASSERT_EQ(out->width, 16);
    EXPECT_TRUE(out->hasFlag(hxd::Flags::FlipY));
    // Captured rows come bottom first; read from the top they show the texture as given.
    EXPECT_EQ(at(out, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(at(out, 13, 2), 0xFF00FF00u);
    EXPECT_EQ(at(out, 2, 13), 0xFF0000FFu);
    EXPECT_EQ(at(out, 13, 13), 0xFFFFFFFFu);

    // Half the parameter colour halves every channel.
    out = drawTexturedQuad(tex, {0.5f, 0.5f, 0.5f, 1});
    // White times 0.5 is 127.5, which may come out as 127 or 128, hence the tolerance of 1. Just
    // the lowest byte, blue, is looked at.
    uint32_t half = at(out, 13, 13);
    EXPECT_NEAR(int(half & 0xFF), 128, 1);
}

TEST_F(GpuTest, UploadAndCaptureRoundTrip) {
    struct Case {
        hxd::PixelFormat from;
        bool flip;
    };
    using PF = hxd::PixelFormat;
    // The four cases mix channel orders with both row orders. ARGB is not a format a texture can
    // have here, so its upload has to convert the pixels.
    for (Case c : {Case{PF::RGBA, false}, Case{PF::RGBA, true}, Case{PF::BGRA, false}, Case{PF::ARGB, true}}) {
        auto px = hxd::Pixels::alloc(8, 4, c.from);
        px->setFlag(hxd::Flags::FlipY, c.flip);
        // Red grows with x, green with y and blue is fixed, so a swapped channel or a flipped row
        // changes values: pixel (3, 2) is 0xFF5A7811, from 90, 120 and 17. The largest, 210 and
        // 180, still fit a byte.
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 8; x++)
                px->setPixel(x, y, int32_t(0xFF000000u | uint32_t(x * 30) << 16 | uint32_t(y * 60) << 8 | 0x11));
        auto before = px->bytes->data;
        auto t = rt::create<Texture>(8, 4, std::initializer_list<TextureFlags>{TextureFlags::Target});
        t->uploadPixels(*px);
        EXPECT_EQ(px->bytes->data, before);  // the caller's pixels are left as they were
        auto out = t->capturePixels();
        EXPECT_EQ(out->innerFormat, PF::RGBA);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(at(out, x, y), uint32_t(px->getPixel(x, y))) << x << "," << y << " from " << int(c.from);
    }
}

TEST_F(GpuTest, ScissorLimitsTheClear) {
    auto t = rt::create<Texture>(32, 32, std::initializer_list<TextureFlags>{TextureFlags::Target});
    driver->setRenderTarget(t.get());
    auto black = rt::create<Vector>(0, 0, 0, 1), red = rt::create<Vector>(1, 0, 0, 1);
    driver->clear(black.get(), std::nullopt, std::nullopt);
    driver->setRenderZone(4, 8, 10, 6);  // top-left origin
    driver->clear(red.get(), std::nullopt, std::nullopt);
    driver->setRenderZone(0, 0, -1, -1);
    auto out = t->capturePixels();
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            // The zone is x 4 to 13 and y 8 to 13. GL counts scissor rows from the bottom, where
            // these are rows 18 to 23 of 32, so a missed flip would fail here.
            bool inside = x >= 4 && x < 14 && y >= 8 && y < 14;
            ASSERT_EQ(at(out, x, y), inside ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
        }
}

TEST_F(GpuTest, RenderTargetMipLevelAndDepthChecks) {
    auto t = rt::create<Texture>(256, 256, std::initializer_list<TextureFlags>{TextureFlags::Target, TextureFlags::MipMapped});
    // Level 2 of a 256-pixel texture is 256 >> 2 = 64 pixels wide, and the viewport follows the
    // level. The mipmap call is expected because the level must exist before it can be drawn into.
    auto calls = record([&] { driver->setRenderTarget(t.get(), 0, 2); });
    EXPECT_EQ(calls.back(), "glViewport(0,0,64,64)");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "glGenerateMipmap(3553)"), calls.end());
    // Back to the window first, so that the null target checked below shows that the refused call
    // changed nothing.
    driver->setRenderTarget(nullptr);
    // A depth buffer of another size is refused, and the current target stays the window.
    t->depthBuffer = rt::create<DepthBuffer>(128, 128);
    EXPECT_EQ(errorOf([&] { driver->setRenderTarget(t.get()); }), "Invalid depth buffer size : does not match render target size");
    EXPECT_EQ(driver->curTarget, nullptr);
    auto one = hxd::Pixels::alloc(1, 1, hxd::PixelFormat::RGBA);
    EXPECT_EQ(errorOf([&] { driver->captureRenderBuffer(*one); }),
              "Can't capture main render buffer in GL");
}

// A program of the shader system itself: the driver writes its GLSL once, keeps it, drops the
// stages' functions, finds the attributes under the names the text gave them, and draws.
TEST_F(GpuTest, LinkedProgramIsWrittenOnceAndDraws) {
    using namespace hxtest;
    using hxsl::VarKind;
    // The input and the local output are both called position, so the text has to tell them apart,
    // while getShaderInputNames must still report the attribute under this plain name.
    auto pos = var("position", VEC2, VarKind::Input);
    auto opos = var("position", VEC4, VarKind::Local);
    auto base = tree("test.DrawBase", {tstruct("input", VarKind::Input, {pos}), tstruct("output", VarKind::Local, {opos})},
                     {fn(hxsl::FunctionKind::Vertex, "vertex", {assign(read(opos), call(hxsl::TGlobal::Vec4, {read(pos), num(0), num(1)}, VEC4))})});
    auto color = var("color", VEC4, VarKind::Param), ocolor = var("color", VEC4, VarKind::Local);
    auto tint = tree("test.DrawColor", {color, tstruct("output", VarKind::Local, {ocolor})},
                     {fn(hxsl::FunctionKind::Fragment, "fragment", {assign(read(ocolor), read(color))})});
    auto out = hxsl::Cache::get().getLinkShader({hxsl::Output::val("output.color")});
    auto drawn = list({TreeShader::make(tint), TreeShader::make(base)});
    hxsl::Globals globals;
    for (hxsl::ShaderList* l = drawn.get(); l; l = l->next.get()) l->s->updateConstants(globals);
    auto head = rt::create<hxsl::ShaderList>(out, drawn);
    rt::Ref<hxsl::RuntimeShader> r(hxsl::Cache::get().link(head.get()));
    // Done before selectShader, which empties the function lists of both stages.
    expectCompiles(*r);

    auto target = rt::create<Texture>(16, 16, std::initializer_list<TextureFlags>{TextureFlags::Target});
    driver->setRenderTarget(target.get());
    auto black = rt::create<Vector>(0, 0, 0, 1);
    driver->clear(black.get(), 1.0, std::nullopt);
    auto pass = rt::create<Pass>(rt::String("default"));
    pass->set_culling(Face::None);
    driver->selectMaterial(pass.get());
    EXPECT_TRUE(driver->selectShader(r.get()));
    ASSERT_FALSE(r->vertex->code.isNull());
    std::string vertexText = r->vertex->code.utf8();
    EXPECT_EQ(vertexText.rfind("#version 320 es\n", 0), 0u) << vertexText;
    EXPECT_TRUE(r->vertex->data->funs.empty());
    EXPECT_TRUE(r->fragment->data->funs.empty());
    EXPECT_EQ(*driver->getShaderInputNames(), std::vector<rt::String>{rt::String("position")});
    EXPECT_EQ(driver->curShader->stride, 2);
    // Selected again: already current, nothing to do.
    EXPECT_FALSE(driver->selectShader(r.get()));

    shader::Buffers bufs;
    // paramsSize counts vec4s, so the array takes four floats for each. The colour goes where the
    // linked program placed it, at slot.pos.
    const hxsl::AllocParam& slot = *r->fragment->params;
    bufs.fragment.params.assign(size_t(r->fragment->paramsSize) * 4, 0.f);
    const float c[] = {1, 0.5f, 0, 1};
    for (int i = 0; i < 4; i++) bufs.fragment.params[size_t(slot.pos + i)] = c[i];
    driver->uploadShaderBuffers(bufs, 0);
    driver->uploadShaderBuffers(bufs, 1);
    driver->uploadShaderBuffers(bufs, 2);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    auto vb = Buffer::ofFloats(quad, 2, {BufferFlag::Quads});
    driver->selectBuffer(vb.get());
    // The buffer is not Managed, so it has a pool to itself and begins at vertex 0, which makes
    // the start index 0.
    driver->draw(engine->mem->quadIndexes->ibuf, 0, 2);
    driver->setRenderTarget(nullptr);
    auto px = target->capturePixels();
    // 1, 0.5 and 0 become FF, 80 and 00; the mask leaves alpha out.
    EXPECT_EQ(uint32_t(px->getPixel(8, 8)) & 0xFFFFFF, 0xFF8000u) << std::hex << px->getPixel(8, 8);
    target->dispose();
    vb->dispose();
}

}  // namespace gpu_program_test
