// Fuzz target: any bytes as the sound data of Ogg Vorbis files (decoded by libvorbisfile from memory).
#include "hxd/snd/OggData.h"
#include "sound_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return soundfuzz::run<hxd::snd::OggData>(data, size);
}
