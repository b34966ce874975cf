// MPEG audio header tables and code conversions.
#include "format/mp3/Constants.h"

#include "rt/Error.h"
#include "rt/Reflect.h"

// The names in each of these lists follow the order of the enumerators in Data.h, so the two have
// to be changed together.
QV_ENUM_IMPL(format::mp3::MPEGVersion, "format.mp3.MPEGVersion", MPEG_V1, MPEG_V2, MPEG_V25, MPEG_Reserved);
QV_ENUM_IMPL(format::mp3::Layer, "format.mp3.Layer", LayerReserved, Layer3, Layer2, Layer1);
QV_ENUM_IMPL(format::mp3::ChannelMode, "format.mp3.ChannelMode", Stereo, JointStereo, DualChannel, Mono);
QV_ENUM_IMPL(format::mp3::Emphasis, "format.mp3.Emphasis", NoEmphasis, Ms50_15, CCIT_J17, InvalidEmphasis);
QV_ENUM_IMPL(format::mp3::FrameType, "format.mp3.FrameType", FT_MP3, FT_NONE);
QV_ENUM_IMPL(format::mp3::SamplingRate, "format.mp3.SamplingRate", SR_8000, SR_11025, SR_12000, SR_22050,
             SR_24000, SR_32000, SR_44100, SR_48000, SR_Bad);
QV_ENUM_IMPL(format::mp3::Bitrate, "format.mp3.Bitrate", BR_8, BR_16, BR_24, BR_32, BR_40, BR_48, BR_56,
             BR_64, BR_80, BR_96, BR_112, BR_128, BR_144, BR_160, BR_176, BR_192, BR_224, BR_256, BR_288,
             BR_320, BR_352, BR_384, BR_416, BR_448, BR_Free, BR_Bad);

namespace format::mp3 {

using enum Bitrate;
using enum SamplingRate;

// The row is the layer code from the header, so row 1 is Layer III, row 2 Layer II and row 3 Layer
// I; row 0 is the reserved code and holds only BR_Bad. In the other rows index 0 is the free
// format and index 15 is refused. Layer code 1 with index 9 gives BR_128.
const Bitrate MPEG::V1_Bitrates[4][16] = {
    {BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad,
     BR_Bad, BR_Bad, BR_Bad},
    {BR_Free, BR_32, BR_40, BR_48, BR_56, BR_64, BR_80, BR_96, BR_112, BR_128, BR_160, BR_192, BR_224, BR_256,
     BR_320, BR_Bad},
    {BR_Free, BR_32, BR_48, BR_56, BR_64, BR_80, BR_96, BR_112, BR_128, BR_160, BR_192, BR_224, BR_256, BR_320,
     BR_384, BR_Bad},
    {BR_Free, BR_32, BR_64, BR_96, BR_128, BR_160, BR_192, BR_224, BR_256, BR_288, BR_320, BR_352, BR_384, BR_416,
     BR_448, BR_Bad},
};

// Laid out like V1_Bitrates, but rows 1 and 2 are equal here. Layer code 1 with index 9 gives
// BR_80, where the MPEG-1 table gives BR_128.
const Bitrate MPEG::V2_Bitrates[4][16] = {
    {BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad, BR_Bad,
     BR_Bad, BR_Bad, BR_Bad},
    {BR_Free, BR_8, BR_16, BR_24, BR_32, BR_40, BR_48, BR_56, BR_64, BR_80, BR_96, BR_112, BR_128, BR_144, BR_160,
     BR_Bad},
    {BR_Free, BR_8, BR_16, BR_24, BR_32, BR_40, BR_48, BR_56, BR_64, BR_80, BR_96, BR_112, BR_128, BR_144, BR_160,
     BR_Bad},
    {BR_Free, BR_32, BR_48, BR_56, BR_64, BR_80, BR_96, BR_112, BR_128, BR_144, BR_160, BR_176, BR_192, BR_224,
     BR_256, BR_Bad},
};

// MPEG-2's rate index 2 is given as 12000 Hz (the enumeration has no 16000); only the reported rate of
// undecodable MP3 data depends on it.
const SamplingRate MPEG::SamplingRates[4][4] = {
    {SR_11025, SR_12000, SR_8000, SR_Bad},
    {SR_Bad, SR_Bad, SR_Bad, SR_Bad},
    {SR_22050, SR_24000, SR_12000, SR_Bad},
    {SR_44100, SR_48000, SR_32000, SR_Bad},
};

// Takes the two-bit version code of the header. Code 1 is the reserved one and falls to the
// default, as would a number out of range.
MPEGVersion MPEG::num2Enum(int code) {
    switch (code) {
        case 0: return MPEGVersion::MPEG_V25;
        case 2: return MPEGVersion::MPEG_V2;
        case 3: return MPEGVersion::MPEG_V1;
        default: return MPEGVersion::MPEG_Reserved;
    }
}

// Inverse of num2Enum for the codes 0 to 3: the default returns 1, the code that num2Enum turns
// into MPEG_Reserved. Tools needs it because its arithmetic works on codes and not on enumerators.
int MPEG::enum2Num(MPEGVersion v) {
    switch (v) {
        case MPEGVersion::MPEG_V25: return 0;
        case MPEGVersion::MPEG_V2: return 2;
        case MPEGVersion::MPEG_V1: return 3;
        default: return Reserved;
    }
}

// Kilobits per second. The enumerator's position is the index into the table, so the table must
// keep the order of Bitrate: BR_128 is at position 11, and kbps[11] is 128.
int MPEG::bitrateEnum2Num(Bitrate b) {
    static const int kbps[] = {8,   16,  24,  32,  40,  48,  56,  64,  80,  96,  112, 128,
                               144, 160, 176, 192, 224, 256, 288, 320, 352, 384, 416, 448};
    // BR_Free and BR_Bad stand after the 24 real rates in the enumeration, so they must be
    // answered before the look-up or it would run past the table.
    if (b == BR_Free) return 0;
    if (b == BR_Bad) return -1;
    return kbps[int(b)];
}

// Hertz, indexed by position in the same way: SR_44100 is at position 6. SR_Bad comes last, has no
// entry and gives -1.
int MPEG::srEnum2Num(SamplingRate r) {
    static const int hz[] = {8000, 11025, 12000, 22050, 24000, 32000, 44100, 48000};
    return r == SR_Bad ? -1 : hz[int(r)];
}

// The codes count against the layer numbers: 1 is Layer III and 3 is Layer I.
Layer CLayer::num2Enum(int code) {
    switch (code) {
        case 1: return Layer::Layer3;
        case 2: return Layer::Layer2;
        case 3: return Layer::Layer1;
        default: return Layer::LayerReserved;
    }
}

// The cast works because ChannelMode is declared in the order of the header codes. A two-bit field
// cannot fail the range check.
ChannelMode CChannelMode::num2Enum(int code) {
    if (code < 0 || code > 3) rt::throwError("assert");
    return ChannelMode(code);
}

// A cast would not do here: codes 2 and 3 are swapped against the declaration order, where
// CCIT_J17 is 2 and InvalidEmphasis is 3.
Emphasis CEmphasis::num2Enum(int code) {
    switch (code) {
        case 0: return Emphasis::NoEmphasis;
        case 1: return Emphasis::Ms50_15;
        case 2: return Emphasis::InvalidEmphasis;
        case 3: return Emphasis::CCIT_J17;
        default: rt::throwError("assert");
    }
}

}  // namespace format::mp3
