#include "cdb/Record.h"

#include <cstring>

namespace cdb {

int Shape::find(const rt::String& name) const {
    if (!index_.empty()) {
        auto it = index_.find(name);
        return it == index_.end() ? -1 : it->second;
    }
    for (size_t i = 0; i < names_.size(); i++)
        if (names_[i] == name) return int(i);
    return -1;
}

Record::Record(Store* store, const Shape* shape) noexcept : store_(store), shape_(shape) {
    store_->retain();
    rt::Value* v = values();
    for (int i = 0, n = shape->size(); i < n; i++) ::new (v + i) rt::Value();
}

Record::~Record() {
    rt::Value* v = values();
    for (int i = 0, n = shape_->size(); i < n; i++) v[i].~Value();
}

void Record::operator delete(Record* r, std::destroying_delete_t) {
    Store* s = r->store_;
    r->~Record();
    s->release();
}

rt::Value Record::get(const rt::String& name) const {
    int i = shape_->find(name);
    if (i >= 0) return values()[i];
    if (extra_)
        for (auto& [k, v] : *extra_)
            if (k == name) return v;
    return rt::Value();
}

void Record::set(const rt::String& name, rt::Value v) {
    int i = shape_->find(name);
    if (i >= 0) {
        values()[i] = std::move(v);
        return;
    }
    if (!extra_) extra_ = std::make_unique<std::vector<std::pair<rt::String, rt::Value>>>();
    for (auto& [k, x] : *extra_)
        if (k == name) {
            x = std::move(v);
            return;
        }
    extra_->emplace_back(name, std::move(v));
}

bool Record::has(const rt::String& name) const {
    if (shape_->find(name) >= 0) return true;
    if (extra_)
        for (auto& f : *extra_)
            if (f.first == name) return true;
    return false;
}

std::vector<std::pair<rt::String, rt::Value>> Record::dynamicFields() const {
    std::vector<std::pair<rt::String, rt::Value>> out;
    out.reserve(size_t(shape_->size()) + (extra_ ? extra_->size() : 0));
    for (int i = 0; i < shape_->size(); i++) out.emplace_back(shape_->name(i), values()[i]);
    if (extra_) out.insert(out.end(), extra_->begin(), extra_->end());
    return out;
}

List::List(Store* store) noexcept : store_(store) { store_->retain(); }

void List::operator delete(List* l, std::destroying_delete_t) {
    Store* s = l->store_;
    l->~List();
    s->release();
}

Store::~Store() = default;

void* Store::allocate(size_t bytes) {
    bytes = (bytes + 15) & ~size_t(15);
    if (bytes > left_) {
        // Blocks grow with the document, so a large one takes few of them.
        size_t size = std::max(bytes, std::min(reserved_ / 2 + (size_t(64) << 10), size_t(8) << 20));
        blocks_.emplace_back(new char[size]);
        next_ = blocks_.back().get();
        left_ = size;
        reserved_ += size;
    }
    void* p = next_;
    next_ += bytes;
    left_ -= bytes;
    return p;
}

Record* Store::newRecord(const Shape* shape) {
    void* p = allocate(sizeof(Record) + size_t(shape->size()) * sizeof(rt::Value));
    return ::new (p) Record(this, shape);
}

List* Store::newList() { return ::new (allocate(sizeof(List))) List(this); }

}  // namespace cdb
