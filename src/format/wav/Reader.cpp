// WAV reading: "RIFF", "WAVE", optional JUNK/bext chunks, "fmt ", other chunks, "data".
#include "format/wav/Reader.h"

#include "rt/Error.h"
#include "rt/Reflect.h"

QV_ENUM_IMPL(format::wav::WAVEFormat, "format.wav.WAVEFormat", WF_PCM);

namespace format::wav {

void Reader::construct(rt::Ref<tools::BytesInput> input) {
    i = std::move(input);
    i->bigEndian = false;
}

// A file that ends before its data chunk fails with the input's "Eof".
WAVE Reader::read() {
    if (i->readString(4) != "RIFF") rt::throwError("RIFF header expected");
    i->readInt32();
    if (i->readString(4) != "WAVE") rt::throwError("WAVE signature not found");
    while (true) {
        rt::String id = i->readString(4);
        if (id == "fmt ") break;
        if (id == "JUNK" || id == "bext") {
            int32_t size = i->readInt32();
            i->skip(size);  // a negative or too large size is the end of input
            continue;
        }
        rt::throwError(rt::Value(rt::String("unsupported wave chunk ") + id));
    }
    int32_t fmtSize = i->readInt32();
    // A fmt chunk shorter than its 16 fixed bytes would read the next chunk as format fields.
    if (fmtSize < 16) rt::throwError("Invalid WAV fmt chunk size");
    int tag = i->readUInt16();
    if (tag != 1 && tag != 3) rt::throwError("only PCM (uncompressed) WAV files are supported");
    WAVE w;
    w.header.format = WAVEFormat::WF_PCM;
    w.header.channels = i->readUInt16();
    w.header.samplingRate = i->readInt32();
    w.header.byteRate = i->readInt32();
    w.header.blockAlign = i->readUInt16();
    w.header.bitsPerSample = i->readUInt16();
    if (fmtSize > 16) i->skip(fmtSize - 16);
    while (true) {
        rt::String id = i->readString(4);
        if (id == "data") break;
        i->skip(i->readInt32());
    }
    int32_t size = i->readInt32();
    w.data = i->readAll();
    // A size above 2^31 reads as negative: like any size past the end, it keeps all that remains.
    if (size >= 0 && size < w.data->length()) w.data = w.data->sub(0, size);
    return w;
}

}  // namespace format::wav
