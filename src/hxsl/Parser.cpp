// Shader source parser: tokens, then declarations and expressions with their positions. Names are
// resolved while reading (a field path `output.color` becomes a read of the field's variable);
// types are left to the Checker, except those of declarations.
#include "hxsl/Parser.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "hxsl/Printer.h"
#include "hxsl/Tools.h"
#include "rt/Error.h"
#include "rt/Excerpt.h"
#include "rt/Stack.h"

namespace hxsl {

namespace {

// Op covers punctuation as well as operators. Keywords have no kind of their own: they come out as
// Ident and are told apart by their text.
enum class SrcTok : uint8_t { Eof, Ident, Int, Float, String, Op };

// min and max are byte offsets into the source, max being one past the last character: in "a+b"
// the "+" has min 1 and max 2. i is set for Int tokens and f for Float tokens; for both, text
// keeps the spelling that error messages quote.
struct SrcToken {
    SrcTok kind = SrcTok::Eof;
    std::string text;  // identifier, operator or string contents
    int32_t i = 0;
    double f = 0;
    int min = 0, max = 0;
};

// Operators, longest first so that the lexer takes the longest match.
const char* const PARSER_OPS[] = {">>>=", "...", ">>>", "<<=", ">>=", "==", "!=", "<=", ">=", "&&", "||", "<<", ">>",
                                  "++",   "--",  "+=",  "-=",  "*=",  "/=", "%=", "&=", "|=", "^=", "=>", "+",  "-",
                                  "*",    "/",   "%",   "=",   "<",   ">",  "&",  "|",  "^",  "!",  "~",  ".",  ",",
                                  ";",    ":",   "(",   ")",   "[",   "]",  "{",  "}",  "@",  "?"};

// Holds the state for reading one text: lex fills toks, then recursive-descent methods move "at"
// forward and build out. src is a reference, so the text must outlive the object. Methods keep
// references to tokens while reading on, which works because toks no longer grows once lex has
// returned.
struct ParserImpl {
    const std::string& src;
    rt::String file;
    std::vector<SrcToken> toks;
    size_t at = 0;
    ShaderSource out;
    // New variables get falling negative ids: -1, -2, -3. With a base source, run first lowers
    // this so that new ids don't repeat those found there.
    int nextId = -1;

    // Scopes of names: the innermost last. Top-level names live in the first.
    std::vector<std::unordered_map<std::string, rt::Ref<ShaderVar>>> scopes;
    // Kept apart from scopes so that a call can make an entry before the definition is read.
    // parseWord asks scopes first, so a variable hides a function of the same name.
    std::unordered_map<std::string, rt::Ref<ShaderVar>> functions;  // function variables by name
    std::unordered_map<std::string, int> pendingCall;              // called before defined: a position
    std::unordered_map<std::string, bool> defined;

    ParserImpl(const std::string& s, const rt::String& f) : src(s), file(f) {}

    // Throws, so no caller has to handle a half-read construct. The position is a byte range in
    // file, which Parser::describe turns into a line and a column.
    [[noreturn]] void fail(const std::string& msg, int min, int max) {
        ShaderPos p{min, max, file};
        Error::t(rt::String(msg), &p);
    }
    [[noreturn]] void fail(const std::string& msg, const SrcToken& t) { fail(msg, t.min, t.max); }

    // ---- tokens ----

    void lex() {
        // Splits the whole text before parsing starts and closes it with one Eof token, on which
        // peek and next rely. Each round first skips blanks and comments, so a token's min is its
        // own first character.
        size_t i = 0, n = src.size();
        while (true) {
            // Blanks and comments.
            while (i < n) {
                char c = src[i];
                if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                    i++;
                } else if (c == '/' && i + 1 < n && src[i + 1] == '/') {
                    while (i < n && src[i] != '\n') i++;
                } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
                    size_t end = src.find("*/", i + 2);
                    if (end == std::string::npos) fail("Unclosed comment", int(i), int(n));
                    i = end + 2;
                } else {
                    break;
                }
            }
            SrcToken t;
            t.min = int(i);
            if (i >= n) {
                t.max = int(i);
                toks.push_back(t);
                return;
            }
            char c = src[i];
            // The cast matters: the ctype functions are undefined for negative values, which a
            // plain char can have for bytes from 0x80 up.
            if (std::isalpha((unsigned char)c) || c == '_') {
                size_t j = i;
                while (j < n && (std::isalnum((unsigned char)src[j]) || src[j] == '_')) j++;
                t.kind = SrcTok::Ident;
                t.text = src.substr(i, j - i);
                i = j;
            } else if (std::isdigit((unsigned char)c)) {
                size_t j = i;
                bool isFloat = false;
                if (c == '0' && j + 1 < n && (src[j + 1] == 'x' || src[j + 1] == 'X')) {
                    j += 2;
                    while (j < n && std::isxdigit((unsigned char)src[j])) j++;
                } else {
                    while (j < n && std::isdigit((unsigned char)src[j])) j++;
                    // "0...3" is an interval, not the float "0."
                    if (j < n && src[j] == '.' && !(j + 1 < n && src[j + 1] == '.')) {
                        isFloat = true;
                        j++;
                        while (j < n && std::isdigit((unsigned char)src[j])) j++;
                    }
                    if (j < n && (src[j] == 'e' || src[j] == 'E')) {
                        // An exponent is taken just when a digit follows it, past an optional
                        // sign: "2e-3" is one Float, while in "2em" the number ends at 2 and "em"
                        // becomes a name.
                        size_t k = j + 1;
                        if (k < n && (src[k] == '+' || src[k] == '-')) k++;
                        if (k < n && std::isdigit((unsigned char)src[k])) {
                            isFloat = true;
                            j = k;
                            while (j < n && std::isdigit((unsigned char)src[j])) j++;
                        }
                    }
                }
                std::string num = src.substr(i, j - i);
                if (isFloat) {
                    t.kind = SrcTok::Float;
                    t.f = std::strtod(num.c_str(), nullptr);
                } else {
                    t.kind = SrcTok::Int;
                    unsigned long long v = std::strtoull(num.c_str(), nullptr, 0);
                    // The full unsigned 32-bit range passes, so 0x80000000 is allowed and becomes
                    // the lowest int. strtoull returns its largest value on overflow, so an even
                    // longer literal fails here too.
                    if (v > 0xFFFFFFFFull) fail("Integer constant too large", int(i), int(j));
                    t.i = int32_t(uint32_t(v));  // 0xFFFFFFFF is -1, as a 32-bit pattern
                }
                t.text = num;
                i = j;
            } else if (c == '"' || c == '\'') {
                size_t j = i + 1;
                std::string s;
                // There are no escapes: a backslash is an ordinary character, and the text runs to
                // the next quote of the same sort, so a double-quoted string may hold single
                // quotes. A line end before the closing quote is an error.
                while (j < n && src[j] != c) {
                    if (src[j] == '\n') break;
                    s.push_back(src[j]);
                    j++;
                }
                if (j >= n || src[j] != c) fail("Unclosed string", int(i), int(j));
                t.kind = SrcTok::String;
                t.text = s;
                i = j + 1;
            } else {
                bool found = false;
                for (const char* op : PARSER_OPS) {
                    size_t len = std::strlen(op);
                    // compare stops at the end of src, so testing a four-character operator on the
                    // last character stays in bounds and just fails to match.
                    if (src.compare(i, len, op) == 0) {
                        t.kind = SrcTok::Op;
                        t.text = op;
                        i += len;
                        found = true;
                        break;
                    }
                }
                if (!found) fail(std::string("Unexpected character '") + c + "'", int(i), int(i + 1));
            }
            t.max = int(i);
            toks.push_back(t);
        }
    }

    // Looking past the end gives the closing Eof token again, so callers can look ahead without a
    // bounds check. toks must not be empty, so lex has to run first.
    const SrcToken& peek(size_t k = 0) const { return toks[std::min(at + k, toks.size() - 1)]; }
    const SrcToken& next() {
        const SrcToken& t = peek();
        // The Eof token is never consumed: "at" stays on it, and further calls return it again.
        if (at < toks.size() - 1) at++;
        return t;
    }
    bool isOp(const char* op, size_t k = 0) const { return peek(k).kind == SrcTok::Op && peek(k).text == op; }
    bool isIdent(const char* id, size_t k = 0) const { return peek(k).kind == SrcTok::Ident && peek(k).text == id; }
    bool takeOp(const char* op) {
        if (!isOp(op)) return false;
        next();
        return true;
    }
    std::string describeTok(const SrcToken& t) const {
        switch (t.kind) {
            case SrcTok::Eof: return "end of file";
            case SrcTok::String: return "string";
            default: return "'" + rt::excerpt(t.text) + "'";  // a long token by its start only
        }
    }
    [[noreturn]] void unexpected() { fail("Unexpected " + describeTok(peek()), peek()); }
    const SrcToken& expectOp(const char* op) {
        if (!isOp(op)) fail(std::string("Expected '") + op + "' but found " + describeTok(peek()), peek());
        return next();
    }
    const SrcToken& expectIdent() {
        if (peek().kind != SrcTok::Ident) fail("Expected a name but found " + describeTok(peek()), peek());
        return next();
    }
    int lastMax() const { return at > 0 ? toks[at - 1].max : 0; }

    // ---- scopes ----

    rt::Ref<ShaderVar> lookup(const std::string& name) {
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
            auto f = it->find(name);
            if (f != it->end()) return f->second;
        }
        return nullptr;
    }
    // Top-level variables share one set of names with functions and must be unique. Elsewhere a
    // repeated name replaces the entry: later reads get the new variable, while nodes already
    // built keep the old one.
    void declare(const rt::Ref<ShaderVar>& v, const SrcToken& at, bool topLevel) {
        std::string name = v->name.utf8();
        auto& scope = scopes.back();
        if (scope.count(name) && topLevel) fail("Duplicate declaration of " + name, at);
        if (functions.count(name) && topLevel) fail("Duplicate declaration of " + name, at);
        scope[name] = v;
    }
    rt::Ref<ShaderVar> newVar(const rt::String& name, const Type& t, VarKind k) { return ShaderVar::make(nextId--, name, t, k); }

    // ---- types and declarations ----

    Type parseType() {
        const SrcToken& t = expectIdent();
        const std::string& n = t.text;
        Type r;
        // The length test keeps the prefixes apart: "IVec3" has five characters, so the prefix
        // "Vec" (3 + 1) can't match it, while "IVec" (4 + 1) does and gives size 3.
        auto vec = [&](const char* prefix, VecType vt) -> bool {
            size_t len = std::strlen(prefix);
            if (n.size() == len + 1 && n.compare(0, len, prefix) == 0 && n[len] >= '2' && n[len] <= '4') {
                r = Type::tvec(n[len] - '0', vt);
                return true;
            }
            return false;
        };
        if (n == "Void") r = Type(TypeKind::TVoid);
        else if (n == "Int") r = Type(TypeKind::TInt);
        else if (n == "Bool") r = Type(TypeKind::TBool);
        else if (n == "Float") r = Type(TypeKind::TFloat);
        else if (n == "String") r = Type(TypeKind::TString);
        else if (n == "Mat3") r = Type(TypeKind::TMat3);
        else if (n == "Mat4") r = Type(TypeKind::TMat4);
        else if (n == "Mat3x4") r = Type(TypeKind::TMat3x4);
        else if (n == "Sampler2D") r = Type(TypeKind::TSampler2D);
        else if (n == "SamplerCube") r = Type(TypeKind::TSamplerCube);
        else if (n == "Channel") r = Type::channel(1);
        else if (n.size() == 8 && n.compare(0, 7, "Channel") == 0 && n[7] >= '2' && n[7] <= '4') r = Type::channel(n[7] - '0');
        else if (n.size() > 5 && n.compare(0, 5, "Bytes") == 0 && std::isdigit((unsigned char)n[5])) r = Type::bytes(std::atoi(n.c_str() + 5));
        else if (vec("Vec", VecType::VFloat) || vec("IVec", VecType::VInt) || vec("BVec", VecType::VBool)) {
        } else fail("Unknown type " + n, t);
        // Each pair of brackets wraps what was read so far, so Float[2][3] is an array of 3 whose
        // elements are arrays of 2 floats. A named size is looked up at once, so its variable must
        // already be declared.
        while (isOp("[")) {
            next();
            SizeDecl size;
            if (peek().kind == SrcTok::Int) {
                size = SizeDecl::sconst(next().i);
            } else if (peek().kind == SrcTok::Ident) {
                const SrcToken& st = next();
                auto v = lookup(st.text);
                if (!v) fail("Unknown variable " + st.text, st);
                size = SizeDecl::svar(v);
            } else {
                unexpected();
            }
            expectOp("]");
            r = Type::array(r, size);
        }
        return r;
    }

    // Reads a run of @words. hasKind and kind belong to the caller: kind comes in holding the
    // default for the place (Var at top level, Local inside a function) and is overwritten by a
    // kind word, so "@param @const" gives the kind Param and one qualifier. A second kind word is
    // an error.
    std::vector<VarQualifier> parseQualifiers(bool& hasKind, VarKind& kind) {
        std::vector<VarQualifier> qs;
        while (isOp("@")) {
            const SrcToken& at0 = next();
            const SrcToken& t = expectIdent();
            const std::string& n = t.text;
            auto kindWord = [&](VarKind k) {
                if (hasKind) fail("Kind given twice", at0.min, t.max);
                hasKind = true;
                kind = k;
            };
            if (n == "global") kindWord(VarKind::Global);
            else if (n == "input") kindWord(VarKind::Input);
            else if (n == "param") kindWord(VarKind::Param);
            else if (n == "var") kindWord(VarKind::Var);
            else if (n == "local") kindWord(VarKind::Local);
            else if (n == "output") kindWord(VarKind::Output);
            else if (n == "function") kindWord(VarKind::Function);
            else if (n == "const") {
                if (takeOp("(")) {
                    // The lexer has no negative numbers, so the minus of "@const(-3)" arrives as
                    // an operator of its own and is applied here.
                    bool neg = takeOp("-");
                    if (peek().kind != SrcTok::Int) unexpected();
                    int m = next().i;
                    expectOp(")");
                    qs.push_back(VarQualifier::constMax(neg ? -m : m));
                } else {
                    qs.push_back(VarQualifier(QualKind::Const));
                }
            } else if (n == "private") qs.push_back(QualKind::Private);
            else if (n == "nullable") qs.push_back(QualKind::Nullable);
            else if (n == "perObject") qs.push_back(QualKind::PerObject);
            else if (n == "shared") qs.push_back(QualKind::Shared);
            else if (n == "ignore") qs.push_back(QualKind::Ignore);
            else if (n == "lowp") qs.push_back(VarQualifier::precision(Prec::Low));
            else if (n == "mediump") qs.push_back(VarQualifier::precision(Prec::Medium));
            else if (n == "highp") qs.push_back(VarQualifier::precision(Prec::High));
            else if (n == "name") {
                expectOp("(");
                if (peek().kind != SrcTok::String) unexpected();
                std::string s = next().text;
                expectOp(")");
                qs.push_back(VarQualifier::named(rt::String(s)));
            } else if (n == "range") {
                expectOp("(");
                double a = number();
                expectOp(",");
                double b = number();
                expectOp(")");
                qs.push_back(VarQualifier::range(a, b));
            } else {
                fail("Unknown qualifier @" + n, at0.min, t.max);
            }
        }
        return qs;
    }

    // Takes one optional minus and either kind of number, so "range(0, 1.5)" may mix an Int and a
    // Float; both become double.
    double number() {
        bool neg = takeOp("-");
        const SrcToken& t = next();
        double v;
        if (t.kind == SrcTok::Int) v = t.i;
        else if (t.kind == SrcTok::Float) v = t.f;
        else fail("Expected a number but found " + describeTok(t), t);
        return neg ? -v : v;
    }

    // `var name : Type` after its qualifiers; a structure type declares its fields, which take the
    // structure's kind and name it as their parent.
    rt::Ref<ShaderVar> parseVarDecl(std::vector<VarQualifier> qs, VarKind kind, bool typeRequired, const SrcToken** nameTok) {
        if (!isIdent("var")) fail("Expected 'var' but found " + describeTok(peek()), peek());
        next();
        const SrcToken& nt = expectIdent();
        if (nameTok) *nameTok = &nt;
        auto v = newVar(rt::String(nt.text), Type(), kind);
        if (!qs.empty()) {
            v->hasQualifiers = true;
            v->qualifiers = std::move(qs);
        }
        if (takeOp(":")) {
            if (isOp("{")) {
                next();
                std::vector<rt::Ref<ShaderVar>> fields;
                std::unordered_map<std::string, bool> seen;
                if (!isOp("}")) {
                    do {
                        bool fk = false;
                        VarKind ignored = kind;
                        auto fq = parseQualifiers(fk, ignored);
                        const SrcToken* ft = nullptr;
                        auto f = parseVarDecl(std::move(fq), kind, true, &ft);
                        if (seen[f->name.utf8()]) fail("Duplicate field " + f->name.utf8(), *ft);
                        seen[f->name.utf8()] = true;
                        // Through this link the linker finds a field's structure and builds paths
                        // such as output.color from it.
                        f->parent = v.get();
                        fields.push_back(f);
                    } while (takeOp(","));
                }
                expectOp("}");
                v->type = Type::tstruct(std::move(fields));
            } else {
                v->type = parseType();
            }
        } else if (typeRequired) {
            fail("Expected ':' and a type after " + nt.text, peek());
        } else {
            v->type = Type(TypeKind::TVoid);  // inferred from the initial value by the Checker
            inferred.push_back(v.get());
        }
        return v;
    }
    // Variables declared without a type. parseLocal compares the last entry with its own variable:
    // if no initial value was read, nothing can have been pushed in between, so the last entry is
    // enough to tell.
    std::vector<ShaderVar*> inferred;

    // ---- expressions ----

    rt::Ref<ShaderExpr> node(ExprKind k, int min, int max) {
        auto e = ShaderExpr::make(k, Type());
        e->hasPos = true;
        e->p = {min, max, file};
        return e;
    }
    rt::Ref<ShaderExpr> placed(rt::Ref<ShaderExpr> e, int min, int max) {
        e->hasPos = true;
        e->p = {min, max, file};
        return e;
    }

    struct BinInfo {
        const char* text;
        int prec;  // higher binds tighter
        BinopKind op;
    };
    // Maps a token to its operator and precedence, or to null if it can't join two operands.
    // Assignments aren't listed, so parseBinary stops at them and leaves them to parseExpr. "..."
    // at 1 lies below arithmetic, so 0...n-1 means 0...(n-1).
    static const BinInfo* binInfo(const SrcToken& t) {
        static const BinInfo table[] = {
            {"...", 1, BinopKind::OpInterval}, {"||", 2, BinopKind::OpBoolOr},  {"&&", 3, BinopKind::OpBoolAnd},
            {"==", 4, BinopKind::OpEq},        {"!=", 4, BinopKind::OpNotEq},   {"<", 4, BinopKind::OpLt},
            {"<=", 4, BinopKind::OpLte},       {">", 4, BinopKind::OpGt},       {">=", 4, BinopKind::OpGte},
            {"|", 5, BinopKind::OpOr},         {"^", 6, BinopKind::OpXor},      {"&", 7, BinopKind::OpAnd},
            {"<<", 8, BinopKind::OpShl},       {">>", 8, BinopKind::OpShr},     {">>>", 8, BinopKind::OpUShr},
            {"+", 9, BinopKind::OpAdd},        {"-", 9, BinopKind::OpSub},      {"*", 10, BinopKind::OpMult},
            {"/", 10, BinopKind::OpDiv},       {"%", 10, BinopKind::OpMod},     {"=>", 0, BinopKind::OpArrow},
        };
        if (t.kind != SrcTok::Op) return nullptr;
        for (auto& b : table)
            if (t.text == b.text) return &b;
        return nullptr;
    }
    // Leaves op untouched when it returns false. A compound assignment wraps its arithmetic
    // operator, so "+=" carries OpAdd.
    static bool assignOp(const SrcToken& t, Binop& op) {
        static const std::pair<const char*, BinopKind> table[] = {
            {"+=", BinopKind::OpAdd}, {"-=", BinopKind::OpSub}, {"*=", BinopKind::OpMult}, {"/=", BinopKind::OpDiv},
            {"%=", BinopKind::OpMod}, {"&=", BinopKind::OpAnd}, {"|=", BinopKind::OpOr},   {"^=", BinopKind::OpXor},
            {"<<=", BinopKind::OpShl}, {">>=", BinopKind::OpShr}, {">>>=", BinopKind::OpUShr}};
        if (t.kind != SrcTok::Op) return false;
        if (t.text == "=") {
            op = Binop(BinopKind::OpAssign);
            return true;
        }
        for (auto& [text, k] : table)
            if (t.text == text) {
                op = Binop::assignOp(k);
                return true;
            }
        return false;
    }

    // Reads a binary expression, then an assignment if one follows. The right side comes back
    // here, so a = b = c becomes a = (b = c). Nested source means nested calls, hence the stack
    // check on entry.
    rt::Ref<ShaderExpr> parseExpr() {
        rt::checkStack();
        auto lhs = parseBinary(0);
        Binop op;
        if (assignOp(peek(), op)) {
            next();
            auto rhs = parseExpr();  // right-associative
            auto e = node(ExprKind::TBinop, lhs->p.min, rhs->p.max);
            e->op = op;
            e->e1 = lhs;
            e->e2 = rhs;
            return e;
        }
        // "x in a...b" appears only in for loops, where it is read directly.
        return lhs;
    }

    // Precedence climbing: takes operators of at least minPrec and reads the right side one level
    // higher. For a - b - c * d the first right side stops at b, since 9 is below 10; the second
    // takes c * d, since 10 isn't. The result is (a - b) - (c * d).
    rt::Ref<ShaderExpr> parseBinary(int minPrec) {
        auto lhs = parseUnary();
        while (true) {
            const BinInfo* b = binInfo(peek());
            if (!b || b->prec < minPrec) return lhs;
            next();
            auto rhs = parseBinary(b->prec + 1);  // left-associative
            auto e = node(ExprKind::TBinop, lhs->p.min, rhs->p.max);
            e->op = Binop(b->op);
            e->e1 = lhs;
            e->e2 = rhs;
            lhs = e;
        }
    }

    // A prefix operator applies to the whole postfix expression after it, so -a.x is -(a.x), and
    // it binds tighter than the binary operators. It calls itself for the operand, so !!a gives
    // two nested nodes.
    rt::Ref<ShaderExpr> parseUnary() {
        const SrcToken& t = peek();
        Unop op;
        bool found = true;
        if (isOp("-")) op = Unop::OpNeg;
        else if (isOp("!")) op = Unop::OpNot;
        else if (isOp("~")) op = Unop::OpNegBits;
        else if (isOp("++")) op = Unop::OpIncrement;
        else if (isOp("--")) op = Unop::OpDecrement;
        else found = false;
        if (!found) return parsePostfix(parsePrimary());
        int min = t.min;
        next();
        auto x = parseUnary();
        auto e = node(ExprKind::TUnop, min, x->p.max);
        e->uop = op;
        e->e1 = x;
        return e;
    }

    // Called after the opening token has been read; reads up to and including close. Calls pass
    // ")", array literals "]" and switch cases ":". A comma must be followed by another
    // expression.
    std::vector<rt::Ref<ShaderExpr>> parseArgs(const char* close) {
        std::vector<rt::Ref<ShaderExpr>> args;
        if (!isOp(close)) {
            do args.push_back(parseExpr());
            while (takeOp(","));
        }
        expectOp(close);
        return args;
    }

    // Wraps e from the inside out: f(x)[0].xy becomes a swizzle of an index of a call. A wrapper
    // starts where the innermost expression starts and ends at its own last token.
    rt::Ref<ShaderExpr> parsePostfix(rt::Ref<ShaderExpr> e) {
        while (true) {
            if (isOp("(")) {
                next();
                auto args = parseArgs(")");
                auto c = node(ExprKind::TCall, e->p.min, lastMax());
                c->e1 = e;
                c->list = std::move(args);
                e = c;
            } else if (isOp("[")) {
                next();
                auto idx = parseExpr();
                expectOp("]");
                auto a = node(ExprKind::TArray, e->p.min, lastMax());
                a->e1 = e;
                a->e2 = idx;
                e = a;
            } else if (isOp(".")) {
                next();
                const SrcToken& f = expectIdent();
                // A field of a structure variable is a read of the field's own variable.
                if (e->kind == ExprKind::TVar && e->v->type.kind == TypeKind::TStruct) {
                    // The result is a TVar again, so the next round can step into a nested
                    // structure: a.b.c goes from a to b to c and ends as one variable read. A
                    // local whose type is still to be inferred has no fields here, so a dot after
                    // it is read as a swizzle.
                    rt::Ref<ShaderVar> field;
                    for (auto& x : e->v->type.fields())
                        if (x->name.utf8() == f.text) field = x;
                    if (!field) fail(e->v->name.utf8() + " has no field " + f.text, f);
                    auto r = node(ExprKind::TVar, e->p.min, f.max);
                    r->v = field;
                    e = r;
                    continue;
                }
                // Both letter sets map to the same components and may be mixed: .rgb equals .xyz,
                // and .xg is X then Y. Repeats such as .xxx pass too; whether the operand has
                // these components isn't looked at here.
                std::vector<Component> regs;
                for (char c : f.text) {
                    switch (c) {
                        case 'x': case 'r': regs.push_back(Component::X); break;
                        case 'y': case 'g': regs.push_back(Component::Y); break;
                        case 'z': case 'b': regs.push_back(Component::Z); break;
                        case 'w': case 'a': regs.push_back(Component::W); break;
                        default: fail("Invalid swizzle ." + f.text, f);
                    }
                }
                if (regs.size() > 4) fail("Invalid swizzle ." + f.text, f);
                auto s = node(ExprKind::TSwiz, e->p.min, f.max);
                s->e1 = e;
                s->regs = std::move(regs);
                e = s;
            } else {
                return e;
            }
        }
    }

    rt::Ref<ShaderExpr> constant(const SrcToken& t, const Const& c) {
        auto e = node(ExprKind::TConst, t.min, t.max);
        e->c = c;
        return e;
    }

    // The body of `while (c) { ... }`, a case or `do { ... }`: one expression stands for itself
    // (as the printer writes it); several statements make a block.
    rt::Ref<ShaderExpr> parseStatementsUntil(int min, bool (ParserImpl::*stop)() const) {
        // Stops in front of the token that stop accepts and leaves it for the caller. The last
        // semicolon decides the shape: { a } gives a itself, { a; } a block with one entry, and {
        // } an empty block.
        std::vector<rt::Ref<ShaderExpr>> el;
        bool lastHadSemicolon = false;
        while (!(this->*stop)()) {
            if (peek().kind == SrcTok::Eof) unexpected();
            el.push_back(parseStatement());
            lastHadSemicolon = takeOp(";");
        }
        if (el.size() == 1 && !lastHadSemicolon) return el[0];
        return placed(ShaderExpr::block(std::move(el)), min, lastMax());
    }
    bool atClose() const { return isOp("}"); }
    // Cases have no braces of their own, so the next case, a default or the switch's closing brace
    // ends one.
    bool atCaseEnd() const { return isOp("}") || isIdent("case") || isIdent("default"); }

    rt::Ref<ShaderExpr> parseBlock() {
        const SrcToken& open = expectOp("{");
        int min = open.min;
        // The scope is dropped at the closing brace, so names declared inside end there; the
        // variables live on in the nodes that refer to them.
        scopes.emplace_back();
        std::vector<rt::Ref<ShaderExpr>> el;
        while (!isOp("}")) {
            if (peek().kind == SrcTok::Eof) unexpected();
            el.push_back(parseStatement());
            if (!takeOp(";")) {
                // Optional after a statement that ends with a block, and before the closing brace.
                if (!isOp("}") && !(at > 0 && toks[at - 1].kind == SrcTok::Op && toks[at - 1].text == "}"))
                    fail("Expected ';' but found " + describeTok(peek()), peek());
            }
        }
        next();
        scopes.pop_back();
        return placed(ShaderExpr::block(std::move(el)), min, lastMax());
    }

    rt::Ref<ShaderExpr> parseStatement() { return parseExpr(); }

    rt::Ref<ShaderExpr> parsePrimary() {
        const SrcToken& t = peek();
        // t stays valid after next(), since it refers to an entry of toks. Op tokens leave the
        // switch and are told apart by their text below.
        switch (t.kind) {
            case SrcTok::Int: next(); return constant(t, Const::cint(t.i));
            case SrcTok::Float: next(); return constant(t, Const::cfloat(t.f));
            case SrcTok::String: next(); return constant(t, Const::cstring(rt::String(t.text)));
            case SrcTok::Eof: unexpected();
            case SrcTok::Op: break;
            case SrcTok::Ident: return parseWord();
        }
        if (isOp("(")) {
            next();
            auto x = parseExpr();
            expectOp(")");
            auto e = node(ExprKind::TParenthesis, t.min, lastMax());
            e->e1 = x;
            return e;
        }
        if (isOp("{")) return parseBlock();
        if (isOp("[")) {
            next();
            auto el = parseArgs("]");
            auto e = node(ExprKind::TArrayDecl, t.min, lastMax());
            e->list = std::move(el);
            return e;
        }
        if (isOp("@")) {
            // A local declaration with qualifiers.
            bool hasKind = false;
            VarKind kind = VarKind::Local;
            auto qs = parseQualifiers(hasKind, kind);
            return parseLocal(t.min, std::move(qs), kind);
        }
        unexpected();
    }

    rt::Ref<ShaderExpr> parseLocal(int min, std::vector<VarQualifier> qs, VarKind kind) {
        const SrcToken* nt = nullptr;
        auto v = parseVarDecl(std::move(qs), kind, false, &nt);
        rt::Ref<ShaderExpr> init;
        // The initial value is read before the name is declared, so in "var x = x + 1" the right
        // side means an outer x.
        if (takeOp("=")) init = parseExpr();
        bool inferredType = !inferred.empty() && inferred.back() == v.get();
        if (inferredType && !init) fail("Expected ':' and a type after " + nt->text, peek());
        declare(v, *nt, false);
        auto e = node(ExprKind::TVarDecl, min, lastMax());
        e->v = v;
        e->e1 = init;
        return e;
    }

    // Keywords are tested first, so they win over a variable of the same name. Other words go
    // through variables, functions and built-ins in that order, so a name already declared by the
    // shader hides a built-in.
    rt::Ref<ShaderExpr> parseWord() {
        const SrcToken& t = next();
        const std::string& w = t.text;
        int min = t.min;
        if (w == "true" || w == "false") return constant(t, Const::cbool(w == "true"));
        if (w == "null") return constant(t, Const::cnull());
        if (w == "var") {
            // Gives the word back, because parseVarDecl expects to read "var" itself.
            at--;
            return parseLocal(min, {}, VarKind::Local);
        }
        if (w == "if") {
            expectOp("(");
            auto c = parseExpr();
            expectOp(")");
            // An "else" goes to the nearest "if": a nested one takes it before control returns
            // here.
            auto a = parseExpr();
            rt::Ref<ShaderExpr> b;
            // A semicolon before "else" belongs to the if, as in "if (c) a; else b". The token
            // after it is looked at first, so a semicolon that ends the whole statement stays for
            // the block.
            if (isOp(";") && isIdent("else", 1)) next();
            if (isIdent("else")) {
                next();
                b = parseExpr();
            }
            auto e = node(ExprKind::TIf, min, lastMax());
            e->e1 = c;
            e->e2 = a;
            e->e3 = b;
            return e;
        }
        if (w == "for") {
            expectOp("(");
            const SrcToken& vt = expectIdent();
            if (!isIdent("in")) fail("Expected 'in' but found " + describeTok(peek()), peek());
            next();
            // The range is read before the loop variable is declared, so its bounds can't refer to
            // it: in "for (i in 0...i)" the second i is an outer one.
            auto it = parseBinary(0);
            if (it->kind != ExprKind::TBinop || it->op.kind != BinopKind::OpInterval)
                fail("Expected a range a...b", it->p.min, it->p.max);
            expectOp(")");
            auto v = newVar(rt::String(vt.text), Type(TypeKind::TInt), VarKind::Local);
            scopes.emplace_back();
            declare(v, vt, false);
            auto body = parseExpr();
            scopes.pop_back();
            auto e = node(ExprKind::TFor, min, lastMax());
            e->v = v;
            e->e1 = it;
            e->e2 = body;
            return e;
        }
        if (w == "while") {
            expectOp("(");
            auto c = parseExpr();
            expectOp(")");
            rt::Ref<ShaderExpr> body;
            // A braced body is read here and not by parseBlock, so that a single expression
            // without a semicolon stays unwrapped.
            if (isOp("{")) {
                const SrcToken& open = next();
                scopes.emplace_back();
                body = parseStatementsUntil(open.min, &ParserImpl::atClose);
                scopes.pop_back();
                expectOp("}");
            } else {
                body = parseExpr();
            }
            auto e = node(ExprKind::TWhile, min, lastMax());
            e->e1 = c;
            e->e2 = body;
            // Separates the two loops that share TWhile: true tests before the body, false after
            // it, as for "do".
            e->normalWhile = true;
            return e;
        }
        if (w == "do") {
            const SrcToken& open = expectOp("{");
            scopes.emplace_back();
            auto body = parseStatementsUntil(open.min, &ParserImpl::atClose);
            // The scope ends before the condition is read, so the condition can't name a variable
            // declared in the body.
            scopes.pop_back();
            expectOp("}");
            if (!isIdent("while")) fail("Expected 'while' but found " + describeTok(peek()), peek());
            next();
            expectOp("(");
            auto c = parseExpr();
            expectOp(")");
            auto e = node(ExprKind::TWhile, min, lastMax());
            e->e1 = c;
            e->e2 = body;
            e->normalWhile = false;
            return e;
        }
        if (w == "switch") {
            expectOp("(");
            auto x = parseExpr();
            expectOp(")");
            expectOp("{");
            std::vector<ShaderCase> cases;
            // Held apart from cases, so the default may stand anywhere among them. It ends up in
            // e2, which stays null without one.
            rt::Ref<ShaderExpr> def;
            while (!isOp("}")) {
                if (isIdent("case")) {
                    const SrcToken& ct = next();
                    ShaderCase c;
                    // A case may list several values, as in "case 1, 2:"; parseArgs also takes the
                    // colon.
                    c.values = parseArgs(":");
                    scopes.emplace_back();
                    c.expr = parseStatementsUntil(ct.max, &ParserImpl::atCaseEnd);
                    scopes.pop_back();
                    cases.push_back(std::move(c));
                } else if (isIdent("default")) {
                    const SrcToken& dt = next();
                    if (def) fail("Duplicate default", dt);
                    expectOp(":");
                    scopes.emplace_back();
                    def = parseStatementsUntil(dt.max, &ParserImpl::atCaseEnd);
                    scopes.pop_back();
                } else {
                    unexpected();
                }
            }
            next();
            auto e = node(ExprKind::TSwitch, min, lastMax());
            e->e1 = x;
            e->cases = std::move(cases);
            e->e2 = def;
            return e;
        }
        if (w == "return") {
            rt::Ref<ShaderExpr> x;
            // The value is left out when the next token already ends the statement. "else", "case"
            // and "default" count as well, because a return can stand before them without a
            // semicolon.
            if (!isOp(";") && !isOp("}") && !isIdent("else") && !isIdent("case") && !isIdent("default")) x = parseExpr();
            auto e = node(ExprKind::TReturn, min, lastMax());
            e->e1 = x;
            return e;
        }
        if (w == "break") return node(ExprKind::TBreak, min, t.max);
        if (w == "continue") return node(ExprKind::TContinue, min, t.max);
        if (w == "discard") return node(ExprKind::TDiscard, min, t.max);
        if (w == "unroll") {
            std::vector<Const> args;
            // A bracket straight after the word is read as the argument list; the expression it
            // applies to follows.
            if (isOp("(")) {
                next();
                if (!isOp(")")) {
                    do {
                        const SrcToken& a = next();
                        if (a.kind == SrcTok::Int) args.push_back(Const::cint(a.i));
                        else if (a.kind == SrcTok::Float) args.push_back(Const::cfloat(a.f));
                        else if (a.kind == SrcTok::String) args.push_back(Const::cstring(rt::String(a.text)));
                        else if (a.kind == SrcTok::Ident && (a.text == "true" || a.text == "false")) args.push_back(Const::cbool(a.text == "true"));
                        else fail("Expected a constant but found " + describeTok(a), a);
                    } while (takeOp(","));
                }
                expectOp(")");
            }
            auto x = parseExpr();
            auto e = node(ExprKind::TMeta, min, lastMax());
            e->name = "unroll";
            e->metaArgs = std::move(args);
            e->e1 = x;
            return e;
        }
        // A name: a variable, a function of the shader, or a built-in.
        if (auto v = lookup(w)) {
            auto e = node(ExprKind::TVar, min, t.max);
            e->v = v;
            return e;
        }
        auto fit = functions.find(w);
        if (fit != functions.end()) {
            auto e = node(ExprKind::TVar, min, t.max);
            e->v = fit->second;
            return e;
        }
        int g = builtin(w);
        if (g >= 0) {
            auto e = node(ExprKind::TGlobal, min, t.max);
            e->g = TGlobal(g);
            return e;
        }
        if (isOp("(")) {
            // A function defined further down.
            auto f = newVar(rt::String(w), Type::tfun({}), VarKind::Function);
            // Enters the function's variable early, with no signature yet. parseFunction later
            // finds it here and sets its type in place, so this call and the definition share one
            // variable. If no definition comes, run reports the position kept in pendingCall.
            functions[w] = f;
            pendingCall.emplace(w, min);
            auto e = node(ExprKind::TVar, min, t.max);
            e->v = f;
            return e;
        }
        fail("Unknown variable " + w, t);
    }

    // Gives the TGlobal index of a built-in name, or -1. The table is filled on the first call
    // from the enum's own constructor names with the first letter made lower case, so a new
    // TGlobal gets its source name without a change here.
    static int builtin(const std::string& w) {
        static std::unordered_map<std::string, int> names = [] {
            std::unordered_map<std::string, int> m;
            auto& info = rt::EnumLink<TGlobal>::info();
            for (int i = 0; i < TGLOBAL_COUNT; i++) {
                std::string n = info.ctor(i).name.utf8();
                n[0] = char(std::tolower((unsigned char)n[0]));
                m[n] = i;
            }
            // The usual names of lReflect, iVec2... and bVec2...
            m["reflect"] = int(TGlobal::LReflect);
            for (int n = 2; n <= 4; n++) {
                // Counts on IVec2 to IVec4 and BVec2 to BVec4 being neighbours in the enum: for n
                // = 3, ivec3 is IVec2 + 1.
                m["ivec" + std::to_string(n)] = int(TGlobal::IVec2) + n - 2;
                m["bvec" + std::to_string(n)] = int(TGlobal::BVec2) + n - 2;
            }
            return m;
        }();
        auto it = names.find(w);
        return it == names.end() ? -1 : it->second;
    }

    // ---- top level ----

    void parseFunction() {
        next();  // function
        const SrcToken& nt = expectIdent();
        std::string name = nt.text;
        if (scopes.front().count(name)) fail("Duplicate declaration of " + name, nt);
        if (defined[name]) fail("Duplicate function " + name, nt);
        defined[name] = true;
        expectOp("(");
        // The parameters get a scope around the body's own, so a local in the body may reuse a
        // parameter's name.
        scopes.emplace_back();
        std::vector<rt::Ref<ShaderVar>> args;
        if (!isOp(")")) {
            do {
                bool hasKind = false;
                VarKind kind = VarKind::Local;
                auto qs = parseQualifiers(hasKind, kind);
                const SrcToken* at0 = nullptr;
                if (!isIdent("var")) {
                    // The `var` keyword may be left out in a parameter list.
                    const SrcToken& an = expectIdent();
                    auto a = newVar(rt::String(an.text), Type(), kind);
                    if (!qs.empty()) {
                        a->hasQualifiers = true;
                        a->qualifiers = std::move(qs);
                    }
                    expectOp(":");
                    a->type = parseType();
                    declare(a, an, false);
                    args.push_back(a);
                    continue;
                }
                auto a = parseVarDecl(std::move(qs), kind, true, &at0);
                declare(a, *at0, false);
                args.push_back(a);
            } while (takeOp(","));
        }
        expectOp(")");
        Type ret(TypeKind::TVoid);
        if (takeOp(":")) ret = parseType();
        FunType sig{ret, {}};
        for (auto& a : args) sig.args.push_back({a->name, a->type});
        rt::Ref<ShaderVar> ref;
        // The function's variable is entered before its body is read, so a call to itself inside
        // the body finds it.
        auto fit = functions.find(name);
        if (fit != functions.end()) {
            ref = fit->second;  // called before it was defined
            ref->type = Type::tfun({sig});
        } else {
            ref = newVar(rt::String(name), Type::tfun({sig}), VarKind::Function);
            functions[name] = ref;
        }
        if (!isOp("{")) fail("Expected '{' but found " + describeTok(peek()), peek());
        auto body = parseBlock();
        scopes.pop_back();
        auto f = rt::create<ShaderFunction>();
        f->ret = ret;
        f->ref = ref;
        f->args = std::move(args);
        f->expr = body;
        // The name alone decides the kind. The linker takes Vertex, Fragment and Init and throws
        // on a Helper, so helpers have to be gone from a tree by the time it is linked.
        if (name == "vertex") f->kind = FunctionKind::Vertex;
        else if (name == "fragment") f->kind = FunctionKind::Fragment;
        else if (name.compare(0, 8, "__init__") == 0) f->kind = FunctionKind::Init;
        else f->kind = FunctionKind::Helper;
        out.tree->funs.push_back(f);
    }

    rt::Ref<ShaderExpr> parseDefault() {
        return parseExpr();
    }

    void parseTop() {
        if (isIdent("class")) {
            const SrcToken& ct = next();
            // ownVars and ownFuns hold the counts taken over from the base, so the comparison
            // trips as soon as this file has declared something itself. A class name that is
            // already set stops a second class line.
            if (out.tree->vars.size() > size_t(out.ownVars) || out.tree->funs.size() > size_t(out.ownFuns) || !out.className.isNull())
                fail("The class line comes first", ct);
            std::string name = dotted();
            out.className = rt::String(name);
            if (isIdent("extends")) {
                next();
                out.baseName = rt::String(dotted());
            }
            expectOp(";");
            return;
        }
        if (isIdent("function")) {
            parseFunction();
            return;
        }
        bool hasKind = false;
        VarKind kind = VarKind::Var;
        auto qs = parseQualifiers(hasKind, kind);
        if (isIdent("function") && hasKind && kind == VarKind::Function) {
            parseFunction();
            return;
        }
        const SrcToken* nt = nullptr;
        auto v = parseVarDecl(std::move(qs), kind, true, &nt);
        declare(v, *nt, true);
        out.tree->vars.push_back(v);
        if (takeOp("=")) {
            if (v->kind != VarKind::Param) fail("Only parameters take an initial value", *nt);
            // Keyed by the variable itself, so a source built on this one takes the entry over
            // along with the variable.
            out.defaults[v.get()] = parseDefault();
        }
        expectOp(";");
    }

    std::string dotted() {
        std::string s = expectIdent().text;
        while (takeOp(".")) s += "." + expectIdent().text;
        return s;
    }

    // Reads the whole text into out. The base, if given, comes first, because the declarations
    // that follow look names up among its variables and functions. Unknown functions can't be
    // reported until the end, when the definitions have been seen.
    void run(const ShaderSource* base) {
        lex();
        out.tree = rt::create<ShaderTree>();
        scopes.emplace_back();
        if (base) {
            for (auto& v : base->tree->vars) {
                // The base's variables are shared, not copied, so expressions in both sources
                // refer to the same objects.
                scopes.front()[v->name.utf8()] = v;
                out.tree->vars.push_back(v);
                nextId = std::min(nextId, v->id - 1);
                for (auto& f : v->type.fields()) nextId = std::min(nextId, f->id - 1);
            }
            for (auto& f : base->tree->funs) {
                functions[f->ref->name.utf8()] = f->ref;
                defined[f->ref->name.utf8()] = true;
                out.tree->funs.push_back(f);
                nextId = std::min(nextId, f->ref->id - 1);
            }
            out.defaults = base->defaults;
            // These are the positions where this file's own entries begin: with 5 variables in the
            // base, ownVars is 5 and vars[5] is the first one declared here.
            out.ownVars = int(base->tree->vars.size());
            out.ownFuns = int(base->tree->funs.size());
            // Function arguments and locals of the base keep their ids; stay below every one.
            nextId = std::min(nextId, minId(*base->tree) - 1);
        }
        while (peek().kind != SrcTok::Eof) parseTop();
        // pendingCall keeps a name after its definition has come, so defined decides which ones
        // are errors. The range covers the name alone.
        for (auto& [name, pos] : pendingCall)
            if (!defined[name]) {
                int end = pos + int(name.size());
                fail("Unknown function " + name, pos, end);
            }
        out.tree->name = out.className.isNull() ? rt::String("") : out.className;
        // Base functions defined again by this file replace the base's (the later one wins).
    }

    static int minId(const ShaderTree& t);
};

// Finds the lowest id among the tree's variables, functions, arguments and expressions. It starts
// from 0, so a tree without negative ids gives 0 and the next id is still -1 or lower.
int ParserImpl::minId(const ShaderTree& t) {
    int m = 0;
    // A std::function, because the lambda has to call itself. It looks at the node's own variable,
    // if there is one, and then at the children Tools::iter hands it.
    std::function<void(const rt::Ref<ShaderExpr>&)> walk = [&](const rt::Ref<ShaderExpr>& e) {
        if (e->v) m = std::min(m, e->v->id);
        Tools::iter(*e, walk);
    };
    for (auto& v : t.vars) m = std::min(m, v->id);
    for (auto& f : t.funs) {
        m = std::min(m, f->ref->id);
        for (auto& a : f->args) m = std::min(m, a->id);
        walk(f->expr);
    }
    return m;
}

}  // namespace

// The parser object lives just for this call, and out is moved from it. A failure leaves as an
// exception, so a returned source has been read to the end.
ShaderSource Parser::parse(const std::string& text, const rt::String& file, const ShaderSource* base) {
    ParserImpl p(text, file);
    p.run(base);
    return std::move(p.out);
}

// Writes a source back as text, leaving out what came from the base: both loops start at the own
// counts, and the extends line names the base instead.
std::string Parser::print(const ShaderSource& s) {
    std::string out;
    if (!s.className.isNull()) {
        out += "class " + s.className.utf8();
        if (!s.baseName.isNull()) out += " extends " + s.baseName.utf8();
        out += ";\n\n";
    }
    auto& vars = s.tree->vars;
    for (size_t i = size_t(s.ownVars); i < vars.size(); i++) {
        Printer p;
        p.addVar(*vars[i], VarKind::Var, u"", nullptr);
        auto d = s.defaults.find(vars[i].get());
        if (d != s.defaults.end()) {
            p.buffer += u" = ";
            p.addExpr(*d->second, u"");
        }
        out += rt::String(p.buffer).utf8() + ";\n";
    }
    if (vars.size() > size_t(s.ownVars)) out += "\n";
    for (size_t i = size_t(s.ownFuns); i < s.tree->funs.size(); i++) {
        Printer p;
        p.addFun(*s.tree->funs[i]);
        out += rt::String(p.buffer).utf8() + "\n\n";
    }
    return out;
}

// Gets the class and base names without parsing the rest. The whole text is still split into
// tokens, so a lexical error throws here too. Both names are null when the text doesn't start with
// a class line, and baseName is null without "extends".
void Parser::header(const std::string& text, const rt::String& file, rt::String& className, rt::String& baseName) {
    ParserImpl p(text, file);
    p.lex();
    className = baseName = rt::String();
    if (!p.isIdent("class")) return;
    p.next();
    className = rt::String(p.dotted());
    if (p.isIdent("extends")) {
        p.next();
        baseName = rt::String(p.dotted());
    }
}

std::string Parser::describe(const Error& e, const std::string& text) {
    std::string file = e.hasPos ? e.pos.file.utf8() : std::string();
    if (!e.hasPos) return e.msg.utf8();
    int line = 1, col = 1;
    for (int i = 0; i < e.pos.min && i < int(text.size()); i++) {
        if (text[size_t(i)] == '\n') {
            line++;
            col = 1;
        } else if ((text[size_t(i)] & 0xC0) != 0x80) {  // count characters, not UTF-8 continuation bytes
            col++;
        }
    }
    return file + ":" + std::to_string(line) + ":" + std::to_string(col) + ": " + e.msg.utf8();
}

}  // namespace hxsl
