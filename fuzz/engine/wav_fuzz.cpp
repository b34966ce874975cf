// Fuzz target: any bytes as the sound data of WAV files (RIFF chunks, PCM and float formats).
#include "hxd/snd/WavData.h"
#include "sound_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return soundfuzz::run<hxd::snd::WavData>(data, size);
}
