// The tree a GIF file reads into: logical screen, global colour table, and the blocks (frames with
// their decoded palette indices, extensions). Colour tables are 3 bytes (red, green, blue) per colour.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "rt/String.h"

namespace format::gif {

using ByteList = std::vector<uint8_t>;

struct Version {
    enum Kind { GIF87a, GIF89a, Unknown };
    Kind kind = Unknown;
    rt::String text;  // the three version characters, kept for Unknown
};

struct LogicalScreenDescriptor {
    int width = 0;
    int height = 0;
    bool hasGlobalColorTable = false;
    int colorResolution = 0;
    bool sorted = false;
    int globalColorTableSize = 0;  // number of colours, 2 to 256
    int backgroundColorIndex = 0;
    double pixelAspectRatio = 1.0;
};

struct Frame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool localColorTable = false;
    bool interlaced = false;
    bool sorted = false;
    int localColorTableSize = 0;
    ByteList pixels;                        // one colour index per pixel, rows top to bottom
    std::optional<ByteList> colorTable;     // the local colour table
};

struct DisposalMethod {
    enum Kind { UNSPECIFIED, NO_ACTION, FILL_BACKGROUND, RENDER_PREVIOUS, UNDEFINED };
    Kind kind = UNSPECIFIED;
    int value = 0;  // the raw 3-bit value, for UNDEFINED (4 to 7)
};

struct GraphicControl {
    DisposalMethod disposalMethod;
    bool userInput = false;
    bool hasTransparentColor = false;
    int delay = 0;  // hundredths of a second
    int transparentIndex = 0;
};

struct PlainText {
    int textGridX = 0, textGridY = 0, textGridWidth = 0, textGridHeight = 0;
    int charCellWidth = 0, charCellHeight = 0;
    int textForegroundColorIndex = 0, textBackgroundColorIndex = 0;
    rt::String text;
};

struct NetscapeLooping {
    int loops = 0;
};
struct AppUnknown {
    rt::String name;
    rt::String version;
    ByteList data;
};
using ApplicationExtension = std::variant<NetscapeLooping, AppUnknown>;

struct Comment {
    rt::String text;
};
struct UnknownExtension {
    int label = 0;
    ByteList data;
};
using Extension = std::variant<GraphicControl, Comment, PlainText, ApplicationExtension, UnknownExtension>;

struct EndOfFile {};
using Block = std::variant<Frame, Extension, EndOfFile>;

struct Data {
    Version version;
    LogicalScreenDescriptor logicalScreenDescriptor;
    std::optional<ByteList> globalColorTable;
    std::vector<Block> blocks;  // the last one is EndOfFile
};

}  // namespace format::gif
