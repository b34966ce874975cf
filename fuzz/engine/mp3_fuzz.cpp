// Fuzz target: any bytes as the sound data of MP3 files (ID3 tag, frame headers; measured, never decoded).
#include "hxd/snd/Mp3Data.h"
#include "sound_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return soundfuzz::run<hxd::snd::Mp3Data>(data, size);
}
