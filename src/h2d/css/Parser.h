// The style language of the styled widgets: a small subset of web style sheets. Reads a sheet into
// rules (selector chains with their styles), a declaration list into one style, and selector
// lists for queries. Every failure throws its message followed by " (line L, column C)".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "h2d/css/CssClass.h"
#include "h2d/css/Style.h"

namespace h2d::css {

struct Token {
    enum class Kind : uint8_t {
        TIdent, TString, TInt, TFloat, TDblDot, TSharp, TPOpen, TPClose, TExclam, TComma,
        TEof, TPercent, TSemicolon, TBrOpen, TBrClose, TDot, TSpaces, TSlash, TStar,
    };
    Kind kind = Kind::TEof;
    rt::String s;  // TIdent, TString
    int32_t i = 0;  // TInt
    double f = 0;   // TFloat
    int pos = 0;    // where it starts in the text

    // Its constructor name, with its value in parentheses: "TIdent(px)", "TSemicolon".
    rt::String toString() const;
};

// A declaration's value.
struct Value {
    enum class Kind : uint8_t { VIdent, VString, VUnit, VFloat, VInt, VHex, VList, VGroup, VCall, VLabel, VSlash };
    Kind kind = Kind::VSlash;
    rt::String str;  // VIdent, VString, VHex (the digits), VUnit (the unit), VCall (the name), VLabel (the label)
    double num = 0;  // VUnit, VFloat
    int32_t i = 0;   // VInt
    std::vector<Value> items;  // VList, VGroup, VCall (the arguments), VLabel (the labelled value)

    static Value make(Kind k, rt::String s = rt::String()) {
        Value v;
        v.kind = k;
        v.str = std::move(s);
        return v;
    }
};

struct Unit {
    enum class Kind : uint8_t { Pix, Percent, EM };
    Kind kind = Kind::Pix;
    double value = 0;  // Percent: a fraction (50% is 0.5)
};

// One selector of a sheet with the style of its block; `imp` for the block's important declarations.
struct RuleRecord {
    rt::Ref<CssClass> c;
    rt::Ref<Style> s;
    bool imp = false;
};

class Parser {
public:
    rt::String css;
    rt::Ref<Style> s;
    rt::Ref<Style> simp;
    int pos = 0;
    bool spacesTokens = false;
    std::vector<Token> tokens;  // pushed back, read again last first

    // Reads a declaration list into `style`. Declarations marked important go into `style` too:
    // a single style has no lower layer for them to outrank.
    void parse(const rt::String& text, const rt::Ref<Style>& style);
    // The rule records of a sheet in text order: for each block, its selectors with the block's
    // style, then, when it has important declarations, its selectors again with those.
    std::vector<RuleRecord> parseRules(const rt::String& text);
    // A selector list that must make up the whole text.
    std::vector<rt::Ref<CssClass>> parseClasses(const rt::String& text);

    // One declaration: true when accepted, false when the property refuses the value; throws for
    // an unknown property.
    bool applyStyle(const rt::String& name, const Value& v, Style& s);
    static rt::String valueStr(const Value& v);

    // Value converters: nothing when the value does not fit.
    static std::optional<double> getVal(const Value& v);
    static std::optional<Unit> getUnit(const Value& v);
    static std::optional<uint32_t> getCol(const Value& v);
    static std::optional<uint32_t> getColAlpha(const Value& v);
    static std::optional<FillStyle> getFill(const Value& v);
    static rt::String getIdent(const Value& v);     // null when not an identifier
    static rt::String getFontName(const Value& v);  // null when not a font name
    // The pixels of `url(res://path)` (through the resource loader) or of a PNG data URL.
    static rt::Ref<hxd::Pixels> getImage(const Value& v);
    // Each value in turn goes to the first unused property of `names` that accepts it.
    bool applyComposite(std::initializer_list<const char*> names, const Value& v, Style& s);

private:
    char16_t next();
    Token readToken();
    Token token(Token::Kind k, int start) const;
    void push(Token t) { tokens.push_back(std::move(t)); }
    bool isToken(Token::Kind k);
    void expect(Token::Kind k);
    [[noreturn]] void unexpected(const Token& t) const;
    [[noreturn]] void fail(const rt::String& message, int at) const;
    rt::String readIdent();
    void begin(const rt::String& text);
    void parseStyle(Token::Kind end);
    std::vector<rt::Ref<CssClass>> readClasses();
    rt::Ref<CssClass> readClass(rt::Ref<CssClass> parent);
    std::optional<Value> readValue(bool optional);
    Value readValueUnit(const Token& number);
    Value readValueNext(Value v);
    rt::String readUrl();
    std::u16string_view src_;
    int declPos_ = -1;           // the declaration being applied, for messages
    bool inRules_ = false;       // important declarations go to `simp`
    bool isSpace(char16_t c) const { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
};

}  // namespace h2d::css
