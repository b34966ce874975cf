// Shared body of the sound fuzz targets: the data made from the bytes is decoded at its start and
// its end, and converted as the sound manager converts it. Every input must end in sound data or
// an rt::Error, never a crash, a hang or a huge allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/StartupOrder.h"
#include "hxd/snd/Data.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"

namespace soundfuzz {

template <class D>
int run(const uint8_t* data, size_t size) {
    static bool registered = (rt::Registry::registerAll(), rt::StaticInit::runAll(app::startupOrder()), true);
    (void)registered;
    try {
        rt::Ref<hxd::snd::Data> d = rt::create<D>(rt::Bytes::of(std::vector<uint8_t>(data, data + size)));
        if (d->samples < 0 || d->channels < 0) __builtin_trap();
        int bytesPerSample = d->getBytesPerSample();
        if (bytesPerSample <= 0 || bytesPerSample > 64) return 0;
        const int frames = 256;
        auto out = rt::Bytes::alloc(size_t(frames) * size_t(bytesPerSample));
        d->decode(*out, 0, 0, frames);
        d->decode(*out, 0, d->samples > frames ? d->samples - frames : 0, frames);
        // Conversions allocate the whole sound: kept to short ones.
        if (int64_t(d->samples) * 8 <= (int64_t(1) << 20) && d->samplingRate > 0 && d->samplingRate <= 192000)
            d->resample(44100, hxd::snd::SampleFormat::F32, 2);
    } catch (const rt::Error&) {
    }
    return 0;
}

}  // namespace soundfuzz
