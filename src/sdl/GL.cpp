// The GL bindings: the real table, the conversions that need more than one line, and the tracing
// table used by tests and benchmarks.
#include "sdl/GL.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <type_traits>
#include <utility>

#include "rt/Error.h"

namespace sdl {

// Built on the first call, so it is ready even when another static initializer asks for it. The
// macro list fills one pointer per entry point.
const GLTable& GL::real() {
    static const GLTable t = [] {
        GLTable r;
#define QV_GL_REAL(R, N, P, A) r.N = &::gl##N;
        QV_GL_FUNCTIONS(QV_GL_REAL)
#undef QV_GL_REAL
        return r;
    }();
    return t;
}

// Points t_ at the real table before main runs. Until then t_ is null, so static initializers
// elsewhere must not count on GL calls working.
struct GLInit {
    GLInit() { GL::t_ = &GL::real(); }
};
static GLInit glInit;

// Keeps the pointer, not a copy: the table must stay alive while installed.
const GLTable* GL::setTable(const GLTable* t) noexcept {
    const GLTable* prev = t_;
    t_ = t ? t : &real();
    return prev;
}

std::string GL::getString(int name) {
    const GLubyte* s = t_->GetString(GLenum(name));
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

void GL::bindAttribLocation(GLName, int, const rt::String& name) { (void)name.utf8(); }

static std::string unsupportedParam(int name) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Unsupported param %d", name);
    return buf;
}

int GL::getProgramParameter(GLName p, int name) {
    if (name != GL_LINK_STATUS) rt::throwError(unsupportedParam(name).c_str());
    // Starts at 0, so a query that GL rejects without writing reads as "not linked".
    GLint v = 0;
    t_->GetProgramiv(p, GLenum(name), &v);
    return v;
}

int GL::getShaderParameter(GLName s, int name) {
    if (name != GL_SHADER_TYPE && name != GL_DELETE_STATUS && name != GL_COMPILE_STATUS)
        rt::throwError(unsupportedParam(name).c_str());
    GLint v = 0;
    t_->GetShaderiv(s, GLenum(name), &v);
    return v;
}

// Logs are read into a 4,096-byte buffer whose first byte is zeroed first; longer ones are cut.
static std::string readLog(void (*get)(GLuint, GLsizei, GLsizei*, GLchar*), GLName object) {
    char buf[4096];
    // If GL writes nothing, this makes the result an empty string instead of stack garbage.
    buf[0] = 0;
    get(object, sizeof buf, nullptr, buf);
    buf[sizeof buf - 1] = 0;
    return std::string(buf);
}

std::string GL::getProgramInfoLogBytes(GLName p) { return readLog(t_->GetProgramInfoLog, p); }
std::string GL::getShaderInfoLogBytes(GLName s) { return readLog(t_->GetShaderInfoLog, s); }

rt::String GL::getProgramInfoLog(GLName p) { return rt::String(getProgramInfoLogBytes(p)); }
rt::String GL::getShaderInfoLog(GLName s) { return rt::String(getShaderInfoLogBytes(s)); }

int GL::getUniformLocation(GLName p, const rt::String& name) {
    std::string n = name.utf8();
    GLint l = t_->GetUniformLocation(p, n.c_str());
    // Location 0 is valid, so only negative answers collapse to the null value -1.
    return l < 0 ? -1 : l;
}

int GL::getAttribLocation(GLName p, const rt::String& name) {
    std::string n = name.utf8();
    return t_->GetAttribLocation(p, n.c_str());
}

void GL::shaderSource(GLName s, const rt::String& text) {
    std::string t = text.utf8();
    const GLchar* p = t.c_str();
    // A null length array makes GL read up to the terminating zero, so text holding a zero
    // character ends there. GL copies the source during the call, so the local string may die
    // afterwards.
    t_->ShaderSource(s, 1, &p, nullptr);
}

rt::String GL::getParameter(int name) {
    switch (name) {
        case GL_VENDOR:
        case GL_RENDERER:
        case GL_VERSION:
        case GL_SHADING_LANGUAGE_VERSION:
            return rt::String(getString(name));
        default:
            rt::throwError("Not implemented");
    }
}

void GL::makeOffscreenContext(int width, int height) {
    static SDL_Window* window = nullptr;
    static SDL_GLContext context = nullptr;
    // Reuse needs video still running and this context still current; width and height are then
    // ignored.
    if (window && SDL_WasInit(SDL_INIT_VIDEO) && SDL_GL_GetCurrentContext() == context) return;
    window = nullptr;
    context = nullptr;
    // A hidden context needs no window system: the off-screen driver, unless the library's video
    // already runs or the user chose a driver (SDL_VIDEODRIVER).
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !SDL_GetHint(SDL_HINT_VIDEODRIVER)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) rt::throwError(rt::String(std::string("SDL: ") + SDL_GetError()));
    // Tries ES 3.0, then 2.0. Attributes are set before the window is created because SDL applies
    // them there, so a failed context also discards its window. A failed window ends the loop at
    // once, without trying 2.0.
    for (int major : {3, 2}) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window = SDL_CreateWindow("offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) break;
        context = SDL_GL_CreateContext(window);
        if (context) break;
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (!context) rt::throwError(rt::String(std::string("No GL ES context: ") + SDL_GetError()));
    SDL_GL_MakeCurrent(window, context);
    static bool registered = false;
    if (!registered) {
        registered = true;
        // Registered once, however often the context is remade: the handler reads the static
        // handles at exit and so sees the latest pair. It does nothing if SDL video is already
        // down.
        std::atexit([] {
            if (!window || !SDL_WasInit(SDL_INIT_VIDEO)) return;
            SDL_GL_DeleteContext(context);
            SDL_DestroyWindow(window);
            SDL_Quit();
        });
    }
}

// ---- Tracing ----

namespace {

// Table entries are plain function pointers and cannot carry an object, so the tracer's state is
// shared here. That is why only one GLTrace may live at a time.
struct TraceState {
    GLTable table;  // what the tracer installs
    GLTable inner;  // what it forwards to
    long calls = 0;
    bool logging = true;
    std::vector<std::string> log;
    GLTrace* owner = nullptr;
};
TraceState trace;

void put(std::ostringstream& o, const char* s) {
    if (s)
        o << '"' << s << '"';
    else
        o << "null";
}
// Shader sources arrive as an array of strings; only the first is logged.
void put(std::ostringstream& o, const GLchar* const* s) { put(o, s ? *s : nullptr); }
// Takes what the two overloads above do not match exactly. Output pointers, including a writable
// GLchar*, print as * so that the log does not depend on addresses.
template <class T>
void put(std::ostringstream& o, T v) {
    if constexpr (std::is_same_v<T, const void*> || std::is_same_v<T, void*>)
        o << reinterpret_cast<intptr_t>(v);  // buffer offsets are passed as pointers
    else if constexpr (std::is_pointer_v<T>)
        o << '*';
    else if constexpr (std::is_floating_point_v<T>)
        o << v;
    else if constexpr (std::is_same_v<T, GLboolean>)
        o << (v ? "true" : "false");
    else
        o << int64_t(v);
}

template <class... A>
void record(const char* name, A... args) {
    // Counted before the logging test, so turning logging off still counts calls but skips
    // building text.
    trace.calls++;
    if (!trace.logging) return;
    std::ostringstream o;
    o << name << '(';
    // The fold runs left to right and i is 0 only for the first argument, so commas fall between
    // values: scissor(0, 0, 64, 32) logs glScissor(0,0,64,32).
    int i = 0;
    ((o << (i++ ? "," : ""), put(o, args)), ...);
    o << ')';
    trace.log.push_back(o.str());
}

GLTable makeTraceTable() {
    GLTable t;
// Each lambda captures nothing, which lets it convert to a function pointer. It records first,
// then forwards through trace.inner, looked up at call time so that replaced entries take effect.
#define QV_GL_TRACE(R, N, P, A)     \
    t.N = [] P -> R {               \
        record("gl" #N QV_GL_TRACE_ARGS A);        \
        return trace.inner.N A;     \
    };
// A is already a parenthesised list, so it serves as this macro's call. The comma appears only
// when there are arguments: GetError gives record("glGetError"), Enable gives record("glEnable",
// cap).
#define QV_GL_TRACE_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
    QV_GL_FUNCTIONS(QV_GL_TRACE)
#undef QV_GL_TRACE
    return t;
}

}  // namespace

GLTrace::GLTrace() {
    // Raised before anything changes, so the tracer already active keeps its table, count and log.
    if (trace.owner) rt::throwError("GLTrace already active");
    previous_ = GL::table();
    // A copy, so entries replaced through inner() never alter the table that was installed before.
    trace.inner = *previous_;
    trace.table = makeTraceTable();
    trace.calls = 0;
    trace.logging = true;
    trace.log.clear();
    trace.owner = this;
    GL::setTable(&trace.table);
}

// Reinstalls the table found at construction, even if another was set meanwhile, so that table
// must still exist. Untaken log lines are lost; call take() first.
GLTrace::~GLTrace() {
    GL::setTable(previous_);
    trace.owner = nullptr;
    trace.log.clear();
}

long GLTrace::calls() const noexcept { return trace.calls; }
// Leaves an empty log behind; the call count carries on.
std::vector<std::string> GLTrace::take() { return std::exchange(trace.log, {}); }
void GLTrace::setLogging(bool on) noexcept { trace.logging = on; }
// Replacements last for this tracer only, since the next constructor overwrites the whole inner
// table.
GLTable& GLTrace::inner() noexcept { return trace.inner; }
GLTrace* GLTrace::active() noexcept { return trace.owner; }

}  // namespace sdl

#undef QV_GL_TRACE_ARGS
