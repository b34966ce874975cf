// MPEG audio header codes to values: versions, layers, channel modes, emphasis, bit rates and
// sampling rates, with the tables of the MPEG-1 and MPEG-2 audio standards.
#pragma once

#include "format/mp3/Data.h"

namespace format::mp3 {

struct MPEG {
    static constexpr int Reserved = 1;
    // [layer code][bit-rate index]: MPEG-1, and MPEG-2 / 2.5 (one shared table).
    static const Bitrate V1_Bitrates[4][16];
    static const Bitrate V2_Bitrates[4][16];
    // [version code][rate index].
    static const SamplingRate SamplingRates[4][4];

    static MPEGVersion num2Enum(int code);
    static int enum2Num(MPEGVersion v);
    static int bitrateEnum2Num(Bitrate b);
    static int srEnum2Num(SamplingRate r);
};

struct CLayer {
    static constexpr int LReserved = 0;
    static Layer num2Enum(int code);
};

struct CChannelMode {
    static ChannelMode num2Enum(int code);
};

struct CEmphasis {
    static Emphasis num2Enum(int code);
};

}  // namespace format::mp3
