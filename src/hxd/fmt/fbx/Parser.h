// Reads the text form of an FBX model into a tree of FbxNode under a made-up "Root" node. Every
// failure is an rt::Error whose text ends with " (line N)".
#pragma once

#include <cstdint>
#include <string_view>

#include "hxd/fmt/fbx/Data.h"

namespace hxd::fmt::fbx {

class Parser {
public:
    enum class TokenKind : uint8_t { TIdent, TNode, TInt, TFloat, TString, TLength, TBraceOpen, TBraceClose, TColon, TEof };

    // A token refers to its text in the buffer (start and end positions), or carries a count.
    struct Token {
        TokenKind kind = TokenKind::TEof;
        int32_t start = 0;
        int32_t end = 0;
        int32_t length = 0;
    };

    // Nodes nested deeper than this fail instead of exhausting the stack.
    static constexpr int MAX_DEPTH = 256;

    static rt::Ref<FbxNode> parse(const rt::String& text);

    rt::Ref<FbxNode> parseText(const rt::String& text);

    // The current line, from 1.
    int32_t line = 1;

private:
    rt::String text_;
    std::u16string_view buf_;
    int32_t pos_ = 0;
    bool hasToken_ = false;
    Token token_;
    int depth_ = 0;

    std::vector<rt::Ref<FbxNode>> parseNodes();
    rt::Ref<FbxNode> parseNode();
    void parseArray(int32_t count, std::vector<FbxProp>& props);
    Token peek();
    Token next();
    void putBack(const Token& t);
    void expectKind(TokenKind kind);
    void expectNodeA();
    [[noreturn]] void unexpected(const Token& t);
    [[noreturn]] void error(const rt::String& message);
    rt::String tokenStr(const Token& t) const;
    rt::String tokenText(const Token& t) const;
    Token nextToken();
    char16_t at(int32_t p) const { return p < int32_t(buf_.size()) ? buf_[p] : char16_t(0); }
    char16_t nextChar() { return at(pos_++); }
    int32_t intValue(const Token& t) const;
    double floatValue(const Token& t) const;
};

}  // namespace hxd::fmt::fbx
