/*
 * Turns script text into a tree of Expr nodes, with a tokenizer that is driven on demand by a
 * recursive descent parser. parseString resets the state, loads the text and reads full
 * expressions until the end token. The parse methods pull tokens through token(), which serves
 * pushed-back tokens before it scans new text, so lookahead means pushing tokens back, last read
 * first. Conditional directives are resolved inside token(), which calls back into the expression
 * parser for conditions in parentheses. Operators are first collected as a flat chain and then
 * combined by priority. Failures are thrown as rt::Error, while resumeErrors lets the tokenizer go
 * on past its own.
 */
#include "hscript/Parser.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "rt/Error.h"
#include "rt/Excerpt.h"
#include "rt/Number.h"
#include "rt/Stack.h"

namespace hscript {

using rt::String;
using rt::Value;
using TK = TokenKind;

namespace {
bool isDigit(int c) { return c >= '0' && c <= '9'; }
// The integer form of a whole number when it fits in 32 bits, else the float.
Value wholeNumber(double n) {
    return rt::isWholeInt(n) ? Value(int32_t(n)) : Value(n);
}
}  // namespace

// Fills the operator tables that the parser consults. opChars and identChars are only stored here;
// initParser turns them into lookup tables, so a change to either takes effect at the next
// initParser.
Parser::Parser()
    : opChars("+*/-=!><&|^%~"),
      identChars("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") {
    // Unlike common languages, "%" binds tighter than "*" and "/", and the bit operators share
    // one level above the comparisons.
    const std::vector<std::vector<const char*>> levels = {
        {"%"},
        {"*", "/"},
        {"+", "-"},
        {"<<", ">>", ">>>"},
        {"|", "&", "^"},
        {"==", "!=", ">", "<", ">=", "<="},
        {"..."},
        {"&&"},
        {"||"},
        {"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", ">>>=", "|=", "&=", "^=", "=>"},
    };
    // The index of a level is its priority, and a lower number binds tighter: "%" gets 0, "+" gets
    // 2 and "=" gets 9.
    for (size_t i = 0; i < levels.size(); i++)
        for (const char* op : levels[i]) {
            opPriority[String(op)] = int(i);
            // Level 9 is the assignment row. The number is tied to the row's place in the table,
            // so inserting a level above it means changing it here too.
            if (i == 9) opRightAssoc.insert(String(op));
        }
    // The flag tells whether the operator may also follow its operand. parseExpr accepts each key
    // as a prefix; parseExprNext looks at the flag, which is why "-" after an operand is read as
    // the binary operator.
    unops[String("!")] = false;
    unops[String("++")] = true;
    unops[String("--")] = true;
    unops[String("-")] = false;
    unops[String("~")] = false;
}

// ---- tokenizer ----

void Parser::initParser() {
    // Clears what one text leaves behind. The line counter, the interned names and nextEntryId_
    // are not touched, so line numbers go on from whatever value line holds at this point.
    preprocStack_.clear();
    tokens_.clear();
    char_ = -1;
    ops_.clear();
    idents_.clear();
    for (char16_t c : opChars.view()) {
        // The table is indexed by character code and grows to the largest code listed: "~" is 126,
        // so ops_ ends up with 127 entries.
        if (ops_.size() <= c) ops_.resize(size_t(c) + 1);
        ops_[c] = true;
    }
    for (char16_t c : identChars.view()) {
        if (idents_.size() <= c) idents_.resize(size_t(c) + 1);
        idents_[c] = true;
    }
    // Restarts the numbering of the "__a_" names that array comprehensions use, so the same text
    // gives the same names on each parse.
    uid_ = 0;
}

// Loads the text and nothing else. initParser has to run as well, because a pending character or
// pushed-back tokens of an earlier text would be read before the new one.
void Parser::setInput(const String& text) {
    input_ = text.isNull() ? String("") : text;
    readPos_ = 0;
}

// Code 0 is the end of input wherever it is read, also past the end.
int Parser::readChar() {
    if (readPos_ >= input_.length()) return 0;
    return input_[readPos_++];
}

int Parser::takeChar() {
    // Negative means that no character is pending. Code 0 can't serve as that mark, because it is
    // itself a valid pending character: the end of the input.
    if (char_ < 0) return readChar();
    int c = char_;
    char_ = -1;
    return c;
}

namespace {

// A character in the words of a failure: itself in quotes when it is printable ASCII, else its
// code ("U+0007").
std::string charText(int c) {
    if (c > 32 && c < 127) return std::string("'") + char(c) + "'";
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
    return code;
}

}  // namespace

void Parser::invalidChar(int c) {
    // With resumeErrors the call returns, so a caller must have a way to go on after it, such as
    // dropping the character or using a fallback value.
    if (resumeErrors) return;
    // U+FFFD is what the decoding of the script's file made of a byte that is not text.
    String words(c == 0xFFFD ? std::string("a byte that is not text") : "unexpected character " + charText(c));
    throw rt::Error(makeError(ErrorKind::EInvalidChar, Value(int32_t(c))), words);
}

void Parser::invalidEscape(int c) {
    if (resumeErrors) return;
    std::string shown = c > 32 && c < 127 ? std::string(1, char(c)) : charText(c);
    String words("'\\" + shown + "' is no escape of a string: \\n, \\r, \\t, \\\", \\' and \\\\ are");
    throw rt::Error(makeError(ErrorKind::EInvalidChar, Value(int32_t(c))), words);
}

String Parser::intern(String s) {
    // The insertion leaves an equal string in place, and the iterator points to whichever one the
    // set holds. Every caller with the same text therefore gets the same stored string.
    auto [it, fresh] = names_.insert(std::move(s));
    return *it;
}

Token Parser::make(TK k) const {
    Token t;
    t.kind = k;
    // tokenLine_ is the line where scan last began to look for a token, so a string that spans
    // lines is marked with the line of its opening quote as long as make is called before its text
    // is read.
    t.line = tokenLine_;
    return t;
}

String Parser::readIdent(int first) {
    // The first character is taken without a test, which lets the metadata case pass a ":" that is
    // no identifier character.
    std::u16string s(1, char16_t(first));
    int c;
    while (isIdentChar(c = readChar())) s.push_back(char16_t(c));
    // The character that ended the name has been read already and stays pending for the next scan.
    char_ = c;
    return intern(String(std::u16string_view(s)));
}

Token Parser::token() {
    // Comments and directives produce no token; the loop goes on instead of recursing, so that a
    // long run of them cannot exhaust the stack.
    for (;;) {
        // Pushed-back tokens come out last in, first out. Text is scanned only once they are used
        // up, so code reached from scan can call token() and get what directly follows in the
        // text.
        if (!tokens_.empty()) {
            Token t = std::move(tokens_.back());
            tokens_.pop_back();
            return t;
        }
        // An empty result stands for a comment or a directive. A directive may have pushed a token
        // back meanwhile, and the next round then takes that one before scanning.
        if (auto t = scan(takeChar())) return *t;
    }
}

std::optional<Token> Parser::scan(int c) {
    for (;;) {
        // Set again on every round, so blanks and line ends skipped before a token don't count
        // towards its line.
        tokenLine_ = line;
        switch (c) {
            case 0:
                // Puts the end back as pending, so that every later call gives the end token
                // again. Without this, a code 0 inside the text would end the script once and the
                // characters after it would then be read.
                char_ = 0;
                return make(TK::TEof);
            case ' ':
            case '\t':
            case '\r':
                c = readChar();
                continue;
            case '\n':
                line++;
                c = readChar();
                continue;
            case '"':
            case '\'': {
                Token t = make(TK::TConst);
                // Shared, as names are: equal texts of a script are one buffer, which compares
                // (and finds its key in a map) without reading the units.
                t.c = Value(intern(readString(c)));
                return t;
            }
            case '(': return make(TK::TPOpen);
            case ')': return make(TK::TPClose);
            case ',': return make(TK::TComma);
            case ';': return make(TK::TSemicolon);
            case ':': return make(TK::TDoubleDot);
            case '?': return make(TK::TQuestion);
            case '[': return make(TK::TBkOpen);
            case ']': return make(TK::TBkClose);
            case '{': return make(TK::TBrOpen);
            case '}': return make(TK::TBrClose);
            case '.': {
                int n = readChar();
                if (isDigit(n)) {
                    // A fraction: digits and divisor accumulate as 32-bit integers.
                    uint32_t v = uint32_t(n - '0');
                    uint32_t div = 1;
                    for (;;) {
                        int k = readChar();
                        div *= 10;
                        if (!isDigit(k)) {
                            char_ = k;
                            break;
                        }
                        v = v * 10 + uint32_t(k - '0');
                    }
                    Token t = make(TK::TConst);
                    // Traced for ".25": v starts at 2, the "5" makes div 10 and v 25, and the
                    // character that ends the loop makes div 100, giving 25 / 100 = 0.25.
                    t.c = Value(double(int32_t(v)) / double(int32_t(div)));
                    return t;
                }
                if (n == '.') {
                    int k = readChar();
                    if (k != '.') invalidChar(k);
                    Token t = make(TK::TOp);
                    t.s = intern(String("..."));
                    return t;
                }
                // A plain dot. The character after it is kept for the next token, as in "a.b".
                char_ = n;
                return make(TK::TDot);
            }
            // Read apart from the other operators so that "=" joins only with a following ">" or
            // "=". "a=-1" thus gives "=" and then "-", not one operator "=-".
            case '=': {
                int n = readChar();
                Token t = make(TK::TOp);
                if (n == '>') t.s = intern(String("=>"));
                else if (n == '=') t.s = intern(String("=="));
                else {
                    char_ = n;
                    t.s = intern(String("="));
                }
                return t;
            }
            case '@': {
                int n = readChar();
                // A ":" is kept as part of the name, so "@:keep" gives a metadata token named
                // ":keep".
                if (n == ':' || isIdentChar(n)) {
                    Token t = make(TK::TMeta);
                    t.s = readIdent(n);
                    return t;
                }
                invalidChar(n);
                c = readChar();
                continue;
            }
            case '#': {
                int n = readChar();
                if (isIdentChar(n)) return preprocess(readIdent(n));
                invalidChar(n);
                c = readChar();
                continue;
            }
            default: break;
        }
        if (isDigit(c)) return readNumber(c);
        if (isOpChar(c)) {
            // Greedy: a run of operator characters, ended after an "=".
            std::u16string op(1, char16_t(c));
            // The test on the last character ends the run after "=": "+=-1" gives "+=" and leaves
            // "-" pending in n for the next token.
            int n;
            while (isOpChar(n = readChar()) && op.back() != u'=') op.push_back(char16_t(n));
            // "/" and "*" are operator characters, so the start of a comment has already been
            // gathered into op. tokenComment tells it apart from a division and also takes charge
            // of n.
            if (op[0] == u'/') return tokenComment(op, n);
            char_ = n;
            Token t = make(TK::TOp);
            t.s = intern(String(std::u16string_view(op)));
            return t;
        }
        if (isIdentChar(c)) {
            Token t = make(TK::TId);
            t.s = readIdent(c);
            return t;
        }
        invalidChar(c);
        // Reached when resumeErrors is set: the character is dropped and scanning goes on with the
        // next one.
        c = readChar();
    }
}

// Reads the digits of the whole number into n, with or without a point, and divides at the end.
// For "3.25", n goes 3, 32, 325 while s goes 0, 1, 10, 100; at the end s2 is 1000 and 325 * 10 /
// 1000 gives 3.25.
Token Parser::readNumber(int c) {
    double n = c - '0';
    double s = 0;  // 0 before the point; then 10 to the count of digits after it
    for (;;) {
        int k = readChar();
        double s2 = s * 10;
        if (isDigit(k)) {
            n = n * 10 + (k - '0');
            s = s2;
            continue;
        }
        if (k == '.') {
            // s2 is 0 as long as no point was seen, so this is the first one. Setting s to 1
            // records it even before any digit follows.
            if (s2 == 0) {
                s = 1;
                continue;
            }
            // "0...5" is the integer 0, the operator "..." and 5.
            if (s2 == 10 && readChar() == '.') {
                Token op = make(TK::TOp);
                op.s = intern(String("..."));
                // The operator is pushed back and the number returned, so the caller sees the
                // number first and gets "..." from its next call of token().
                push(op);
                Token t = make(TK::TConst);
                t.c = wholeNumber(n);
                return t;
            }
            invalidChar('.');
            s = 1;
            continue;
        }
        if (k == 'e' || k == 'E') {
            int exp = 0;
            // The exponent is read as a token of its own, so in "1e-3" the "-" and the 3 arrive
            // separately. It has to be a whole number that fits an integer constant.
            Token tk = token();
            if (tk.is(TK::TConst) && tk.c.isInt()) {
                exp = tk.c.asInt();
            } else if (tk.isOp("-")) {
                Token t2 = token();
                if (t2.is(TK::TConst) && t2.c.isInt()) {
                    exp = -t2.c.asInt();
                } else {
                    push(t2);
                    invalidChar(k);
                }
            } else {
                push(tk);
                invalidChar(k);
            }
            double p = std::pow(10.0, double(exp));
            Token t = make(TK::TConst);
            // A number with an exponent is a float even when it is whole. For "1.5e3", n is 15 and
            // s2 is 100, so 1000 / 100 * 15 * 10 gives 1500.
            t.c = Value(s2 > 0 ? (p / s2) * n * 10 : p * n);
            return t;
        }
        if (k == 'x') {
            // The prefix has to be "0x": a nonzero value or a point before the "x" is refused.
            if (n > 0 || s2 > 0) invalidChar('x');
            uint32_t v = 0;
            int h;
            for (;;) {
                k = readChar();
                if ((h = rt::hexDigit(k)) < 0) break;
                // The unsigned arithmetic wraps, so the digits fill the 32 bits of an integer:
                // 0x1F is 31 and 0xFFFFFFFF comes out as -1.
                v = v * 16 + uint32_t(h);
            }
            char_ = k;
            Token t = make(TK::TConst);
            t.c = Value(int32_t(v));
            return t;
        }
        char_ = k;
        Token t = make(TK::TConst);
        // A point makes the result a float even without a fraction: "3.0" is a float, while "3"
        // becomes an integer when it fits.
        t.c = s2 > 0 ? Value(n * 10 / s2) : wholeNumber(n);
        return t;
    }
}

// Reads up to the matching quote, the opening one having been consumed by scan. The other kind of
// quote is ordinary text, and line ends are allowed inside and counted.
String Parser::readString(int quote) {
    std::u16string b;
    int32_t start = line;
    bool esc = false;
    auto unterminated = [&] {
        // Goes back to the line of the opening quote before raising, since by now line has moved
        // on to the end of the text.
        line = start;
        if (!resumeErrors) raise(ErrorKind::EUnterminatedString);
    };
    for (;;) {
        int c = readChar();
        if (c == 0) {
            unterminated();
            break;
        }
        if (esc) {
            // Cleared before the character is handled, so an escape covers one character: in
            // "\\\\n" the second backslash is text and the "n" after it is a plain letter.
            esc = false;
            switch (c) {
                case 'n': b.push_back(10); break;
                case 'r': b.push_back(13); break;
                case 't': b.push_back(9); break;
                case '"':
                case '\'':
                case '\\': b.push_back(char16_t(c)); break;
                case '/':
                    if (allowJSON) b.push_back(u'/');
                    else invalidEscape(47);
                    break;
                case 'u': {
                    // Outside JSON mode this escape is refused. With resumeErrors the call returns
                    // and the four digits are still decoded, so they are not mistaken for text of
                    // the string.
                    if (!allowJSON) invalidEscape(c);
                    uint32_t code = 0;
                    for (int i = 0; i < 4; i++) {
                        int k = readChar();
                        if (k == 0) {
                            unterminated();
                            return String(std::u16string_view(b));
                        }
                        int h = rt::hexDigit(k);
                        if (h < 0) {
                            invalidChar(k);
                            // A bad digit counts as 0 when the parser goes on, so that four
                            // characters are consumed in any case unless the text ends.
                            h = 0;
                        }
                        code = code * 16 + uint32_t(h);
                    }
                    // One escape gives one UTF-16 unit. A character beyond U+FFFF is written as
                    // two escapes, one for each half of its surrogate pair.
                    b.push_back(char16_t(code));
                    break;
                }
                default: invalidEscape(c); break;
            }
        } else if (c == '\\') {
            esc = true;
        } else if (c == quote) {
            break;
        } else {
            if (c == '\n') line++;
            b.push_back(char16_t(c));
        }
    }
    return String(std::u16string_view(b));
}

// Decides what a run of operator characters beginning with "/" is. n is the character read after
// the run; each path has to examine it or leave it pending, or it would be lost. An empty result
// means a comment was skipped.
std::optional<Token> Parser::tokenComment(const std::u16string& op, int n) {
    char16_t second = op.size() > 1 ? op[1] : 0;
    if (second == u'/') {
        // The line end stays pending, so that it is still counted.
        int k = n;
        while (k != '\n' && k != '\r' && k != 0) k = readChar();
        char_ = k;
        return std::nullopt;
    }
    if (second == u'*') {
        int32_t start = line;
        if (op == u"/**/") {
            char_ = n;
            return std::nullopt;
        }
        int c = n;
        for (;;) {
            if (c == 0) {
                // The failure belongs to the line where the comment opened, not to the end of the
                // text that was reached in search of its close.
                line = start;
                if (!resumeErrors) raise(ErrorKind::EUnterminatedComment);
                char_ = 0;
                return std::nullopt;
            }
            if (c == '\n') line++;
            if (c == '*') {
                c = readChar();
                if (c == '/') return std::nullopt;
                continue;  // the character after a star is examined in turn
            }
            c = readChar();
        }
    }
    // Neither kind of comment, so it is an operator such as "/" or "/=".
    char_ = n;
    Token t = make(TK::TOp);
    t.s = intern(String(std::u16string_view(op)));
    return t;
}

// Handles the directive whose name was read after "#". The innermost open condition is the last
// entry of preprocStack_, and its r tells whether text is being read there. An empty result means
// the directive was dealt with and token() should fetch the next token.
std::optional<Token> Parser::preprocess(const String& name) {
    // Directives can nest through skipTokens, token and this method, each level using the native
    // stack.
    rt::checkStack();
    bool isIf = eqAscii(name, "if");
    if ((eqAscii(name, "else") || eqAscii(name, "elseif")) && !preprocStack_.empty()) {
        PreprocEntry& top = preprocStack_.back();
        // Text was being read until this directive, so the text that follows it is skipped.
        if (top.r) {
            top.r = false;
            skipTokens();
            return std::nullopt;
        }
        if (eqAscii(name, "else")) {
            // Reached from a skipTokens that is passing over the text before this "#else". The
            // entry stays at the same depth, and its new id is what tells skipTokens to stop.
            top = PreprocEntry{true, nextEntryId_++};
            return std::nullopt;
        }
        // Treated as a fresh "#if": the old entry goes, and the code below pushes one for the new
        // condition.
        preprocStack_.pop_back();
        isIf = true;
    } else if (eqAscii(name, "end") && !preprocStack_.empty()) {
        preprocStack_.pop_back();
        return std::nullopt;
    }
    if (isIf) {
        ExprRef cond = parsePreproCond();
        if (evalPreproCond(cond.get())) {
            preprocStack_.push_back({true, nextEntryId_++});
        } else {
            // The entry has to be on the stack before skipTokens runs, because skipTokens watches
            // the last entry.
            preprocStack_.push_back({false, nextEntryId_++});
            skipTokens();
        }
        return std::nullopt;
    }
    // A directive with another name, or an "#else" or "#end" without an open "#if", becomes a
    // token of its own, which parseExpr refuses as unexpected.
    Token t = make(TK::TPrepro);
    t.s = name;
    return t;
}

// Without parentheses a condition is a single name, possibly behind "!". In "#if a && b" the
// condition is "a" alone, and "&&" is the first token of the text it governs.
ExprRef Parser::parsePreproCond() {
    rt::checkStack();
    Token t = token();
    if (t.is(TK::TId)) return Expr::Ident(t.s);
    if (t.isOp("!")) return Expr::Unop(t.s, true, parsePreproCond());
    if (t.is(TK::TPOpen)) {
        // The bracket goes back so that parseExpr reads the condition as a parenthesised
        // expression, which evalPreproCond then unwraps.
        push(t);
        return parseExpr();
    }
    unexpected(t);
}

bool Parser::evalPreproCond(const Expr* e) {
    rt::checkStack();
    switch (e->kind) {
        case ExprKind::EIdent: {
            auto it = preprocesorValues.find(e->name);
            // A name holds when it is present with a value that is not null. The value itself
            // isn't looked at, so a name set to false counts as well.
            return it != preprocesorValues.end() && !it->second.isNull();
        }
        case ExprKind::EParent: return evalPreproCond(e->e1.get());
        case ExprKind::EUnop:
            if (eqAscii(e->name, "!")) return !evalPreproCond(e->e1.get());
            break;
        case ExprKind::EBinop:
            if (eqAscii(e->name, "&&")) return evalPreproCond(e->e1.get()) && evalPreproCond(e->e2.get());
            if (eqAscii(e->name, "||")) return evalPreproCond(e->e1.get()) || evalPreproCond(e->e2.get());
            break;
        default: break;
    }
    // Reached for forms that can't be evaluated, such as a comparison or a call. When the parser
    // resumes after errors, the condition counts as false.
    if (resumeErrors) return false;
    raise(ErrorKind::EInvalidPreprocessor, Value(String("Can't eval ") + String(kindName(e->kind))));
}

// Reads and drops tokens until the last entry of preprocStack_ is popped or replaced, which
// happens inside token() when it meets "#end" or "#else". Skipped text is still split into tokens,
// so an unterminated string fails there too.
void Parser::skipTokens() {
    size_t pos = preprocStack_.size() - 1;
    uint32_t id = preprocStack_[pos].id;
    for (;;) {
        Token t = token();
        // The change happened while this token was being fetched, so the token lies after the
        // directive and belongs to the script. Nested conditions sit above pos and leave this
        // entry's id alone, so they don't end the skipping.
        if (preprocStack_.size() <= pos || preprocStack_[pos].id != id) {
            push(t);
            return;
        }
        if (t.is(TK::TEof)) {
            if (resumeErrors) {
                // The end token goes back so that the caller meets it too and stops.
                push(t);
                return;
            }
            raise(ErrorKind::EInvalidPreprocessor, Value(String("Unclosed")));
        }
    }
}

String Parser::tokenString(const Token& t) {
    switch (t.kind) {
        case TK::TEof: return String("<eof>");
        case TK::TConst: return t.c.toString();
        case TK::TId:
        case TK::TOp: return t.s;
        case TK::TPOpen: return String("(");
        case TK::TPClose: return String(")");
        case TK::TBrOpen: return String("{");
        case TK::TBrClose: return String("}");
        case TK::TDot: return String(".");
        case TK::TComma: return String(",");
        case TK::TSemicolon: return String(";");
        case TK::TBkOpen: return String("[");
        case TK::TBkClose: return String("]");
        case TK::TQuestion: return String("?");
        case TK::TDoubleDot: return String(":");
        case TK::TMeta: return String("@") + t.s;
        case TK::TPrepro: return String("#") + t.s;
    }
    return String("?");
}

// ---- parser ----

ExprRef Parser::parseString(const String& text) {
    initParser();
    setInput(text);
    std::vector<ExprRef> list;
    for (;;) {
        Token t = token();
        if (t.is(TK::TEof)) break;
        push(t);
        parseFullExpr(list);
    }
    if (list.size() == 1) return list[0];
    return Expr::Block(std::move(list));
}

bool Parser::maybe(TK k) {
    Token t = token();
    if (t.is(k)) return true;
    push(std::move(t));
    return false;
}

bool Parser::maybeOp(const char* op) {
    Token t = token();
    if (t.isOp(op)) return true;
    push(std::move(t));
    return false;
}

void Parser::expect(TK k) {
    Token t = token();
    // make(k) builds a bare token just to have its text for the message, such as "')'".
    if (!t.is(k)) unexpected(t, ("'" + tokenString(make(k)).utf8() + "'").c_str());
}

// Keywords are plain name tokens that only parseStructure gives a meaning, so a field can be
// called "new" or "default", as in "a.default".
String Parser::getIdent() {
    Token t = token();
    if (!t.is(TK::TId)) unexpected(t, "a name");
    return t.s;
}

namespace {

// A token in the words of a failure: a string in double quotes, a number as written, anything
// else in single quotes; a long one by its start only.
std::string tokenWords(const Token& t, const String& text) {
    std::string s = rt::excerpt(text).utf8();
    if (t.is(TK::TConst)) return t.c.isString() ? "\"" + s + "\"" : s;
    return "'" + s + "'";
}

}  // namespace

// The value quotes a long token by its start only. The words say what was found, and what was
// expected when one token only would do; at the end of the text, which bracket is left open.
void Parser::unexpected(const Token& t, const char* wanted) {
    // Throws on every path, whatever resumeErrors says. Callers rely on it: many have no break or
    // return after the call and would run on into the next case.
    std::string words;
    if (t.is(TK::TEof)) {
        words = "the script ends too soon";
        char16_t open = 0;
        int32_t at = 0;
        if (openBracket(open, at)) words += ": the '" + std::string(1, char(open)) + "' of line " + std::to_string(at) + " is never closed";
        else if (wanted) words += std::string(", where ") + wanted + " was expected";
    } else {
        words = "unexpected " + tokenWords(t, tokenString(t));
        if (wanted) words += std::string(", where ") + wanted + " was expected";
    }
    throw rt::Error(makeError(ErrorKind::EUnexpected, Value(rt::excerpt(tokenString(t)))), String(words));
}

// Finds the innermost bracket still open by reading the whole text again, and gives false when
// there is none. It is used once the end was met too early, so the cost falls on a failing parse.
bool Parser::openBracket(char16_t& which, int32_t& at) const {
    // Works on a copy, which leaves the reading position and tokens of this parser alone and still
    // sees the same preprocessor values.
    Parser p(*this);
    // Bad characters must not stop this second reading, which looks only for brackets.
    p.resumeErrors = true;
    p.line = 1;
    p.initParser();
    p.setInput(input_);
    std::vector<std::pair<char16_t, int32_t>> open;
    try {
        for (Token t = p.token(); !t.is(TK::TEof); t = p.token()) {
            char16_t c = t.is(TK::TPOpen) ? u'(' : t.is(TK::TBrOpen) ? u'{' : t.is(TK::TBkOpen) ? u'[' : 0;
            if (c) open.emplace_back(c, t.line);
            char16_t closes = t.is(TK::TPClose) ? u'(' : t.is(TK::TBrClose) ? u'{' : t.is(TK::TBkClose) ? u'[' : 0;
            // A closing bracket that doesn't match the last open one is ignored. In "f({ (a)" the
            // ")" removes the inner "(", and the "{" is the one reported.
            if (closes && !open.empty() && open.back().first == closes) open.pop_back();
        }
    } catch (const rt::Error&) {
        return false;  // a preprocessor condition it cannot read: nothing to tell
    }
    if (open.empty()) return false;
    which = open.back().first;
    at = open.back().second;
    return true;
}

int Parser::priority(const String& op) const {
    auto it = opPriority.find(op);
    // An operator missing from the table gets 0, the same level as "%".
    return it == opPriority.end() ? 0 : it->second;
}

// Reads one statement with its terminator and appends it to the list. "var a = 1, b = 2;" appends
// two separate declarations, both marked with the line where the statement starts.
void Parser::parseFullExpr(std::vector<ExprRef>& list) {
    Token first = token();
    int32_t startLine = first.line;
    push(std::move(first));
    ExprRef e = parseExpr();
    e->line = startLine;
    list.push_back(e);
    Token t = token();
    while (e->kind == ExprKind::EVar && t.is(TK::TComma)) {
        e = parseVarDecl();
        e->line = startLine;
        list.push_back(e);
        t = token();
    }
    // The end of the text also terminates a statement. It may be consumed here because token()
    // gives the end token again.
    if (t.is(TK::TSemicolon) || t.is(TK::TEof)) return;
    // A statement ending in "}" needs no ";", and the token read in its place starts whatever
    // follows. Others need one even before a closing bracket: "{ a; }" is accepted, "{ a }" is
    // not.
    if (isBlock(e.get())) push(std::move(t));
    else unexpected(t, "';'");
}

// Tells whether the source of e ends in a closing brace, by following the part written last: the
// else branch of an "if", the body of a loop, the right operand of a binary operator.
bool Parser::isBlock(const Expr* e) {
    while (e) {
        switch (e->kind) {
            case ExprKind::EBlock:
            case ExprKind::EObject:
            case ExprKind::ESwitch: return true;
            case ExprKind::EIf: e = e->e3 ? e->e3.get() : e->e2.get(); break;
            case ExprKind::EWhile:
            case ExprKind::EDoWhile:
            case ExprKind::EFor:
            case ExprKind::EBinop:
            case ExprKind::ETry: e = e->e2.get(); break;
            case ExprKind::EFunction:
            case ExprKind::EMeta: e = e->e1.get(); break;
            case ExprKind::EUnop:
                if (e->prefix) return false;
                e = e->e1.get();
                break;
            case ExprKind::EVar:
                // Without an initial value the declaration ends with its type, and an anonymous
                // structure type ends in "}".
                if (!e->e1) return e->type && e->type->kind == CTypeKind::CTAnon;
                e = e->e1.get();
                break;
            case ExprKind::EReturn:
                if (!e->e1) return false;
                e = e->e1.get();
                break;
            default: return false;
        }
    }
    return false;
}

// One link of an operator chain, read left to right: a prefix operator, or an operand followed by a
// binary operator or by "? value :". The chain's last operand ends it.
struct Parser::ChainStep {
    enum Kind : uint8_t { Prefix, Binary, Ternary } kind;
    String op;     // Prefix, Binary
    ExprRef e;     // the operand (Binary, Ternary)
    ExprRef then;  // the value for true (Ternary)
};

// An operator chain (operands, prefix and binary operators, ternaries) is read in a loop, then
// combined from the right: each operator takes the whole expression to its right and rotates
// its left operand down the left edge of that tree (makeBinop, makeUnop). The left edge is kept
// as a stack, so each operator costs constant time on average instead of a walk of the edge.
ExprRef Parser::parseExpr() {
    rt::checkStack();
    // Each operator read adds a link here, and the loop ends once an operand with no operator
    // after it has become last. Cases that set last directly take everything up to the end of the
    // expression themselves.
    std::vector<ChainStep> chain;
    ExprRef last;
    while (!last) {
        Token t = token();
        ExprRef e;  // an operand that calls, fields, indexes and operators may follow
        switch (t.kind) {
            case TK::TId: {
                e = parseStructure(t);
                if (!e) e = Expr::Ident(t.s);
                break;
            }
            case TK::TConst: e = Expr::Const(t.c); break;
            case TK::TPOpen: {
                // Four forms begin with "(": a parenthesised value, "(e : T)", "(a : T, b) -> ..."
                // and "(a, b) -> ...". What follows the first expression decides, and a comma is
                // accepted only after a bare name. "(a) -> ..." is read as a parenthesised value
                // first and turned into a function by parseExprNext.
                ExprRef inner = parseExpr();
                Token n = token();
                if (n.is(TK::TPClose)) {
                    e = Expr::Parent(inner);
                    break;
                }
                if (n.is(TK::TDoubleDot)) {
                    CTypeRef type = parseType();
                    Token n2 = token();
                    if (n2.is(TK::TPClose)) {
                        e = Expr::CheckType(inner, type);
                        break;
                    }
                    if (n2.is(TK::TComma) && inner->kind == ExprKind::EIdent) {
                        FunctionArg a;
                        a.name = inner->name;
                        a.t = type;
                        last = parseLambda({a});
                        break;
                    }
                    unexpected(n2);
                }
                if (n.is(TK::TComma) && inner->kind == ExprKind::EIdent) {
                    FunctionArg a;
                    a.name = inner->name;
                    last = parseLambda({a});
                    break;
                }
                unexpected(n);
            }
            case TK::TBrOpen: {
                Token a = token();
                if (a.is(TK::TBrClose)) {
                    // Empty braces are an empty object, not an empty block.
                    e = Expr::Object({});
                    break;
                }
                if (a.is(TK::TId) || (allowJSON && a.is(TK::TConst) && a.c.isString())) {
                    Token b = token();
                    bool isObject = b.is(TK::TDoubleDot);
                    // Two tokens are needed to tell the object "{ a : 1 }" from the block "{ a;
                    // }". They go back in reverse order, so that a is read first again.
                    push(b);
                    push(a);
                    if (isObject) {
                        e = parseObject();
                        break;
                    }
                } else {
                    push(a);
                }
                // A block is the last operand: a "(" or "-" after its "}" is not applied to it. An
                // object goes through parseExprNext instead and may be followed by a field or an
                // operator.
                last = parseBlockBody();
                break;
            }
            case TK::TOp: {
                auto it = unops.find(t.s);
                if (it == unops.end()) unexpected(t);
                chain.push_back({ChainStep::Prefix, t.s, nullptr, nullptr});
                // Goes straight on to the operand. Since last is still null, an expression can't
                // end after a prefix operator.
                continue;
            }
            case TK::TBkOpen: {
                std::vector<ExprRef> a;
                for (;;) {
                    Token n = token();
                    if (n.is(TK::TBkClose)) break;
                    push(n);
                    a.push_back(parseExpr());
                    Token c = token();
                    // The comma is consumed here, so a trailing one is accepted: in "[1, 2, ]" the
                    // next round finds the closing bracket.
                    if (!c.is(TK::TComma)) push(c);
                }
                if (a.size() == 1) {
                    ExprKind k = a[0]->kind;
                    if (k == ExprKind::EFor || k == ExprKind::EWhile || k == ExprKind::EDoWhile) {
                        // "[for (i in a) i]" becomes a block: declare __a_0 as an empty array, run
                        // the loop with __a_0.push(i) as its body, then give __a_0. The elements
                        // were parsed before this point, so an inner comprehension has its number
                        // already and the outer one takes the next.
                        String tmp = intern(String("__a_") + String(std::to_string(uid_++)));
                        e = Expr::Block({Expr::Var(tmp, nullptr, Expr::ArrayDecl({})), mapCompr(tmp, a[0]),
                                         Expr::Ident(tmp)});
                        break;
                    }
                }
                e = Expr::ArrayDecl(std::move(a));
                break;
            }
            case TK::TMeta: {
                if (!allowMetadata) unexpected(t);
                std::vector<ExprRef> args;
                bool has = parseMetaArgs(args);
                // Metadata applies to the whole expression after it: "@m a + b" annotates the sum,
                // not just a.
                ExprRef annotated = parseExpr();
                last = Expr::Meta(t.s, std::move(args), has, annotated);
                break;
            }
            default: unexpected(t);
        }
        if (e) last = parseExprNext(e, chain);
    }
    return combineChain(chain, std::move(last));
}

// Reads up to the closing brace; the opening one has been consumed. If the text ends first,
// parseExpr refuses the end token, which leads to the message about the open bracket.
ExprRef Parser::parseBlockBody() {
    std::vector<ExprRef> list;
    for (;;) {
        Token t = token();
        if (t.is(TK::TBrClose)) break;
        push(t);
        parseFullExpr(list);
    }
    return Expr::Block(std::move(list));
}

// Reads one name with its optional type and initial value, the "var" or the comma before it having
// been consumed. A comma ends the initial value, since it is no operator, and parseFullExpr then
// asks for the next declaration.
ExprRef Parser::parseVarDecl() {
    String name = getIdent();
    CTypeRef type;
    if (allowTypes && maybe(TK::TDoubleDot)) type = parseType();
    ExprRef init;
    if (maybeOp("=")) init = parseExpr();
    return Expr::Var(name, type, init);
}

ExprRef Parser::parseFunction(String name) {
    expect(TK::TPOpen);
    std::vector<FunctionArg> args = parseFunctionArgs();
    CTypeRef ret;
    if (allowTypes && maybe(TK::TDoubleDot)) ret = parseType();
    ExprRef body = parseExpr();
    return Expr::Function(std::move(args), body, std::move(name), ret);
}

// Gives null when the name is no keyword, which makes parseExpr treat it as a plain identifier.
ExprRef Parser::parseStructure(const Token& id) {
    const String& k = id.s;
    if (eqAscii(k, "if")) {
        expect(TK::TPOpen);
        ExprRef cond = parseExpr();
        expect(TK::TPClose);
        ExprRef then = parseExpr();
        ExprRef otherwise;
        Token t = token();
        if (t.is(TK::TSemicolon)) {
            // "if (c) a; else b": the ";" is dropped only when "else" follows it.
            Token t2 = token();
            if (t2.isId("else")) {
                otherwise = parseExpr();
            } else {
                // Neither token belongs to the "if". The ";" is pushed last so that it comes out
                // first and ends the statement.
                push(t2);
                push(t);
            }
        } else if (t.isId("else")) {
            otherwise = parseExpr();
        } else {
            push(t);
        }
        return Expr::If(cond, then, otherwise);
    }
    if (eqAscii(k, "while")) {
        // Parsed in a statement of its own, because C++ doesn't fix the order in which arguments
        // are evaluated. Two parseExpr calls inside one argument list could read the script in the
        // wrong order.
        ExprRef cond = parseExpr();
        return Expr::While(cond, parseExpr());
    }
    if (eqAscii(k, "do")) {
        ExprRef body = parseExpr();
        Token t = token();
        if (!t.isId("while")) unexpected(t);
        // The condition is read after the body but is the first argument, the same order of parts
        // as in a "while" node.
        return Expr::DoWhile(parseExpr(), body);
    }
    if (eqAscii(k, "for")) {
        expect(TK::TPOpen);
        String v = getIdent();
        Token t = token();
        if (!t.isId("in")) unexpected(t);
        ExprRef it = parseExpr();
        expect(TK::TPClose);
        return Expr::For(v, it, parseExpr());
    }
    if (eqAscii(k, "break")) return Expr::Break();
    if (eqAscii(k, "continue")) return Expr::Continue();
    if (eqAscii(k, "else")) unexpected(id);
    if (eqAscii(k, "var")) return parseVarDecl();
    if (eqAscii(k, "function") || eqAscii(k, "inline")) {
        if (eqAscii(k, "inline")) {
            // "inline" must stand directly before "function" and leaves no mark in the tree.
            Token t = token();
            if (!t.isId("function")) unexpected(id);
        }
        Token t = token();
        String name;
        if (t.is(TK::TId)) name = t.s;
        else push(t);
        return parseFunction(name);
    }
    if (eqAscii(k, "return")) {
        Token t = token();
        // Pushes a copy, as t is still tested below. A return without a value is recognised by the
        // ";" after it, which stays unread for parseFullExpr.
        push(t);
        return Expr::Return(t.is(TK::TSemicolon) ? nullptr : parseExpr());
    }
    if (eqAscii(k, "new")) {
        std::vector<String> path = parsePath();
        expect(TK::TPOpen);
        std::vector<ExprRef> args = parseExprList(TK::TPClose);
        return Expr::New(String::join(path, String(".")), std::move(args));
    }
    if (eqAscii(k, "throw")) return Expr::Throw(parseExpr());
    if (eqAscii(k, "try")) {
        ExprRef e = parseExpr();
        Token t = token();
        if (!t.isId("catch")) unexpected(t);
        expect(TK::TPOpen);
        String v = getIdent();
        expect(TK::TDoubleDot);
        CTypeRef type;
        if (allowTypes) {
            type = parseType();
        } else {
            Token d = token();
            // Without types in the language, the one annotation accepted is "Dynamic", and the
            // type in the node stays null.
            if (!d.isId("Dynamic")) unexpected(d);
        }
        expect(TK::TPClose);
        return Expr::Try(e, v, type, parseExpr());
    }
    if (eqAscii(k, "switch")) return parseSwitch();
    return nullptr;
}

// Reads the cases in order. "case 1, 2:" gives one case with two values. The default may stand
// anywhere among them but only once, and its position is not recorded.
ExprRef Parser::parseSwitch() {
    ExprRef subject = parseExpr();
    expect(TK::TBrOpen);
    std::vector<SwitchCase> cases;
    ExprRef def;
    bool hasDefault = false;
    for (;;) {
        Token t = token();
        if (t.isId("case")) {
            SwitchCase c;
            for (;;) {
                c.values.push_back(parseExpr());
                Token n = token();
                if (n.is(TK::TComma)) continue;
                if (n.is(TK::TDoubleDot)) break;
                unexpected(n);
            }
            c.expr = parseSwitchBody();
            cases.push_back(std::move(c));
        } else if (t.isId("default")) {
            if (hasDefault) unexpected(t);
            hasDefault = true;
            expect(TK::TDoubleDot);
            // An empty default gives an empty block, so a null def in the node means that there
            // was no default at all.
            def = parseSwitchBody();
        } else if (t.is(TK::TBrClose)) {
            break;
        } else {
            unexpected(t);
        }
    }
    return Expr::Switch(subject, std::move(cases), def);
}

ExprRef Parser::parseSwitchBody() {
    std::vector<ExprRef> list;
    for (;;) {
        Token t = token();
        bool end = t.isId("case") || t.isId("default") || t.is(TK::TBrClose);
        // The token that ends a body is left for parseSwitch, which needs it to tell what comes
        // next.
        push(t);
        if (end) break;
        parseFullExpr(list);
    }
    if (list.size() == 1) return list[0];
    return Expr::Block(std::move(list));
}

// Reads the arguments and the closing bracket; the opening one has been consumed. parseType uses
// it as well, for function types with named arguments.
std::vector<FunctionArg> Parser::parseFunctionArgs() {
    std::vector<FunctionArg> args;
    if (maybe(TK::TPClose)) return args;
    for (;;) {
        FunctionArg a;
        Token t = token();
        if (t.is(TK::TQuestion)) {
            a.opt = true;
            t = token();
        }
        if (!t.is(TK::TId)) unexpected(t);
        a.name = t.s;
        if (allowTypes) {
            if (maybe(TK::TDoubleDot)) a.t = parseType();
            if (maybeOp("=")) a.value = parseExpr();
        }
        args.push_back(std::move(a));
        Token n = token();
        if (n.is(TK::TComma)) continue;
        if (n.is(TK::TPClose)) break;
        unexpected(n);
    }
    return args;
}

// Calls, fields, indexes and postfix operators after an operand. A binary operator or a ternary
// adds a link to the chain and gives null: the chain goes on with the next operand. Otherwise
// gives the chain's last operand.
ExprRef Parser::parseExprNext(ExprRef e, std::vector<ChainStep>& chain) {
    for (;;) {
        Token t = token();
        switch (t.kind) {
            case TK::TOp: {
                if (eqAscii(t.s, "->")) {
                    FunctionArg a;
                    const Expr* x = e.get();
                    // Accepts "x -> e", "(x) -> e" and "(x : T) -> e". Longer argument lists never
                    // get here, since parseExpr hands them to parseLambda at the first comma.
                    if (x->kind == ExprKind::EParent && x->e1->kind == ExprKind::EIdent) x = x->e1.get();
                    if (x->kind == ExprKind::EIdent) {
                        a.name = x->name;
                    } else if (x->kind == ExprKind::ECheckType && x->e1->kind == ExprKind::EIdent) {
                        a.name = x->e1->name;
                        a.t = x->type;
                    } else {
                        unexpected(t);
                    }
                    ExprRef body = parseExpr();
                    return Expr::Function({a}, Expr::Return(body), String(), nullptr);
                }
                auto it = unops.find(t.s);
                if (it != unops.end() && it->second) {
                    // After a parenthesis or a closing brace, "++" belongs to what follows: in
                    // "while (x < 3) ++x" it starts the body and must not be applied to the
                    // condition.
                    if (isBlock(e.get()) || e->kind == ExprKind::EParent) {
                        push(t);
                        return e;
                    }
                    e = Expr::Unop(t.s, false, e);
                    continue;
                }
                // The operator is only recorded here, with the operand on its left. Which operands
                // it really takes is settled in combineChain.
                chain.push_back({ChainStep::Binary, t.s, std::move(e), nullptr});
                return nullptr;
            }
            case TK::TPOpen: e = Expr::Call(e, parseExprList(TK::TPClose)); continue;
            case TK::TDot: e = Expr::Field(e, getIdent()); continue;
            case TK::TBkOpen: {
                ExprRef index = parseExpr();
                expect(TK::TBkClose);
                e = Expr::Array(e, index);
                continue;
            }
            case TK::TQuestion: {
                // The value for true is a complete expression of its own, ended by ":". The value
                // otherwise is the rest of the chain, so in "a ? b : c + d" it is "c + d".
                ExprRef a = parseExpr();
                expect(TK::TDoubleDot);
                chain.push_back({ChainStep::Ternary, String(), std::move(e), std::move(a)});
                return nullptr;
            }
            default: push(t); return e;
        }
    }
}

// Reads the items and the closing token. Unlike in an array literal, a trailing comma fails,
// because an expression has to follow each comma.
std::vector<ExprRef> Parser::parseExprList(TK close) {
    std::vector<ExprRef> list;
    if (maybe(close)) return list;
    for (;;) {
        list.push_back(parseExpr());
        Token t = token();
        if (t.is(TK::TComma)) continue;
        if (t.is(close)) break;
        unexpected(t);
    }
    return list;
}

ExprRef Parser::parseObject() {
    std::vector<ObjectField> fields;
    for (;;) {
        Token t = token();
        String name;
        if (t.is(TK::TId)) name = t.s;
        else if (allowJSON && t.is(TK::TConst) && t.c.isString()) name = t.c.asString();
        else if (t.is(TK::TBrClose)) break;
        else unexpected(t);
        expect(TK::TDoubleDot);
        fields.push_back({name, parseExpr()});
        Token n = token();
        // After a comma the loop starts again and may meet the closing brace there, so a trailing
        // comma is accepted.
        if (n.is(TK::TBrClose)) break;
        if (!n.is(TK::TComma)) unexpected(n);
    }
    return Expr::Object(std::move(fields));
}

// Goes on with a list whose first argument, and the comma after it, parseExpr has already
// consumed. The body is wrapped in a return, so the function gives the value of its expression.
ExprRef Parser::parseLambda(std::vector<FunctionArg> args) {
    Token t;
    for (;;) {
        FunctionArg a;
        a.name = getIdent();
        if (maybe(TK::TDoubleDot)) a.t = parseType();
        args.push_back(std::move(a));
        t = token();
        if (!t.is(TK::TComma)) break;
    }
    if (!t.is(TK::TPClose)) unexpected(t);
    Token arrow = token();
    if (!arrow.isOp("->")) unexpected(arrow);
    ExprRef body = parseExpr();
    return Expr::Function(std::move(args), Expr::Return(body), String(), nullptr);
}

// Rebuilds the loops of a comprehension so that the innermost value is pushed to tmp. "[for (i in
// a) if (i > 1) i * 2]" becomes a loop whose "if" holds __a_0.push(i * 2), so elements that fail
// the test add nothing.
ExprRef Parser::mapCompr(const String& tmp, const ExprRef& e) {
    rt::checkStack();
    if (!e) return nullptr;
    switch (e->kind) {
        case ExprKind::EFor: return Expr::For(e->name, e->e1, mapCompr(tmp, e->e2));
        case ExprKind::EWhile: return Expr::While(e->e1, mapCompr(tmp, e->e2));
        case ExprKind::EDoWhile: return Expr::DoWhile(e->e1, mapCompr(tmp, e->e2));
        case ExprKind::EIf:
            // An "if" with an else has a value either way, so it is pushed as a whole below.
            if (!e->e3) return Expr::If(e->e1, mapCompr(tmp, e->e2), nullptr);
            break;
        case ExprKind::EBlock:
            if (e->list.size() == 1) return Expr::Block({mapCompr(tmp, e->list[0])});
            break;
        case ExprKind::EParent: return Expr::Parent(mapCompr(tmp, e->e1));
        default: break;
    }
    return Expr::Call(Expr::Field(Expr::Ident(tmp), intern(String("push"))), {e});
}

// The result tells "@m" from "@m()", which both leave the list empty. A "(" after the name is
// taken as the start of arguments, not of the annotated expression.
bool Parser::parseMetaArgs(std::vector<ExprRef>& out) {
    Token t = token();
    if (!t.is(TK::TPOpen)) {
        push(t);
        return false;
    }
    out = parseExprList(TK::TPClose);
    return true;
}

std::vector<String> Parser::parsePath() {
    std::vector<String> path{getIdent()};
    for (;;) {
        Token t = token();
        if (!t.is(TK::TDot)) {
            push(t);
            break;
        }
        path.push_back(getIdent());
    }
    return path;
}

CTypeRef Parser::parseType() {
    rt::checkStack();
    Token t = token();
    switch (t.kind) {
        case TK::TId: {
            // The name goes back because parsePath reads the path from its first name on.
            push(t);
            CTypeRef c = CType::make(CTypeKind::CTPath);
            c->path = parsePath();
            Token n = token();
            if (n.isOp("<")) {
                c->hasParams = true;
                for (;;) {
                    c->params.push_back(parseType());
                    Token m = token();
                    if (m.is(TK::TComma)) continue;
                    if (m.is(TK::TOp) && m.s.startsWith(String(">"))) {
                        // ">>" closes two lists: the rest goes back as an operator.
                        if (m.s.length() > 1) {
                            // The tokenizer joins ">" with the operator characters after it. In
                            // "var x:Array<Int>=[]" the token is ">=", and the "=" put back here
                            // starts the initial value.
                            Token rest = m;
                            rest.s = intern(m.s.substr(1));
                            push(rest);
                        }
                        break;
                    }
                    unexpected(m);
                }
            } else {
                push(n);
            }
            return parseTypeNext(c);
        }
        case TK::TPOpen: {
            Token a = token();
            Token b = token();
            // Two tokens decide whether the arguments are named, as in "(a : Int, b : Int) -> T".
            // Both go back first, so each branch reads from just after the "(".
            push(b);
            push(a);
            if (a.is(TK::TId) && b.is(TK::TDoubleDot)) {
                std::vector<CTypeRef> args;
                for (auto& arg : parseFunctionArgs()) {
                    if (arg.value) raise(ErrorKind::ECustom, Value(String("Default values not allowed in function types")));
                    CTypeRef at = arg.t;
                    if (arg.opt) {
                        // An optional argument "?b : Int" has its type wrapped first and its name
                        // put around that: named b, holding optional Int.
                        CTypeRef o = CType::make(CTypeKind::CTOpt);
                        o->t = at;
                        at = o;
                    }
                    CTypeRef named = CType::make(CTypeKind::CTNamed);
                    named->name = arg.name;
                    named->t = at;
                    args.push_back(named);
                }
                return parseFunctionType(std::move(args));
            }
            if (a.is(TK::TPClose)) {
                // Takes the ")" again, which was pushed back above.
                token();
                return parseFunctionType({});
            }
            CTypeRef inner = parseType();
            Token n = token();
            if (n.is(TK::TComma)) {
                std::vector<CTypeRef> args{inner};
                for (;;) {
                    args.push_back(parseType());
                    Token m = token();
                    if (m.is(TK::TComma)) continue;
                    if (m.is(TK::TPClose)) break;
                    unexpected(m);
                }
                return parseFunctionType(std::move(args));
            }
            if (n.is(TK::TPClose)) {
                // The parentheses keep a node of their own. parseTypeNext relies on it to leave "A
                // -> (B -> C)" as a function that returns a function.
                CTypeRef p = CType::make(CTypeKind::CTParent);
                p->t = inner;
                return parseTypeNext(p);
            }
            unexpected(n);
        }
        case TK::TBrOpen: {
            CTypeRef anon = CType::make(CTypeKind::CTAnon);
            for (;;) {
                AnonTypeField f;
                Token n = token();
                // Metadata precedes the field it belongs to, and several entries may follow one
                // another.
                while (n.is(TK::TMeta)) {
                    MetaEntry m;
                    m.name = n.s;
                    m.hasParams = parseMetaArgs(m.params);
                    f.meta.push_back(std::move(m));
                    f.hasMeta = true;
                    n = token();
                }
                if (n.is(TK::TBrClose)) break;
                // Two notations are accepted: "var a : Int;" ends with a semicolon, while "a :
                // Int" is followed by a comma or the closing brace.
                if (n.isId("var")) {
                    f.name = getIdent();
                    expect(TK::TDoubleDot);
                    f.t = parseType();
                    expect(TK::TSemicolon);
                    anon->fields.push_back(std::move(f));
                    continue;
                }
                if (!n.is(TK::TId)) unexpected(n);
                f.name = n.s;
                expect(TK::TDoubleDot);
                f.t = parseType();
                anon->fields.push_back(std::move(f));
                Token m = token();
                if (m.is(TK::TComma)) continue;
                if (m.is(TK::TBrClose)) break;
                unexpected(m);
            }
            return parseTypeNext(anon);
        }
        default: unexpected(t);
    }
}

CTypeRef Parser::parseFunctionType(std::vector<CTypeRef> args) {
    Token t = token();
    if (!t.isOp("->")) unexpected(t);
    CTypeRef f = CType::make(CTypeKind::CTFun);
    f->params = std::move(args);
    // The result type takes the rest, so "(A, B) -> C -> D" is a function of A and B that returns
    // a function from C to D.
    f->t = parseType();
    return f;
}

CTypeRef Parser::parseTypeNext(CTypeRef t) {
    Token n = token();
    if (!n.isOp("->")) {
        push(n);
        return t;
    }
    // Reads the whole right side first. For "A -> B -> C" this gives the function from B to C, and
    // A is put in front of its parameters, making one function of A and B that returns C.
    CTypeRef after = parseType();
    if (after->kind == CTypeKind::CTFun) {
        after->params.insert(after->params.begin(), t);
        return after;
    }
    CTypeRef f = CType::make(CTypeKind::CTFun);
    f->params.push_back(t);
    f->t = after;
    return f;
}

// A node on the left edge of the tree combined so far, waiting for its left operand.
struct Parser::EdgeNode {
    bool ternary;
    String op;     // binary operator
    int priority;  // of op
    ExprRef e2;    // right operand, or the value for true
    ExprRef e3;    // ternary: the value otherwise
};

// Combines a chain from the right, with the result of rotating every operator into the tree to
// its right:
// - makeBinop (op, l, r): a binary r whose operator binds no tighter than op, when op is not an
//   assignment, becomes r with l combined into its left operand; a ternary r, unless op is an
//   assignment, takes l combined into its condition; otherwise the node is op (l, r). Equal
//   priorities group to the left, assignments to the right.
// - makeUnop (op, e): the prefix operator applies to the leftmost operand of e; "-" before a
//   whole constant number gives the negative constant.
// The tree's left edge, from the top down, is at most one ternary followed by binary nodes of
// non-increasing priority, so the place where makeBinop stops is found from the bottom.
ExprRef Parser::combineChain(std::vector<ChainStep>& chain, ExprRef last) {
    std::vector<EdgeNode> edge;  // top first; a chain grouping to the left makes it as long as itself
    edge.reserve(chain.size());
    // The leaf is the leftmost operand of everything combined so far; the edge holds the nodes
    // above it that still lack their left operand.
    ExprRef leaf = std::move(last);
    // The nodes of the edge from `from` down, built over the leaf; they leave the edge.
    auto close = [&](size_t from) {
        ExprRef t = leaf;
        for (size_t j = edge.size(); j-- > from;) {
            EdgeNode& n = edge[j];
            t = n.ternary ? Expr::Ternary(std::move(t), std::move(n.e2), std::move(n.e3))
                          : Expr::Binop(n.op, std::move(t), std::move(n.e2));
        }
        edge.resize(from);
        return t;
    };
    for (size_t i = chain.size(); i-- > 0;) {
        ChainStep& s = chain[i];
        switch (s.kind) {
            case ChainStep::Prefix: {
                // An empty edge means that the constant is all there is to the right: "-1" becomes
                // the constant -1, while in "-1 + b" the minus stays an operator on 1.
                if (edge.empty() && eqAscii(s.op, "-") && leaf->kind == ExprKind::EConst) {
                    if (leaf->value.isInt()) {
                        // Negates in unsigned arithmetic, since the lowest 32-bit integer has no
                        // positive counterpart and signed negation would be undefined. It wraps to
                        // itself.
                        leaf = Expr::Const(Value(int32_t(0u - uint32_t(leaf->value.asInt()))));
                        break;
                    }
                    if (leaf->value.isFloat()) {
                        leaf = Expr::Const(Value(-leaf->value.asNumber()));
                        break;
                    }
                }
                // The leaf already has its calls, fields and postfix operators, so "-a.b" negates
                // the field, and "!a == b" compares the result of "!a".
                leaf = Expr::Unop(s.op, true, std::move(leaf));
                break;
            }
            case ChainStep::Binary: {
                int p = priority(s.op);
                size_t at = 0;  // an assignment takes the whole tree
                if (!opRightAssoc.count(s.op)) {
                    // Nodes that bind tighter become part of the right operand. In "a + b * c",
                    // "*" has 1 and "+" has 2, so b * c is closed first. In "a - b - c" the
                    // priorities are equal, the loop stops at once, and the result is (a - b) - c.
                    at = edge.size();
                    while (at > 0 && !edge[at - 1].ternary && edge[at - 1].priority < p) at--;
                }
                // The old leaf has to be closed into the right operand before it is replaced by
                // this operator's left operand two lines below.
                ExprRef r = close(at);
                edge.push_back({false, s.op, p, std::move(r), nullptr});
                leaf = std::move(s.e);
                break;
            }
            case ChainStep::Ternary: {
                // Everything to the right becomes the value otherwise, which empties the edge and
                // keeps the ternary at its top. Operators further left then stop below it: "a + b
                // ? c : d" ends as (a + b) ? c : d.
                ExprRef otherwise = close(0);
                edge.push_back({true, String(), 0, std::move(s.then), std::move(otherwise)});
                leaf = std::move(s.e);
                break;
            }
        }
    }
    return close(0);
}

}  // namespace hscript
