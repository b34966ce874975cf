// What a failure of a script says to its author: the error values of the parser and the
// interpreter (hscript.Error) told in words, at the script's file and line ("Village.js:3:
// unexpected '{'"). The values stay what code that catches a failure compares; only what is shown
// is in words.
#pragma once

#include <string_view>

#include "hscript/Expr.h"
#include "rt/Error.h"

namespace hscript {

// The words of a failure: those it was raised with (rt::Error::words), else words for an
// hscript.Error value, else the value's text. `owner` is what knows the script's names: "level"
// for a level script ("noSuchApi is not a name the level knows"), "script" otherwise.
rt::String failureWords(const rt::Error& e, const char* owner = "script");
rt::String errorWords(const rt::Value& error, const char* owner = "script");

// The same for a failed parse at `line` of a file whose bytes are `bytes` (when the caller has
// them): a byte that is not text, which the parser only sees decoded as U+FFFD, is named ("a byte
// that is not text (0xFF)").
rt::String parseFailureWords(const rt::Error& e, int32_t line, std::string_view bytes = {});

// An expression as the script wrote it, for words about it: a name, a chain of fields, "f(...)",
// "a[...]"; "the value" for other expressions.
rt::String writtenAs(const Expr& e);

// "file:line: words".
rt::String placed(const rt::String& file, int32_t line, const rt::String& words);

}  // namespace hscript
