// The WAV record: the format header and the sample bytes of the data chunk.
#pragma once

#include "rt/Bytes.h"
#include "rt/ClassDecl.h"

namespace format::wav {

enum class WAVEFormat { WF_PCM };

struct WAVEHeader {
    WAVEFormat format = WAVEFormat::WF_PCM;
    int channels = 0;
    int samplingRate = 0;
    int byteRate = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
};

struct WAVE {
    WAVEHeader header;
    rt::Ref<rt::Bytes> data;
};

}  // namespace format::wav

QV_ENUM(format::wav::WAVEFormat)
