/*
 * Reads a translation table of semicolon-separated cells and swaps the strings of a parsed script
 * for their translations. Loading fills a map from key to entry. The tree walk then normalises
 * each string, builds the same sort of key from script path, enclosing function and text hash, and
 * looks it up. The path, the current function and the logging switch are members that the walk
 * reads, so one object handles one script at a time. The language is set at construction and has
 * to be known before loading, as it decides which column is kept.
 */
#include "game/ExtractTexts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "hscript/Tools.h"
#include "rt/Reflect.h"
#include "rt/Digest.h"
#include "rt/Error.h"
#include "rt/Excerpt.h"
#include "rt/StaticInit.h"
#include "rt/Trace.h"

QV_REFLECT(ExtractTexts, "ExtractTexts") {
    b.constructor<rt::String>();
    b.field("lang", &ExtractTexts::lang);
    b.field("currentFun", &ExtractTexts::currentFun);
    b.field("logMissing", &ExtractTexts::logMissing);
    b.field("scriptPath", &ExtractTexts::scriptPath);
}

QV_STATIC_INIT("ExtractTexts") {
    // Cleared first, so that running the block again does not add the list twice. A string passed
    // directly to a call of one of these names is left as written.
    ExtractTexts::specialApis.clear();
    for (const char* n :
         {"special", "music", "play", "aplay", "hasItem", "hasFlag", "setFlag", "getFlag", "goto", "ambient",
          "setCollide", "getItem", "setTargetAmbient", "enigma", "getVar", "unsetFlag", "split", "join", "setIcon",
          "setEvent", "hasHeroFlag", "setHeroFlag", "unsetHeroFlag", "hasTeam", "teleport", "removeItem",
          "setLevelFlag", "wake", "ident", "loadScript", "setHero", "expr", "setName", "setCollideRect", "sfx",
          "changeTrigger", "useItem", "unlockAch", "quickAddCard", "quickAddItem", "getEntities", "setCameraFollow",
          "setScrollCamera", "trace", "shop", "hasRTC", "setLayerY", "moveLayerY", "spawnDoor", "removeWorldObject",
          "setTip", "layerOver", "layerAlpha", "getCurrentVar", "playScene", "isTime", "getItemCount",
          "getPowerLevel2", "isVersion", "announceItem", "unsetRTC", "getCard", "setLayerX", "getCard", "tuto",
          "hasCard", "sfxStop"})
        ExtractTexts::specialApis.push_back(rt::String(n));
}

namespace {

// Cells of a damaged file as a message quotes them: control characters as \xNN, the whole list by
// its start only.
rt::String quotedCells(const std::vector<rt::String>& cells) {
    std::string out;
    for (size_t k = 0; k < cells.size(); k++) {
        if (k) out += ',';
        // Works on UTF-8 bytes as unsigned values: a line feed becomes \x0A, while bytes from 0x80
        // up pass through and accented letters stay readable.
        for (unsigned char c : cells[k].utf8()) {
            if (c < 0x20 || c == 0x7F) {
                static const char* HEX = "0123456789ABCDEF";
                out += "\\x";
                out += HEX[c >> 4];
                out += HEX[c & 15];
            } else {
                out += char(c);
            }
        }
    }
    return rt::String(rt::excerpt(out, size_t(80)));
}

// 11 and 12 are the vertical tab and the form feed. A no-break space is not counted, so trimming
// keeps it.
bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 11 || c == 12; }

// The result points into the caller's text and must not outlive it; a text of spaces alone gives
// an empty view.
std::u16string_view trimView(std::u16string_view v) {
    while (!v.empty() && isSpace(v.front())) v.remove_prefix(1);
    while (!v.empty() && isSpace(v.back())) v.remove_suffix(1);
    return v;
}

// Doubled quotes become one; the ellipsis character becomes three full stops.
rt::String cleanCell(std::u16string_view v) {
    std::u16string s;
    for (size_t i = 0; i < v.size(); i++) {
        // A pair is consumed as a whole, so three quotes in a row become two. A quote standing
        // alone is kept.
        if (v[i] == u'"' && i + 1 < v.size() && v[i + 1] == u'"') {
            s += u'"';
            i++;
        } else if (v[i] == 0x2026) {
            s += u"...";
        } else {
            s += v[i];
        }
    }
    return rt::String(std::u16string_view(s));
}

}  // namespace

void ExtractTexts::construct(const rt::String& language) {
    lang = language;
    // The function name used in keys for strings outside a named function.
    currentFun = rt::String("_main");
}

// Splits the text into cells and hands them to endRow at each line break outside quotes. Inside
// quotes, semicolons and line breaks are content.
void ExtractTexts::load(const rt::String& text) {
    auto v = text.view();
    size_t i = 0;
    // A byte-order mark: as three units when the text was read byte for byte, as one when decoded.
    if (v.size() >= 3 && v[0] == 239 && v[1] == 187 && v[2] == 191) i = 3;
    else if (!v.empty() && v[0] == 0xFEFF) i = 1;
    std::vector<rt::String> cells;
    auto unclosed = [](size_t at) {
        rt::throwError(rt::Value(rt::String("Unclosed value @") + rt::String(std::to_string(at))));
    };
    while (i < v.size()) {
        char16_t c = v[i];
        // "\r\n" ends the row twice; the second call finds no cells and returns, as it does for a
        // blank line.
        if (c == u'\r' || c == u'\n') {
            endRow(cells);
            i++;
        } else if (c == u'"') {
            size_t start = i + 1, p = start;
            while (true) {
                if (p >= v.size()) unclosed(start);
                if (v[p] == u'"') {
                    // A doubled quote is content and does not close the cell; cleanCell later
                    // makes it one. The cell "a;""b""" thus reads as a;"b".
                    if (p + 1 < v.size() && v[p + 1] == u'"') {
                        p += 2;
                        continue;
                    }
                    break;
                }
                p++;
            }
            cells.push_back(cleanCell(v.substr(start, p - start)));
            i = p + 1;
            // The separator belongs to the cell before it, so a semicolon met at the start of a
            // cell means an empty one: "a";;b gives a, an empty cell and b.
            if (i < v.size() && v[i] == u';') i++;
        } else if (c == u';') {
            cells.push_back(rt::String(u""));
            i++;
        } else {
            size_t start = i, p = i;
            while (p < v.size() && v[p] != u';' && v[p] != u'\r' && v[p] != u'\n') p++;
            // An unquoted cell has to end with a semicolon or a line break. Failing here also
            // keeps the read of v[i] below within the text.
            if (p >= v.size()) unclosed(start);
            cells.push_back(cleanCell(v.substr(start, p - start)));
            i = p;
            if (v[i] == u';') i++;
        }
    }
}

// Stores one row of four cells (key, two further cells, translation) and empties the list for the
// next. In French the third cell serves as the translation, so the fourth is not read. A repeated
// key replaces the earlier entry.
void ExtractTexts::endRow(std::vector<rt::String>& cells) {
    if (cells.empty()) return;
    while (cells.size() > 4 && cells.back().empty()) cells.pop_back();
    bool fr = lang == rt::String("fr");
    // A separator at the end of a line adds no cell, so "k;c;text;" arrives with three. The fourth
    // is filled in to keep an untranslated row valid.
    if (cells.size() == 3) cells.push_back(fr ? cells[2] : rt::String(u""));
    if (cells.size() != 4) {
        rt::throwError(rt::Value(rt::String("Missing values [") + quotedCells(cells) + rt::String("]")));
    }
    Entry e{cells[0], cells[1], cells[2], rt::String()};
    // A blank translation leaves the field null, and the lookup then treats the text as missing.
    auto t = trimView((fr ? cells[2] : cells[3]).view());
    if (!t.empty()) e.trad = rt::String(t);
    keys[cells[0]] = std::move(e);
    cells.clear();
}

rt::String ExtractTexts::translation(const rt::String& key) const {
    auto it = keys.find(key);
    if (it == keys.end() || it->second.trad.empty()) return rt::String();
    return it->second.trad;
}

// The text "hello" in function "_main" of script "intro" gives "intro (_main) 5d414". The text is
// part of the key, so rewording it in the script detaches the old translation.
rt::String ExtractTexts::makeKey(const rt::String& prefix, const rt::String& context, const rt::String& text) {
    return prefix + rt::String(" (") + context + rt::String(") ") + rt::String(rt::md5Hex(text.utf8()).substr(0, 5));
}

// Returns null for a string that is not to be translated, otherwise its normal form. The key is
// hashed from that form, so changes of indentation or blank lines in a script do not lose the
// translation.
rt::String ExtractTexts::formatDialog(const rt::String& text, const rt::String& context) {
    if (text.isNull() || trimView(text.view()).empty()) return rt::String();
    if (text.startsWith(rt::String("_"))) return rt::String();
    if (!context.isNull() && std::find(specialApis.begin(), specialApis.end(), context) != specialApis.end())
        return rt::String();
    // Only a text equal to one of these is left out; "Deza!" is still translated.
    for (const char* n : {"Deza", "Vadid", "Rariza", "/"})
        if (text == rt::String(n)) return rt::String();
    std::u16string s;
    for (char16_t c : text.view()) {
        // A "#" starts a new line and stays at its head: "Hi #there" becomes "Hi" and "#there" on
        // two lines.
        if (c == u'#') s += u'\n';
        s += c;
    }
    std::vector<rt::String> lines;
    for (auto& line : rt::String(std::u16string_view(s)).replace(rt::String("\r\n"), rt::String("\n")).split(rt::String("\n"))) {
        auto t = trimView(line.view());
        if (!t.empty()) lines.push_back(rt::String(t));
    }
    return rt::String::join(lines, rt::String("\n"));
}

hscript::ExprRef ExtractTexts::mapStrings(const hscript::ExprRef& e, const rt::String& path, bool log) {
    scriptPath = path;
    logMissing = log;
    return mapStringsRec(e, rt::String());
}

// Returns the tree with its strings replaced. The context is the name of the nearest enclosing
// call, and it passes down through operators, so in sfx("a" + n) the "a" still counts as an
// argument of sfx.
hscript::ExprRef ExtractTexts::mapStringsRec(const hscript::ExprRef& e, const rt::String& context) {
    using hscript::ExprKind;
    if (!e) return e;
    auto walk = [this](const rt::String& ctx) {
        // The context is captured by value, because the returned function is used after the
        // reference parameter is gone.
        return [this, ctx](const hscript::ExprRef& c) { return mapStringsRec(c, ctx); };
    };
    switch (e->kind) {
        case ExprKind::EConst: {
            if (!e->value.isString()) return e;
            rt::String text = formatDialog(e->value.asString(), context);
            if (text.isNull()) return e;
            rt::String key = makeKey(scriptPath, currentFun, text);
            rt::String tr = translation(key);
            if (!tr.isNull()) {
                auto n = hscript::Expr::Const(rt::Value(tr));
                // The new node takes over the line number, so it still points to its place in the
                // script.
                n->line = e->line;
                return n;
            }
            if (logMissing) rt::trace(rt::Value(rt::String("Missing translation for :\n") + key));
            return e;
        }
        case ExprKind::EBinop: {
            // A comparison of a global with a string keeps the string as written.
            bool compare = e->name == rt::String("==") || e->name == rt::String("!=");
            // Matches only global.<field> on the left and a string constant on the right. A
            // translated constant would no longer equal the stored value.
            if (compare && e->e1 && e->e1->kind == ExprKind::EField && e->e1->e1 &&
                e->e1->e1->kind == ExprKind::EIdent && e->e1->e1->name == rt::String("global") && e->e2 &&
                e->e2->kind == ExprKind::EConst && e->e2->value.isString())
                return e;
            break;
        }
        case ExprKind::ECall: {
            if (!e->e1 || (e->e1->kind != ExprKind::EIdent && e->e1->kind != ExprKind::EField)) break;
            // The callee first, then the arguments: missing texts are reported in source order.
            auto callee = mapStringsRec(e->e1, context);
            std::vector<hscript::ExprRef> args;
            // For a field call the name is the field, so obj.play("x") is treated like play("x").
            for (auto& a : e->list) args.push_back(mapStringsRec(a, e->e1->name));
            auto n = hscript::Expr::Call(std::move(callee), std::move(args));
            n->line = e->line;
            return n;
        }
        case ExprKind::EFunction: {
            rt::String saved = currentFun;
            // A function without a name keeps the enclosing one for its keys, and the saved name
            // comes back once the body is done.
            if (!e->name.isNull()) currentFun = e->name;
            // The context starts again as null, so texts in a callback passed to a special call
            // are still translated.
            auto n = hscript::Tools::map(e, walk(rt::String()));
            currentFun = saved;
            return n;
        }
        default: break;
    }
    return hscript::Tools::map(e, walk(context));
}
