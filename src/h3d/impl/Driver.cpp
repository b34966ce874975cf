/*
 * Fallbacks for a driver that does not override them: mipmap generation and pixel capture raise an
 * error, and the default depth buffer is null. Bitmap upload is shared by the drivers and ends in
 * their own uploadTexturePixels.
 */
#include "h3d/impl/Driver.h"

#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Texture.h"
#include "hxd/BitmapData.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h3d::impl {

void Driver::generateMipMaps(mat::Texture*) { rt::throwError("Mipmaps auto generation is not supported on this platform"); }

rt::Ref<hxd::Pixels> Driver::capturePixels(mat::Texture*, int, int) {
    rt::throwError("Can't capture pixels on this platform");
}

void Driver::uploadTextureBitmap(mat::Texture* t, const hxd::BitmapData& bitmap, int mipLevel, int side) {
    auto pixels = bitmap.getPixels();
    uploadTexturePixels(t, *pixels, mipLevel, side);
    // Released as soon as the upload returns, so an uploadTexturePixels override must not keep a
    // pointer into these pixels.
    pixels->dispose();
}

rt::Ref<mat::DepthBuffer> Driver::getDefaultDepthBuffer() { return nullptr; }

}  // namespace h3d::impl

QV_ENUM_IMPL(h3d::impl::Feature, "h3d.impl.Feature", StandardDerivatives, FloatTextures, AllocDepthBuffer,
             HardwareAccelerated, MultipleRenderTargets, Queries);

QV_REFLECT(h3d::impl::Driver, "h3d.impl.Driver") { b.field("logEnable", &h3d::impl::Driver::logEnable); }
