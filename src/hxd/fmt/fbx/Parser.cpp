/*
 * Parses by recursive descent, making tokens on demand in a single pass over the text. parseText
 * sets up the state and calls parseNodes, which calls parseNode for each node, which calls
 * parseNodes again for a braced body. All of them draw from one token stream with a single slot of
 * lookahead, so a token that belongs to the caller is peeked at or put back, not consumed. Tokens
 * hold only positions into buf_ and become strings or numbers when a node stores them. Syntax
 * failures leave through error, which throws, so no partial tree is returned.
 */
#include "hxd/fmt/fbx/Parser.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

#include "rt/Error.h"
#include "rt/Excerpt.h"

namespace hxd::fmt::fbx {

namespace {

bool fbxIsDigit(char16_t c) { return c >= '0' && c <= '9'; }
bool fbxIsLetter(char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A number token's text as ASCII; the tokenizer only lets digits, signs, "." and "e" into it.
std::string fbxAscii(std::u16string_view units) {
    std::string out(units.size(), '\0');
    for (size_t k = 0; k < units.size(); k++) out[k] = char(units[k]);
    return out;
}

}  // namespace

rt::Ref<FbxNode> Parser::parse(const rt::String& text) {
    Parser p;
    return p.parseText(text);
}

// Resets all reading state first, so a parser can be used again even after a throw left a token in
// the slot or depth_ above zero.
rt::Ref<FbxNode> Parser::parseText(const rt::String& text) {
    // buf_ is only a view, so the member text_ has to hold the string for as long as tokens are
    // read.
    text_ = text;
    buf_ = text_.view();
    pos_ = 0;
    line = 1;
    hasToken_ = false;
    depth_ = 0;
    std::vector<rt::Ref<FbxNode>> nodes = parseNodes();
    // A stray "}" at the top level would otherwise end the file early and drop what follows.
    Token t = next();
    if (t.kind != TokenKind::TEof) unexpected(t);
    return FbxNode::make(rt::String("Root"),
                         {FbxProp::makeInt(0), FbxProp::makeString(rt::String("Root")), FbxProp::makeString(rt::String("Root"))},
                         std::move(nodes));
}

std::vector<rt::Ref<FbxNode>> Parser::parseNodes() {
    std::vector<rt::Ref<FbxNode>> nodes;
    for (;;) {
        TokenKind k = peek().kind;
        // The ending token stays in the slot because its meaning depends on the caller: parseNode
        // requires a closing brace there, parseText the end of the text.
        if (k == TokenKind::TBraceClose || k == TokenKind::TEof) return nodes;
        nodes.push_back(parseNode());
    }
}

rt::Ref<FbxNode> Parser::parseNode() {
    Token t = next();
    if (t.kind != TokenKind::TNode) unexpected(t);
    rt::Ref<FbxNode> node = FbxNode::make(tokenText(t));
    std::vector<FbxProp>& props = node->props;
    // Each turn takes one value and then what follows it: a comma goes round again, while a brace
    // or the next node's name ends the list. For "P: 1, "x" { ... }" the node gets two props and
    // then its children.
    for (;;) {
        t = next();
        switch (t.kind) {
        case TokenKind::TFloat: props.push_back(FbxProp::makeFloat(floatValue(t))); break;
        case TokenKind::TInt: props.push_back(FbxProp::makeInt(intValue(t))); break;
        case TokenKind::TString: props.push_back(FbxProp::makeString(tokenText(t))); break;
        case TokenKind::TIdent: props.push_back(FbxProp::makeIdent(tokenText(t))); break;
        // No value here, as in "Objects: {" or after a trailing comma. The token goes back so that
        // the second switch can open the body or end the node.
        case TokenKind::TNode:
        case TokenKind::TBraceOpen:
        case TokenKind::TBraceClose: putBack(t); break;
        // An array is the last thing in its node: "*3 { a: 1,2,3 }" adds one prop holding three
        // numbers, and the braces are consumed by parseArray rather than read as a body.
        case TokenKind::TLength: parseArray(t.length, props); return node;
        default: unexpected(t);
        }
        t = next();
        switch (t.kind) {
        case TokenKind::TNode:
        case TokenKind::TBraceClose: putBack(t); return node;
        case TokenKind::TColon: continue;
        case TokenKind::TBraceOpen:
            // Counted before the recursion, so 256 nested bodies pass and the next one fails.
            if (++depth_ > MAX_DEPTH) error(rt::String("Too many nested nodes"));
            node->childs = parseNodes();
            depth_--;
            expectKind(TokenKind::TBraceClose);
            return node;
        default: unexpected(t);
        }
    }
}

// Reads "{ a: v, v, ... }" after the length token. The result is an int array unless a float turns
// up, and a count of 0 gives an empty int array.
void Parser::parseArray(int32_t count, std::vector<FbxProp>& props) {
    expectKind(TokenKind::TBraceOpen);
    expectNodeA();
    std::vector<int32_t> ints;
    std::vector<double> floats;
    bool isFloat = false;
    // The count is only trusted as far as values really come: nothing is reserved from it.
    for (int32_t read = 0; read < count;) {
        Token t = next();
        switch (t.kind) {
        // Goes back to the loop head without reaching read++, so commas do not count as values.
        case TokenKind::TColon: continue;
        case TokenKind::TInt:
            if (isFloat) floats.push_back(double(intValue(t)));
            else ints.push_back(intValue(t));
            break;
        case TokenKind::TFloat:
            // The first float moves the ints read so far to the float list, keeping their order:
            // 1, 2, 0.5 ends as the floats 1, 2, 0.5. Later ints are widened as they come.
            if (!isFloat) {
                isFloat = true;
                floats.assign(ints.begin(), ints.end());
                ints.clear();
            }
            floats.push_back(floatValue(t));
            break;
        default: unexpected(t);
        }
        read++;
    }
    props.push_back(isFloat ? FbxProp::makeFloats(std::move(floats)) : FbxProp::makeInts(std::move(ints)));
    // One comma after the last value is accepted. A further value fails on the next line, so an
    // array longer than its count is an error.
    if (peek().kind == TokenKind::TColon) next();
    expectKind(TokenKind::TBraceClose);
}

Parser::Token Parser::peek() {
    if (!hasToken_) {
        token_ = nextToken();
        hasToken_ = true;
    }
    return token_;
}

Parser::Token Parser::next() {
    if (hasToken_) {
        hasToken_ = false;
        return token_;
    }
    return nextToken();
}

// There is one slot, so this may only follow a next() that emptied it; a token still waiting there
// would be overwritten.
void Parser::putBack(const Token& t) {
    token_ = t;
    hasToken_ = true;
}

void Parser::expectKind(TokenKind kind) {
    Token t = next();
    if (t.kind != kind) {
        // Only the kind is set, which is enough for tokenStr to name the braces this is called
        // with; a kind that quotes its text would print as empty.
        Token want;
        want.kind = kind;
        error(rt::String("Unexpected '") + tokenStr(t) + rt::String("' (") + tokenStr(want) + rt::String(" expected)"));
    }
}

void Parser::expectNodeA() {
    Token t = next();
    // The token's text ends before the colon, hence "a" and not "a:".
    if (t.kind != TokenKind::TNode || tokenText(t) != "a")
        error(rt::String("Unexpected '") + tokenStr(t) + rt::String("' (a: expected)"));
}

void Parser::unexpected(const Token& t) { error(rt::String("Unexpected ") + tokenStr(t)); }

void Parser::error(const rt::String& message) {
    rt::throwError(rt::Value(message + rt::String(" (line " + std::to_string(line) + ")")));
}

rt::String Parser::tokenText(const Token& t) const { return rt::String(buf_.substr(t.start, t.end - t.start)); }

rt::String Parser::tokenStr(const Token& t) const {
    // Messages quote the input: a long token by its start only.
    switch (t.kind) {
    case TokenKind::TIdent:
    case TokenKind::TInt:
    case TokenKind::TFloat: return rt::excerpt(tokenText(t));
    case TokenKind::TNode: return rt::excerpt(tokenText(t)) + rt::String(":");
    case TokenKind::TString: return rt::String("\"") + rt::excerpt(tokenText(t)) + rt::String("\"");
    case TokenKind::TLength: return rt::String("*" + std::to_string(t.length));
    case TokenKind::TBraceOpen: return rt::String("{");
    case TokenKind::TBraceClose: return rt::String("}");
    case TokenKind::TColon: return rt::String(",");
    case TokenKind::TEof: return rt::String("<eof>");
    }
    return rt::String("?");
}

// Skips blanks and comments, then decides the token from its first character. Positions in the
// token leave out the quotes of a string and the colon of a node name.
Parser::Token Parser::nextToken() {
    Token t;
    for (;;) {
        int32_t start = pos_;
        char16_t c = nextChar();
        switch (c) {
        case ' ':
        case '\t':
        case '\r': continue;
        case '\n': line++; continue;
        case ';':
            // The line feed that ends a comment is read again as whitespace, so it is counted.
            while (at(pos_) != '\n' && at(pos_) != 0) pos_++;
            continue;
        // TColon stands for a comma; the ":" after a name is consumed as part of the TNode token.
        case ',': t.kind = TokenKind::TColon; return t;
        case '{': t.kind = TokenKind::TBraceOpen; return t;
        case '}': t.kind = TokenKind::TBraceClose; return t;
        case '"': {
            t.start = pos_;
            for (;;) {
                // A backslash has no special meaning, so the next quote ends the string whatever
                // precedes it.
                char16_t s = nextChar();
                if (s == '"') break;
                if (s == 0 || s == '\n') {
                    pos_--;
                    error(rt::String("Unclosed string"));
                }
            }
            t.kind = TokenKind::TString;
            t.end = pos_ - 1;
            return t;
        }
        case '*': {
            uint32_t n = 0;
            while (fbxIsDigit(at(pos_))) n = n * 10 + uint32_t(nextChar() - '0');
            t.kind = TokenKind::TLength;
            t.length = int32_t(n);
            return t;
        }
        case 0:
            // nextChar has moved past the end; stepping back makes further calls return TEof
            // again. A zero character inside the text reads as the end too.
            pos_--;
            t.kind = TokenKind::TEof;
            return t;
        default: break;
        }
        if (fbxIsLetter(c) || c == '_') {
            while (fbxIsLetter(at(pos_)) || fbxIsDigit(at(pos_)) || at(pos_) == '_' || at(pos_) == '-') pos_++;
            t.start = start;
            t.end = pos_;
            // The colon must touch the name: in "Name :" the name becomes a TIdent and the colon
            // then fails as an unexpected character.
            if (at(pos_) == ':') {
                pos_++;
                t.kind = TokenKind::TNode;
            } else {
                t.kind = TokenKind::TIdent;
            }
            return t;
        }
        if (c == '-' || fbxIsDigit(c)) {
            while (fbxIsDigit(at(pos_))) pos_++;
            char16_t after = at(pos_);
            t.start = start;
            // Whole numbers of more than eight characters, sign included, become floats so that
            // intValue cannot overflow: 12345678 is a TInt, while 123456789 and -12345678 are
            // TFloat.
            if (after != '.' && after != 'e' && after != 'E' && pos_ - start <= 8) {
                t.end = pos_;
                t.kind = TokenKind::TInt;
                return t;
            }
            if (at(pos_) == '.') {
                pos_++;
                while (fbxIsDigit(at(pos_))) pos_++;
            }
            if (at(pos_) == 'e' || at(pos_) == 'E') {
                pos_++;
                if (at(pos_) == '+' || at(pos_) == '-') pos_++;
                while (fbxIsDigit(at(pos_))) pos_++;
            }
            t.end = pos_;
            t.kind = TokenKind::TFloat;
            return t;
        }
        error(rt::String("Unexpected char '") + rt::String::fromCharCode(c) + rt::String("'"));
    }
}

int32_t Parser::intValue(const Token& t) const {
    // At most eight characters: the value always fits. A lone "-" reads as 0.
    int32_t v = 0;
    bool neg = false;
    for (int32_t p = t.start; p < t.end; p++) {
        char16_t c = buf_[p];
        if (c == '-') neg = true;
        else v = v * 10 + (c - '0');
    }
    return neg ? -v : v;
}

double Parser::floatValue(const Token& t) const {
    std::u16string_view units = buf_.substr(t.start, t.end - t.start);
    char small[64];
    std::string big;
    const char* first;
    const char* last;
    // Texts of up to 63 characters are converted on the stack, which spares an allocation per
    // number in large arrays.
    if (units.size() < sizeof small) {
        for (size_t k = 0; k < units.size(); k++) small[k] = char(units[k]);
        first = small;
        last = small + units.size();
    } else {
        big = fbxAscii(units);
        first = big.data();
        last = big.data() + big.size();
    }
    // from_chars reads the longest valid prefix ("1e" reads 1); a text without digits is not a
    // number. Out of range, strtod gives the infinity or the zero the text stands for.
    double v = 0;
    auto res = std::from_chars(first, last, v);
    // strtod needs a terminated string, which the range first to last is not, hence the copy.
    if (res.ec == std::errc::result_out_of_range) return std::strtod(std::string(first, last).c_str(), nullptr);
    if (res.ec != std::errc()) return std::numeric_limits<double>::quiet_NaN();
    return v;
}

}  // namespace hxd::fmt::fbx
