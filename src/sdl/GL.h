// The thin layer between the engine and OpenGL ES: one operation per GL entry point the engine uses,
// with the few conversions the engine's values need. Every call goes through a table of function
// pointers (GLTable), so tests and benchmarks can put a recording or counting table in place of
// the real one at the cost of one indirect call, the same as the GL library's own dispatch.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "rt/String.h"
#include "sdl/GLName.h"

namespace sdl {

// A GL object is held as its name (sdl/GLName.h); 0 stands for the null handle. Uniform locations
// are ints where -1 stands for null (a location 0 is a valid handle).
static_assert(std::is_same_v<GLName, GLuint>);

// Every GL entry point the engine calls: X(result, Name, (parameters), (arguments)).
#define QV_GL_FUNCTIONS(X)                                                                                  \
    X(void, Clear, (GLbitfield mask), (mask))                                                               \
    X(GLenum, GetError, (), ())                                                                             \
    X(void, Scissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                \
    X(void, ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                         \
    X(void, ClearDepthf, (GLfloat d), (d))                                                                  \
    X(void, ClearStencil, (GLint s), (s))                                                                   \
    X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                               \
    X(void, Finish, (), ())                                                                                 \
    X(void, PixelStorei, (GLenum name, GLint value), (name, value))                                         \
    X(const GLubyte*, GetString, (GLenum name), (name))                                                     \
    X(void, GetIntegerv, (GLenum name, GLint * out), (name, out))                                           \
    X(void, Enable, (GLenum cap), (cap))                                                                    \
    X(void, Disable, (GLenum cap), (cap))                                                                   \
    X(void, CullFace, (GLenum face), (face))                                                                \
    X(void, BlendFunc, (GLenum src, GLenum dst), (src, dst))                                                \
    X(void, BlendFuncSeparate, (GLenum src, GLenum dst, GLenum srcA, GLenum dstA), (src, dst, srcA, dstA))  \
    X(void, BlendEquation, (GLenum mode), (mode))                                                           \
    X(void, BlendEquationSeparate, (GLenum mode, GLenum modeA), (mode, modeA))                              \
    X(void, DepthMask, (GLboolean on), (on))                                                                \
    X(void, DepthFunc, (GLenum func), (func))                                                               \
    X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                  \
    X(void, StencilMaskSeparate, (GLenum face, GLuint mask), (face, mask))                                  \
    X(void, StencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask), (face, func, ref, mask)) \
    X(void, StencilOpSeparate, (GLenum face, GLenum sf, GLenum df, GLenum dp), (face, sf, df, dp))          \
    X(GLuint, CreateProgram, (), ())                                                                        \
    X(void, AttachShader, (GLuint p, GLuint s), (p, s))                                                     \
    X(void, LinkProgram, (GLuint p), (p))                                                                   \
    X(void, GetProgramiv, (GLuint p, GLenum name, GLint * out), (p, name, out))                             \
    X(void, GetProgramInfoLog, (GLuint p, GLsizei max, GLsizei * len, GLchar * log), (p, max, len, log))    \
    X(GLint, GetUniformLocation, (GLuint p, const GLchar* name), (p, name))                                 \
    X(GLint, GetAttribLocation, (GLuint p, const GLchar* name), (p, name))                                  \
    X(void, UseProgram, (GLuint p), (p))                                                                    \
    X(GLuint, CreateShader, (GLenum type), (type))                                                          \
    X(void, ShaderSource, (GLuint s, GLsizei n, const GLchar* const* text, const GLint* len), (s, n, text, len)) \
    X(void, CompileShader, (GLuint s), (s))                                                                 \
    X(void, GetShaderiv, (GLuint s, GLenum name, GLint * out), (s, name, out))                              \
    X(void, GetShaderInfoLog, (GLuint s, GLsizei max, GLsizei * len, GLchar * log), (s, max, len, log))     \
    X(void, DeleteShader, (GLuint s), (s))                                                                  \
    X(void, GenTextures, (GLsizei n, GLuint * out), (n, out))                                               \
    X(void, ActiveTexture, (GLenum unit), (unit))                                                           \
    X(void, BindTexture, (GLenum target, GLuint t), (target, t))                                            \
    X(void, TexParameteri, (GLenum target, GLenum name, GLint v), (target, name, v))                        \
    X(void, TexImage2D,                                                                                     \
      (GLenum target, GLint level, GLint ifmt, GLsizei w, GLsizei h, GLint border, GLenum fmt, GLenum type,  \
       const void* data),                                                                                   \
      (target, level, ifmt, w, h, border, fmt, type, data))                                                 \
    X(void, TexStorage2D, (GLenum target, GLsizei levels, GLenum ifmt, GLsizei w, GLsizei h),              \
      (target, levels, ifmt, w, h))                                                                         \
    X(void, TexSubImage2D,                                                                                  \
      (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum fmt, GLenum type,         \
       const void* data),                                                                                   \
      (target, level, x, y, w, h, fmt, type, data))                                                         \
    X(void, CompressedTexImage2D,                                                                           \
      (GLenum target, GLint level, GLenum ifmt, GLsizei w, GLsizei h, GLint border, GLsizei size,           \
       const void* data),                                                                                   \
      (target, level, ifmt, w, h, border, size, data))                                                      \
    X(void, GenerateMipmap, (GLenum target), (target))                                                      \
    X(void, DeleteTextures, (GLsizei n, const GLuint* t), (n, t))                                           \
    X(void, GenFramebuffers, (GLsizei n, GLuint * out), (n, out))                                           \
    X(void, BindFramebuffer, (GLenum target, GLuint fb), (target, fb))                                      \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* fb), (n, fb))                                     \
    X(void, FramebufferTexture2D, (GLenum target, GLenum att, GLenum tt, GLuint t, GLint level),            \
      (target, att, tt, t, level))                                                                          \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum fmt, GLenum type, void* out),       \
      (x, y, w, h, fmt, type, out))                                                                         \
    X(void, DrawBuffers, (GLsizei n, const GLenum* bufs), (n, bufs))                                        \
    X(void, GenRenderbuffers, (GLsizei n, GLuint * out), (n, out))                                          \
    X(void, BindRenderbuffer, (GLenum target, GLuint rb), (target, rb))                                     \
    X(void, RenderbufferStorage, (GLenum target, GLenum fmt, GLsizei w, GLsizei h), (target, fmt, w, h))    \
    X(void, FramebufferRenderbuffer, (GLenum target, GLenum att, GLenum rt, GLuint rb), (target, att, rt, rb)) \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* rb), (n, rb))                                    \
    X(void, GenBuffers, (GLsizei n, GLuint * out), (n, out))                                                \
    X(void, BindBuffer, (GLenum target, GLuint b), (target, b))                                             \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), (target, size, data, usage)) \
    X(void, BufferSubData, (GLenum target, GLintptr off, GLsizeiptr size, const void* data), (target, off, size, data)) \
    X(void, EnableVertexAttribArray, (GLuint i), (i))                                                       \
    X(void, DisableVertexAttribArray, (GLuint i), (i))                                                      \
    X(void, VertexAttribPointer, (GLuint i, GLint size, GLenum type, GLboolean norm, GLsizei stride, const void* off), \
      (i, size, type, norm, stride, off))                                                                   \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* b), (n, b))                                            \
    X(void, Uniform1i, (GLint loc, GLint v), (loc, v))                                                      \
    X(void, Uniform4fv, (GLint loc, GLsizei n, const GLfloat* v), (loc, n, v))                              \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* off), (mode, count, type, off)) \
    X(void, DrawElementsInstanced, (GLenum mode, GLsizei count, GLenum type, const void* off, GLsizei n),          \
      (mode, count, type, off, n))

struct GLTable {
#define QV_GL_FIELD(R, N, P, A) R(*N) P = nullptr;
    QV_GL_FUNCTIONS(QV_GL_FIELD)
#undef QV_GL_FIELD
};

class GL {
public:
    // The table every call goes through; the real library's by default.
    static const GLTable& real();
    static const GLTable* table() noexcept { return t_; }
    // Puts another table in place (null restores the real one); returns the previous one.
    static const GLTable* setTable(const GLTable* t) noexcept;

    static void clear(int bits) { t_->Clear(GLbitfield(bits)); }
    // GL's error state: read for real, so an out-of-memory allocation is seen.
    static int getError() { return int(t_->GetError()); }
    static void scissor(int x, int y, int w, int h) { t_->Scissor(x, y, w, h); }
    static void clearColor(double r, double g, double b, double a) {
        t_->ClearColor(float(r), float(g), float(b), float(a));
    }
    static void clearDepth(double d) { t_->ClearDepthf(float(d)); }
    static void clearStencil(int s) { t_->ClearStencil(s); }
    static void viewport(int x, int y, int w, int h) { t_->Viewport(x, y, w, h); }
    static void finish() { t_->Finish(); }
    static void pixelStorei(int name, int v) { t_->PixelStorei(GLenum(name), v); }
    // The zero-terminated text GL returns, unchanged (empty when GL gives none).
    static std::string getString(int name);
    static void enable(int cap) { t_->Enable(GLenum(cap)); }
    static void disable(int cap) { t_->Disable(GLenum(cap)); }
    static void cullFace(int face) { t_->CullFace(GLenum(face)); }
    static void blendFunc(int src, int dst) { t_->BlendFunc(GLenum(src), GLenum(dst)); }
    static void blendFuncSeparate(int src, int dst, int srcA, int dstA) {
        t_->BlendFuncSeparate(GLenum(src), GLenum(dst), GLenum(srcA), GLenum(dstA));
    }
    static void blendEquation(int mode) { t_->BlendEquation(GLenum(mode)); }
    static void blendEquationSeparate(int mode, int modeA) { t_->BlendEquationSeparate(GLenum(mode), GLenum(modeA)); }
    static void depthMask(bool on) { t_->DepthMask(on); }
    static void depthFunc(int f) { t_->DepthFunc(GLenum(f)); }
    static void colorMask(bool r, bool g, bool b, bool a) { t_->ColorMask(r, g, b, a); }
    static void stencilMaskSeparate(int face, int mask) { t_->StencilMaskSeparate(GLenum(face), GLuint(mask)); }
    static void stencilFuncSeparate(int face, int func, int ref, int mask) {
        t_->StencilFuncSeparate(GLenum(face), GLenum(func), ref, GLuint(mask));
    }
    static void stencilOpSeparate(int face, int sf, int df, int dp) {
        t_->StencilOpSeparate(GLenum(face), GLenum(sf), GLenum(df), GLenum(dp));
    }

    // Programs and shaders. Creation answers 0 (the null handle) when GL gives none.
    static GLName createProgram() { return t_->CreateProgram(); }
    // OpenGL ES has no output-location binding: the name is converted and nothing is called.
    static void bindAttribLocation(GLName program, int index, const rt::String& name);
    static void attachShader(GLName p, GLName s) { t_->AttachShader(p, s); }
    static void linkProgram(GLName p) { t_->LinkProgram(p); }
    // Only GL_LINK_STATUS; any other name raises "Unsupported param %d".
    static int getProgramParameter(GLName p, int name);
    // The log, at most 4,095 bytes, without its terminating zero.
    static std::string getProgramInfoLogBytes(GLName p);
    static rt::String getProgramInfoLog(GLName p);
    // -1 (null) when the program lacks the name.
    static int getUniformLocation(GLName p, const rt::String& name);
    static int getAttribLocation(GLName p, const rt::String& name);
    static void useProgram(GLName p) { t_->UseProgram(p); }
    static GLName createShader(int type) { return t_->CreateShader(GLenum(type)); }
    static void shaderSource(GLName s, const rt::String& text);
    static void compileShader(GLName s) { t_->CompileShader(s); }
    // Only GL_SHADER_TYPE, GL_DELETE_STATUS and GL_COMPILE_STATUS.
    static int getShaderParameter(GLName s, int name);
    static std::string getShaderInfoLogBytes(GLName s);
    static rt::String getShaderInfoLog(GLName s);
    static void deleteShader(GLName s) { t_->DeleteShader(s); }

    // Textures and render targets.
    static GLName createTexture() {
        GLuint n = 0;
        t_->GenTextures(1, &n);
        return n;
    }
    static void activeTexture(int unit) { t_->ActiveTexture(GLenum(unit)); }
    static void bindTexture(int target, GLName t) { t_->BindTexture(GLenum(target), t); }
    static void texParameteri(int target, int name, int v) { t_->TexParameteri(GLenum(target), GLenum(name), v); }
    static void texImage2D(int target, int level, int ifmt, int w, int h, int border, int fmt, int type,
                           const void* data) {
        t_->TexImage2D(GLenum(target), level, ifmt, w, h, border, GLenum(fmt), GLenum(type), data);
    }
    static void texStorage2D(int target, int levels, int ifmt, int w, int h) {
        t_->TexStorage2D(GLenum(target), levels, GLenum(ifmt), w, h);
    }
    static void texSubImage2D(int target, int level, int x, int y, int w, int h, int fmt, int type, const void* data) {
        t_->TexSubImage2D(GLenum(target), level, x, y, w, h, GLenum(fmt), GLenum(type), data);
    }
    static void compressedTexImage2d(int target, int level, int ifmt, int w, int h, int border, int size,
                                     const void* data) {
        t_->CompressedTexImage2D(GLenum(target), level, GLenum(ifmt), w, h, border, size, data);
    }
    static void generateMipmap(int target) { t_->GenerateMipmap(GLenum(target)); }
    static void deleteTexture(GLName t) { t_->DeleteTextures(1, &t); }
    static GLName createFramebuffer() {
        GLuint n = 0;
        t_->GenFramebuffers(1, &n);
        return n;
    }
    static void deleteFramebuffer(GLName fb) { t_->DeleteFramebuffers(1, &fb); }
    // Name 0 binds the window's own framebuffer, which is 0 on this platform.
    static void bindFramebuffer(int target, GLName fb) { t_->BindFramebuffer(GLenum(target), fb); }
    static void framebufferTexture2D(int target, int att, int tt, GLName t, int level) {
        t_->FramebufferTexture2D(GLenum(target), GLenum(att), GLenum(tt), t, level);
    }
    static void readPixels(int x, int y, int w, int h, int fmt, int type, void* out) {
        t_->ReadPixels(x, y, w, h, GLenum(fmt), GLenum(type), out);
    }
    static void drawBuffers(int count, const GLenum* bufs) { t_->DrawBuffers(count, bufs); }
    static GLName createRenderbuffer() {
        GLuint n = 0;
        t_->GenRenderbuffers(1, &n);
        return n;
    }
    // Always GL_RENDERBUFFER, whatever target is given.
    static void bindRenderbuffer(int target, GLName rb) { t_->BindRenderbuffer(GL_RENDERBUFFER, rb); }
    static void renderbufferStorage(int target, int fmt, int w, int h) {
        t_->RenderbufferStorage(GLenum(target), GLenum(fmt), w, h);
    }
    static void framebufferRenderbuffer(int target, int att, int rt, GLName rb) {
        t_->FramebufferRenderbuffer(GLenum(target), GLenum(att), GLenum(rt), rb);
    }
    static void deleteRenderbuffer(GLName rb) { t_->DeleteRenderbuffers(1, &rb); }

    // Buffers and drawing.
    static GLName createBuffer() {
        GLuint n = 0;
        t_->GenBuffers(1, &n);
        return n;
    }
    static void bindBuffer(int target, GLName b) { t_->BindBuffer(GLenum(target), b); }
    static void bufferDataSize(int target, int64_t size, int usage) {
        t_->BufferData(GLenum(target), GLsizeiptr(size), nullptr, GLenum(usage));
    }
    static void bufferSubData(int target, int64_t offset, const uint8_t* bytes, int64_t bytesOffset, int64_t length) {
        t_->BufferSubData(GLenum(target), GLintptr(offset), GLsizeiptr(length), bytes + bytesOffset);
    }
    static void enableVertexAttribArray(int i) { t_->EnableVertexAttribArray(GLuint(i)); }
    static void disableVertexAttribArray(int i) { t_->DisableVertexAttribArray(GLuint(i)); }
    static void vertexAttribPointer(int i, int size, int type, bool norm, int stride, intptr_t offset) {
        t_->VertexAttribPointer(GLuint(i), size, GLenum(type), norm, stride, reinterpret_cast<const void*>(offset));
    }
    static void deleteBuffer(GLName b) { t_->DeleteBuffers(1, &b); }
    static void uniform1i(int loc, int v) { t_->Uniform1i(loc, v); }
    // count vec4 values read from the floats starting at index × 4 bytes.
    static void uniform4fv(int loc, const float* data, int index, int count) { t_->Uniform4fv(loc, count, data + index); }
    static void drawElements(int mode, int count, int type, intptr_t offset) {
        t_->DrawElements(GLenum(mode), count, GLenum(type), reinterpret_cast<const void*>(offset));
    }

    static void drawElementsInstanced(int mode, int count, int type, intptr_t offset, int instances) {
        t_->DrawElementsInstanced(GLenum(mode), count, GLenum(type), reinterpret_cast<const void*>(offset), instances);
    }

    // GL_VENDOR, GL_RENDERER, GL_VERSION or GL_SHADING_LANGUAGE_VERSION; else "Not implemented".
    static rt::String getParameter(int name);
    // One integer state value (GL_MAX_TEXTURE_SIZE, ...).
    static int getInteger(int name) {
        GLint v = 0;
        t_->GetIntegerv(GLenum(name), &v);
        return v;
    }
    // The context is never reported lost on this platform.
    static bool isContextLost() { return false; }

    // For tests, tools and benchmarks: a hidden SDL window with a current GL ES context (3.0,
    // else 2.0), made once and made again if SDL was shut down since. Raises on failure.
    static void makeOffscreenContext(int width = 64, int height = 64);

private:
    static inline const GLTable* t_ = nullptr;
    friend struct GLInit;
};

// A table that forwards every call to another one, counting the calls and, when asked, writing
// each as text ("glEnable(2884)") to a log. Tests read the log; benchmarks read the count.
class GLTrace {
public:
    // Installs the tracing table over the current one; the destructor restores it.
    GLTrace();
    ~GLTrace();
    GLTrace(const GLTrace&) = delete;
    GLTrace& operator=(const GLTrace&) = delete;

    long calls() const noexcept;
    // Calls logged since the last take, one text each; logging is on while a GLTrace lives and
    // `logging` is true.
    std::vector<std::string> take();
    void setLogging(bool on) noexcept;
    // The table calls are forwarded to; a test may replace single entries of it (say GetError).
    GLTable& inner() noexcept;

    static GLTrace* active() noexcept;

private:
    const GLTable* previous_;
};

}  // namespace sdl
