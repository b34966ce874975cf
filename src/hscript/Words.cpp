/*
 * Turns a script error into a sentence for the script's author. Words already attached to the
 * error win; otherwise errorWords chooses by error kind and fills in the first parameter.
 * parseFailureWords comes before both for one case, a bad byte, which it looks up in the raw
 * source. The last two functions spell an expression briefly for use in messages and put file and
 * line in front of one.
 */
#include "hscript/Words.h"

#include <cstdio>
#include <string>

#include "hscript/Expr.h"
#include "rt/Enum.h"
#include "rt/Excerpt.h"

namespace hscript {

using rt::String;
using rt::Value;

namespace {

// Operators that assign, which fail on what cannot be assigned.
bool assigns(const std::string& op) {
    if (op == "=" || op == "++" || op == "--") return true;
    // Compound assignments are known by their final '=', so the comparisons that end in it are
    // excluded by name: "+=" and ">>=" pass, "<=" does not.
    return op.size() >= 2 && op.back() == '=' && op != "==" && op != "!=" && op != "<=" && op != ">=";
}

// The first byte of line `line` (from 1) that is no part of UTF-8 text, or -1.
int invalidByte(std::string_view bytes, int32_t line) {
    // Only '\n' ends a line here. When the text has fewer lines than asked for, the scan starts at
    // the end and returns -1.
    int32_t at = 1;
    size_t i = 0;
    while (i < bytes.size() && at < line)
        if (bytes[i++] == '\n') at++;
    // Past the end counts as no continuation byte, so a sequence cut off by the end of the text is
    // reported by its lead byte.
    auto cont = [&](size_t k) { return k < bytes.size() && (uint8_t(bytes[k]) & 0xC0) == 0x80; };
    while (i < bytes.size() && bytes[i] != '\n') {
        uint8_t b = uint8_t(bytes[i]);
        // n is the number of continuation bytes the lead byte calls for; 4 marks bytes that cannot
        // begin a character, 0x80 to 0xC1 and 0xF5 upwards.
        size_t n = b < 0x80 ? 0 : b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 4;
        if (n == 4) return b;
        for (size_t k = 1; k <= n; k++)
            if (!cont(i + k)) return b;
        // The loop above has already checked that this byte exists.
        uint8_t second = n ? uint8_t(bytes[i + 1]) : 0;
        // Overlong forms and code points past U+10FFFF are not text either.
        if ((b == 0xE0 && second < 0xA0) || (b == 0xF0 && second < 0x90) || (b == 0xF4 && second >= 0x90)) return b;
        i += n + 1;
    }
    return -1;
}

}  // namespace

String errorWords(const Value& error, const char* owner) {
    int kind = errorKind(error);
    // A negative kind means the value is not one of the errors worded below, so its own text is
    // used.
    if (kind < 0) return error.toString();
    auto ev = error.as<rt::EnumValue>();
    // Stays empty for an error without parameters. The EInvalidChar and ECustom cases read
    // params[0] themselves and need it to be there.
    std::string arg = ev->params.empty() ? std::string() : rt::excerpt(ev->params[0].toString()).utf8();
    switch (ErrorKind(kind)) {
        case ErrorKind::EInvalidChar: {
            int32_t c = ev->params[0].toInt();
            // U+FFFD is the character Unicode decoders put in place of bytes they cannot decode.
            if (c == 0xFFFD) return String("a byte that is not text");
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            // Visible ASCII is quoted and the rest is given by code, so a space reads U+0020
            // instead of an empty-looking ' '.
            return String(std::string("unexpected character ") + (c > 32 && c < 127 ? "'" + std::string(1, char(c)) + "'" : code));
        }
        case ErrorKind::EUnexpected:
            if (arg == "<eof>") return String("the script ends too soon");
            return String("unexpected '" + arg + "'");
        case ErrorKind::EUnterminatedString: return String("a string begun here is never closed");
        case ErrorKind::EUnterminatedComment: return String("a comment begun here with '/*' is never closed by '*/'");
        case ErrorKind::EInvalidPreprocessor:
            if (arg == "Unclosed") return String("an '#if' that no '#end' closes");
            return String("an '#if' whose condition is not a name, '!' or a parenthesis of those (" + arg + ")");
        case ErrorKind::EUnknownVariable: return String(arg + " is not a name the " + owner + " knows");
        case ErrorKind::EInvalidIterator:
            return String(arg + " is nothing a for loop can walk through (an array, a map, a range or an iterator)");
        case ErrorKind::EInvalidOp:
            if (arg == "=>") return String("'=>' stands only between a key and its value in a map literal [key => value]");
            // An assigning operator is reported for its target: "+=" gets this message, while "<="
            // falls to the next one.
            if (assigns(arg)) return String("'" + arg + "' needs a variable, a field or an element to change");
            return String("'" + arg + "' is no operator of the language");
        case ErrorKind::EInvalidAccess: return String(arg + " of null: what stands before '." + arg + "' is null");
        case ErrorKind::ECustom: return ev->params[0].toString();
    }
    return error.toString();
}

String failureWords(const rt::Error& e, const char* owner) {
    if (!e.words().isNull()) return e.words();
    return errorWords(e.value(), owner);
}

String parseFailureWords(const rt::Error& e, int32_t line, std::string_view bytes) {
    if (errorKind(e.value()) == int(ErrorKind::EInvalidChar) && !bytes.empty()) {
        auto ev = e.value().as<rt::EnumValue>();
        // The decoded text no longer holds the bad byte, so the line is scanned again in the
        // source bytes. If the scan finds nothing, -1 leads on to the general words.
        int b = ev->params[0].toInt() == 0xFFFD ? invalidByte(bytes, line) : -1;
        if (b >= 0) {
            char text[48];
            std::snprintf(text, sizeof text, "a byte that is not text (0x%02X)", unsigned(b));
            return String(text);
        }
    }
    return failureWords(e);
}

namespace {

// (A long chain is told by its end only.)
String written(const Expr& e, int depth) {
    // Chains nest to the left, with the last member outermost, so the limit cuts off the
    // beginning: in a.b.c.d.e.f.g.h the a is replaced by "...".
    if (depth > 6) return String("...");
    switch (e.kind) {
        case ExprKind::EIdent: return e.name;
        case ExprKind::EField: {
            String o = written(*e.e1, depth + 1);
            // An owner that cannot be spelled becomes "(...)", so the field x of a parenthesised
            // sum reads "(...).x".
            return (o == String("the value") ? String("(...)") : o) + String(".") + e.name;
        }
        case ExprKind::EArray: return written(*e.e1, depth + 1) + String("[...]");
        case ExprKind::ECall: return written(*e.e1, depth + 1) + String("(...)");
        // Parentheses are dropped: (a).b is told as a.b.
        case ExprKind::EParent: return written(*e.e1, depth + 1);
        default: return String("the value");
    }
}

}  // namespace

String writtenAs(const Expr& e) { return written(e, 0); }

String placed(const String& file, int32_t line, const String& words) {
    // For example "main.hx:12: unexpected ')'".
    return file + String(":") + String(std::to_string(line)) + String(": ") + words;
}

}  // namespace hscript
