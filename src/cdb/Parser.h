// The game database reader: a JSON document of typed sheets whose column types are decoded into
// `cdb.ColumnType` values. Rows are records (cdb/Record.h), shared by every index.
#pragma once

#include <string_view>

#include "rt/Enum.h"

namespace cdb {

// `cdb.ColumnType`: TId, TString, TBool, TInt, TFloat, TEnum(names), TRef(sheet), TImage, TList,
// TCustom(name), TFlags(names), TColor, TLayer(type), TFile, TTilePos, TTileLayer, TDynamic,
// TProperties; the type code is the constructor's position.
rt::EnumInfo& columnTypeEnum();

namespace Parser {
// The root object with every column's and case argument's `type` decoded and `typeStr` nulled.
rt::Value parse(const rt::String& text);
// The same from the document's UTF-8 bytes as they are (a pack entry's content).
rt::Value parseUtf8(std::string_view utf8);
// The column type of a type text such as "6:item".
rt::Value getType(const rt::String& typeText);
}  // namespace Parser

// Member access on records and anonymous objects: the member, or null (also for other values).
rt::Value member(const rt::Value& o, const char* name);
rt::Value member(const rt::Value& o, const rt::String& name);
// Sets a member of a record or an anonymous object; other values are left alone.
void setMember(const rt::Value& o, const rt::String& name, rt::Value v);

}  // namespace cdb
