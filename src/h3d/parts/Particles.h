// A pool of simple particles drawn as one vertex buffer rebuilt at every draw: each particle is a
// textured quad (facing the camera unless the shader's is3D is set) or, in trail mode, one step of
// a ribbon through the live particles. Effect code takes particles with alloc, moves them itself
// (the spare fields are for its simulation) and gives them back with remove; the system keeps
// them in a doubly linked live list, ordered by sortMode, and recycles freed ones through a pool.
#pragma once

#include <vector>

#include "h3d/scene/Mesh.h"
#include "h3d/shader/ParticleShader.h"
#include "rt/ClassDecl.h"

namespace h2d {
class Tile;
}
namespace h3d {
class Vector;
}
namespace h3d::mat {
class Texture;
}

namespace h3d::parts {

class Particles;

// Drawing order: Front puts new particles first (older ones are drawn over them), Back (the
// default) last; Sort orders by projected depth every draw, farthest first; InvSort nearest first.
enum class SortMode { Front, Back, Sort, InvSort };

class Particle : public rt::Object {
    QV_CLASS(Particle, rt::Object)
public:
    Particles* parts = nullptr;  // the owning system while live (cleared when the system goes)
    double x = 0, y = 0, z = 0;  // centre, in world space
    double w = 0;                // sort key: the projected depth, written by draw when sorting
    double r = 1, g = 1, b = 1, a = 1;
    int32_t frame = 0;  // index into the system's frames
    double size = 0;
    double ratio = 0;     // height-to-width factor on top of the frame's own aspect
    double rotation = 0;  // radians about the view axis
    Particle* prev = nullptr;
    Particle* next = nullptr;  // the live list, or the pool
    // Free for the caller's simulation; the system never reads them.
    double time = 0, dx = 0, dy = 0, dz = 0, fx = 0, fy = 0, fz = 0;

    void construct() {}
    // Gives the particle back to its system; a second call does nothing.
    void remove();
};

class Particles : public scene::Mesh {
    QV_CLASS(Particles, scene::Mesh)
public:
    rt::Ref<shader::ParticleShader> pshader;
    std::vector<rt::Ref<h2d::Tile>> frames;  // all on one texture
    int32_t count = 0;
    SortMode sortMode = SortMode::Back;
    double globalSize = 1;
    bool emitTrail = false;
    Particle* head = nullptr;
    Particle* tail = nullptr;
    Particle* pool = nullptr;
    rt::Ref<Vector> tmp;
    std::vector<float> tmpBuf;  // vertex data, its capacity kept from draw to draw

    ~Particles() override;
    void construct(const rt::Ref<mat::Texture>& texture = nullptr, const rt::Ref<scene::Object>& parent = nullptr);

    bool get_hasColor() const { return hasColor_; }
    // Adds the per-vertex colour shader to the main pass (once) or takes it away.
    bool set_hasColor(bool v);

    // A live particle at the system's world position, size and ratio 1, no rotation, white.
    Particle* alloc();
    // Links p (a pooled or new particle when null) into the live list by sortMode.
    Particle* emitParticle(Particle* p = nullptr);
    // p must be a live particle of this system (Particle::remove guarantees it).
    void kill(Particle* p);

    // Bottom-up merge sorts of a live list by w, decreasing (stable) and increasing (the later of
    // two equal keys first). The prev links are rebuilt; the last element is left in the new
    // head's prev for the caller to take as its tail. The merge runs over a scratch array that
    // keeps its capacity, so a sort allocates nothing once warm.
    static Particle* sort(Particle* list);
    static Particle* sortInv(Particle* list);

    // Floats written into tmpBuf by the last draw (14 per vertex with colours, else 10).
    int32_t writtenFloats() const { return written_; }
    int32_t stride() const { return hasColor_ ? 14 : 10; }
    // Writes the vertex data of the live list into tmpBuf and returns the number of floats
    // written; with a camera matrix and a sorting mode, the list is sorted by depth first. draw
    // uploads and draws what this writes.
    int32_t buildVertices(const Matrix* cameraMatrix);

    // Settles the frames and the material's texture before the passes link the material's
    // shaders (the draw would otherwise add the texture shader only for the next frame).
    void sync(scene::SceneContext& ctx) override;
    void draw(scene::SceneContext& ctx) override;

private:
    bool hasColor_ = false;
    int32_t written_ = 0;
    std::vector<rt::Ref<Particle>> owned_;  // every particle ever made: the pool only grows

    // The first tile of frames (a tile over the material's texture, or magenta, when there is
    // none); the material takes its texture.
    const h2d::Tile& ensureFrames();
    void writeQuads(const h2d::Tile& first);
    void writeTrail(const h2d::Tile& first);
    void grow(size_t floats);
};

}  // namespace h3d::parts

QV_ENUM(h3d::parts::SortMode)
