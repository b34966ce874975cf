/*
 * Sizes the vertex and fragment input arrays from a linked program; construction is a first grow
 * from empty arrays.
 */
#include "h3d/shader/Buffers.h"

#include "hxsl/RuntimeShader.h"

namespace h3d::shader {

namespace buffers_detail {
template <class T>
void growTo(std::vector<T>& v, size_t n) {
    // An array of 8 asked for 12 becomes 12 fresh values; asked for 4 it keeps its 8 and their
    // contents.
    if (v.size() < n) v.assign(n, T());
}
}  // namespace buffers_detail

ShaderBuffers::ShaderBuffers(const hxsl::RuntimeShaderData& s) { grow(s); }

void ShaderBuffers::grow(const hxsl::RuntimeShaderData& s) {
    // 3 vectors make 12 floats; the cast comes first so that the product is computed as size_t.
    buffers_detail::growTo(globals, size_t(s.globalsSize) * 4);
    buffers_detail::growTo(params, size_t(s.paramsSize) * 4);
    buffers_detail::growTo(tex, size_t(s.textures2DCount + s.texturesCubeCount));
}

// Both stages of the program must be set, since each pointer is dereferenced here.
Buffers::Buffers(const hxsl::RuntimeShader& s) : vertex(*s.vertex), fragment(*s.fragment) {}

void Buffers::grow(const hxsl::RuntimeShader& s) {
    vertex.grow(*s.vertex);
    fragment.grow(*s.fragment);
}

}  // namespace h3d::shader
