// GL driver programs: one GL program per run-time shader, compiled on first selection and kept
// for the run; per draw, the upload of the packed parameters and the binding of textures.
#include <cstdlib>

#include "h3d/impl/GlDriver.h"
#include "h3d/mat/Defaults.h"
#include "hxsl/GlslOut.h"
#include "hxsl/Tools.h"
#include "rt/Error.h"

namespace h3d::impl {

using sdl::GL;
using mat::TextureFlags;

namespace {

// The stored text with its first line, when it is a version line, set to `line`.
rt::String programWithVersion(const rt::String& code, const std::string& line) {
    // The tail is taken from the newline itself, so the break after the version line survives. A
    // text without a newline becomes just `line`, and one that doesn't start with "#version" comes
    // back as it was.
    std::string c = code.utf8();
    if (c.rfind("#version", 0) != 0) return code;
    size_t e = c.find('\n');
    return rt::String(line + (e == std::string::npos ? std::string() : c.substr(e)));
}

}  // namespace

// The text is written just when the stage has none, so a stage shared by several shaders, or a
// retry from selectShader, compiles the stored text again. The result keeps a plain pointer to
// `stage`, whose sizes uploadBuffer reads at each draw, so the stage has to outlive the program.
CompiledShader GlDriver::compileShader(hxsl::GlslOut& writer, RuntimeShaderData& stage) {
    sdl::GLName s = GL::createShader(stage.vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    if (stage.code.isNull()) {
        // Written once and kept; the tree's functions are not needed any more.
        stage.code = writer.run(*stage.data);
        stage.data->funs.clear();
    }
    GL::shaderSource(s, stage.code);
    GL::compileShader(s);
    if (GL::getShaderParameter(s, GL_COMPILE_STATUS) != 1) {
        std::string log = GL::getShaderInfoLogBytes(s);
        std::string code = stage.code.utf8();
        std::vector<std::string> lines;
        // Splits by hand so that empty lines keep their place: element n - 1 must be line n of the
        // text for the lookup below and for the numbered listing.
        for (size_t p = 0;;) {
            size_t e = code.find('\n', p);
            lines.push_back(code.substr(p, e == std::string::npos ? std::string::npos : e - p));
            if (e == std::string::npos) break;
            p = e + 1;
        }
        // Compiler logs of the form "ERROR: 0:12: ..." carry the line number from character 9.
        std::string detail;
        if (log.size() > 9) {
            char* end = nullptr;
            long n = std::strtol(log.c_str() + 9, &end, 10);
            // strtol leaves `end` at the start when it finds no digits. That test and the range
            // check let a log of another form pass with an empty detail instead of indexing
            // outside `lines`.
            if (end != log.c_str() + 9 && n >= 1 && size_t(n) <= lines.size()) {
                std::string l = lines[size_t(n - 1)];
                size_t a = l.find_first_not_of(" \t\r"), b = l.find_last_not_of(" \t\r");
                detail = "(" + (a == std::string::npos ? std::string() : l.substr(a, b - a + 1)) + ")";
            }
        }
        std::string numbered;
        for (size_t i = 0; i < lines.size(); i++) {
            if (i) numbered += "\n";
            numbered += std::to_string(i + 1) + "\t" + lines[i];
        }
        rt::throwError(rt::String("An error occurred compiling the shaders: " + log + detail + "\n\n" + numbered));
    }
    CompiledShader c;
    c.s = s;
    c.vertex = stage.vertex;
    c.shader = &stage;
    return c;
}

// Needs a linked program, since locations don't exist before that. A uniform that is absent or was
// optimised away gives -1, which uploadBuffer tests before each use.
void GlDriver::initShader(CompiledProgram& p, CompiledShader& s, RuntimeShaderData& stage) {
    std::string prefix = s.vertex ? "vertex" : "fragment";
    s.globals = GL::getUniformLocation(p.p, rt::String(prefix + "Globals"));
    s.params = GL::getUniformLocation(p.p, rt::String(prefix + "Params"));
    s.textures.clear();
    // A -1 is stored as well, because the position in the list is also the texture's index in the
    // buffer and its texture unit. Leaving it out would shift the textures after it.
    for (int i = 0; i < stage.textures2DCount; i++)
        s.textures.push_back(GL::getUniformLocation(p.p, rt::String(prefix + "Textures[" + std::to_string(i) + "]")));
    s.cubeTextures.clear();
    for (int i = 0; i < stage.texturesCubeCount; i++)
        s.cubeTextures.push_back(GL::getUniformLocation(p.p, rt::String(prefix + "TexturesCube[" + std::to_string(i) + "]")));
}

// Returns true when the GL program changed and false when it was current already. A new program
// enters `programs` after compiling, linking and initialisation have all succeeded, so an
// exception on the way leaves no half-built entry behind.
bool GlDriver::selectShader(RuntimeShader* shader) {
    auto found = programs.find(shader->id);
    CompiledProgram* p;
    if (found != programs.end()) {
        p = found->second.get();
    } else {
        auto prog = std::make_unique<CompiledProgram>();
        hxsl::GlslOut writer;
        writer.glES = glES;
        writer.version = shaderVersion;
        // Must be read before the two compileShader calls, which fill in the missing text. When
        // both texts exist the writer doesn't run and has no names to give, and those recorded
        // earlier in glslNames stay in force.
        bool fresh = shader->vertex->code.isNull() || shader->fragment->code.isNull();
        prog->vertex = compileShader(writer, *shader->vertex);
        prog->fragment = compileShader(writer, *shader->fragment);
        // The names the text gives the variables stay with the text.
        if (fresh)
            for (auto& [id, name] : writer.varNames) shader->glslNames[id] = name;
        prog->p = GL::createProgram();
        if (!glES) {
            int i = 0;
            for (auto& v : shader->fragment->data->vars)
                if (v->kind == hxsl::VarKind::Output) GL::bindAttribLocation(prog->p, i++, shader->glslName(*v));
        }
        GL::attachShader(prog->p, prog->vertex.s);
        GL::attachShader(prog->p, prog->fragment.s);
        // Unset means the link succeeded. A failure always sets it, even to an empty string, and
        // the retry below relies on telling these two cases apart.
        std::optional<std::string> log;
        try {
            GL::linkProgram(prog->p);
            if (GL::getProgramParameter(prog->p, GL_LINK_STATUS) != 1) log = GL::getProgramInfoLogBytes(prog->p);
        } catch (const rt::Error& e) {
            rt::throwError(rt::String("Shader linkage error: ") + e.message() + rt::String(" (") + getDriverName(false) +
                           rt::String(")"));
        }
        // GL keeps an attached shader alive until its program lets go of it, so this just drops
        // the driver's own hold on the two stages.
        GL::deleteShader(prog->vertex.s);
        GL::deleteShader(prog->fragment.s);
        if (log) {
            // Some drivers fail the first link silently at too high a version: retry one step lower.
            // The kept text only differs by its version line at these versions.
            if (log->empty() && shaderVersion && *shaderVersion > 130 && firstShader) {
                *shaderVersion -= 10;
                // With shaderVersion at 150, the retry compiles both kept texts under the line for
                // 140, and a further silent failure goes on to 130, where the condition above
                // stops it. The texts have to be rewritten here because compileShader won't
                // generate them again.
                std::string line = hxsl::GlslOut::versionLine(glES, shaderVersion);
                shader->vertex->code = programWithVersion(shader->vertex->code, line);
                shader->fragment->code = programWithVersion(shader->fragment->code, line);
                return selectShader(shader);
            }
            rt::throwError(rt::String("Program linkage failure: " + *log + "\nVertex=\n") + shader->vertex->code +
                           rt::String("\n\nFragment=\n") + shader->fragment->code);
        }
        firstShader = false;
        // Both stages look up their locations in the linked program, and initAttribs also needs
        // the names stored in glslNames above.
        initShader(*prog, prog->vertex, *shader->vertex);
        initShader(*prog, prog->fragment, *shader->fragment);
        initAttribs(*prog, *shader);
        // Taken before the move: the map then owns the program, but its address stays the same.
        p = prog.get();
        programs[shader->id] = std::move(prog);
    }
    if (p == curShader) return false;
    useProgram(p);
    return true;
}

// Shared by plain and instanced programs. curAttribs is the number of enabled vertex arrays,
// counted from index 0: going from 3 to 5 attributes enables 3 and 4, and going from 5 to 2
// disables 4, 3 and 2.
void GlDriver::useProgram(CompiledProgram* p) {
    GL::useProgram(p->p);
    int n = int(p->attribs.size());
    while (curAttribs < n) GL::enableVertexAttribArray(curAttribs++);
    while (curAttribs > n) GL::disableVertexAttribArray(--curAttribs);
    curShader = p;
    curBuffer = nullptr;
    // Sampler uniforms belong to the program, so a texture still bound in GL may not have its unit
    // set in this one. Clearing the records makes uploadBuffer set the uniform and bind again.
    for (auto& b : boundTextures) b = nullptr;
}

// Lays the vertex inputs out one after another in declaration order, with offsets and stride
// counted in components. Inputs of 3, 3 and 2 floats start at 0, 3 and 6 and give a stride of 8;
// if the linker drops the second, the third still starts at 6.
void GlDriver::initAttribs(CompiledProgram& prog, RuntimeShader& shader) {
    for (auto& vp : shader.vertex->data->vars) {
        const hxsl::ShaderVar& v = *vp;
        if (v.kind != hxsl::VarKind::Input) continue;
        int size, type;
        switch (v.type.kind) {
            case hxsl::TypeKind::TFloat: size = 1, type = GL_FLOAT; break;
            case hxsl::TypeKind::TVec: size = v.type.n, type = GL_FLOAT; break;
            case hxsl::TypeKind::TBytes: size = v.type.n, type = GL_BYTE; break;
            default: rt::throwError(rt::String("assert ") + hxsl::Tools::toString(v.type));
        }
        int loc = GL::getAttribLocation(prog.p, shader.glslName(v));
        if (loc >= 0) {
            // The stride so far is this input's offset, so it is stored before the size is added.
            // attribs and attribNames grow together and share their indices.
            prog.attribs.push_back({loc, type, size, prog.stride});
            prog.attribNames.push_back(v.name);
        }
        // An input the linker dropped still takes its place in the packing.
        prog.stride += size;
    }
}

const std::vector<rt::String>* GlDriver::getShaderInputNames() { return curShader ? &curShader->attribNames : nullptr; }

void GlDriver::uploadShaderBuffers(shader::Buffers& buffers, int which) {
    if (!curShader) rt::throwError("No shader selected");
    uploadBuffer(curShader->vertex, buffers.vertex, which);
    uploadBuffer(curShader->fragment, buffers.fragment, which);
}

// `which` picks the group: 0 for globals, 1 for params, 2 for textures; other values do nothing.
// Sizes are in vec4 units while the data is in floats, so 32 floats against a size of 10 upload 8
// vectors.
void GlDriver::uploadBuffer(CompiledShader& s, shader::ShaderBuffers& buf, int which) {
    if (which == 0 || which == 1) {
        int loc = which == 0 ? s.globals : s.params;
        if (loc < 0) return;
        const std::vector<float>& data = which == 0 ? buf.globals : buf.params;
        int size = which == 0 ? s.shader->globalsSize : s.shader->paramsSize;
        // Never more vec4 values than the buffer holds. GL copies the values during the call,
        // so they need no stream copy.
        int count = std::min(size, int(data.size() / 4));
        if (count > 0) GL::uniform4fv(loc, data.data(), 0, count);
        return;
    }
    if (which != 2) return;
    int a = int(s.textures.size()), b = int(s.cubeTextures.size());
    // The 2D textures come first in buf.tex and the cube textures follow. With two 2D and one cube
    // texture, i = 2 reads buf.tex[2], takes cubeTextures[0] and uses unit 2.
    for (int i = 0; i < a + b; i++) {
        bool cube = i >= a;
        mat::Texture* t = size_t(i) < buf.tex.size() ? buf.tex[size_t(i)].get() : nullptr;
        // A texture with no GL handle is still usable if it has a realloc callback; otherwise a
        // default stands in for it, of the kind the sampler expects.
        if (!t || (!t->t && !t->realloc)) {
            // The loading colour is read at each draw: the game changes it (to transparent).
            uint32_t loading = uint32_t(mat::Defaults::loadingTextureColor);
            // The low 24 bits are the colour and the top byte is the alpha: 0x80FF0000 gives
            // 0xFF0000 at 128/255, about 0.5.
            t = cube ? mat::Texture::defaultCubeTexture().get()
                     : mat::Texture::fromColor(int(loading & 0xFFFFFF), (loading >> 24) / 255.0).get();
        }
        // The storage must exist before the callback can fill it, hence alloc first.
        if (!t->t && t->realloc) {
            t->alloc();
            t->realloc();
        }
        // Stamped ahead of the location test and the binding shortcut, so a texture that stays
        // bound across draws still counts as used in this frame.
        t->lastFrame = frame;
        int loc = cube ? s.cubeTextures[size_t(i - a)] : s.textures[size_t(i)];
        if (loc < 0) continue;
        TextureHandle* h = t->t.get();
        if (size_t(i) >= boundTextures.size()) boundTextures.resize(size_t(i) + 1);
        TextureHandle* cur = boundTextures[size_t(i)].get();
        // Two handles with the same GL name are the same texture to GL, so names are compared as
        // well as pointers.
        if (cur && (cur == h || cur->t == h->t)) continue;
        boundTextures[size_t(i)] = h;
        GL::activeTexture(GL_TEXTURE0 + i);
        GL::uniform1i(loc, i);
        GL::bindTexture(h->bind, h->t);
        lastActiveIndex = i;
        int bits = t->bits;
        // Sampling parameters are state of the texture object, so the handle remembers the bits
        // last applied to it. texParameteri acts on the texture bound to the active unit, which is
        // why this follows bindTexture.
        if (bits != h->bits) {
            h->bits = bits;
            // Mip mode is in bits 0-1, filter in 3-4 and wrap in 6-7. A value of 0x49 has 1 in
            // each: magnify GL_LINEAR, minify GL_LINEAR_MIPMAP_NEAREST, wrap GL_REPEAT.
            int mip = bits & 3, filter = (bits >> 3) & 3, wrap = (bits >> 6) & 3;
            int mag = mip < 3 && filter < 2 ? TFILTERS[mip][filter][0] : 0;
            int min = mip < 3 && filter < 2 ? TFILTERS[mip][filter][1] : 0;
            int w = wrap < 2 ? TWRAP[wrap] : 0;
            GL::texParameteri(h->bind, GL_TEXTURE_MAG_FILTER, mag);
            GL::texParameteri(h->bind, GL_TEXTURE_MIN_FILTER, min);
            GL::texParameteri(h->bind, GL_TEXTURE_WRAP_S, w);
            GL::texParameteri(h->bind, GL_TEXTURE_WRAP_T, w);
        }
    }
}

}  // namespace h3d::impl
