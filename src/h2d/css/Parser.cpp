/*
 * Parses CSS text by recursive descent into a given style, a list of rules or a list of selectors.
 * The entry points reset the shared state through begin; readToken then scans on demand from pos,
 * serving tokens that were pushed back first. readValue builds a tree of Value nodes for a
 * declaration, and applyStyle picks the property by name and uses the get converters to store
 * typed fields. A converter signals a refused value with an empty result, which parseStyle turns
 * into an error naming the declaration, whereas syntax errors throw where they are found.
 */
#include "h2d/css/Parser.h"

#include <algorithm>
#include <cmath>

#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "hxd/res/Image.h"
#include "rt/Error.h"
#include "rt/Stack.h"
#include "rt/Value.h"

namespace h2d::css {

namespace {

using TK = Token::Kind;
using VK = Value::Kind;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// The -1 for other characters also serves readValue as the sign that a hex colour has ended.
int hexValue(char16_t c) {
    if (isDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

rt::String numberText(double v) { return rt::Value(v).toString(); }
rt::String intText(int32_t v) { return rt::Value(v).toString(); }
rt::String unitString(char16_t c) { return rt::String::fromUnits(&c, 1); }

// The match is exact, case included, and a quoted string does not count as the keyword, because
// its kind is VString.
bool isIdent(const Value& v, const char16_t* word) { return v.kind == VK::VIdent && v.str.view() == word; }

// The enumeration value whose constructor name in lower case is the identifier.
template <class E, size_t N>
std::optional<E> mapIdent(const Value& v, const char16_t* const (&names)[N]) {
    if (v.kind != VK::VIdent) return std::nullopt;
    for (size_t i = 0; i < N; i++)
        if (v.str.view() == names[i]) return E(i);
    return std::nullopt;
}

// The index of a name is cast to the enumeration, so these lists must keep the declaration order
// of Layout and DockStyle: "dock" at index 3 yields Layout(3).
const char16_t* const kLayoutNames[] = {u"horizontal", u"vertical", u"absolute", u"dock", u"inline"};
const char16_t* const kDockNames[] = {u"top", u"left", u"right", u"bottom", u"full"};

// The negated test sends NaN to 0 along with negative numbers. Fractions are cut, so 127.9 gives
// 127.
uint32_t channel(double v) {
    if (!(v > 0)) return 0;
    return v >= 255 ? 255 : uint32_t(v);
}

// Standard Base64; every trailing "=" is padding. Nothing for a character outside the alphabet.
std::optional<std::vector<uint8_t>> base64(std::u16string_view s) {
    while (!s.empty() && s.back() == u'=') s.remove_suffix(1);
    std::vector<uint8_t> out;
    out.reserve(s.size() * 3 / 4);
    // Six bits per character gather in acc, and a byte leaves once eight are held. For "TW" the
    // values 19 and 22 make 1238 in 12 bits; shifted right by 4 that is 77, the first byte. Bits
    // already used drift off the top or are cut by the uint8_t cast, and fewer than eight left at
    // the end are dropped.
    uint32_t acc = 0;
    int bits = 0;
    for (char16_t c : s) {
        int v = isLetter(c) ? (c <= u'Z' ? c - u'A' : c - u'a' + 26) : isDigit(c) ? c - u'0' + 52 : c == u'+' ? 62 : c == u'/' ? 63 : -1;
        if (v < 0) return std::nullopt;
        acc = acc << 6 | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    return out;
}

Value loopNext(Value v, Value w);
// Values are parsed from right to left in effect: in "a, b, c" the right side arrives as the list
// b, c and a goes in front. If the right side is a label, v moves inside it, so in "a, b
// !important" the mark covers the whole list.
Value loopComma(Value v, Value w) {
    if (w.kind == VK::VList) {
        w.items.insert(w.items.begin(), std::move(v));
        return w;
    }
    if (w.kind == VK::VLabel) {
        w.items[0] = loopComma(std::move(v), std::move(w.items[0]));
        return w;
    }
    Value l = Value::make(VK::VList);
    l.items.push_back(std::move(v));
    l.items.push_back(std::move(w));
    return l;
}

// Space-separated values bind tighter than commas.
Value loopNext(Value v, Value w) {
    // In "a b, c" the right side arrives as the list b, c; a joins only its first item, giving the
    // group a b followed by c. A label is entered the same way, so the mark in "1px solid
    // !important" ends up around the whole group.
    switch (w.kind) {
        case VK::VList: w.items[0] = loopNext(std::move(v), std::move(w.items[0])); return w;
        case VK::VGroup: w.items.insert(w.items.begin(), std::move(v)); return w;
        case VK::VLabel: w.items[0] = loopNext(std::move(v), std::move(w.items[0])); return w;
        default: {
            Value g = Value::make(VK::VGroup);
            g.items.push_back(std::move(v));
            g.items.push_back(std::move(w));
            return g;
        }
    }
}

}  // namespace

// ---- tokens

rt::String Token::toString() const {
    // Indexed by the numeric kind, so the names must stand in the declaration order of
    // Token::Kind.
    static const char* const names[] = {"TIdent", "TString", "TInt",      "TFloat",     "TDblDot", "TSharp",  "TPOpen",
                                        "TPClose", "TExclam", "TComma",   "TEof",       "TPercent", "TSemicolon", "TBrOpen",
                                        "TBrClose", "TDot",   "TSpaces",  "TSlash",     "TStar"};
    rt::String n(names[size_t(kind)]);
    switch (kind) {
        case TK::TIdent:
        case TK::TString: return n + rt::String("(") + s + rt::String(")");
        case TK::TInt: return n + rt::String("(") + intText(i) + rt::String(")");
        case TK::TFloat: return n + rt::String("(") + numberText(f) + rt::String(")");
        default: return n;
    }
}

void Parser::fail(const rt::String& message, int at) const {
    if (at < 0) rt::throwError(rt::Value(message));
    size_t end = std::min(size_t(at), src_.size());
    int line = 1, column = 1;
    for (size_t k = 0; k < end; k++) {
        if (src_[k] == u'\n') {
            line++;
            column = 1;
        } else {
            column++;
        }
    }
    rt::throwError(rt::Value(message + rt::String(" (line ") + intText(line) + rt::String(", column ") + intText(column) +
                             rt::String(")")));
}

void Parser::unexpected(const Token& t) const { fail(rt::String("Unexpected ") + t.toString(), t.pos); }

// The end of the text reads as the character 0, as does a 0 inside it.
char16_t Parser::next() {
    char16_t c = size_t(pos) < src_.size() ? src_[size_t(pos)] : u'\0';
    // Advances at the end of the text too, so a caller that read one character too far can step
    // back with pos-- without checking where it stands, as the number scan does.
    pos++;
    return c;
}

Token Parser::token(TK k, int start) const {
    Token t;
    t.kind = k;
    t.pos = start;
    return t;
}

Token Parser::readToken() {
    // The token pushed back last comes out first. pos already stands behind such tokens, so code
    // that reads characters directly, like the hex and url scans, needs this stack to be empty
    // when it starts.
    if (!tokens.empty()) {
        Token t = std::move(tokens.back());
        tokens.pop_back();
        return t;
    }
    for (;;) {
        int start = pos;
        char16_t c = next();
        if (isSpace(c)) {
            // Spaces carry meaning in selectors alone, where they separate ancestor from
            // descendant; there a whole run becomes one token. Elsewhere they are skipped.
            if (!spacesTokens) continue;
            while (size_t(pos) < src_.size() && isSpace(src_[size_t(pos)])) pos++;
            return token(TK::TSpaces, start);
        }
        if (c == 0) return token(TK::TEof, start);
        if (isDigit(c) || c == u'-') {
            bool negative = c == u'-';
            // Digits accumulate in unsigned arithmetic, so a number that is too long wraps around
            // instead of overflowing a signed type: 4294967297 reads as 1.
            uint32_t value = negative ? 0 : uint32_t(c - u'0');
            while (isDigit(c = next())) value = value * 10 + uint32_t(c - u'0');
            if (c == u'.') {
                // For "12.5" the integer part 12 gains 5 * 0.1. The sign is applied after the
                // fraction, since in "-0.5" the integer part is 0 and could not carry it.
                double f = double(int32_t(value)), d = 0.1;
                while (isDigit(c = next())) {
                    f += (c - u'0') * d;
                    d *= 0.1;
                }
                pos--;
                Token t = token(TK::TFloat, start);
                t.f = negative ? -f : f;
                return t;
            }
            pos--;
            Token t = token(TK::TInt, start);
            t.i = int32_t(negative ? 0u - value : value);
            return t;
        }
        if (isLetter(c) || c == u'_') {
            while (size_t(pos) < src_.size()) {
                char16_t d = src_[size_t(pos)];
                if (!isLetter(d) && !isDigit(d) && d != u'-' && d != u'_') break;
                pos++;
            }
            Token t = token(TK::TIdent, start);
            t.s = css.substring(start, pos);
            return t;
        }
        if (c == u'"' || c == u'\'') {
            // The closing quote must be the character that opened the string, so the other kind of
            // quote may appear inside as plain text.
            for (;;) {
                char16_t d = next();
                if (d == 0) fail("Unclosed string constant", start);
                if (d == u'\\') fail("todo", pos - 1);
                if (d == c) break;
            }
            Token t = token(TK::TString, start);
            t.s = css.substring(start + 1, pos - 1);
            return t;
        }
        if (c == u'/') {
            if (size_t(pos) < src_.size() && src_[size_t(pos)] == u'*') {
                pos++;
                for (;;) {
                    char16_t d = next();
                    if (d == 0) fail("Unclosed comment", start);
                    if (d == u'*' && size_t(pos) < src_.size() && src_[size_t(pos)] == u'/') {
                        pos++;
                        break;
                    }
                }
                // A finished comment yields no token; the scan goes on with whatever follows it.
                continue;
            }
            return token(TK::TSlash, start);
        }
        switch (c) {
            case u'!': return token(TK::TExclam, start);
            case u'#': return token(TK::TSharp, start);
            case u'%': return token(TK::TPercent, start);
            case u'(': return token(TK::TPOpen, start);
            case u')': return token(TK::TPClose, start);
            case u'*': return token(TK::TStar, start);
            case u',': return token(TK::TComma, start);
            case u'.': return token(TK::TDot, start);
            case u':': return token(TK::TDblDot, start);
            case u';': return token(TK::TSemicolon, start);
            case u'{': return token(TK::TBrOpen, start);
            case u'}': return token(TK::TBrClose, start);
            default: fail(rt::String("Invalid char ") + unitString(c), start);
        }
    }
}

// Consumes the token on a match and puts it back otherwise, so callers can test for several kinds
// in turn. A token put back keeps the kind it was scanned as, even if spacesTokens changes
// afterwards.
bool Parser::isToken(TK k) {
    Token t = readToken();
    if (t.kind == k) return true;
    push(std::move(t));
    return false;
}

void Parser::expect(TK k) {
    Token t = readToken();
    if (t.kind != k) unexpected(t);
}

rt::String Parser::readIdent() {
    Token t = readToken();
    if (t.kind != TK::TIdent) unexpected(t);
    return t.s;
}

// ---- sheets, declarations, selectors

void Parser::begin(const rt::String& text) {
    if (text.isNull()) rt::throwNullAccess();
    css = text;
    // src_ is a view of the characters of css, and offsets found in one are used to cut substrings
    // from the other, so the two must be set together.
    src_ = css.view();
    pos = 0;
    // A parse that threw may have left tokens pushed back or the spaces mode switched on; neither
    // may reach the next text.
    tokens.clear();
    spacesTokens = false;
}

// Declarations are written into the caller's style as they are read, so if a later one throws, the
// earlier ones stay applied. With inRules_ off, an important mark is accepted but the value goes
// to the same style as the others.
void Parser::parse(const rt::String& text, const rt::Ref<Style>& style) {
    begin(text);
    s = style;
    inRules_ = false;
    parseStyle(TK::TEof);
}

// All selectors of a block share one Style object. Important declarations collect in a second one,
// which gets its own records flagged true: "a, b { color: red; width: 1 !important }" gives four
// records, a and b with the colour, then a and b with the width.
std::vector<RuleRecord> Parser::parseRules(const rt::String& text) {
    begin(text);
    inRules_ = true;
    std::vector<RuleRecord> out;
    while (!isToken(TK::TEof)) {
        auto classes = readClasses();
        expect(TK::TBrOpen);
        s = rt::create<Style>();
        // Cleared for each block, since parseStyle creates it on the first important declaration;
        // a leftover would give this block's selectors the previous block's values.
        simp = nullptr;
        parseStyle(TK::TBrClose);
        for (auto& c : classes) out.push_back({c, s, false});
        if (simp)
            for (auto& c : classes) out.push_back({c, simp, true});
    }
    return out;
}

std::vector<rt::Ref<CssClass>> Parser::parseClasses(const rt::String& text) {
    begin(text);
    auto out = readClasses();
    Token t = readToken();
    // readClasses also stops in front of "{", which is fine ahead of a rule body but not here,
    // where the selectors must fill the whole text.
    if (t.kind != TK::TEof) unexpected(t);
    return out;
}

void Parser::parseStyle(TK end) {
    for (;;) {
        // Testing for the end here allows an empty block and a semicolon after the last
        // declaration; the second test below allows the last declaration to go without one.
        if (isToken(end)) return;
        Token nameToken = readToken();
        if (nameToken.kind != TK::TIdent) unexpected(nameToken);
        expect(TK::TDblDot);
        // The dereference holds because readValue(false) either returns a value or throws.
        Value v = *readValue(false);
        Style* target = s.get();
        const Value* value = &v;
        // The label sits outermost in the tree, so unwrapping it once yields the full value. A
        // label with another word stays in place, and since no converter takes a VLabel, a known
        // property then refuses it.
        if (v.kind == VK::VLabel && v.str.view() == u"important") {
            value = &v.items[0];
            if (inRules_) {
                if (!simp) simp = rt::create<Style>();
                target = simp.get();
            }
        }
        if (!target) rt::throwNullAccess();
        // Lets applyStyle report where the declaration began when it meets an unknown property.
        // Outside a declaration the field is -1, and the message then carries no position.
        declPos_ = nameToken.pos;
        bool ok = applyStyle(nameToken.s, *value, *target);
        declPos_ = -1;
        if (!ok) fail(rt::String("Invalid value ") + valueStr(*value) + rt::String(" for css ") + nameToken.s, nameToken.pos);
        if (isToken(end)) return;
        expect(TK::TSemicolon);
    }
}

std::vector<rt::Ref<CssClass>> Parser::readClasses() {
    std::vector<rt::Ref<CssClass>> out;
    do {
        // The spaces mode is on just while one selector is read. Spaces before it are dropped by
        // the call below, whose result does not matter; otherwise readClass would take them for a
        // separator.
        spacesTokens = true;
        isToken(TK::TSpaces);
        auto c = readClass(nullptr);
        spacesTokens = false;
        // Nothing was read before the delimiter. After a comma this simply ends the list; for the
        // very first selector the list is still empty and the check after the loop throws.
        if (!c) break;
        // Element names of web pages map onto the toolkit's.
        for (CssClass* k = c.get(); k; k = k->parent.get()) {
            auto n = k->node.view();
            if (n == u"div") {
                k->node = rt::String("box");
            } else if (n == u"h1" || n == u"h2" || n == u"h3" || n == u"h4") {
                // The heading name survives as the pseudo class, so "h2" comes out as "label:h2"
                // and the four levels can still be styled apart. The order matters: node is copied
                // before it is overwritten.
                k->pseudoClass = k->node;
                k->node = rt::String("label");
            } else if (n == u"span") {
                k->node = rt::String("label");
            }
        }
        out.push_back(std::move(c));
    } while (isToken(TK::TComma));
    // The delimiter was pushed back by readClass, so reading it again gives the error the right
    // token and position.
    if (out.empty()) unexpected(readToken());
    return out;
}

// Returns the last part of the selector, with the parts before it reachable through parent.
// "box.big #ok" first fills a part with node box and class big; the space makes that the parent of
// a new part with id ok, and this new part is the result.
rt::Ref<CssClass> Parser::readClass(rt::Ref<CssClass> parent) {
    auto c = rt::create<CssClass>();
    c->parent = parent;
    bool defined = false;
    TK prefix = TK::TEof;  // none
    for (;;) {
        Token t = readToken();
        // A ".", "#" or ":" is pending, with TEof standing for none. The name must follow at once:
        // spaces are tokens in this mode, so ". big" is refused.
        if (prefix != TK::TEof) {
            if (t.kind != TK::TIdent) unexpected(t);
            (prefix == TK::TDot ? c->className : prefix == TK::TSharp ? c->id : c->pseudoClass) = t.s;
            prefix = TK::TEof;
            defined = true;
            continue;
        }
        switch (t.kind) {
            case TK::TIdent:
                c->node = t.s;
                defined = true;
                break;
            case TK::TDblDot:
            case TK::TSharp:
            case TK::TDot: prefix = t.kind; break;
            case TK::TStar: defined = true; break;
            case TK::TComma:
            case TK::TEof:
            case TK::TBrOpen:
                // The delimiter goes back for the caller to judge. If spaces came just before it,
                // as in "box {", the newest part is still empty, and its parent, box, is the real
                // result.
                push(std::move(t));
                return defined ? c : parent;
            case TK::TSpaces:
                if (!defined) return nullptr;
                // Descendant combinator: what was read must match an ancestor.
                parent = c;
                c = rt::create<CssClass>();
                c->parent = parent;
                defined = false;
                break;
            default: unexpected(t);
        }
    }
}

// ---- values

std::optional<Value> Parser::readValue(bool optional) {
    // Every value to the right and every nested call argument adds another level of recursion
    // through readValueNext, so the depth follows the input.
    rt::checkStack();
    Token t = readToken();
    Value v;
    switch (t.kind) {
        case TK::TIdent: v = Value::make(VK::VIdent, t.s); break;
        case TK::TString: v = Value::make(VK::VString, t.s); break;
        case TK::TInt:
        case TK::TFloat: v = readValueUnit(t); break;
        case TK::TSharp: {
            // The digits are read as raw characters because the tokenizer would split "1e90ff"
            // into the number 1 and the word e90ff. The length is not checked here; getCol refuses
            // all but three or six digits.
            int start = pos;
            while (size_t(pos) < src_.size() && hexValue(src_[size_t(pos)]) >= 0) pos++;
            v = Value::make(VK::VHex, css.substring(start, pos));
            break;
        }
        case TK::TSlash: v = Value::make(VK::VSlash); break;
        default:
            // Handing the token back lets readValueNext probe for another value and stop quietly
            // at ";", ")" or the end of the text.
            if (optional) {
                push(std::move(t));
                return std::nullopt;
            }
            unexpected(t);
    }
    return readValueNext(std::move(v));
}

// A number followed by a word (spaces between do not count) or "%" has that unit.
Value Parser::readValueUnit(const Token& number) {
    double n = number.kind == TK::TInt ? double(number.i) : number.f;
    Token u = readToken();
    if (u.kind == TK::TIdent) {
        Value v = Value::make(VK::VUnit, u.s);
        v.num = n;
        return v;
    }
    if (u.kind == TK::TPercent) {
        Value v = Value::make(VK::VUnit, rt::String("%"));
        v.num = n;
        return v;
    }
    // The token is neither a word nor "%", so it belongs to what follows the number.
    push(std::move(u));
    Value v = Value::make(number.kind == TK::TInt ? VK::VInt : VK::VFloat);
    // Readers choose by kind: an integer is found in i, a fraction in num.
    v.i = number.i;
    v.num = number.f;
    return v;
}

// Decides by the token after a finished value how the two bind: "(" turns an identifier into a
// call, "!" wraps the value in a label and ends it, a comma starts a list, and anything else may
// begin a further value of the same group.
Value Parser::readValueNext(Value v) {
    Token t = readToken();
    switch (t.kind) {
        case TK::TPOpen: {
            // Only an identifier can be called; after any other value the parenthesis goes back
            // and ends the value, leaving the caller to refuse it.
            if (v.kind != VK::VIdent) {
                push(std::move(t));
                return v;
            }
            Value call = Value::make(VK::VCall, v.str);
            // Read as raw text, since an unquoted address holds characters such as ":" that the
            // tokenizer would split off as tokens of their own.
            if (v.str.view() == u"url") {
                call.items.push_back(Value::make(VK::VString, readUrl()));
            } else {
                // The arguments are parsed as one value. With commas it is a list whose items
                // become the arguments, so "rgba(1, 2, 3, 0.5)" gets four; without, it is the
                // single argument. An empty pair of parentheses throws, as a value is required.
                Value a = *readValue(false);
                if (a.kind == VK::VList)
                    call.items = std::move(a.items);
                else
                    call.items.push_back(std::move(a));
                expect(TK::TPClose);
            }
            // A call can be followed by more, as in "url(x) 2px", so it goes through the same
            // decision again.
            return readValueNext(std::move(call));
        }
        case TK::TExclam: {
            Token w = readToken();
            if (w.kind != TK::TIdent) unexpected(w);
            Value l = Value::make(VK::VLabel, w.s);
            l.items.push_back(std::move(v));
            return l;
        }
        case TK::TComma: return loopComma(std::move(v), *readValue(false));
        default: {
            push(std::move(t));
            auto w = readValue(true);
            if (!w) return v;
            return loopNext(std::move(v), std::move(*w));
        }
    }
}

// The argument of url(...): a quoted string, or the raw text up to ")" without surrounding spaces.
rt::String Parser::readUrl() {
    auto skipSpaces = [&] {
        while (size_t(pos) < src_.size() && isSpace(src_[size_t(pos)])) pos++;
    };
    // The "(" was the last token read and nothing is pushed back, so pos stands right behind it.
    skipSpaces();
    char16_t c = size_t(pos) < src_.size() ? src_[size_t(pos)] : u'\0';
    if (c == u'"' || c == u'\'') {
        Token t = readToken();
        skipSpaces();
        // Kept because next moves pos on, and the error should point at the offending character
        // itself.
        int at = pos;
        char16_t d = next();
        if (d != u')') fail(rt::String("Invalid char ") + unitString(d), at);
        return t.s;
    }
    // The raw form ends at ")", at a 0 character or at the end of the text. The end is noted
    // before ")" is consumed, so the parenthesis stays out of the result, and the trimming then
    // works on the two offsets alone.
    int start = pos;
    while (size_t(pos) < src_.size() && src_[size_t(pos)] != u')' && src_[size_t(pos)] != 0) pos++;
    int end = pos;
    if (size_t(pos) < src_.size() && src_[size_t(pos)] == u')') pos++;
    while (start < end && isSpace(src_[size_t(start)])) start++;
    while (end > start && isSpace(src_[size_t(end - 1)])) end--;
    return css.substring(start, end);
}

// Rebuilds readable text from the tree for error messages. Spacing is normalised, so "a,b" prints
// as "a, b", and nested values recurse, hence the stack check.
rt::String Parser::valueStr(const Value& v) {
    rt::checkStack();
    auto join = [](const std::vector<Value>& items, const char* sep) {
        rt::String out("");
        for (size_t k = 0; k < items.size(); k++) {
            if (k) out += rt::String(sep);
            out += valueStr(items[k]);
        }
        return out;
    };
    switch (v.kind) {
        case VK::VIdent: return v.str;
        case VK::VString: return rt::String("\"") + v.str + rt::String("\"");
        case VK::VUnit: return numberText(v.num) + v.str;
        case VK::VFloat: return numberText(v.num);
        case VK::VInt: return intText(v.i);
        case VK::VHex: return rt::String("#") + v.str;
        case VK::VList: return join(v.items, ", ");
        case VK::VGroup: return join(v.items, " ");
        case VK::VCall: return v.str + rt::String("(") + join(v.items, ", ") + rt::String(")");
        case VK::VLabel: return valueStr(v.items[0]) + rt::String(" !") + v.str;
        case VK::VSlash: return rt::String("/");
    }
    return rt::String("");
}

// ---- converters

std::optional<double> Parser::getVal(const Value& v) {
    // Everything comes out in pixels: a bare number counts as pixels, and 12pt gives 12 * 4 / 3 =
    // 16. Other units, "%" included, are refused, which is why getUnit looks for a percentage
    // before calling this.
    switch (v.kind) {
        case VK::VInt: return double(v.i);
        case VK::VFloat: return v.num;
        case VK::VUnit:
            if (v.str.view() == u"px") return v.num;
            if (v.str.view() == u"pt") return v.num * 4 / 3;
            return std::nullopt;
        default: return std::nullopt;
    }
}

std::optional<Unit> Parser::getUnit(const Value& v) {
    // Percentages are stored as fractions: 50% becomes 0.5.
    if (v.kind == VK::VUnit && v.str.view() == u"%") return Unit{Unit::Kind::Percent, v.num / 100};
    if (auto px = getVal(v)) return Unit{Unit::Kind::Pix, *px};
    return std::nullopt;
}

// Hex colours and names leave the top byte 0, meaning that no alpha was given, while rgba always
// sets it to at least 1. getColAlpha depends on this difference.
std::optional<uint32_t> Parser::getCol(const Value& v) {
    switch (v.kind) {
        case VK::VHex: {
            auto h = v.str.view();
            if (h.size() != 3 && h.size() != 6) return std::nullopt;
            uint32_t c = 0;
            for (char16_t d : h) {
                // Cannot be -1 for parsed values, since readValue collects hex digits only.
                uint32_t x = uint32_t(hexValue(d));
                // The short form doubles each digit: "f80" builds 0xFF, then 0xFF88, then
                // 0xFF8800.
                c = h.size() == 3 ? c << 8 | x << 4 | x : c << 4 | x;
            }
            return c;
        }
        case VK::VIdent: {
            static const std::pair<const char16_t*, uint32_t> names[] = {
                {u"aqua", 0x00FFFF},   {u"black", 0x000000},  {u"blue", 0x0000FF},   {u"fuchsia", 0xFF00FF},
                {u"green", 0x008000},  {u"gray", 0x808080},   {u"grey", 0x808080},   {u"lime", 0x00FF00},
                {u"maroon", 0x800000}, {u"navy", 0x000080},   {u"olive", 0x808000},  {u"purple", 0x800080},
                {u"red", 0xFF0000},    {u"silver", 0xC0C0C0}, {u"teal", 0x008080},   {u"white", 0xFFFFFF},
                {u"yellow", 0xFFFF00}};
            for (auto& [n, c] : names)
                if (v.str.view() == n) return c;
            return std::nullopt;
        }
        case VK::VCall: {
            if (v.str.view() != u"rgba" || v.items.size() != 4) return std::nullopt;
            double x[4];
            for (int k = 0; k < 4; k++) {
                auto n = getVal(v.items[size_t(k)]);
                if (!n) return std::nullopt;
                x[k] = *n;
            }
            // An alpha of 0.5 gives 127.5, cut to 127, so rgba(255, 0, 0, 0.5) becomes 0x7FFF0000.
            // Out-of-range numbers are clamped by channel rather than refused.
            uint32_t a = channel(std::trunc(x[3] * 255));
            // A fully transparent colour still counts as one that gives its alpha.
            if (a == 0) a = 1;
            return a << 24 | channel(x[0]) << 16 | channel(x[1]) << 8 | channel(x[2]);
        }
        default: return std::nullopt;
    }
}

std::optional<uint32_t> Parser::getColAlpha(const Value& v) {
    auto c = getCol(v);
    // A top byte of 0 becomes opaque: red, 0x00FF0000, turns into 0xFFFF0000, while 0x01FF0000
    // from rgba is left as it is.
    if (c && *c < 0x01000000u) *c |= 0xFF000000u;
    return c;
}

std::optional<FillStyle> Parser::getFill(const Value& v) {
    if (auto c = getColAlpha(v)) return FillStyle::color(*c);
    // All four arguments must be colours; one that is not makes the whole gradient refused.
    if (v.kind == VK::VCall && v.str.view() == u"gradient" && v.items.size() == 4) {
        uint32_t c[4];
        for (int k = 0; k < 4; k++) {
            auto x = getColAlpha(v.items[size_t(k)]);
            if (!x) return std::nullopt;
            c[k] = *x;
        }
        return FillStyle::gradient(c[0], c[1], c[2], c[3]);
    }
    // This is a kind of fill, not a colour, so properties read through getCol or getColAlpha, such
    // as color, refuse the word.
    if (isIdent(v, u"transparent")) return FillStyle::transparent();
    return std::nullopt;
}

rt::String Parser::getIdent(const Value& v) { return v.kind == VK::VIdent ? v.str : rt::String(); }

rt::String Parser::getFontName(const Value& v) {
    if (v.kind == VK::VIdent || v.kind == VK::VString) return v.str;
    // An unquoted name of several words arrives as a group and is joined with single spaces. A
    // part that is not a word gives the null string, which applyStyle treats as a refusal; a comma
    // list ends the same way.
    if (v.kind != VK::VGroup) return rt::String();
    rt::String out("");
    for (size_t k = 0; k < v.items.size(); k++) {
        if (v.items[k].kind != VK::VIdent) return rt::String();
        if (k) out += rt::String(" ");
        out += v.items[k].str;
    }
    return out;
}

rt::Ref<hxd::Pixels> Parser::getImage(const Value& v) {
    if (v.kind != VK::VCall || v.str.view() != u"url" || v.items.size() != 1 || v.items[0].kind != VK::VString) return nullptr;
    auto url = v.items[0].str.view();
    static constexpr std::u16string_view res = u"res://", png = u"data:image/png;base64,";
    // An image that does not load or decode is a value the property refuses.
    try {
        if (url.starts_with(res)) {
            auto image = hxd::Res::load(v.items[0].str.substr(int(res.size())))->to<hxd::res::Image>();
            return image ? image->getPixels() : nullptr;
        }
        // The payload after the prefix is decoded to bytes, and the header is read first because
        // decode needs its result. Any other kind of address falls through to the null at the end.
        if (url.starts_with(png)) {
            auto bytes = base64(url.substr(png.size()));
            if (!bytes) return nullptr;
            auto data = rt::Bytes::of(*bytes);
            rt::String name("icon");
            auto info = hxd::res::image::readHeader(*data, name);
            return hxd::res::image::decode(*data, *info, std::nullopt, std::nullopt, name);
        }
    } catch (const rt::Error&) {
    }
    return nullptr;
}

// Offers each value to the listed properties in order, and the first unused one that accepts it
// takes it. In "red 1px solid" the width and style refuse red, so it goes to the colour. Where
// several would accept, as with "offset: 3 4", the order of the names decides: x gets 3, y gets 4.
// Fields set before a later value is refused keep their new contents.
bool Parser::applyComposite(std::initializer_list<const char*> names, const Value& v, Style& st) {
    const Value* values = &v;
    size_t count = 1;
    if (v.kind == VK::VGroup) {
        values = v.items.data();
        count = v.items.size();
    }
    // One slot per name, so a list may hold at most eight names; the longest one used here has
    // three.
    bool used[8] = {};
    for (size_t k = 0; k < count; k++) {
        bool taken = false;
        size_t i = 0;
        for (const char* n : names) {
            if (!used[i] && applyStyle(rt::String(n), values[k], st)) {
                used[i] = taken = true;
                break;
            }
            i++;
        }
        // No remaining property wants this value, which also covers having more values than names.
        if (!taken) return false;
    }
    return true;
}

// ---- properties

bool Parser::applyStyle(const rt::String& name, const Value& v, Style& s) {
    // Gives false for a value the property refuses; an unknown property throws instead. The
    // parameter s hides the parser's member of the same name, so the fields go to the style passed
    // in, which for important declarations is simp.
    auto n = name.view();
    // Like the helpers after it, writes the field only once conversion has succeeded, so a refused
    // value leaves the earlier one in place.
    auto val = [&](std::optional<double>& field) {
        auto x = getVal(v);
        if (x) field = x;
        return bool(x);
    };
    auto colour = [&](std::optional<uint32_t>& field, bool alpha) {
        auto c = alpha ? getColAlpha(v) : getCol(v);
        if (c) field = c;
        return bool(c);
    };
    auto fill = [&](std::optional<FillStyle>& field) {
        auto f = getFill(v);
        if (f) field = f;
        return bool(f);
    };
    auto flag = [&](std::optional<bool>& field, const char16_t* yes, const char16_t* no) {
        if (isIdent(v, yes)) field = true;
        else if (isIdent(v, no)) field = false;
        else return false;
        return true;
    };
    // Two values: vertical, then horizontal; one value: all four sides.
    auto sides = [&](std::optional<double>& top, std::optional<double>& left, std::optional<double>& right,
                     std::optional<double>& bottom) {
        if (v.kind == VK::VGroup) {
            if (v.items.size() != 2) return false;
            // Both values are converted before a side is written, so a bad second one changes
            // nothing. "margin: 4 8" sets top and bottom to 4, left and right to 8; three or four
            // values are refused.
            auto a = getVal(v.items[0]), b = getVal(v.items[1]);
            if (!a || !b) return false;
            top = bottom = a;
            left = right = b;
            return true;
        }
        auto a = getVal(v);
        if (!a) return false;
        top = left = right = bottom = a;
        return true;
    };
    auto size = [&](std::optional<double>& field, std::optional<bool>& automatic) {
        if (auto x = getVal(v)) {
            field = x;
            return true;
        }
        if (!isIdent(v, u"auto")) return false;
        // A number stored by an earlier declaration in this style must go, or it would stand
        // beside the automatic flag.
        field = std::nullopt;
        automatic = true;
        return true;
    };

    if (n == u"background") return applyComposite({"background-color"}, v, s);
    if (n == u"background-color") return fill(s.backgroundColor);
    if (n == u"border") {
        // For "none" each of the three properties refuses the word without writing anything, so
        // falling through to the test below starts from an untouched style.
        if (applyComposite({"border-width", "border-style", "border-color"}, v, s)) return true;
        if (!isIdent(v, u"none")) return false;
        // Stored as real values instead of leaving the fields unset, so the style says explicitly
        // that there is no border.
        s.borderSize = 0.0;
        s.borderColor = FillStyle::transparent();
        return true;
    }
    if (n == u"border-color") return fill(s.borderColor);
    if (n == u"border-radius") return val(s.borderRadius);
    // Nothing is stored; accepting the word lets "border: 1px solid red" use up its middle value.
    if (n == u"border-style") return isIdent(v, u"solid");
    if (n == u"border-width") return val(s.borderSize);
    // Without the alpha step, so red is stored as 0x00FF0000 here but as 0xFFFF0000 for
    // cursor-color.
    if (n == u"color") return colour(s.color, false);
    if (n == u"cursor-color") return colour(s.cursorColor, true);
    if (n == u"display") {
        if (isIdent(v, u"block") || isIdent(v, u"inline-block")) s.display = true;
        else if (isIdent(v, u"none")) s.display = false;
        else return false;
        return true;
    }
    if (n == u"dock") {
        auto d = mapIdent<DockStyle>(v, kDockNames);
        if (d) s.dock = d;
        return bool(d);
    }
    if (n == u"font-family") {
        rt::String f = getFontName(v);
        if (f.isNull()) return false;
        s.fontName = f;
        return true;
    }
    if (n == u"font-size") {
        auto u = getUnit(v);
        if (!u) return false;
        // A percentage is accepted and has no effect.
        if (u->kind == Unit::Kind::Pix) s.fontSize = u->value;
        return true;
    }
    if (n == u"height") return size(s.height, s.autoHeight);
    if (n == u"horizontal-spacing") return val(s.horizontalSpacing);
    if (n == u"icon") {
        auto p = getImage(v);
        if (!p) return false;
        s.icon = p;
        return true;
    }
    if (n == u"icon-color") return colour(s.iconColor, true);
    if (n == u"icon-left") return val(s.iconLeft);
    if (n == u"icon-top") return val(s.iconTop);
    if (n == u"increment") return val(s.increment);
    if (n == u"layout") {
        auto l = mapIdent<Layout>(v, kLayoutNames);
        if (l) s.layout = l;
        return bool(l);
    }
    if (n == u"margin") return sides(s.marginTop, s.marginLeft, s.marginRight, s.marginBottom);
    if (n == u"margin-bottom") return val(s.marginBottom);
    if (n == u"margin-left") return val(s.marginLeft);
    if (n == u"margin-right") return val(s.marginRight);
    if (n == u"margin-top") return val(s.marginTop);
    if (n == u"max-increment") return val(s.maxIncrement);
    if (n == u"offset") return applyComposite({"offset-x", "offset-y"}, v, s);
    if (n == u"offset-x") return val(s.offsetX);
    if (n == u"offset-y") return val(s.offsetY);
    if (n == u"overflow") return flag(s.overflowHidden, u"hidden", u"visible");
    if (n == u"padding") return sides(s.paddingTop, s.paddingLeft, s.paddingRight, s.paddingBottom);
    if (n == u"padding-bottom") return val(s.paddingBottom);
    if (n == u"padding-left") return val(s.paddingLeft);
    if (n == u"padding-right") return val(s.paddingRight);
    if (n == u"padding-top") return val(s.paddingTop);
    if (n == u"position") return flag(s.positionAbsolute, u"absolute", u"relative");
    if (n == u"selection-color") return colour(s.selectionColor, true);
    // Vertical comes first: "spacing: 4 8" sets vertical 4 and horizontal 8, and a single number
    // sets the vertical one alone.
    if (n == u"spacing") return applyComposite({"vertical-spacing", "horizontal-spacing"}, v, s);
    if (n == u"text-align") {
        if (isIdent(v, u"center")) s.textAlign = TextAlign::Center;
        else if (isIdent(v, u"left")) s.textAlign = TextAlign::Left;
        else if (isIdent(v, u"right")) s.textAlign = TextAlign::Right;
        else return false;
        return true;
    }
    if (n == u"tick-color") return fill(s.tickColor);
    if (n == u"tick-spacing") return val(s.tickSpacing);
    if (n == u"vertical-spacing") return val(s.verticalSpacing);
    if (n == u"width") return size(s.width, s.autoWidth);
    // Each branch above returns, so this is reached by unknown names only; fail throws, which is
    // why no return value follows.
    fail(rt::String("Not implemented '") + name + rt::String("' = ") + valueStr(v), declPos_);
}

}  // namespace h2d::css
