// The script parser and its tokenizer: turns a script's text (16-bit code units) into one tree.
// Recursive descent over tokens read on demand, with a push-back stack; an operator chain is read
// in a loop and its precedence resolved by rotating nodes into the tree to the right; a small
// #if/#elseif/#else/#end preprocessor drops regions of text before the parser sees them.
#pragma once

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "hscript/Expr.h"

namespace hscript {

// Token kinds, in the order of the hscript.Token constructors.
enum class TokenKind : uint8_t {
    TEof, TConst, TId, TOp, TPOpen, TPClose, TBrOpen, TBrClose, TDot, TComma, TSemicolon, TBkOpen,
    TBkClose, TQuestion, TDoubleDot, TMeta, TPrepro,
};

struct Token {
    TokenKind kind = TokenKind::TEof;
    rt::Value c;    // TConst: an Int, a Float or a String
    rt::String s;   // TId, TOp, TMeta, TPrepro
    int32_t line = 0;  // line where the token began

    bool is(TokenKind k) const { return kind == k; }
    bool isId(const char* text) const { return kind == TokenKind::TId && eqAscii(s, text); }
    bool isOp(const char* text) const { return kind == TokenKind::TOp && eqAscii(s, text); }
    bool operator==(const Token& o) const { return kind == o.kind && s == o.s && c.same(o.c); }
};

class Parser {
public:
    // Current line: 1 at construction, never reset by parsing; after a failed parse, where it stopped.
    int32_t line = 1;
    rt::String opChars;
    rt::String identChars;
    std::unordered_map<rt::String, int> opPriority;  // lower binds tighter
    std::unordered_set<rt::String> opRightAssoc;
    std::unordered_map<rt::String, bool> unops;      // prefix operators; true when also postfix
    std::unordered_map<rt::String, rt::Value> preprocesorValues;
    bool allowJSON = false;
    bool allowTypes = false;
    bool allowMetadata = false;
    // Tokenizer errors only: bad characters are skipped, unterminated strings and comments end at
    // the end of the text, invalid conditions count as false. Syntax errors always raise.
    bool resumeErrors = false;

    Parser();

    // The tree of a whole script: its only expression, or a block of them (empty for no text).
    // Failures raise rt::Error carrying an hscript.Error value; `line` tells where.
    ExprRef parseString(const rt::String& text);

    // Tokenizer, public for tests and tools.
    void initParser();
    void setInput(const rt::String& text);
    Token token();
    static rt::String tokenString(const Token& t);

private:
    struct PreprocEntry {
        bool r;
        uint32_t id;  // identity: #else replaces an entry by a new one
    };

    // Tokenizer.
    int readChar();
    int takeChar();
    bool isOpChar(int c) const { return c >= 0 && size_t(c) < ops_.size() && ops_[size_t(c)]; }
    bool isIdentChar(int c) const { return c >= 0 && size_t(c) < idents_.size() && idents_[size_t(c)]; }
    std::optional<Token> scan(int c);
    Token readNumber(int c);
    rt::String readString(int quote);
    std::optional<Token> tokenComment(const std::u16string& op, int n);
    std::optional<Token> preprocess(const rt::String& name);
    ExprRef parsePreproCond();
    bool evalPreproCond(const Expr* e);
    void skipTokens();
    void invalidChar(int c);
    void invalidEscape(int c);  // a backslash in a string followed by c, which makes no escape
    rt::String readIdent(int first);
    rt::String intern(rt::String s);
    Token make(TokenKind k) const;

    // Parser.
    void push(Token t) { tokens_.push_back(std::move(t)); }
    bool maybe(TokenKind k);
    bool maybeOp(const char* op);
    void expect(TokenKind k);
    rt::String getIdent();
    // Raises EUnexpected for t; `wanted` says what was expected when one token only would do.
    [[noreturn]] void unexpected(const Token& t, const char* wanted = nullptr);
    // The innermost bracket the whole input leaves open, and the line it stands on.
    bool openBracket(char16_t& which, int32_t& at) const;
    void parseFullExpr(std::vector<ExprRef>& list);
    ExprRef parseExpr();
    ExprRef parseStructure(const Token& id);
    struct ChainStep;
    struct EdgeNode;
    ExprRef parseExprNext(ExprRef e, std::vector<ChainStep>& chain);
    ExprRef combineChain(std::vector<ChainStep>& chain, ExprRef last);
    ExprRef parseBlockBody();
    ExprRef parseVarDecl();
    ExprRef parseFunction(rt::String name);
    ExprRef parseSwitch();
    ExprRef parseSwitchBody();
    std::vector<FunctionArg> parseFunctionArgs();
    std::vector<ExprRef> parseExprList(TokenKind close);
    ExprRef parseObject();
    ExprRef parseLambda(std::vector<FunctionArg> args);
    ExprRef mapCompr(const rt::String& tmp, const ExprRef& e);
    bool parseMetaArgs(std::vector<ExprRef>& out);
    CTypeRef parseType();
    CTypeRef parseTypeNext(CTypeRef t);
    CTypeRef parseFunctionType(std::vector<CTypeRef> args);
    std::vector<rt::String> parsePath();
    int priority(const rt::String& op) const;
    static bool isBlock(const Expr* e);

    rt::String input_;
    int32_t readPos_ = 0;
    int32_t char_ = -1;
    std::vector<bool> ops_;
    std::vector<bool> idents_;
    int32_t uid_ = 0;
    std::vector<Token> tokens_;
    std::vector<PreprocEntry> preprocStack_;
    uint32_t nextEntryId_ = 0;
    int32_t tokenLine_ = 1;
    std::unordered_set<rt::String> names_;
};

}  // namespace hscript
