/*
 * Reads the database document and turns the type text of each column into a cdb.ColumnType value,
 * changing the parsed tree in place. parse goes through parseUtf8, which handles the columns of
 * the sheets first, then the arguments of the custom types' cases, with getType decoding each
 * text. The tree is read and changed through member and setMember; an absent list reads as null,
 * fails the array cast and is reported by name.
 */
#include "cdb/Parser.h"

#include "cdb/Json.h"
#include "cdb/Record.h"
#include "rt/Reflect.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Error.h"

namespace cdb {

// The order is the type code, so an entry's place must not change. The number is the argument
// count: entries with 1 are those getType builds with a parameter (5, 6, 9, 10 and 12).
rt::EnumInfo& columnTypeEnum() {
    static rt::EnumInfo* e = rt::makeEnumRecord(
        "cdb.ColumnType", {{"TId", 0},     {"TString", 0},   {"TBool", 0},    {"TInt", 0},     {"TFloat", 0},
                           {"TEnum", 1},   {"TRef", 1},      {"TImage", 0},   {"TList", 0},    {"TCustom", 1},
                           {"TFlags", 1},  {"TColor", 0},    {"TLayer", 1},   {"TFile", 0},    {"TTilePos", 0},
                           {"TTileLayer", 0}, {"TDynamic", 0}, {"TProperties", 0}});
    return *e;
}
static const rt::detail::Registrar registerColumnType{[] { columnTypeEnum(); }};

// The order of the tests matters: the cast to rt::Anon is reached only after records and other
// dynamic objects have been ruled out.
rt::Value member(const rt::Value& o, const rt::String& name) {
    if (o.type() != rt::Type::Anon) return rt::Value();
    if (Record* r = asRecord(o)) return r->get(name);
    if (auto* d = rt::asDynamic(o.object())) return d->getDynamic(name);
    return static_cast<rt::Anon*>(o.object())->get(name);
}

rt::Value member(const rt::Value& o, const char* name) {
    return o.type() == rt::Type::Anon ? member(o, rt::String(name)) : rt::Value();
}

void setMember(const rt::Value& o, const rt::String& name, rt::Value v) {
    if (o.type() != rt::Type::Anon) return;
    if (auto* d = rt::asDynamic(o.object()))
        d->setDynamic(name, std::move(v));
    else
        static_cast<rt::Anon*>(o.object())->set(name, std::move(v));
}

namespace {

[[noreturn]] void unknownType(const rt::String& t) { rt::throwError(rt::Value(rt::String("Unknown type ") + t)); }

rt::Ref<rt::Array> nameList(const rt::String& param) {
    auto a = rt::create<rt::Array>();
    for (auto& n : param.split(rt::String(","))) a->push(rt::Value(n));
    return a;
}

// Decodes `typeStr` into `type` on every column of a list, then nulls `typeStr`.
void decodeColumns(const rt::Value& columns, const char* what) {
    auto cols = columns.as<rt::Array>();
    if (!cols) rt::throwError(rt::Value(rt::String("Missing ") + rt::String(what)));
    const rt::String type("type"), typeStr("typeStr");
    for (auto& c : cols->items) {
        if (c.type() != rt::Type::Anon) rt::throwError(rt::Value(rt::String("Invalid column in ") + rt::String(what)));
        // The text must be read before the next step nulls it; a tree that has been decoded has no
        // type texts left for a second pass.
        setMember(c, type, Parser::getType(member(c, typeStr).asString()));
        setMember(c, typeStr, rt::Value());
    }
}

}  // namespace

rt::Value Parser::getType(const rt::String& text) {
    if (text.isNull()) unknownType(text);
    auto v = text.view();
    size_t digits = 0;
    int64_t code = 0;
    // The bound on the code keeps a long run of digits from overflowing: "99999" stops at 9999,
    // which the range test then rejects.
    while (digits < v.size() && v[digits] >= u'0' && v[digits] <= u'9' && code < 1000) {
        code = code * 10 + (v[digits] - u'0');
        digits++;
    }
    if (digits == 0 || code > 17) unknownType(text);
    int colon = text.indexOf(rt::String(":"));
    // "6:item" gives code 6 with "item", and "5:a,b" gives code 5 with the names "a" and "b".
    // Without a colon the whole text is the parameter.
    rt::String param = colon < 0 ? text : text.substr(colon + 1);
    rt::EnumInfo& e = columnTypeEnum();
    switch (code) {
        case 5:
        case 10: {
            rt::Value p[] = {rt::Value(nameList(param))};
            return rt::Value(e.createIndex(int(code), p));
        }
        case 6:
        case 9:
        case 12: {
            rt::Value p[] = {rt::Value(param)};
            return rt::Value(e.createIndex(int(code), p));
        }
        default: return rt::Value(e.constant(int(code)));
    }
}

rt::Value Parser::parse(const rt::String& text) {
    if (text.isNull()) rt::throwError("CDB content is null");
    return parseUtf8(text.utf8());
}

rt::Value Parser::parseUtf8(std::string_view utf8) {
    rt::Value root = parseJson(utf8);
    auto sheets = member(root, "sheets").as<rt::Array>();
    if (!sheets) rt::throwError("Missing sheets");
    // Only the sheets and their columns are built as records here; the rows in "lines" stay unread
    // until one of their members is asked for.
    for (auto& s : sheets->items) decodeColumns(member(s, "columns"), "columns");
    auto types = member(root, "customTypes").as<rt::Array>();
    if (!types) rt::throwError("Missing customTypes");
    for (auto& t : types->items) {
        auto cases = member(t, "cases").as<rt::Array>();
        if (!cases) rt::throwError("Missing cases");
        for (auto& c : cases->items) decodeColumns(member(c, "args"), "args");
    }
    return root;
}

}  // namespace cdb
