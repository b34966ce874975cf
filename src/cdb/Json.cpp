/*
 * Both overloads end in readDocument, which parses the UTF-8 text and gives the root as a value.
 */
#include "cdb/Json.h"

#include <simdjson.h>
#include <unordered_map>

#include "cdb/Record.h"
#include "rt/Array.h"
#include "rt/Error.h"

namespace cdb {

rt::Value parseJson(std::string_view utf8) { return readDocument(utf8); }

rt::Value parseJson(const rt::String& text) { return parseJson(std::string_view(text.utf8())); }

}  // namespace cdb
