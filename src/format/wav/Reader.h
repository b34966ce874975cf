// Reads a WAV file (RIFF chunks, PCM or float format tag) into its header and sample bytes.
#pragma once

#include "format/tools/BytesInput.h"
#include "format/wav/Data.h"

namespace format::wav {

class Reader : public rt::Object {
public:
    rt::Ref<tools::BytesInput> i;

    void construct(rt::Ref<tools::BytesInput> input);
    WAVE read();
};

}  // namespace format::wav
