// Frame header helpers of the MP3 reader.
#include "format/mp3/Tools.h"

#include "format/mp3/Constants.h"

namespace format::mp3 {

Bitrate Tools::getBitrate(int version, int layer, int index) {
    if (version == MPEG::Reserved || layer == CLayer::LReserved) return Bitrate::BR_Bad;
    if (version < 0 || version > 3 || layer < 0 || layer > 3 || index < 0 || index > 15) return Bitrate::BR_Bad;
    // Version codes 0 and 2, MPEG-2.5 and MPEG-2, share the second table.
    return (version == 3 ? MPEG::V1_Bitrates : MPEG::V2_Bitrates)[layer][index];
}

// The reserved version code 1 needs no test of its own, as its row holds only SR_Bad.
SamplingRate Tools::getSamplingRate(int version, int index) {
    if (version < 0 || version > 3 || index < 0 || index > 3) return SamplingRate::SR_Bad;
    return MPEG::SamplingRates[version][index];
}

bool Tools::isInvalidFrameHeader(const MP3Header& h) {
    return h.version == MPEGVersion::MPEG_Reserved || h.layer == Layer::LayerReserved ||
           h.bitrate == Bitrate::BR_Bad || h.bitrate == Bitrate::BR_Free || h.samplingRate == SamplingRate::SR_Bad;
}

int Tools::getSampleCountHdr(const MP3Header& h) { return getSampleCount(MPEG::enum2Num(h.version)); }

// Turns the enumerators back into codes and plain numbers. The header should have passed
// isInvalidFrameHeader, because a bad rate becomes -1 here.
int Tools::getSampleDataSizeHdr(const MP3Header& h) {
    return getSampleDataSize(MPEG::enum2Num(h.version), MPEG::bitrateEnum2Num(h.bitrate),
                             MPEG::srEnum2Num(h.samplingRate), h.isPadded, h.hasCrc);
}

int Tools::getSampleCount(int version) { return version == 3 ? 1152 : 576; }

// Bytes left to read after the header and CRC. For version code 3, 128 kbps and 44100 Hz, 128 *
// 144000 / 44100 rounds down to 417, and less the 4 header bytes that is 413; padding makes it
// 414.
int Tools::getSampleDataSize(int version, int bitrate, int samplingRate, bool isPadded, bool hasCrc) {
    int size = samplingRate == 0 ? 0 : bitrate * (version == 3 ? 144000 : 72000) / samplingRate;
    if (isPadded) size++;
    size -= 4;
    if (hasCrc) size -= 2;
    return size;
}

}  // namespace format::mp3
