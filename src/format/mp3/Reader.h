// Splits an MP3 file into frames with decoded headers, skipping a leading ID3v2 tag, and counts
// the samples. The audio itself is not decoded.
#pragma once

#include "format/mp3/Data.h"
#include "format/tools/BitsInput.h"

namespace format::mp3 {

class Reader : public rt::Object {
public:
    rt::Ref<tools::BytesInput> i;
    rt::Ref<tools::BitsInput> bits;
    int samples = 0;
    int sampleSize = 0;
    bool anyRead = false;  // a byte of the stream was read: the ID3v2 tag may only come first
    std::optional<ID3v2> id3v2;

    void construct(rt::Ref<tools::BytesInput> input);
    MP3 read();
    std::vector<MP3Frame> readFrames();
    FrameType seekFrame();
    std::optional<MP3Frame> readFrame();
    std::optional<MP3Header> readFrameHeader();
    void skipID3v2();
};

}  // namespace format::mp3
