// The objects of a loaded database document. A record is made when its parent is read, but its
// members are built from the parsed document only when it is first read itself; it then holds
// their values by position in one block, under a shape (the member names in order) shared by
// every record with the same members. A document's records, arrays and parsed form belong to one
// store, which every one of them keeps alive, so dropping a database frees a few large blocks.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rt/Dynamic.h"

namespace cdb {

class Store;

// Member names in document order, shared by the records that have exactly these members.
class Shape {
public:
    int size() const noexcept { return int(names_.size()); }
    const rt::String& name(int i) const noexcept { return names_[size_t(i)]; }
    // The position of a member, or -1.
    int find(const rt::String& name) const;

private:
    friend class Store;
    std::vector<rt::String> names_;
    std::vector<std::string> utf8_;              // the names as the document has them
    std::unordered_map<rt::String, int> index_;  // only for shapes with many members
    // For each member: the shape of the objects last found there (directly or as array
    // elements), and how often its string values repeated.
    std::vector<const Shape*> childHint_;
    std::vector<uint32_t> strings_, repeats_;
};

// One object of the document: fields by name as an anonymous object has them (members set later
// that the shape lacks are kept after the others), values by position for typed readers.
class Record final : public rt::DynamicObject {
public:
    const Shape& shape() const {
        if (pending_) build();
        return *shape_;
    }
    // The value of the shape's i-th member (0 <= i < shape().size()).
    const rt::Value& at(int i) const {
        if (pending_) build();
        return values_[i];
    }

    rt::Value get(const rt::String& name) const;
    void set(const rt::String& name, rt::Value v);
    bool has(const rt::String& name) const;
    // A member read for an index, straight from the document before the record is made:
    // `utf8Name` is `name` in UTF-8.
    rt::Value peek(const rt::String& name, std::string_view utf8Name) const;

    rt::Value getDynamic(const rt::String& name) const override { return get(name); }
    void setDynamic(const rt::String& name, rt::Value v) override { set(name, std::move(v)); }
    bool hasDynamic(const rt::String& name) const override { return has(name); }
    std::vector<std::pair<rt::String, rt::Value>> dynamicFields() const override;

    // The record's memory belongs to its store, which lives until its last object is gone.
    static void operator delete(Record* r, std::destroying_delete_t);

private:
    friend class Store;
    Record(Store* store, const Shape** hint) noexcept;
    ~Record() override;
    void build() const;

    Store* store_;
    mutable bool pending_ = true;
    mutable const Shape* shape_ = nullptr;
    mutable rt::Value* values_ = nullptr;
    const Shape** hint_;                     // where the shape of objects at this place is kept
    alignas(8) unsigned char element_[16];  // the parsed document's element
    std::unique_ptr<std::vector<std::pair<rt::String, rt::Value>>> extra_;
};

// An array of the document, allocated in its store; otherwise an ordinary shared array.
class List final : public rt::Array {
public:
    static void operator delete(List* l, std::destroying_delete_t);

private:
    friend class Store;
    explicit List(Store* store) noexcept;
    Store* store_;
};

// The document of these UTF-8 bytes as records, arrays and plain values (a byte-order mark before
// it left out); fails with the JSON reader's message. One reader is kept for every document, so its buffers are made once.
rt::Value readDocument(std::string_view utf8);
// Frees the buffers the reader keeps for the next document (the next read makes them again).
void releaseReaderBuffers();

// The object as a record, or null.
inline Record* asRecord(const rt::Value& v) noexcept {
    rt::Object* o = v.object();
    return o && typeid(*o) == typeid(Record) ? static_cast<Record*>(o) : nullptr;
}

}  // namespace cdb
