// Bitmap fonts baked with FreeType from TrueType faces: an XML font description and its PNG
// atlas per font, holding every character of the packed texts and printable ASCII.
#pragma once

#include <filesystem>
#include <set>
#include <vector>

namespace samplegen {

// The characters of the texts a pack carries (XML, CSV, database, scripts and other text files
// under the given folders), with printable ASCII.
std::set<char32_t> packedCharacters(const std::vector<std::filesystem::path>& folders);
// Characters that a font may lack when its face has no glyph for them (ideographs and the rest
// of the East Asian blocks and beyond: the faces used here draw no such scripts).
bool mayBeMissing(char32_t c);

// samples/content/fonts/*.fonts: one line per font, "NAME FACE SIZE mono|smooth [autohint]". The fonts
// are written as extra/font/NAME.fnt and extra/font/NAME.png under outDir; their characters are
// those of outDir and samples/res (so this runs after everything else is written).
void makeFonts(const std::filesystem::path& samplesDir, const std::filesystem::path& outDir);

}  // namespace samplegen
