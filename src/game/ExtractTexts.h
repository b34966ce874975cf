// The translation table of one language ("extra/lang/<lang>.csv"): text keys to entries, used to
// translate database rows and the string literals of scripts.
#pragma once

#include <unordered_map>
#include <vector>

#include "hscript/Expr.h"
#include "rt/Class.h"

class ExtractTexts : public rt::Object {
    QV_CLASS(ExtractTexts, rt::Object)
public:
    struct Entry {
        rt::String key, who, original;
        rt::String trad;  // trimmed translation; null when empty
    };

    std::unordered_map<rt::String, Entry> keys;
    rt::String lang;
    rt::String currentFun;
    bool logMissing = false;
    rt::String scriptPath;

    // Script functions whose string arguments are never translated.
    static inline std::vector<rt::String> specialApis;

    void construct(const rt::String& language);
    // Adds the rows of a translation file; fails with "Unclosed value @" + position or
    // "Missing values " + the row's cells.
    void load(const rt::String& text);
    // The usable translation of a key: present and not empty, else null.
    rt::String translation(const rt::String& key) const;
    static rt::String makeKey(const rt::String& prefix, const rt::String& context, const rt::String& text);
    // The text that is digested for a literal's key, or null when the literal is not translated.
    static rt::String formatDialog(const rt::String& text, const rt::String& context);
    // A copy of a script tree whose translatable string literals are replaced by their
    // translations; `path` prefixes the keys, `log` reports literals without one.
    hscript::ExprRef mapStrings(const hscript::ExprRef& e, const rt::String& path, bool log);
    hscript::ExprRef mapStringsRec(const hscript::ExprRef& e, const rt::String& context);

private:
    void endRow(std::vector<rt::String>& cells);
};
