// MP3 frame scanning: frame sync, header fields, frame data; the end of input ends the frame list.
#include "format/mp3/Reader.h"

#include "format/mp3/Constants.h"
#include "format/mp3/Tools.h"
#include "rt/Error.h"

namespace format::mp3 {

// The bit reader draws from the same input object, so byte reads and bit reads move one shared
// cursor. The CRC and the tag's version bytes depend on the big-endian setting.
void Reader::construct(rt::Ref<tools::BytesInput> input) {
    i = std::move(input);
    i->bigEndian = true;
    bits = rt::create<tools::BitsInput>(i);
}

// Meant for one call per reader, as the counters and the cursor are not reset. The frames must be
// read first, because that scan fills the other three fields.
MP3 Reader::read() {
    MP3 m;
    m.frames = readFrames();
    m.sampleCount = samples;
    m.sampleSize = sampleSize;
    m.id3v2 = id3v2;
    return m;
}

// Only seekFrame ends the loop. A frame that readFrame refuses is dropped, and the scan goes on
// from wherever the cursor then stands.
std::vector<MP3Frame> Reader::readFrames() {
    std::vector<MP3Frame> frames;
    while (seekFrame() == FrameType::FT_MP3) {
        if (auto f = readFrame()) frames.push_back(std::move(*f));
    }
    return frames;
}

// Looks for eleven set bits: a 0xFF byte, then three ones at the top of the next byte. On success
// the other five bits of that byte stay buffered for readFrameHeader. With FF FB they are 11011:
// version code 3, layer code 1, no CRC.
FrameType Reader::seekFrame() {
    try {
        while (true) {
            bool first = !anyRead;
            anyRead = true;
            int b = i->readByte();
            // If the match breaks off, b holds the last byte read, and that byte still goes
            // through the sync test below.
            if (first && b == 'I') {
                b = i->readByte();
                if (b == 'D') {
                    b = i->readByte();
                    if (b == '3') {
                        skipID3v2();
                        continue;
                    }
                }
            }
            if (b != 0xFF) continue;
            // A failed sync test leaves five old bits in the buffer, which would otherwise be
            // taken for the start of the next byte.
            bits->nbits = 0;
            bits->bits = 0;
            if (bits->readBits(3) == 7) return FrameType::FT_MP3;
        }
    } catch (const rt::Error& e) {
        if (tools::BytesInput::isEof(e)) return FrameType::FT_NONE;
        throw;
    }
}

void Reader::skipID3v2() {
    ID3v2 tag;
    tag.versionBytes = i->readUInt16();
    tag.flagByte = i->readByte();
    int size = 0;
    // The size has seven bits per byte, highest group first: 00 00 02 01 is 2 * 128 + 1 = 257.
    for (int k = 0; k < 4; k++) size = (size << 7) | (i->readByte() & 0x7F);
    tag.data = i->read(size);
    id3v2 = std::move(tag);
}

std::optional<MP3Header> Reader::readFrameHeader() {
    int version = bits->readBits(2);
    int layer = bits->readBits(2);
    bool protection = bits->readBit();
    // Leaves before the third header byte is read, so that byte can still start a sync.
    if (version == MPEG::Reserved || layer == CLayer::LReserved) return std::nullopt;
    Bitrate bitrate = Tools::getBitrate(version, layer, bits->readBits(4));
    SamplingRate rate = Tools::getSamplingRate(version, bits->readBits(2));
    bool padded = bits->readBit();
    bool priv = bits->readBit();
    // A free-format frame is refused too, since its size cannot be worked out from the header.
    if (bitrate == Bitrate::BR_Bad || bitrate == Bitrate::BR_Free || rate == SamplingRate::SR_Bad) return std::nullopt;
    MP3Header h;
    h.version = MPEG::num2Enum(version);
    h.layer = CLayer::num2Enum(layer);
    h.hasCrc = !protection;
    h.bitrate = bitrate;
    h.samplingRate = rate;
    h.isPadded = padded;
    h.privateBit = priv;
    h.channelMode = CChannelMode::num2Enum(bits->readBits(2));
    h.isIntensityStereo = bits->readBit();
    h.isMSStereo = bits->readBit();
    h.isCopyrighted = bits->readBit();
    h.isOriginal = bits->readBit();
    h.emphasis = CEmphasis::num2Enum(bits->readBits(2));
    // The header's 32 bits are used up here and the bit buffer is empty, so the CRC can be read
    // directly from the byte input.
    if (h.hasCrc) h.crc16 = i->readUInt16();
    return h;
}

std::optional<MP3Frame> Reader::readFrame() {
    try {
        auto h = readFrameHeader();
        if (!h || Tools::isInvalidFrameHeader(*h)) return std::nullopt;
        int size = Tools::getSampleDataSizeHdr(*h);
        MP3Frame f{*h, i->read(size)};
        // Counted only after the data was read, so a cut-off frame adds nothing. That failed read
        // moves no cursor, and the scan resumes right after the header.
        samples += Tools::getSampleCountHdr(*h);
        sampleSize += f.data->length();
        return f;
    } catch (const rt::Error& e) {
        if (tools::BytesInput::isEof(e)) return std::nullopt;
        throw;
    }
}

}  // namespace format::mp3
