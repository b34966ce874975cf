// A string drawn with a bitmap font: glyph quads laid out into a hidden tile group, wrapped at a
// maximum width, aligned, with kerning and letter and line spacing, optionally drawn twice for a
// drop shadow. Glyphs are built while the text is in a scene; sizes can be measured any time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "h2d/Drawable.h"
#include "h2d/Font.h"
#include "h2d/TileGroup.h"

namespace h2d {

enum class Align { Left, Right, Center, MultilineRight, MultilineCenter };

class Text : public Drawable {
    QV_CLASS(Text, Drawable)
public:
    struct DropShadow {
        double dx = 0, dy = 0;
        int color = 0;
        double alpha = 1;
    };

    rt::Ref<Font> font;
    rt::String text;
    int textColor = 0;
    std::optional<double> maxWidth;
    std::optional<DropShadow> dropShadow;
    Align textAlign = Align::Left;
    int letterSpacing = 0;
    int lineSpacing = 0;
    rt::Ref<TileGroup> glyphs;
    bool calcDone = false;
    int calcXMin = 0, calcYMin = 0, calcWidth = 0, calcHeight = 0, calcSizeHeight = 0;
    double constraintWidth = 0;
    double realMaxWidth = 0;  // negative: no wrapping

    void construct(rt::Ref<Font> font, const rt::Ref<Sprite>& parent = nullptr);

    virtual void set_font(rt::Ref<Font> f);
    // Null shows "null".
    virtual void set_text(const rt::String& s);
    void set_textAlign(Align a);
    void set_letterSpacing(int v);
    void set_lineSpacing(int v);
    virtual void set_textColor(int c);
    void set_maxWidth(std::optional<double> w);
    void setConstraintWidth(double w);
    int get_textWidth();
    int get_textHeight();
    // The width s would take with this text's settings; the current layout is left alone.
    int calcTextWidth(const rt::String& s);
    // The text with line breaks inserted where it wraps.
    std::u16string splitText(std::u16string_view text, int leftMargin = 0, int afterData = 0) const;
    // Lays text out: glyphs when rebuild, measurements always; line end positions into lines.
    virtual void initGlyphs(std::u16string_view text, bool rebuild = true, bool handleAlign = true,
                            std::vector<int>* lines = nullptr);

    void onAdd() override;
    void draw(RenderContext& ctx) override;
    void getBoundsRec(Sprite* relativeTo, col::Bounds& out, bool forSize) override;

protected:
    void rebuild();
    void updateConstraint();
};

}  // namespace h2d

QV_ENUM(h2d::Align)
