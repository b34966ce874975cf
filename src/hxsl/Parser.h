// The shader source language: the text the printer writes (declarations with their kinds and
// qualifiers, functions, every expression form and the `unroll` meta), read back into a tree with
// source positions and resolved variables. Types are set afterwards by the Checker.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "hxsl/Ast.h"

namespace hxsl {

// What a source file gives: the tree, the class it describes and the initial values of its
// parameters (`@param var power : Float = 0.5;`), which only the generated C++ uses.
struct ShaderSource {
    rt::Ref<ShaderTree> tree;
    rt::String className;  // from "class a.b.C extends a.b.Base;", null when absent
    rt::String baseName;   // the base class, null when none
    int ownVars = 0;       // tree->vars from this index on are the file's own (the base's come first)
    int ownFuns = 0;
    std::unordered_map<const ShaderVar*, rt::Ref<ShaderExpr>> defaults;
};

class Parser {
public:
    // Reads `text` (UTF-8) of the file `file`. With a base, the base's variables and functions are
    // known by name and come first in the tree, as a subclass's description repeats them.
    // Positions are byte offsets: `min` the first character, `max` just past the last one.
    // Fails with an hxsl.Error at the offending text.
    static ShaderSource parse(const std::string& text, const rt::String& file, const ShaderSource* base = nullptr);

    // The canonical text of a source: its class line, then its own declarations (with their
    // initial values) and functions as the printer writes them. Comments are not kept.
    static std::string print(const ShaderSource& s);

    // The class line alone ("class a.b.C extends a.b.Base;"), read without the rest of the file:
    // the base must be known before the file can be parsed. Nulls when there is none.
    static void header(const std::string& text, const rt::String& file, rt::String& className, rt::String& baseName);

    // "file:line:column: message" for an error raised by the parser, checker or specialiser, with
    // the line and column (from 1) computed from the source text; "file: message" without position.
    static std::string describe(const Error& e, const std::string& text);
};

}  // namespace hxsl
