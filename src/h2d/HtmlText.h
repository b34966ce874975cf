// A text whose string is a small XML markup: line breaks (br), colour, opacity and font changes
// (font), inline images (img) and entities, wrapped so that a word stays with the images and runs
// glued to it. Each layout is two walks over the parsed markup: one measures, one places.
#pragma once

#include <string>
#include <vector>

#include "h2d/Text.h"

namespace pugi {
class xml_node;  // <pugixml.hpp>, included by the source
}
namespace h3d::shader {
class ColorMatrix;
}

namespace h2d {

class HtmlText : public Text {
    QV_CLASS(HtmlText, Text)
public:
    // Children made by the layout: inline images and glyph groups of other font faces.
    std::vector<rt::Ref<Sprite>> elements;
    int xPos = 0, yPos = 0;  // the pen during layout (line top)
    int xMax = 0;            // the widest finished line
    int sizePos = 0;         // the next entry of the size list
    rt::Ref<h3d::shader::ColorMatrix> dropMatrix;
    // An image's src to a tile (null: a magenta square in its place); a font face to a font.
    rt::Callback<rt::Ref<Tile>(rt::String)> loadImage;
    rt::Callback<rt::Ref<Font>(rt::String)> loadFont;

    void construct(rt::Ref<Font> font, const rt::Ref<Sprite>& parent = nullptr);
    HtmlText();
    ~HtmlText() override;

    void set_text(const rt::String& s) override;
    // Glyph colours are fixed at layout: a new colour lays the text out again.
    void set_textColor(int c) override;
    // Runs of blanks, tabs and line ends become one space; the entities lt, gt, nbsp and amp
    // (in any case) become their characters; other entities stay as written.
    static std::u16string htmlToText(std::u16string_view s);
    // The width from sizePos up to and including the next break opportunity.
    int remainingSize(const std::vector<int>& sizes) const;
    // The markup is parsed and laid out; the alignment flag and line list are not used.
    void initGlyphs(std::u16string_view text, bool rebuild = true, bool handleAlign = true,
                    std::vector<int>* lines = nullptr) override;
    void draw(RenderContext& ctx) override;
    void getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) override;

private:
    struct Pen;
    void buildSizes(const pugi::xml_node& e, Font* font, std::vector<int>& sizes);
    void addNode(const pugi::xml_node& e, Font* font, bool rebuild, std::vector<int>& sizes, Pen& pen);
    void nextLine(const Font& font);
    void clearElements();
};

}  // namespace h2d
