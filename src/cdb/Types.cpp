/*
 * Unpacks layer texts through `Lz4Reader` into one value per cell, and finds layers and tilesets
 * by walking the properties by member name.
 */
#include "cdb/Types.h"

#include "cdb/Lz4Reader.h"
#include "cdb/Parser.h"

namespace cdb::Types {

std::vector<int> decodeTileLayer(const rt::String& text) {
    auto b = Lz4Reader::decodeString(text);
    std::vector<int> out(size_t(b->length() / 2));
    // The low byte comes first: bytes 44 and 1 give 44 + 256 = 300.
    for (size_t i = 0; i < out.size(); i++) out[i] = b->data[2 * i] | (b->data[2 * i + 1] << 8);
    return out;
}

std::vector<rt::Value> decodeLayer(const rt::String& text, const std::vector<rt::Value>& values) {
    auto b = Lz4Reader::decodeString(text);
    std::vector<rt::Value> out;
    out.reserve(b->data.size());
    // With three values, byte 2 gives the last one and byte 3 gives null, so the result keeps one
    // entry per cell.
    for (uint8_t v : b->data) out.push_back(v < values.size() ? values[v] : rt::Value());
    return out;
}

rt::Value getLayer(const rt::Value& levelProps, const rt::String& name) {
    if (levelProps.isNull()) return rt::Value();
    auto layers = member(levelProps, "layers").as<rt::Array>();
    if (!layers) return rt::Value();
    for (auto& l : layers->items)
        if (member(l, "l").asString() == name) return member(l, "p");
    return rt::Value();
}

rt::Value getTileset(const rt::Value& levelProps, const Index& index, const rt::String& name) {
    rt::Value tileSets = member(member(member(index.sheet, "props"), "level"), "tileSets");
    return member(tileSets, name);
}

}  // namespace cdb::Types
