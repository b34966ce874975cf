// MP3 records: the frames with their decoded headers, the sample counts and the skipped ID3v2 tag.
#pragma once

#include <optional>
#include <vector>

#include "rt/Bytes.h"
#include "rt/ClassDecl.h"

namespace format::mp3 {

// These positions are not the header codes: MPEG_V1 is 0 here but 3 in the header, so convert with
// MPEG::num2Enum and MPEG::enum2Num.
enum class MPEGVersion { MPEG_V1, MPEG_V2, MPEG_V25, MPEG_Reserved };
enum class Layer { LayerReserved, Layer3, Layer2, Layer1 };
// CChannelMode::num2Enum casts the header code straight to this type, so the order is fixed.
enum class ChannelMode { Stereo, JointStereo, DualChannel, Mono };
enum class Emphasis { NoEmphasis, Ms50_15, CCIT_J17, InvalidEmphasis };
enum class FrameType { FT_MP3, FT_NONE };
// The position indexes the table in MPEG::srEnum2Num; SR_Bad must stay last.
enum class SamplingRate { SR_8000, SR_11025, SR_12000, SR_22050, SR_24000, SR_32000, SR_44100, SR_48000, SR_Bad };
enum class Bitrate {
    BR_8, BR_16, BR_24, BR_32, BR_40, BR_48, BR_56, BR_64, BR_80, BR_96, BR_112, BR_128, BR_144,
    BR_160, BR_176, BR_192, BR_224, BR_256, BR_288, BR_320, BR_352, BR_384, BR_416, BR_448, BR_Free, BR_Bad,
};

struct MP3Header {
    MPEGVersion version = MPEGVersion::MPEG_V1;
    Layer layer = Layer::LayerReserved;
    // The inverse of the header's protection bit, which is 0 when a CRC follows.
    bool hasCrc = false;
    // Stays 0 when hasCrc is false.
    int crc16 = 0;
    Bitrate bitrate = Bitrate::BR_Bad;
    SamplingRate samplingRate = SamplingRate::SR_Bad;
    bool isPadded = false;
    bool privateBit = false;
    ChannelMode channelMode = ChannelMode::Stereo;
    bool isIntensityStereo = false;
    bool isMSStereo = false;
    bool isCopyrighted = false;
    bool isOriginal = false;
    Emphasis emphasis = Emphasis::NoEmphasis;
};

struct MP3Frame {
    MP3Header header;
    // The bytes after the header and the optional CRC, neither of which is included.
    rt::Ref<rt::Bytes> data;
};

struct ID3v2 {
    int versionBytes = 0;
    int flagByte = 0;
    rt::Ref<rt::Bytes> data;
};

struct MP3 {
    std::vector<MP3Frame> frames;
    int sampleCount = 0;
    // Total length in bytes of the data of all kept frames.
    int sampleSize = 0;
    std::optional<ID3v2> id3v2;
};

}  // namespace format::mp3

QV_ENUM(format::mp3::MPEGVersion)
QV_ENUM(format::mp3::Layer)
QV_ENUM(format::mp3::ChannelMode)
QV_ENUM(format::mp3::Emphasis)
QV_ENUM(format::mp3::FrameType)
QV_ENUM(format::mp3::SamplingRate)
QV_ENUM(format::mp3::Bitrate)
