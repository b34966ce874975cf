// qornval-view: shows one resource in a window.
//   qornval-view [--frames N] [--screenshot OUT.png] [--anim NAME] FILE
// FILE is a file on disk (its folder is mounted, so a font finds its atlas beside it; a folder
// holding an FBX model is mounted as a local folder, which converts the model into its ".tmp/") or,
// when no such file exists, a path inside the packs of the working directory ("res.pak", ...).
// An image is shown as a bitmap; a bitmap font (".fnt") shows "The quick brown fox jumps over the
// lazy dog" and every character it has. An HMD model (".hmd", ".fbx") stands on a floor in a 3D
// scene, lit by a directional light that casts its shadow, playing its first animation (or the one
// --anim names); its textures are read beside it. --screenshot writes the last frame drawn as a PNG.
// With --frames the animation advances 1/30 s per frame, so a picture does not depend on speed.
// An image smaller than the window is enlarged by the largest whole factor that fits; a larger one
// is shrunk to fit. A resource that cannot be shown (missing, unreadable, damaged) prints one line
// naming it and the reason, status 1; a wrong command line gives status 2; --help the usage.

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/StartupOrder.h"
#include "h2d/Bitmap.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/Vector.h"
#include "h3d/anim/LinearAnimation.h"
#include "h3d/col/Bounds.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/prim/Cube.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Scene.h"
#include "h3d/impl/FrameCapture.h"
#include "h3d/mat/Texture.h"
#include "hxd/App.h"
#include "hxd/CommandLine.h"
#include "hxd/File.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/System.h"
#include "hxd/Timer.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fs/BytesFileSystem.h"
#include "hxd/fs/LocalFileSystem.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Any.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Model.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Startup.h"
#include "sdl/Sdl.h"

namespace {

std::string file;
std::string screenshot;
std::string animName;

// The files of one folder by relative path; paths that climb out of it are not there.
class FolderFileSystem : public hxd::fs::BytesFileSystem {
public:
    std::string dir;
    rt::Ref<rt::Bytes> getBytes(const rt::String& path) override {
        std::string p = path.utf8();
        if (p.empty() || p[0] == '/' || p.find("..") != std::string::npos) return nullptr;
        rt::String full(dir + "/" + p);
        if (!hxd::File::exists(full)) return nullptr;
        return hxd::File::getBytes(full);
    }
};

// The resource path, after mounting its folder or the packs.
std::string mount() {
    if (hxd::File::exists(rt::String(file))) {
        size_t slash = file.find_last_of('/');
        std::string dir = slash == std::string::npos ? "." : file.substr(0, slash);
        std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
        std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : "";
        for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".fbx") {
            // An FBX source model is served as HMD by the local file system, which converts it
            // into the folder's ".tmp/" on first read.
            // Made absolute: the local file system looks a relative folder up next to the program first.
            std::error_code ec;
            std::string absDir = std::filesystem::absolute(dir, ec).lexically_normal().string();
            if (ec) absDir = dir;
            auto fs = rt::create<hxd::fs::LocalFileSystem>(rt::String(absDir));
            hxd::Res::set_loader(rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs)));
            return name;
        }
        auto fs = rt::create<FolderFileSystem>();
        fs->dir = dir;
        hxd::Res::set_loader(rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs)));
        return name;
    }
    if (!hxd::File::exists(rt::String("res.pak"))) rt::throwError(rt::String(("no such file: " + file).c_str()));
    auto fs = rt::create<hxd::fmt::pak::FileSystem>();
    fs->loadPak(rt::String("res.pak"));
    for (int i = 1; hxd::File::exists(rt::String("res" + std::to_string(i) + ".pak")); i++)
        fs->loadPak(rt::String("res" + std::to_string(i) + ".pak"));
    hxd::Res::set_loader(rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(fs)));
    return file;
}

bool endsWith(const std::string& s, const char* e) {
    std::string x(e);
    return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}


std::string resourcePath;

std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isModel(const std::string& path) { return endsWith(lower(path), ".hmd") || endsWith(lower(path), ".fbx"); }

// The model on a floor, lit, with a camera that frames it; prints what it shows.
void showModel(h3d::scene::Scene& s3d, const std::string& path) {
    auto loader = hxd::Res::get_loader();
    std::string dir = path.find('/') == std::string::npos ? "" : path.substr(0, path.rfind('/') + 1);
    auto lib = loader->loadCache<hxd::res::Model>(rt::String(path))->toHmd();
    // Textures are named relative to the model's folder; a missing one gets the library's fallback.
    auto obj = lib->makeObject([loader, dir](const rt::String& name) -> rt::Ref<h3d::mat::Texture> {
        rt::String p(dir + name.utf8());
        if (!loader->exists(p)) return nullptr;
        return rt::fromValue<rt::Ref<h3d::mat::Texture>>(loader->load(p)->toTexture());
    });
    s3d.addChild(obj);
    auto b = obj->getBounds();
    double cx = (b->xMin + b->xMax) / 2, cy = (b->yMin + b->yMax) / 2, cz = (b->zMin + b->zMax) / 2;
    double size = std::max({b->xMax - b->xMin, b->yMax - b->yMin, b->zMax - b->zMin, 0.5});
    // A floor under the model, twice its size, receiving the shadow.
    auto floorBox = rt::create<h3d::prim::Cube>(size * 3, size * 3, 0.05 * size, true);
    floorBox->addNormals();
    floorBox->unindex();
    floorBox->addNormals();
    auto floor = rt::create<h3d::scene::Mesh>(floorBox, nullptr, rt::Ref<h3d::scene::Object>(&s3d));
    floor->setPosition(cx, cy, b->zMin - 0.025 * size);
    floor->material->mainPass()->enableLights = true;  // materials made in code are unlit until asked
    floor->material->set_receiveShadows(true);
    floor->material->set_castShadows(false);
    floor->material->mshader->color->set(0.55, 0.6, 0.65);  // grey, so a white model stands out
    rt::create<h3d::scene::DirLight>(rt::create<h3d::Vector>(1, 0.5, -1), rt::Ref<h3d::scene::Object>(&s3d));
    s3d.camera->pos->set(cx, cy - size * 3.5, cz + size * 2);
    s3d.camera->target->set(cx, cy, cz);
    auto anim = lib->loadAnimation(animName.empty() ? rt::String() : rt::String(animName));
    if (anim) obj->playAnimation(anim);
    std::printf("qornval-view: model \"%s\", %zu models, %zu animations, playing \"%s\"\n", obj->name.utf8().c_str(),
                lib->header->models.size(), lib->header->animations.size(), anim ? anim->name.utf8().c_str() : "");
}

// One line on the error output for a resource that cannot be shown, then the end with status 1.
[[noreturn]] void failOn(const rt::Error& e) {
    std::string reason = e.message().utf8();
    if (auto nf = e.as<hxd::fs::NotFound>(); nf && nf->path.utf8() == resourcePath)
        reason = "No such file or directory, nor a path in the packs of the working directory";
    else if (reason.rfind(resourcePath + ": ", 0) == 0 && !resourcePath.empty())
        reason = reason.substr(resourcePath.size() + 2);  // named below by the path as given
    std::fprintf(stderr, "%s\n", rt::inputFailure("qornval-view", file, reason).c_str());
    hxd::System::exit(1);
}

// The scale that fits a w x h picture into the window: a whole factor when it is enlarged, so
// its pixels stay square.
double fitScale(int w, int h, int winW, int winH) {
    double fit = std::min(double(winW) / std::max(w, 1), double(winH) / std::max(h, 1));
    return fit >= 1 ? std::floor(fit) : fit;
}

class ViewApp : public hxd::App {
public:
    int frames = 0;

    void init() override {
        // Failures of the resource are the file's: reported in one line. Other failures (standard
        // exceptions: faults of the program) go on to the frame loop's report.
        try {
            show();
        } catch (const rt::Error& e) {
            failOn(e);
        }
    }

    void show() {
        const std::string& path = resourcePath;
        auto* scene = dynamic_cast<h2d::Scene*>(s2d.get());
        if (!scene) rt::throwError("no 2D scene");
        auto* engine = h3d::Engine::CURRENT.get();
        engine->backgroundColor = int(0xFF202028);
        if (isModel(path)) {
            auto* s3 = dynamic_cast<h3d::scene::Scene*>(s3d.get());
            if (!s3) rt::throwError("no 3D scene");
            showModel(*s3, path);
        } else if (endsWith(path, ".fnt")) {
            auto font = hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String(path))->toFont();
            std::vector<int> codes;
            for (auto& g : font->glyphs) codes.push_back(g.first);
            std::sort(codes.begin(), codes.end());
            std::u16string chars;
            for (int c : codes)
                if (c > 32 && c < 0x10000) chars += char16_t(c);
            // Small fonts are shown three times their size.
            const double zoom = font->lineHeight < 16 ? 3 : 1;
            std::string sample = "The quick brown fox jumps over the lazy dog";
            if (!font->hasChar('a')) {
                for (auto& ch : sample) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            }
            auto title = rt::create<h2d::Text>(font, rt::Ref<h2d::Sprite>(scene));
            title->set_text(rt::String(sample.c_str()));
            title->setPos(8, 8);
            title->setScale(zoom);
            auto all = rt::create<h2d::Text>(font, rt::Ref<h2d::Sprite>(scene));
            all->setScale(zoom);
            // Ideographs are break points; other characters are kept together, so cut lines by count.
            std::u16string lines;
            for (size_t i = 0; i < chars.size(); i++) {
                if (i && i % 32 == 0) lines += u'\n';
                lines += chars[i];
            }
            all->set_text(rt::String(lines));
            all->setPos(8, 8 + font->lineHeight * 2 * zoom);
            std::printf("qornval-view: font \"%s\", %zu characters, line height %d\n", font->name.utf8().c_str(),
                        codes.size(), font->lineHeight);
        } else {
            auto tile = rt::fromValue<rt::Ref<h2d::Tile>>(hxd::Res::load(rt::String(path))->toTile());
            auto b = rt::create<h2d::Bitmap>(tile, rt::Ref<h2d::Sprite>(scene));
            double fit = fitScale(tile->width, tile->height, scene->width, scene->height);
            b->setScale(fit);
            std::printf("qornval-view: image %dx%d, shown at %g times its size\n", tile->width, tile->height, fit);
        }
    }

    void update(double) override {
        if (hxd::CommandLine::frameLimit() > 0) hxd::Timer::tmod = 2;  // 1/30 s at the 60 Hz time base
    }

    void render(hxd::EngineApi& e) override {
        hxd::App::render(e);
        frames++;
        int limit = hxd::CommandLine::frameLimit();
        if (screenshot.empty() || (limit > 0 && frames < limit)) return;
        // The frame drawn again into a texture of the screen's size, read back.
        auto* engine = h3d::Engine::CURRENT.get();
        auto t = rt::create<h3d::mat::Texture>(engine->width, engine->height,
                                               std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
        t->depthBuffer = rt::create<h3d::mat::DepthBuffer>(engine->width, engine->height);
        engine->pushTarget(t);
        engine->clear(engine->backgroundColor, 1.0);
        if (s3d) {
            s3d->setElapsedTime(0);  // the same pose as the frame just shown
            s3d->render(e);
        }
        if (s2d) s2d->render(e);
        engine->popTarget();
        h3d::impl::FrameCapture::writePng(*t->capturePixels(), screenshot);
        t->depthBuffer->dispose();
        t->dispose();
    }
};

rt::Ref<ViewApp> app;

void viewMain() {
    hxd::System::frameLimit = hxd::CommandLine::frameLimit();
    app = rt::create<ViewApp>();
}

const char* const kUsage = "usage: qornval-view [--frames N] [--screenshot OUT.png] [--anim NAME] FILE\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int help() {
    std::fputs(kUsage, stdout);
    std::fputs("Shows an image, a bitmap font (.fnt) or a model (.hmd, .fbx) from a file, or from the packs of\n"
               "the working directory when no such file exists.\n"
               "  --frames N             end after N frames (an animation advances 1/30 s per frame)\n"
               "  --screenshot OUT.png   write the last frame drawn\n"
               "  --anim NAME            play this animation of the model instead of its first\n",
               stdout);
    return 0;
}

// A file on disk must be a readable regular file (a pipe would block the read); one that is not
// there is looked for in the packs of the working directory.
bool fileUsable() {
    struct stat st;
    std::string problem;
    if (::stat(file.c_str(), &st) != 0) {
        int err = errno;
        if (err == ENOENT && hxd::File::exists(rt::String("res.pak"))) return true;
        problem = std::strerror(err);
    } else if (S_ISDIR(st.st_mode)) {
        problem = std::strerror(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        problem = "not a regular file";
    } else if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        std::fclose(f);
        return true;
    } else {
        problem = std::strerror(errno);
    }
    std::fprintf(stderr, "%s\n", rt::inputFailure("qornval-view", file, problem).c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    return rt::guardMain("qornval-view", [&]() -> int {
        std::vector<std::string> rest;
        for (int i = 1; i < argc; i++) {
            std::string a = argv[i];
            if (a == "--help" || a == "-h") return help();
            if (a == "--screenshot") {
                if (++i >= argc) return usage();
                screenshot = argv[i];
            } else if (a == "--anim") {
                if (++i >= argc) return usage();
                animName = argv[i];
            } else if (a.rfind("--", 0) == 0) {
                rest.push_back(a);
                if (a != "--help" && i + 1 < argc) rest.push_back(argv[++i]);
            } else if (file.empty()) {
                file = a;
            } else {
                return usage();
            }
        }
        if (file.empty()) return usage();
        if (!fileUsable()) return 1;
        try {
            hxd::CommandLine::parse(rest);
        } catch (const rt::Error& e) {
            std::fprintf(stderr, "qornval-view: %s\n", e.message().utf8().c_str());
            return usage();
        }
        int status;
        try {
            status = rt::startProgram(argc, argv, ::app::startupOrder(), [] {
                try {
                    resourcePath = mount();
                } catch (const rt::Error& e) {
                    failOn(e);  // a damaged pack
                }
                viewMain();
            });
        } catch (const sdl::ExitRequest& e) {
            status = e.status;
        }
        if (h3d::Engine::CURRENT) h3d::Engine::CURRENT->dispose();
        return status;
    });
}
