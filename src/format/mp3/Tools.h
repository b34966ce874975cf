// Frame header helpers: table look-ups, validity, and each frame's sample count and data size.
#pragma once

#include "format/mp3/Data.h"

namespace format::mp3 {

struct Tools {
    static Bitrate getBitrate(int version, int layer, int index);
    static SamplingRate getSamplingRate(int version, int index);
    static bool isInvalidFrameHeader(const MP3Header& h);
    static int getSampleCountHdr(const MP3Header& h);
    static int getSampleDataSizeHdr(const MP3Header& h);
    static int getSampleCount(int version);
    static int getSampleDataSize(int version, int bitrate, int samplingRate, bool isPadded, bool hasCrc);
};

}  // namespace format::mp3
