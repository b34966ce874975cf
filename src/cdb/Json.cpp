#include "cdb/Json.h"

#include "cdb/Record.h"

namespace cdb {

rt::Value parseJson(std::string_view utf8) { return readDocument(utf8); }

rt::Value parseJson(const rt::String& text) { return parseJson(std::string_view(text.utf8())); }

}  // namespace cdb
