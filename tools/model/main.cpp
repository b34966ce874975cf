// qornval-model: converts FBX text models into HMD models and describes models.
//   qornval-model convert IN.fbx OUT.hmd   the conversion the local file system runs for ".fbx"
//   qornval-model info FILE                geometries, materials, models, joints and animations of
//                                          an FBX (converted in memory) or HMD file
// A bad file or argument prints one line naming the file and the reason and exits with status 1;
// --help prints the usage.
#include <cstdio>
#include <string>

#include "app/StartupOrder.h"
#include "hxd/File.h"
#include "hxd/fmt/hmd/Reader.h"
#include "hxd/fs/BytesFileEntry.h"
#include "hxd/fs/Convert.h"
#include "hxd/fs/FileInput.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Startup.h"
#include "rt/StaticInit.h"

namespace {

using namespace hxd::fmt::hmd;

const char* const kUsage =
    "usage: qornval-model convert IN.fbx OUT.hmd\n"
    "       qornval-model info FILE\n";

// Status 1 is also what main returns for a caught error, so the status alone does not tell a wrong
// command line from a bad file. Help goes to stdout instead and returns 0.
int usage() {
    std::fputs(kUsage, stderr);
    return 1;
}

// Backslashes become slashes first, so either separator works: "a\b/c.fbx" turns into "a/b/c.fbx",
// the last slash is at 3 and the result is "c.fbx". A path without a separator comes back whole;
// one ending in a separator gives an empty name.
rt::String baseName(const rt::String& path) {
    rt::String p = path.replace(rt::String("\\"), rt::String("/"));
    int k = p.lastIndexOf(rt::String("/"));
    return k >= 0 ? p.substr(k + 1) : p;
}

// The file converted as the local file system converts it (an "Anim_" file keeps only its
// animation), into dst.
void convertFile(const rt::String& src, const rt::String& dst) {
    // All four inputs must be set before convert() runs. The source is read whole here, so a read
    // error surfaces before the conversion starts.
    auto conv = rt::create<hxd::fs::ConvertFBX2HMD>();
    conv->srcPath = src;
    conv->dstPath = dst;
    conv->srcFilename = baseName(src);
    conv->srcBytes = hxd::File::getBytes(src);
    conv->convert();
}

// Wraps the bytes as an in-memory file entry, because Reader takes a file input. A file's own
// bytes and a fresh conversion can thus share this path without a temporary file.
rt::Ref<Data> readHmd(const rt::Ref<rt::Bytes>& bytes, const rt::String& name) {
    auto entry = rt::create<hxd::fs::BytesFileEntry>(name, bytes);
    return rt::create<Reader>(rt::create<hxd::fs::FileInput>(entry))->readHeader();
}

const char* blendName(const std::optional<h2d::BlendMode>& b) {
    // Indexed by the enum's numeric value: the names must keep the order of h2d::BlendMode and
    // grow with it. A value of 1 prints "Alpha"; an absent mode prints "-".
    static const char* names[] = {"None", "Alpha", "Add", "SoftAdd", "Multiply", "Erase", "Screen"};
    return b ? names[int(*b)] : "-";
}

// Only a null string becomes "-"; an empty one prints as nothing.
std::string text(const rt::String& s) { return s.isNull() ? "-" : s.utf8(); }

void printInfo(const Data& d) {
    std::printf("HMD version %d\n", d.version);
    std::printf("geometries %zu\n", d.geometries.size());
    for (size_t k = 0; k < d.geometries.size(); k++) {
        const Geometry& g = d.geometries[k];
        std::string format;
        for (auto& f : g.vertexFormat) format += (format.empty() ? "" : " ") + f.name.utf8() + ":" + std::to_string(f.format);
        std::string groups;
        // The comma goes in only once something precedes it: counts 36 and 12 give "36,12", and no
        // counts give "[]".
        for (int c : g.indexCounts) groups += (groups.empty() ? "" : ",") + std::to_string(c);
        std::printf("  #%zu vertexes %d stride %d [%s] indexes [%s] bounds %g,%g,%g .. %g,%g,%g\n", k, g.vertexCount,
                    g.vertexStride, format.c_str(), groups.c_str(), g.bounds.xMin, g.bounds.yMin, g.bounds.zMin, g.bounds.xMax,
                    g.bounds.yMax, g.bounds.zMax);
    }
    std::printf("materials %zu\n", d.materials.size());
    for (size_t k = 0; k < d.materials.size(); k++) {
        const Material& m = d.materials[k];
        std::printf("  #%zu %s texture %s blend %s\n", k, text(m.name).c_str(), text(m.diffuseTexture).c_str(),
                    blendName(m.blendMode));
    }
    std::printf("models %zu\n", d.models.size());
    for (size_t k = 0; k < d.models.size(); k++) {
        const Model& m = d.models[k];
        std::string mats;
        // The list is optional; an absent one prints "[]" just as an empty one does.
        if (m.materials)
            for (int i : *m.materials) mats += (mats.empty() ? "" : ",") + std::to_string(i);
        // The strings built inside these arguments live until the printf call ends, which keeps
        // their c_str() pointers valid. Moving one into a const char* variable beforehand would
        // leave it dangling.
        std::printf("  #%zu %s parent %d geometry %d materials [%s]%s%s\n", k, text(m.name).c_str(), m.parent, m.geometry,
                    mats.c_str(), m.follow.isNull() ? "" : (" follows " + m.follow.utf8()).c_str(),
                    m.skin ? (" skin " + text(m.skin->name) + " (" + std::to_string(m.skin->joints.size()) + " joints)").c_str()
                           : "");
        if (m.skin)
            for (size_t j = 0; j < m.skin->joints.size(); j++) {
                const SkinJoint& sj = m.skin->joints[j];
                // Bind 0 is a real index, hence the test against 0 rather than for truth; a joint
                // with a negative bind prints no bind at all.
                std::printf("    joint #%zu %s parent %d%s\n", j, text(sj.name).c_str(), sj.parent,
                            sj.bind >= 0 ? (" bind " + std::to_string(sj.bind)).c_str() : "");
            }
    }
    std::printf("animations %zu\n", d.animations.size());
    for (const Animation& a : d.animations) {
        // Tests whether the event list is present, not its size: a present but empty list prints
        // "events 0".
        std::printf("  %s frames %d sampling %g objects %zu%s\n", text(a.name).c_str(), a.frames, a.sampling, a.objects.size(),
                    a.events ? (" events " + std::to_string(a.events->size())).c_str() : "");
        for (const AnimationObject& o : a.objects) std::printf("    %s flags %d\n", text(o.name).c_str(), o.flags);
    }
}

int run(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h") {
        std::fputs(kUsage, stdout);
        std::fputs("  convert  converts an FBX text model to an HMD model (OUT replaced only once fully written)\n"
                   "  info     lists the geometries, materials, models, joints and animations of an FBX or HMD file\n",
                   stdout);
        return 0;
    }
    // argc includes the program name, so two paths make 4. Any extra or missing argument falls
    // through to usage().
    if (cmd == "convert" && argc == 4) {
        convertFile(rt::String(argv[2]), rt::String(argv[3]));
        return 0;
    }
    if (cmd == "info" && argc == 3) {
        rt::String path(argv[2]);
        rt::Ref<rt::Bytes> bytes = hxd::File::getBytes(path);
        // FBX text starts with a comment or a node name; HMD files with their magic.
        bool hmd = bytes->length() >= 3 && bytes->data[0] == 'H' && bytes->data[1] == 'M' && bytes->data[2] == 'D';
        // The length is tested before the bytes are indexed, so a file under three bytes is also
        // treated as FBX. No dstPath is set here: the converted model comes back as the return
        // value and replaces the source bytes.
        if (!hmd) {
            auto conv = rt::create<hxd::fs::ConvertFBX2HMD>();
            conv->srcPath = path;
            conv->srcFilename = baseName(path);
            conv->srcBytes = bytes;
            bytes = conv->convertToBytes();
        }
        printInfo(*readHmd(bytes, baseName(path)));
        return 0;
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    return rt::guardMain("qornval-model", [&] {
        // Both steps run before any command, help included, and sit outside the try below, so
        // their errors go to guardMain.
        rt::Registry::registerAll();
        rt::StaticInit::runAll(app::startupOrder());
        try {
            return run(argc, argv);
        } catch (const rt::Error& e) {
            // A failure of the files named: one line naming the input unless the reason names a file.
            std::string reason = e.message().utf8();
            std::string in = argc > 2 ? argv[2] : "";
            // If "convert a.fbx out.hmd" fails with a reason containing "out.hmd", the input name
            // is left out, so the line does not blame a.fbx. With info there is no argv[3], so the
            // input is always passed.
            bool named = argc > 3 && reason.find(argv[3]) != std::string::npos;
            std::fprintf(stderr, "%s\n", rt::inputFailure("qornval-model", named ? "" : in, reason).c_str());
            return 1;
        }
    });
}
