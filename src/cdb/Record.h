// The objects of a loaded database document. A record holds its members' values by position in
// one block, under a shape (the member names in order) shared by every record with the same
// members; records and arrays of one document come from one store, so dropping a database frees
// a few large blocks instead of every object.
#pragma once

#include <memory>
#include <new>
#include <string>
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
    friend class DocumentBuilder;
    std::vector<rt::String> names_;
    std::vector<std::string> utf8_;              // the names as the document has them
    std::unordered_map<rt::String, int> index_;  // only for shapes with many members
    // While loading: for each member, the shape of the objects last found there (directly or as
    // array elements), and how often its string values repeated.
    std::vector<Shape*> childHint_;
    std::vector<uint32_t> strings_, repeats_;
};

// One object of the document: fields by name as an anonymous object has them (members set later
// that the shape lacks are kept after the others), values by position for typed readers.
class Record final : public rt::DynamicObject {
public:
    const Shape& shape() const noexcept { return *shape_; }
    // The value of the shape's i-th member (0 <= i < shape().size()).
    const rt::Value& at(int i) const noexcept { return values()[i]; }

    rt::Value get(const rt::String& name) const;
    void set(const rt::String& name, rt::Value v);
    bool has(const rt::String& name) const;

    rt::Value getDynamic(const rt::String& name) const override { return get(name); }
    void setDynamic(const rt::String& name, rt::Value v) override { set(name, std::move(v)); }
    bool hasDynamic(const rt::String& name) const override { return has(name); }
    std::vector<std::pair<rt::String, rt::Value>> dynamicFields() const override;

    // The record's memory belongs to its store, which lives until its last object is gone.
    static void operator delete(Record* r, std::destroying_delete_t);

private:
    friend class Store;
    friend class DocumentBuilder;
    Record(Store* store, const Shape* shape) noexcept;
    ~Record() override;
    rt::Value* values() noexcept { return reinterpret_cast<rt::Value*>(this + 1); }
    const rt::Value* values() const noexcept { return reinterpret_cast<const rt::Value*>(this + 1); }

    Store* store_;
    const Shape* shape_;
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

// The memory of one document's records, arrays and shapes. Every object it made keeps it alive.
class Store {
public:
    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    void retain() noexcept { ++refs_; }
    void release() noexcept {
        if (--refs_ == 0) delete this;
    }

    // A record with every value null, and an empty array.
    Record* newRecord(const Shape* shape);
    List* newList();
    // Bytes taken from the system, for the memory benchmark.
    size_t reserved() const noexcept { return reserved_; }

private:
    friend class DocumentBuilder;
    ~Store();
    void* allocate(size_t bytes);

    int32_t refs_ = 0;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    size_t left_ = 0;
    size_t reserved_ = 0;
    std::unordered_map<std::string, std::unique_ptr<Shape>> shapes_;  // by names joined with "\0"
};

// The object as a record, or null.
inline Record* asRecord(const rt::Value& v) noexcept {
    rt::Object* o = v.object();
    return o && typeid(*o) == typeid(Record) ? static_cast<Record*>(o) : nullptr;
}

}  // namespace cdb
