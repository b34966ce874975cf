// Every text the player reads, in the chosen language: the translation table kept for scripts,
// translated names and descriptions written into the database rows, and the interface texts.
#pragma once

#include <set>
#include <string>

#include "game/ExtractTexts.h"
#include "h2d/Font.h"

class Texts {
public:
    // The translation table of the current language; scripts are translated with it.
    static inline rt::Ref<ExtractTexts> translated;
    // The interface texts: one member per element of the document that has an "id".
    static inline rt::Ref<rt::Anon> DATA;

    // Loads the current language's table, translates the database rows, loads the interface texts.
    // Another language than English whose file is damaged is told in one line ending in `then`
    // and refused: the game shows English.
    static void init(const char* then = "the game starts in English");
    // The languages refused in this run (State::refuseLanguage).
    static inline std::set<std::string> refusedLanguages;
    // Replaces the interface texts by those of an XML document.
    static void load(const rt::String& xml);
    // Gives the interface texts read from the language's `xml` the groups and texts of the
    // English file they lack, each group's gap said in one line naming the file; the English file
    // is checked against another language's.
    static void fillFromEnglish(const rt::String& xml);
    // Writes the translations of `table` into the rows of the game database.
    static void translateRows(const ExtractTexts& table);
};

// The six bitmap fonts of the interface, by language: "zhcn" and "ja" have a set of their own.
class FontManager {
public:
    static inline rt::Ref<h2d::Font> UIFont, InGameUIFont, IntroFont, AchieveBigFont, AchieveSmallFont, BonusFont;

    static void init(const rt::String& lang);
    static void setDefaultConfig();
    static rt::Ref<h2d::Font> get_UIFont();
    static rt::Ref<h2d::Font> get_InGameUIFont();
    static rt::Ref<h2d::Font> get_IntroFont();
    static rt::Ref<h2d::Font> get_AchieveBigFont();
    static rt::Ref<h2d::Font> get_AchieveSmallFont();
    static rt::Ref<h2d::Font> get_BonusFont();
};
