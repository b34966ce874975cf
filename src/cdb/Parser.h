// The game database reader: a JSON document of typed sheets whose column types are decoded into
// `cdb.ColumnType` values. Rows stay anonymous objects, shared by every index.
#pragma once

#include "rt/Enum.h"

namespace cdb {

// `cdb.ColumnType`: TId, TString, TBool, TInt, TFloat, TEnum(names), TRef(sheet), TImage, TList,
// TCustom(name), TFlags(names), TColor, TLayer(type), TFile, TTilePos, TTileLayer, TDynamic,
// TProperties; the type code is the constructor's position.
rt::EnumInfo& columnTypeEnum();

namespace Parser {
// The root object with every column's and case argument's `type` decoded and `typeStr` nulled.
rt::Value parse(const rt::String& text);
// The column type of a type text such as "6:item".
rt::Value getType(const rt::String& typeText);
}  // namespace Parser

// Member access on dynamic rows: the member, or null.
rt::Value member(const rt::Value& o, const char* name);

}  // namespace cdb
