// The style language of the styled widgets: declarations into styles, malformed text with its
// message and position, selectors, rule priorities and the cascade, the default sheet, and the
// colour conversions of the colour picker.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "h2d/comp/ColorPicker.h"
#include "h2d/comp/Context.h"
#include "h2d/css/Engine.h"
#include "h2d/css/Fill.h"
#include "h2d/css/Parser.h"
#include "hxd/Pixels.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "image_fixtures.h"
#include "res_fixtures.h"
#include "rt/Error.h"

namespace css_test {

using h2d::css::FillStyle;
using h2d::css::Style;

// The eight digits include the alpha byte, so a colour stored without alpha shows up as 00 in
// front, as in "00aabbcc".
std::string hex(uint32_t c) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x", c);
    return b;
}
// Going through rt::Value prints whole numbers without a fraction, so 3.0 reads "3" and 1.5 reads
// "1.5". std::to_string would give "3.000000", and the expected strings would no longer match.
std::string num(double v) { return rt::Value(v).toString().utf8(); }
std::string fill(const FillStyle& f) {
    switch (f.kind) {
        case FillStyle::Kind::Transparent: return "Transparent";
        case FillStyle::Kind::Color: return "Color(" + hex(f.a) + ")";
        case FillStyle::Kind::Gradient: return "Gradient(" + hex(f.a) + "," + hex(f.b) + "," + hex(f.c) + "," + hex(f.d) + ")";
    }
    // Reached only when kind holds none of the three values above.
    return "?";
}

// The properties a style sets, in declaration order: "name=value" separated by spaces.
std::string describe(const Style& s) {
    std::string out;
    // Puts a space in front of every entry but the first. The helpers below call it only for
    // values that are set, so a property left alone is absent from the text while one set to 0 or
    // false is shown.
    auto add = [&](const char* n, const std::string& v) { out += (out.empty() ? "" : " ") + std::string(n) + "=" + v; };
    auto d = [&](const char* n, const std::optional<double>& v) { if (v) add(n, num(*v)); };
    auto c = [&](const char* n, const std::optional<uint32_t>& v) { if (v) add(n, hex(*v)); };
    auto f = [&](const char* n, const std::optional<FillStyle>& v) { if (v) add(n, fill(*v)); };
    auto b = [&](const char* n, const std::optional<bool>& v) { if (v) add(n, *v ? "true" : "false"); };
    // Generic because the enumerations have different types. It prints the number behind the
    // value, so the expected strings depend on the order of the enumerators: "layout: dock" reads
    // "layout=3".
    auto e = [&](const char* n, const auto& v) { if (v) add(n, std::to_string(int(*v))); };
    // The font name is a string and not an optional, so null is what marks it as unset.
    if (!s.fontName.isNull()) add("fontName", s.fontName.utf8());
    // The order of these calls fixes the order in the expected strings, whatever the order in the
    // parsed text: "spacing: 4 6; offset: -1 2" lists the offsets first.
    d("fontSize", s.fontSize);
    c("color", s.color);
    f("backgroundColor", s.backgroundColor);
    d("borderRadius", s.borderRadius);
    d("borderSize", s.borderSize);
    f("borderColor", s.borderColor);
    d("paddingTop", s.paddingTop);
    d("paddingLeft", s.paddingLeft);
    d("paddingRight", s.paddingRight);
    d("paddingBottom", s.paddingBottom);
    d("width", s.width);
    d("height", s.height);
    b("autoWidth", s.autoWidth);
    b("autoHeight", s.autoHeight);
    d("offsetX", s.offsetX);
    d("offsetY", s.offsetY);
    e("layout", s.layout);
    d("horizontalSpacing", s.horizontalSpacing);
    d("verticalSpacing", s.verticalSpacing);
    d("marginTop", s.marginTop);
    d("marginLeft", s.marginLeft);
    d("marginRight", s.marginRight);
    d("marginBottom", s.marginBottom);
    d("increment", s.increment);
    d("maxIncrement", s.maxIncrement);
    f("tickColor", s.tickColor);
    d("tickSpacing", s.tickSpacing);
    e("dock", s.dock);
    c("cursorColor", s.cursorColor);
    c("selectionColor", s.selectionColor);
    b("overflowHidden", s.overflowHidden);
    b("positionAbsolute", s.positionAbsolute);
    // An icon is shown by its size alone, so two icons of equal size look the same to these tests.
    if (s.icon) add("icon", std::to_string(s.icon->width) + "x" + std::to_string(s.icon->height));
    c("iconColor", s.iconColor);
    d("iconLeft", s.iconLeft);
    d("iconTop", s.iconTop);
    e("textAlign", s.textAlign);
    b("display", s.display);
    return out;
}

// Starts from an empty style, so the result shows just what the text declares. Errors from the
// parser pass through to the caller, which lets failure() wrap this call.
std::string parsed(const char* text) {
    auto s = rt::create<Style>();
    h2d::css::Parser().parse(rt::String(text), s);
    return describe(*s);
}

// Catches rt::Error alone; an exception of another type leaves the function and fails the test.
// When f returns normally the answer is "(no error)", which equals none of the expected messages
// and so shows up as a mismatch.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::Error& e) {
        return e.message().utf8();
    }
    return "(no error)";
}

// Standard Base64 with its padding.
std::string base64(const std::vector<uint8_t>& b) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < b.size(); i += 3) {
        // Packs up to three bytes into 24 bits, with zeros for those past the end. The single byte
        // 0x4D gives 0x4D0000, whose first two groups of six bits are 19 and 16, hence "TQ" and
        // then two padding signs.
        uint32_t v = uint32_t(b[i]) << 16 | (i + 1 < b.size() ? uint32_t(b[i + 1]) << 8 : 0) | (i + 2 < b.size() ? b[i + 2] : 0);
        out += a[v >> 18 & 63];
        out += a[v >> 12 & 63];
        out += i + 1 < b.size() ? a[v >> 6 & 63] : '=';
        out += i + 2 < b.size() ? a[v & 63] : '=';
    }
    return out;
}

TEST(CssDeclarations, PropertiesStoreWhatTheirValuesSay) {
    struct Case {
        const char* text;
        // The expected text pins some uneven rules. One point is 4/3 of a pixel, so 12pt is 16.
        // One "spacing" value sets the vertical spacing alone, and a second one sets the
        // horizontal. "width: auto" removes an earlier width, while an explicit height after
        // "height: auto" leaves autoHeight set. A font size in percent is accepted and sets
        // nothing.
        const char* style;
    } cases[] = {
        {"color: #abc", "color=00aabbcc"},
        {"icon-color: #abc", "iconColor=ffaabbcc"},
        {"color: #A0b1C2; cursor-color: grey; selection-color: #000", "color=00a0b1c2 cursorColor=ff808080 selectionColor=ff000000"},
        {"background-color: rgba(0, 0, 0, 0.8)", "backgroundColor=Color(cc000000)"},
        {"background-color: rgba(255, 0, 0, 0)", "backgroundColor=Color(01ff0000)"},
        {"background-color: rgba(300, -4, 12.9, 2)", "backgroundColor=Color(ffff000c)"},
        {"background: transparent", "backgroundColor=Transparent"},
        {"tick-color: gradient(red, #00ff00, blue, rgba(1,2,3,0.5))", "tickColor=Gradient(ffff0000,ff00ff00,ff0000ff,7f010203)"},
        {"border: none", "borderSize=0 borderColor=Transparent"},
        {"border : 1px solid gradient(#A0A0A0,#909090,#707070,#606060);",
         "borderSize=1 borderColor=Gradient(ffa0a0a0,ff909090,ff707070,ff606060)"},
        {"border: white 2px", "borderSize=2 borderColor=Color(ffffffff)"},
        {"margin: 7px 5px", "marginTop=7 marginLeft=5 marginRight=5 marginBottom=7"},
        {"padding: 3; padding-left: 1.5px", "paddingTop=3 paddingLeft=1.5 paddingRight=3 paddingBottom=3"},
        {"font-size: 12pt", "fontSize=16"},
        {"font-size: 50%", ""},
        {"font-family: Times New Roman; font-size: 9", "fontName=Times New Roman fontSize=9"},
        {"font-family: 'Arial'", "fontName=Arial"},
        {"width: 10px; width: auto", "autoWidth=true"},
        {"height: auto; height: 4px", "height=4 autoHeight=true"},
        {"spacing: 4", "verticalSpacing=4"},
        {"spacing: 4 6; offset: -1 2", "offsetX=-1 offsetY=2 horizontalSpacing=6 verticalSpacing=4"},
        {"layout: dock; dock: full; text-align: center", "layout=3 dock=4 textAlign=2"},
        {"overflow: hidden; position: absolute; display: none", "overflowHidden=true positionAbsolute=true display=false"},
        {"display: inline-block; overflow: visible", "overflowHidden=false display=true"},
        {"increment: 0.25; max-increment: 2; tick-spacing: 3px; border-radius: 4", "borderRadius=4 increment=0.25 maxIncrement=2 tickSpacing=3"},
        {"icon-left: -1px; icon-top: 3pt", "iconLeft=-1 iconTop=4"},
        // Comments end at the first star directly followed by a slash; a final ";" is optional.
        {"/* a **/ color: red /***/ ;", "color=00ff0000"},
        {"", ""},
        // A lone style has no lower layer for important declarations: they are kept, not lost.
        {"color: red !important", "color=00ff0000"},
    };
    for (auto& c : cases) EXPECT_EQ(parsed(c.text), c.style) << c.text;
}

TEST(CssDeclarations, MalformedTextFailsWithItsMessageAndPosition) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"color: #abcd", "Invalid value #abcd for css color (line 1, column 1)"},
        {"width: 1px;\n  color: #abcd", "Invalid value #abcd for css color (line 2, column 3)"},
        {"border: 0 solid", "Invalid value 0solid for css border (line 1, column 1)"},
        {"margin: 1px 2px 3px", "Invalid value 1px 2px 3px for css margin (line 1, column 1)"},
        {"layout: Dock", "Invalid value Dock for css layout (line 1, column 1)"},
        {"color: rgba(1, 2, 3)", "Invalid value rgba(1, 2, 3) for css color (line 1, column 1)"},
        {"icon: url(nothing.png)", "Invalid value url(\"nothing.png\") for css icon (line 1, column 1)"},
        {"x-y: 1", "Not implemented 'x-y' = 1 (line 1, column 1)"},
        {"Color: red", "Not implemented 'Color' = red (line 1, column 1)"},
        {"color: red;;", "Unexpected TSemicolon (line 1, column 12)"},
        {"color red", "Unexpected TIdent(red) (line 1, column 7)"},
        {"color: ;", "Unexpected TSemicolon (line 1, column 8)"},
        {"padding: 1 2 (", "Unexpected TPOpen (line 1, column 14)"},
        {"color: 'abc", "Unclosed string constant (line 1, column 8)"},
        {"color: 'a\\b'", "todo (line 1, column 10)"},
        {"color: red /* no end", "Unclosed comment (line 1, column 12)"},
        {"color: @", "Invalid char @ (line 1, column 8)"},
        {"icon: url(  'x'  y)", "Invalid char y (line 1, column 18)"},
        {"color: red !", "Unexpected TEof (line 1, column 13)"},
    };
    // The parsed text is discarded, as the message is all that counts here. A text that parses
    // without complaint gives "(no error)" and fails the comparison.
    for (auto& c : cases) EXPECT_EQ(failure([&] { parsed(c.text); }), c.message) << c.text;
}

// Spaces are tokens of their own in a selector, because they separate an ancestor from its
// descendant. That is why "a. { }" complains about TSpaces at column 3 and not about the brace.
TEST(CssSheets, MalformedSheetsFailWithTheirPosition) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"a { color: red", "Unexpected TEof (line 1, column 15)"},
        {"{ }", "Unexpected TBrOpen (line 1, column 1)"},
        {"a. { }", "Unexpected TSpaces (line 1, column 3)"},
        {"a, , b { }", "Unexpected TComma (line 1, column 4)"},
        {"a > b { }", "Invalid char > (line 1, column 3)"},
        {"a {}\nb { width: x }", "Invalid value x for css width (line 2, column 5)"},
        {"a b", "Unexpected TEof (line 1, column 4)"},
    };
    for (auto& c : cases) {
        // A new engine for each case, so that the check for empty rules below is not disturbed by
        // an earlier sheet.
        h2d::css::Engine e;
        EXPECT_EQ(failure([&] { e.addRules(rt::String(c.text)); }), c.message) << c.text;
        // A sheet is added whole or not at all: in "a {}\nb { width: x }" the first block is well
        // formed, yet its rule must not stay behind when the second one fails.
        EXPECT_TRUE(e.rules.empty()) << c.text;
    }
}

// Follows the parent links from the element outwards, so the text reads in the reverse order of
// the selector: "div.panel span" becomes "label < box.panel". Parts that are null are left out,
// and a missing element name is written as "*".
std::string chain(const h2d::css::CssClass* c) {
    std::string out;
    for (; c; c = c->parent.get()) {
        if (!out.empty()) out += " < ";
        out += c->node.isNull() ? "*" : c->node.utf8();
        if (!c->className.isNull()) out += "." + c->className.utf8();
        if (!c->id.isNull()) out += "#" + c->id.utf8();
        if (!c->pseudoClass.isNull()) out += ":" + c->pseudoClass.utf8();
    }
    return out;
}

// HTML names turn into widget names: div is a box, span a label, and h1 a label with the
// pseudo-class h1. A compound holds one class and one pseudo-class. "a.b.c" therefore keeps c, and
// "h3:hover" keeps h3. The parts print in a fixed order, so "#x.y:z" comes out as "*.y#x:z".
TEST(CssSelectors, ChainsReadFromTheElementUp) {
    struct Case {
        const char* text;
        const char* chains;  // selectors separated by " | "
    } cases[] = {
        {"div.panel span", "label < box.panel"},
        {"h1", "label:h1"},
        {"h3:hover", "label:h3"},
        {"*", "*"},
        {"a.b.c", "a.c"},
        {"#x.y:z b", "b < *.y#x:z"},
        {"  box   label , .big,x", "label < box | *.big | x"},
        {"slider button:hover", "button:hover < slider"},
    };
    for (auto& c : cases) {
        std::string got;
        for (auto& k : h2d::css::Parser().parseClasses(rt::String(c.text))) got += (got.empty() ? "" : " | ") + chain(k.get());
        EXPECT_EQ(got, c.chains) << c.text;
    }
    // parseClasses takes a selector list and nothing after it, so the brace that would open a
    // block in a sheet is an error here.
    EXPECT_EQ(failure([] { h2d::css::Parser().parseClasses(rt::String("a {")); }), "Unexpected TBrOpen (line 1, column 3)");
}

// The members of a component that the cascade reads and writes.
struct Node {
    // The string members start out null, which stands for "no id" and differs from an empty one.
    rt::String name, id;
    std::vector<rt::String> classes;
    // A plain pointer that does not keep the parent alive. The parent must outlive this node and
    // stay at its address while styles are applied.
    Node* parentComponent = nullptr;
    rt::Ref<Style> customStyle, style;
};

Node makeNode(const char* name, const char* id = nullptr, std::vector<const char*> classes = {}, Node* parent = nullptr) {
    Node n;
    n.name = rt::String(name);
    // Without an id the member stays null, since there is no text to build a string from.
    if (id) n.id = rt::String(id);
    for (auto* k : classes) n.classes.push_back(rt::String(k));
    n.parentComponent = parent;
    return n;
}

std::string colorOf(const h2d::css::Engine& e, Node& n) {
    // Replaces n.style with the result of the cascade, so callers can read the other properties
    // from the node afterwards.
    e.applyClasses(n);
    return n.style->color ? hex(*n.style->color) : "unset";
}

// The sheets use three-digit colours, so the rule that won can be read from the result: #100 gives
// 00110000 and #200 gives 00220000. "unset" means that no rule setting a colour matched the label.
TEST(CssCascade, PrioritiesThenSheetOrderDecide) {
    struct Case {
        const char* sheet;
        const char* color;  // of a label with the class big and the id i, in a box
    } cases[] = {
        // A class outranks an element name whatever their order.
        {"label { color: #100 } .big { color: #200 }", "00220000"},
        {".big { color: #200 } label { color: #100 }", "00220000"},
        // Equal priorities: the later rule wins.
        {".big { color: #200 } .big { color: #300 }", "00330000"},
        // Important before everything, then ids, classes and pseudo-classes, element names.
        {"label { color: #100 !important } #i.big:hover { color: #200 }", "00110000"},
        {"#i { color: #100 } .big:hover { color: #200 }", "00110000"},
        {"box label { color: #100 } label { color: #200 }", "00110000"},
        {"label { color: #100 } * { color: #200 }", "00110000"},
        // Descendant selectors match at any depth, and only inside.
        {"panel label { color: #100 }", "unset"},
        {"box label { color: #100 }", "00110000"},
        {"box box label { color: #100 }", "unset"},
        {".big { color: #200 } :hover { color: #300 } label.small { color: #400 }", "00330000"},
    };
    Node box = makeNode("box");
    // The row between box and label makes "box label" match a grandparent and not just the direct
    // parent. With a single box in the tree, "box box label" has nothing left for its outer part
    // and must not match.
    Node inner = makeNode("row", nullptr, {}, &box);
    // A state is stored among the classes with its colon in front, which is how ":hover" in a
    // selector finds it.
    Node label = makeNode("label", "i", {"big", ":hover"}, &inner);
    for (auto& c : cases) {
        h2d::css::Engine e;
        e.addRules(rt::String(c.sheet));
        EXPECT_EQ(colorOf(e, label), c.color) << c.sheet;
    }
    // A component's own style comes last, over important rules too.
    h2d::css::Engine e;
    // The width is there to show that the custom style is laid over the rules property by
    // property. It sets a colour and no width, so the 3 from the sheet remains.
    e.addRules(rt::String("label { color: #100 !important; width: 3 }"));
    label.customStyle = rt::create<Style>();
    label.customStyle->color = 0x00ABCDEFu;
    EXPECT_EQ(colorOf(e, label), "00abcdef");
    EXPECT_EQ(label.style->width, 3.0);
    // A fresh style every time: nothing stays from an earlier sheet.
    label.customStyle = nullptr;
    EXPECT_EQ(colorOf(*rt::create<h2d::css::Engine>(), label), "unset");
}

TEST(CssCascade, LongDescendantSelectorsOnDeepTreesStayCheap) {
    // 40 nested boxes, the innermost a label; selectors of 12 box compounds: one that fits, and
    // one that needs a panel above them all, which trying every choice of ancestors would take
    // billions of steps to refuse.
    std::vector<Node> boxes;
    // The nodes point at each other inside this vector. Without the reserved room a push_back
    // could move them and leave the parent pointers dangling.
    boxes.reserve(40);
    for (int i = 0; i < 40; i++) boxes.push_back(makeNode("box", nullptr, {}, i ? &boxes.back() : nullptr));
    Node label = makeNode("label", nullptr, {}, &boxes.back());
    std::string boxes12;
    for (int i = 0; i < 12; i++) boxes12 += "box ";
    h2d::css::Engine e;
    // The second selector names 14 elements against 13 in the first, so it would win if it
    // matched. The tree has no panel, and the colour of the first rule proves that it was refused.
    e.addRules(rt::String(boxes12 + "label { color: #100 } panel " + boxes12 + "label { color: #200 }"));
    EXPECT_EQ(colorOf(e, label), "00110000");
}

// The priority counts element names in the lowest byte, classes and pseudo-classes in the next,
// ids in the third, and adds 0x1000000 for important declarations. "#i.a:h" is 0x10000 + 0x100 +
// 0x100 = 0x10200. "*" counts nothing, and h2 is 0x101 because it stands for a label with a
// pseudo-class.
TEST(CssCascade, RulePrioritiesCountSelectorParts) {
    h2d::css::Engine e;
    e.addRules(rt::String("label {} .big {} #i.a:h {} box label, *, h2 {} x { color: red !important; width: 1 }"));
    std::vector<std::pair<int, int>> got;
    // Ids number the rules in the order they are added. A list of three selectors takes three ids,
    // and the last block takes two: 6 for its ordinary and 7 for its important declarations.
    for (auto& r : e.rules) got.emplace_back(r.id, r.priority);
    std::vector<std::pair<int, int>> want = {{0, 0x1},     {1, 0x100}, {2, 0x10200}, {3, 0x2},
                                             {4, 0},       {5, 0x101}, {6, 0x1},     {7, 0x1000001}};
    EXPECT_EQ(got, want);
    // The block's ordinary and important declarations are two styles.
    EXPECT_EQ(describe(*e.rules[6].s), "width=1");
    EXPECT_EQ(describe(*e.rules[7].s), "color=00ff0000");
    // Selectors of one block share its style.
    EXPECT_EQ(e.rules[3].s.get(), e.rules[5].s.get());
}

// b says nothing about the height, so the 50 in a stays. Its automatic width must remove the 100,
// or the style would hold a fixed and an automatic width at once.
TEST(CssStyle, AutomaticSizeClearsAnEarlierExplicitOne) {
    Style a, b;
    a.width = 100.0;
    a.height = 50.0;
    b.autoWidth = true;
    b.color = 0x123u;
    a.apply(b);
    EXPECT_EQ(describe(a), "color=00000123 height=50 autoWidth=true");
}

TEST(CssFill, QuadsOfBoxesAndBorders) {
    using h2d::css::Fill;
    using Q = h2d::css::FillQuad;
    const uint32_t k = 0xFF102030;
    const FillStyle solid = FillStyle::color(k), none = FillStyle::transparent();
    // With u running to the right and v downwards from 0 to 1, this gradient has blue 200u, green
    // 200v and red 200uv. Any expected corner can thus be worked out by hand.
    const FillStyle grad = FillStyle::gradient(0xFF000000, 0xFF0000C8, 0xFF00C800, 0xFFC8C8C8);
    struct Case {
        const char* what;
        std::function<void(std::vector<Q>&)> draw;
        // Colours are listed top left, top right, bottom left, bottom right. In the 10x4 gradient
        // border the top edge ends at v = 1/4, so its lower right corner has red 50, green 50 and
        // blue 200, which is 3232C8. The solid rounded border leaves the corners out: the top edge
        // runs from x = 3 for 20 - 2 * 3 = 14.
        std::vector<Q> quads;
    } cases[] = {
        {"solid box", [&](auto& o) { Fill::rectQuads(o, solid, 1, 2, 3, 4); }, {{1, 2, 3, 4, k, k, k, k}}},
        {"gradient box", [&](auto& o) { Fill::rectQuads(o, grad, 0, 0, 5, 5); },
         {{0, 0, 5, 5, 0xFF000000, 0xFF0000C8, 0xFF00C800, 0xFFC8C8C8}}},
        {"transparent", [&](auto& o) {
             Fill::rectQuads(o, none, 0, 0, 5, 5);
             Fill::lineQuads(o, none, 0, 0, 5, 5, 1);
         }, {}},
        {"solid border", [&](auto& o) { Fill::lineQuads(o, solid, 0, 0, 10, 4, 1); },
         {{0, 0, 10, 1, k, k, k, k}, {0, 3, 10, 1, k, k, k, k}, {0, 1, 1, 2, k, k, k, k}, {9, 1, 1, 2, k, k, k, k}}},
        {"border of size 0", [&](auto& o) { Fill::lineQuads(o, solid, 0, 0, 10, 4, 0); }, {}},
        // The border shows the colours the filled box has at the same places.
        {"gradient border", [&](auto& o) { Fill::lineQuads(o, grad, 0, 0, 10, 4, 1); },
         {{0, 0, 10, 1, 0xFF000000, 0xFF0000C8, 0xFF003200, 0xFF3232C8},
          {0, 3, 10, 1, 0xFF009600, 0xFF9696C8, 0xFF00C800, 0xFFC8C8C8},
          {0, 1, 1, 2, 0xFF003200, 0xFF053214, 0xFF009600, 0xFF0F9614},
          {9, 1, 1, 2, 0xFF2D32B4, 0xFF3232C8, 0xFF8796B4, 0xFF9696C8}}},
        {"rounded border", [&](auto& o) { Fill::roundLineQuads(o, solid, 0, 0, 20, 10, 1, 3); },
         {{3, 0, 14, 1, k, k, k, k}, {3, 9, 14, 1, k, k, k, k}, {0, 4, 1, 2, k, k, k, k}, {19, 4, 1, 2, k, k, k, k}}},
        {"rounded gradient border", [&](auto& o) { Fill::roundLineQuads(o, grad, 0, 0, 20, 10, 1, 3); }, {}},
        {"rounded border of size 0", [&](auto& o) { Fill::roundLineQuads(o, solid, 0, 0, 20, 10, 0, 3); }, {}},
        // Thicker than half the box: the colours mixed beyond the corners stay bytes (the bottom
        // edge's blue would otherwise spill into green).
        {"thick gradient border", [&](auto& o) {
             // The bottom edge starts at y = 2 - 3 = -1, which is v = -1/2. Blue would be 255 *
             // 1.5 there, so it is clamped to 255.
             Fill::lineQuads(o, FillStyle::gradient(0xFF0000FF, 0xFF0000FF, 0xFF000000, 0xFF000000), 0, 0, 2, 2, 3);
             o = {o[1]};
         }, {{0, -1, 2, 3, 0xFF0000FF, 0xFF0000FF, 0xFF000000, 0xFF000000}}},
    };
    for (auto& c : cases) {
        std::vector<Q> got;
        c.draw(got);
        // Stops the test when the counts differ, because the loop below indexes both lists by the
        // same i.
        ASSERT_EQ(got.size(), c.quads.size()) << c.what;
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_EQ(got[i], c.quads[i]) << c.what << " #" << i << ": " << got[i].x << "," << got[i].y << " " << got[i].w << "x"
                                          << got[i].h << " " << hex(got[i].topLeft) << " " << hex(got[i].topRight) << " "
                                          << hex(got[i].bottomLeft) << " " << hex(got[i].bottomRight);
    }
}

TEST(CssIcons, DataUrlsDecodeWhateverTheirPadding) {
    // PNG files whose Base64 ends with "=", "==" and no padding.
    std::set<size_t> seen;
    // The padding depends on the file size modulo 3: 0 needs none, 1 needs two signs and 2 needs
    // one. Widths are tried until each remainder has turned up, and the check after the loop fails
    // if twelve widths were not enough.
    for (int w = 1; w <= 12 && seen.size() < 3; w++) {
        auto png = imgtest::writePNG(imgtest::gradientRGBA(w, 2), w, 2);
        // insert reports false for a remainder already seen, and that width is skipped.
        if (!seen.insert(png.size() % 3).second) continue;
        std::string b64 = base64(png);
        std::string want = "icon=" + std::to_string(w) + "x2";
        EXPECT_EQ(parsed(("icon: url(data:image/png;base64," + b64 + ")").c_str()), want) << b64;
        EXPECT_EQ(parsed(("icon: url(  \"data:image/png;base64," + b64 + "\"  )").c_str()), want) << b64;
    }
    EXPECT_EQ(seen.size(), 3u);
    // Resource paths go through the program's loader; a missing or broken image is refused.
    auto fs = rt::create<restest::MapFileSystem>();
    auto png = imgtest::writePNG(imgtest::gradientRGBA(3, 2), 3, 2);
    fs->files["ui/icon.png"] = std::string(png.begin(), png.end());
    // The signature and the header chunk of a PNG take 33 bytes, so a cut at 40 keeps the size
    // readable but loses the pixels.
    fs->files["ui/broken.png"] = std::string(png.begin(), png.begin() + 40);
    auto loader = rt::create<hxd::res::Loader>(fs);
    hxd::Res::set_loader(loader);
    EXPECT_EQ(parsed("icon: url(res://ui/icon.png)"), "icon=3x2");
    EXPECT_EQ(failure([] { parsed("icon: url(res://ui/none.png)"); }),
              "Invalid value url(\"res://ui/none.png\") for css icon (line 1, column 1)");
    EXPECT_EQ(failure([] { parsed("icon: url(res://ui/broken.png)"); }),
              "Invalid value url(\"res://ui/broken.png\") for css icon (line 1, column 1)");
    // The loader is global to the program. It is taken out before it is disposed, so that nothing
    // run later reaches a disposed loader.
    hxd::Res::set_loader(nullptr);
    loader->dispose();
    // Eight characters without padding are six bytes, fewer than the eight of a PNG signature, so
    // the Base64 is valid and the image is not.
    EXPECT_EQ(failure([] { parsed("icon: url(data:image/png;base64,iVBORw0K)"); }),
              "Invalid value url(\"data:image/png;base64,iVBORw0K\") for css icon (line 1, column 1)");
}

// The expected strings are complete styles, so a property that the sheet gains or loses for one of
// these widgets shows up here. The numbers match the keywords tested above: layout=3 is dock and
// dock=4 is full.
TEST(CssDefaultSheet, ParsesWholeAndStylesTheWidgets) {
    auto e = h2d::comp::Context::getDefaultCss();
    // Counts rules and not blocks: a block adds one for each selector in its list, and important
    // declarations add more. Changing the sheet may mean changing this number.
    EXPECT_EQ(e->rules.size(), 31u);
    EXPECT_NE(e.get(), h2d::comp::Context::getDefaultCss().get());  // built anew while DEF is unset
    struct Case {
        const char* name;
        std::vector<const char*> classes;
        const char* parent;  // element name of the parent component, or null
        const char* style;
    } cases[] = {
        {"label", {}, nullptr,
         "fontName=Arial fontSize=12 color=00ffffff backgroundColor=Transparent borderSize=0 borderColor=Transparent "
         "paddingTop=0 paddingLeft=0 paddingRight=0 paddingBottom=0 offsetX=0 offsetY=0 marginTop=0 marginLeft=0 "
         "marginRight=0 marginBottom=0 textAlign=0"},
        {"button", {":close"}, nullptr,
         "fontName=Arial fontSize=12 color=00ffffff backgroundColor=Gradient(ff434343,ff4b4b4b,ff383838,ff3a3a3a) borderSize=1 "
         "borderColor=Gradient(ffa0a0a0,ff909090,ff707070,ff606060) paddingTop=2 paddingLeft=2 paddingRight=2 "
         "paddingBottom=2 width=10 height=10 offsetX=0 offsetY=0 marginTop=0 marginLeft=0 marginRight=0 "
         "marginBottom=0 icon=16x16 iconColor=ff999999 iconLeft=-1 iconTop=-1 textAlign=0"},
        {"select", {":hover"}, nullptr,
         "fontName=Arial fontSize=12 color=00ffffff backgroundColor=Gradient(ff434343,ff4b4b4b,ff383838,ff3a3a3a) borderSize=1 "
         "borderColor=Gradient(ffa0a0a0,ff909090,ff707070,ff606060) paddingTop=2 paddingLeft=20 paddingRight=5 "
         "paddingBottom=2 offsetX=0 offsetY=0 marginTop=0 marginLeft=0 marginRight=0 marginBottom=0 icon=15x15 "
         "iconColor=ffffffff iconLeft=3 iconTop=3 textAlign=0"},
        {"input", {":focus"}, "value",
         "fontName=Arial fontSize=12 color=00ffffff backgroundColor=Gradient(ff303030,ff252525,ff252525,ff252525) "
         "borderSize=1 borderColor=Color(ffffffff) paddingTop=2 paddingLeft=3 paddingRight=3 paddingBottom=2 width=40 "
         "height=14 offsetX=0 offsetY=0 marginTop=0 marginLeft=0 marginRight=0 marginBottom=0 cursorColor=ffffffff "
         "overflowHidden=true textAlign=0"},
        {"box", {"modal"}, nullptr,
         "fontName=Arial fontSize=12 color=00ffffff backgroundColor=Color(cc000000) borderSize=0 "
         "borderColor=Transparent paddingTop=0 paddingLeft=0 paddingRight=0 paddingBottom=0 offsetX=0 offsetY=0 "
         "layout=3 horizontalSpacing=5 verticalSpacing=5 marginTop=0 marginLeft=0 marginRight=0 marginBottom=0 "
         "dock=4 textAlign=0"},
    };
    for (auto& c : cases) {
        // Built in every case to keep it alive during applyClasses, but linked to the node only
        // when the case names a parent.
        Node parent = makeNode(c.parent ? c.parent : "");
        Node n = makeNode(c.name, nullptr, c.classes, c.parent ? &parent : nullptr);
        e->applyClasses(n);
        EXPECT_EQ(describe(*n.style), c.style) << c.name;
    }
}

// Hue runs from 0 to 1 and wraps, so both ends are the same red. With a saturation of 0 the hue
// has no effect. Channels are rounded: a lightness of 0.5 gives 127.5 and so 0x80.
TEST(ColorConversions, BothWaysAtTheEdges) {
    using CP = h2d::comp::ColorPicker;
    struct ToInt {
        double h, s, l;
        uint32_t c;
    } toInt[] = {
        {1, 1, 0.5, 0xFFFF0000},   {0, 1, 0.5, 0xFFFF0000},   {0.3, 0, 0.5, 0xFF808080}, {0.9, 0, 0.5, 0xFF808080},
        {1.0 / 3, 1, 0.5, 0xFF00FF00}, {2.0 / 3, 1, 0.5, 0xFF0000FF}, {0.5, 1, 0.5, 0xFF00FFFF}, {0, 0, 0, 0xFF000000},
        {0.7, 1, 1, 0xFFFFFFFF},   {1.0 / 6, 0.5, 0.75, 0xFFDFDF9F},
    };
    for (auto& c : toInt) EXPECT_EQ(hex(CP::HSLtoINT(c.h, c.s, c.l)), hex(c.c)) << c.h << " " << c.s << " " << c.l;
    struct ToHsl {
        uint32_t c;
        double h, s, l;
    } toHsl[] = {
        {0xFF00FF00, 1.0 / 3, 1, 0.5}, {0xFFFFFFFF, 0, 0, 1}, {0x00000000, 0, 0, 0},     {0xFFFF0000, 0, 1, 0.5},
        {0xFF0000FF, 2.0 / 3, 1, 0.5}, {0xFFFF00FF, 5.0 / 6, 1, 0.5}, {0xFF808080, 0, 0, 128.0 / 255},
        {0xFFC0C0FF, 2.0 / 3, 1, (192.0 + 255) / 510},
    };
    for (auto& c : toHsl) {
        // The alpha byte plays no part in the result. Greys have no hue or saturation of their own
        // and report 0 for both. Lightness is the sum of the largest and smallest channel over
        // 510, as in the last case.
        auto hsl = CP::INTtoHSL(c.c);
        EXPECT_NEAR(hsl[0], c.h, 1e-12) << hex(c.c);
        EXPECT_NEAR(hsl[1], c.s, 1e-12) << hex(c.c);
        EXPECT_NEAR(hsl[2], c.l, 1e-12) << hex(c.c);
    }
    // Every byte triple on the cube's edges survives the way there and back.
    for (int v = 0; v <= 255; v += 15)
        for (auto rgb : {std::array<int, 3>{v, 0, 0}, {0, v, 255}, {255, 255, v}, {v, v, v}, {v, 255 - v, 0}}) {
            // Despite its name RGBtoHLS returns hue, saturation and lightness in that order, which
            // is the order HSLtoRGB takes. The steps of 15 hit both 0 and 255, and the comparison
            // is exact, so rounding must restore each byte.
            auto hsl = CP::RGBtoHLS(rgb[0], rgb[1], rgb[2]);
            EXPECT_EQ(CP::HSLtoRGB(hsl[0], hsl[1], hsl[2]), rgb) << rgb[0] << "," << rgb[1] << "," << rgb[2];
        }
    // Each channel is subtracted from 255, as 0x34 becomes 0xcb, and the alpha 0x12 is replaced by
    // ff.
    EXPECT_EQ(hex(CP::complementaryColor(0x12345678)), "ffcba987");
    EXPECT_EQ(hex(CP::RGBtoINT(1, 2, 3)), "ff010203");
    // Alpha defaults to ff when left out, while an explicit 0 is kept as it is.
    EXPECT_EQ(hex(CP::RGBtoINT(1, 2, 3, 0)), "00010203");
    EXPECT_EQ(CP::INTtoRGB(0x80FF7F01), (std::array<int, 3>{255, 127, 1}));
}

}  // namespace css_test
