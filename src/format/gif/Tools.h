// Composes one frame of a read GIF into a full-screen 32-bit picture.
#pragma once

#include "format/gif/Data.h"
#include "rt/Bytes.h"

namespace format::gif::Tools {

// Screen width × screen height × 4 bytes in BGRA order: the frames before frameIndex composed in
// order (each one drawn, cleared or skipped by its disposal method), then frameIndex drawn.
rt::Ref<rt::Bytes> extractFullBGRA(const Data& data, int frameIndex);

}  // namespace format::gif::Tools
