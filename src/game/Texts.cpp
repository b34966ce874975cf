/*
 * Loads the chosen language's translation table and interface texts, writes translated names and
 * descriptions into the database rows, and picks the fonts that go with the language. Texts::init
 * reads both files before storing either, so a damaged file can be swapped for another language's
 * without leaving a mixture. It then translates the rows, publishes the interface texts and fills
 * their gaps from the English file. The fonts are separate: the getters load the whole set for the
 * current language when the font asked for is still null.
 */
#include "game/Texts.h"

#include "cdb/Parser.h"
#include "game/Data.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "h2d/Font.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/DynamicText.h"
#include "hxd/res/LoadFailure.h"
#include "hxd/res/Loader.h"
#include "rt/Error.h"
#include "rt/Log.h"
#include "rt/Trace.h"

namespace {

// Missing translations are reported only to developers who chose a language.
bool reportMissing() {
    // The properties may not exist yet, in which case nothing is reported.
    auto& p = GameProps::Props;
    return p && !p->get(rt::String("lang")).isNull() && p->get(rt::String("dev")).isTrue();
}

// The usable translation of key, or null (reported when asked).
rt::String lookup(const ExtractTexts& table, const rt::String& key) {
    rt::String t = table.translation(key);
    if (t.isNull() && reportMissing()) rt::trace(rt::Value(rt::String("Missing translation for ") + key));
    return t;
}

// Only null and the empty string count as no text. A value of another type passes.
bool hasText(const rt::Value& row, const char* member) {
    rt::Value v = cdb::member(row, member);
    return !v.isNull() && !(v.isString() && v.asString().empty());
}

void setRowMember(const rt::Value& row, const char* member, rt::Value v) { cdb::setMember(row, rt::String(member), std::move(v)); }

// Rows are records (or anonymous objects); other values in a sheet are skipped.
void eachRow(const rt::Ref<cdb::IndexId>& index, const std::function<void(const rt::Value&, const rt::String&)>& f) {
    // A sheet without an index is passed over silently.
    if (!index) return;
    for (auto& row : index->all->items) {
        if (row.type() != rt::Type::Anon) continue;
        rt::Value id = cdb::member(row, "id");
        // A row without an id still gets a usable key, such as "item (null)".
        f(row, id.isNull() ? rt::String("null") : id.toString());
    }
}

// Builds the table's key from sheet and id: "npc" and "Deza" give "npc (Deza)". Descriptions
// append " desc" to it.
rt::String keyOf(const char* sheet, const rt::String& id) { return rt::String(sheet) + rt::String(" (") + id + rt::String(")"); }

rt::Ref<hxd::res::Loader> loader() {
    // Throws when there is no loader, so callers can use the result without a test.
    auto l = hxd::Res::get_loader();
    if (!l) rt::throwNullAccess();
    return l;
}

}  // namespace

// Rows are changed in place and found by id, not by their present text, so the rows can be
// translated again with another table. A row whose key has no translation keeps the text it holds.
void Texts::translateRows(const ExtractTexts& table) {
    auto setName = [&](const char* sheet, const rt::Ref<cdb::IndexId>& index, const char* member) {
        eachRow(index, [&](const rt::Value& row, const rt::String& id) {
            if (!hasText(row, member)) return;
            rt::String t = lookup(table, keyOf(sheet, id));
            if (!t.isNull()) setRowMember(row, member, rt::Value(t));
        });
    };
    setName("monster", Data::monster, "name");
    setName("npc", Data::npc, "name");
    eachRow(Data::item, [&](const rt::Value& row, const rt::String& id) {
        rt::String name = lookup(table, keyOf("item", id));
        // An absent description is looked up too; only an empty one is not.
        rt::Value d = cdb::member(row, "desc");
        bool emptyDesc = d.isString() && d.asString().empty();
        rt::String desc = emptyDesc ? rt::String() : lookup(table, keyOf("item", id) + rt::String(" desc"));
        if (!name.isNull()) {
            // "prefix#name"; without "#" the whole text is the prefix.
            auto parts = name.split(rt::String("#"));
            // "Iron#Sword" gives the prefix "Iron" and the name "Sword". "Boat" gives the prefix
            // "Boat" and a null name, which replaces the old one. Text after a second "#" is
            // dropped.
            setRowMember(row, "prefix", rt::Value(parts[0]));
            setRowMember(row, "name", parts.size() > 1 ? rt::Value(parts[1]) : rt::Value());
        }
        if (!desc.isNull()) setRowMember(row, "desc", rt::Value(desc));
    });
    eachRow(Data::enigma, [&](const rt::Value& row, const rt::String& id) {
        // Both keys are looked up whatever the row holds, so a gap is reported even for a row
        // without these texts.
        rt::String title = lookup(table, keyOf("enigma", id));
        rt::String desc = lookup(table, keyOf("enigma", id) + rt::String(" desc"));
        if (!title.isNull()) setRowMember(row, "title", rt::Value(title));
        if (!desc.isNull()) setRowMember(row, "desc", rt::Value(desc));
    });
    eachRow(Data::levelEntry, [&](const rt::Value& row, const rt::String& id) {
        // Ids starting with "_" and levels without names are left out before the lookup, so they
        // are not reported as missing.
        if (id.startsWith(rt::String("_")) || !hasText(row, "names")) return;
        rt::String t = lookup(table, keyOf("level", id));
        if (!t.isNull()) setRowMember(row, "names", rt::Value(t));
    });
    eachRow(Data::card, [&](const rt::Value& row, const rt::String& id) {
        rt::String t = lookup(table, keyOf("card", id));
        if (!t.isNull()) setRowMember(row, "name", rt::Value(t));
    });
}

namespace {

// A language's table and interface texts, both read before either is used; a failure of a file's
// content names the file.
struct LanguageTexts {
    rt::Ref<ExtractTexts> table;
    decltype(Texts::DATA) data;
    rt::String xml;  // the interface texts' file, for the English fill
};

// Works only on its own result and leaves the static members alone, so a failure halfway has
// nothing to undo.
LanguageTexts readTexts(const rt::String& lang) {
    auto l = loader();
    LanguageTexts t{rt::create<ExtractTexts>(lang), {}, {}};
    rt::String csv = rt::String("extra/lang/") + lang + rt::String(".csv");
    rt::String text = l->load(csv)->toText();
    hxd::res::namingFile(csv, [&] { t.table->load(text); });
    rt::String xml = rt::String("extra/lang/") + lang + rt::String(".xml");
    if (!l->exists(xml)) xml = rt::String("texts.xml");
    // Records the file really read, which may be the shared texts.xml, so that later warnings name
    // the right one.
    t.xml = xml;
    text = l->load(xml)->toText();
    t.data = hxd::res::namingFile(xml, [&] { return hxd::res::DynamicText::parse(text); });
    return t;
}

}  // namespace

void Texts::init(const char* then) {
    rt::String lang = State::getLang();
    LanguageTexts t;
    try {
        t = readTexts(lang);
    } catch (const rt::Error& e) {
        // Another language's damaged file does not stop the start: this run plays in English, and
        // the settings keep the player's choice.
        if (lang == rt::String("en")) throw;
        rt::log::warning("Can't use the texts of \"" + lang.utf8() + "\" (" + e.message().utf8() + "); " + then);
        // The refusal comes before getLang is asked again, so that the answer can differ from the
        // language that just failed. An error in this second reading is not caught here.
        State::refuseLanguage(lang);
        t = readTexts(State::getLang());
    }
    translated = t.table;
    translateRows(*t.table);
    DATA = t.data;
    // Comes last because it completes DATA in place, and it needs the path to tell whether English
    // itself was loaded.
    fillFromEnglish(t.xml);
}

// Takes the document as it is, with no filling from English.
void Texts::load(const rt::String& xml) { DATA = hxd::res::DynamicText::parse(xml); }

void Texts::fillFromEnglish(const rt::String& xml) {
    const rt::String englishPath("extra/lang/en.xml");
    auto l = loader();
    if (!DATA || !l->exists(englishPath)) return;
    bool english = xml == englishPath;
    // The English file is checked against another language's, whose texts it does not take.
    rt::String reference = englishPath;
    // The first listed language with a file of its own serves as the yardstick. Its texts are used
    // only to find gaps, and with no such file there is nothing to compare.
    if (english) {
        reference = rt::String();
        for (auto& lang : State::LANGS) {
            rt::String other = rt::String("extra/lang/") + lang + rt::String(".xml");
            if (other != englishPath && l->exists(other)) {
                reference = other;
                break;
            }
        }
        if (reference.isNull()) return;
    }
    rt::Ref<rt::Anon> texts;
    try {
        texts = hxd::res::DynamicText::parse(l->load(reference)->toText());
    } catch (const rt::Error&) {
        return;  // that file's own failure is said when it is read for its language
    }
    // A group or text the language's file lacks would show as its key: the English one is shown,
    // and the file's gap said once a group.
    const std::string shown = english ? ", its texts show their keys" : ", its English texts are shown";
    for (auto& [group, theirs] : texts->fields()) {
        rt::Value own = DATA->get(group);
        // Null when the member is not a group of texts, for example a single text or an array.
        auto ownGroup = own.as<rt::Anon>();
        auto theirGroup = theirs.as<rt::Anon>();
        if (own.isNull()) {
            if (!english) DATA->set(group, theirs);
            rt::log::warning(xml.utf8() + (theirGroup || theirs.as<rt::Array>() ? ": no group " : ": no text ") + group.utf8() + shown);
            continue;
        }
        // Members that are not groups on both sides are not compared further: the language's own
        // value stands.
        if (!ownGroup || !theirGroup) continue;
        std::vector<std::string> missing;
        for (auto& [key, text] : theirGroup->fields())
            if (!ownGroup->has(key)) {
                // Writes into the group that DATA holds, so the text is available at once.
                if (!english) ownGroup->set(key, text);
                missing.push_back(key.utf8());
            }
        if (missing.empty()) continue;
        std::string list;
        // Names at most three keys to keep the line short: five missing ones read "lacks 5 texts
        // (a, b, c, ...)".
        for (size_t i = 0; i < missing.size() && i < 3; i++) list += (i ? ", " : "") + missing[i];
        if (missing.size() > 3) list += ", ...";
        rt::log::warning(xml.utf8() + ": group " + group.utf8() + " lacks " + std::to_string(missing.size()) + " texts (" + list +
                         ")" + shown);
    }
}

// ---- fonts

namespace {
rt::Ref<h2d::Font> font(const char* path) {
    return loader()->loadCache<hxd::res::BitmapFont>(rt::String(path))->toFont();
}
}  // namespace

// Replaces all six fonts on each call, so calling it with a new language switches a set already
// loaded. Languages other than these two share the default set.
void FontManager::init(const rt::String& lang) {
    if (!(lang == rt::String("zhcn") || lang == rt::String("ja"))) {
        setDefaultConfig();
        return;
    }
    UIFont = font("extra/font/asia_ingame.fnt");
    InGameUIFont = font("extra/font/asia_ingame.fnt");
    AchieveBigFont = font("extra/font/achievebig.fnt");
    AchieveSmallFont = font("extra/font/achievesmall.fnt");
    IntroFont = font("extra/font/intro_asia.fnt");
    BonusFont = font("extra/font/bonus.fnt");
}

void FontManager::setDefaultConfig() {
    UIFont = font("extra/font/huitBit.fnt");
    InGameUIFont = font("extra/font/huitBit.fnt");
    AchieveBigFont = font("extra/font/Verdana32.fnt");
    AchieveSmallFont = font("extra/font/Verdana24.fnt");
    IntroFont = font("extra/font/Verdana24.fnt");
    BonusFont = font("extra/font/bonus.fnt");
}

// A null font means that none was loaded yet, and one request then loads all six. Once set, a font
// is returned without looking at the language, so a language change needs a call to init.
#define QV_FONT_GETTER(Name)                               \
    rt::Ref<h2d::Font> FontManager::get_##Name() {         \
        if (!Name) init(State::getLang());                 \
        return Name;                                       \
    }
QV_FONT_GETTER(UIFont)
QV_FONT_GETTER(IntroFont)
QV_FONT_GETTER(AchieveBigFont)
QV_FONT_GETTER(AchieveSmallFont)
QV_FONT_GETTER(BonusFont)
#undef QV_FONT_GETTER

rt::Ref<h2d::Font> FontManager::get_InGameUIFont() {
    if (!InGameUIFont) init(State::getLang());
    return get_UIFont();
}
