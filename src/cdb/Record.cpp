#include "cdb/Record.h"

#include <simdjson.h>

#include <cstring>
#include <type_traits>

#include "rt/Error.h"

namespace cdb {

namespace dom = simdjson::dom;

static_assert(sizeof(dom::element) <= 16 && std::is_trivially_copyable_v<dom::element>,
              "a record keeps its document element in 16 bytes");

// The reader, its padded input buffer and a parsed-document buffer, kept for the next document.
// Never destroyed: stores that outlive static destruction hand their document back to it.
struct KeptReader {
    dom::parser parser;
    std::unique_ptr<char[]> input;
    size_t capacity = 0;
    std::unique_ptr<dom::document> spare;

    static KeptReader& get() {
        static KeptReader* r = new KeptReader();
        return *r;
    }

    simdjson::error_code parse(std::string_view utf8, dom::document& doc, dom::element& root) {
        size_t need = utf8.size() + simdjson::SIMDJSON_PADDING;
        if (need > capacity) {
            input.reset(new char[need]);
            capacity = need;
        }
        // An empty text may have no storage at all: nothing to copy.
        if (!utf8.empty()) std::memcpy(input.get(), utf8.data(), utf8.size());
        std::memset(input.get() + utf8.size(), 0, simdjson::SIMDJSON_PADDING);
        return parser.parse_into_document(doc, reinterpret_cast<const uint8_t*>(input.get()), utf8.size(), false)
            .get(root);
    }
};

namespace record_reading {
namespace {

// The text with every integer of more than 18 digits written as a decimal ("...0" + ".0"), so
// that the reader takes it as the double every JSON number may be; strings are left alone.
std::string bigIntegersAsDecimals(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 16);
    bool inString = false;
    for (size_t i = 0; i < utf8.size();) {
        char c = utf8[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < utf8.size()) out += utf8[++i];
            else if (c == '"') inString = false;
            i++;
        } else if (c == '"') {
            inString = true;
            out += c;
            i++;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            size_t end = i + 1, digits = c == '-' ? 0 : 1;
            bool decimal = false;
            for (; end < utf8.size(); end++) {
                char d = utf8[end];
                if (d >= '0' && d <= '9') digits++;
                else if (d == '.' || d == 'e' || d == 'E' || d == '+' || d == '-') decimal = true;
                else break;
            }
            out.append(utf8.substr(i, end - i));
            if (!decimal && digits > 18) out += ".0";
            i = end;
        } else {
            out += c;
            i++;
        }
    }
    return out;
}

}  // namespace
}  // namespace record_reading

// One document: its parsed form, the memory of its records and arrays, its shapes and interned
// strings. Objects with the same members share a shape: the shape found last at the same place
// is tried first. The strings of a member are interned while its values repeat.
class Store {
public:
    Store() {
        auto& spare = KeptReader::get().spare;
        doc_ = spare ? std::move(spare) : std::make_unique<dom::document>();
        strings_.reserve(256);
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    void retain() noexcept { ++refs_; }
    void release() noexcept {
        if (--refs_ == 0) delete this;
    }

    dom::document& doc() noexcept { return *doc_; }
    const Shape** rootHint() noexcept { return &rootHint_; }

    rt::Value convert(dom::element e, Shape* parent, int slot) {
        using dom::element_type;
        switch (e.type()) {
            case element_type::OBJECT: {
                void* p = allocate(sizeof(Record));
                Record* r = ::new (p) Record(this, parent ? &parent->childHint_[size_t(slot)] : &rootHint_);
                std::memcpy(r->element_, &e, sizeof e);
                return rt::Value(static_cast<rt::Object*>(r));
            }
            case element_type::ARRAY: {
                dom::array a(e);
                List* l = ::new (allocate(sizeof(List))) List(this);
                rt::Value out(static_cast<rt::Object*>(l));
                size_t n = a.size();
                if (n < 0xFFFFFF) l->items.reserve(n);
                for (auto item : a) l->items.push_back(convert(item, parent, slot));
                return out;
            }
            case element_type::STRING: return rt::Value(string(e.get_string().value_unsafe(), parent, slot));
            case element_type::INT64: {
                int64_t i = e.get_int64().value_unsafe();
                if (i >= INT32_MIN && i <= INT32_MAX) return rt::Value(int32_t(i));
                return rt::Value(double(i));
            }
            case element_type::UINT64: return rt::Value(double(e.get_uint64().value_unsafe()));
            case element_type::DOUBLE: return rt::Value(e.get_double().value_unsafe());
            case element_type::BOOL: return rt::Value(e.get_bool().value_unsafe());
            case element_type::NULL_VALUE: return rt::Value();
        }
        return rt::Value();
    }

    // Builds a record's members from its element.
    void build(const Record& r) {
        dom::element e;
        std::memcpy(&e, r.element_, sizeof e);
        dom::object o(e);
        Shape* shape = shapeOf(o, *r.hint_);
        auto* values = static_cast<rt::Value*>(allocate(size_t(shape->size()) * sizeof(rt::Value)));
        for (int i = 0; i < shape->size(); i++) ::new (values + i) rt::Value();
        r.shape_ = shape;
        r.values_ = values;
        r.pending_ = false;
        int i = 0;
        for (auto field : o) {
            values[i] = convert(field.value, shape, i);
            i++;
        }
    }

    // One member of a record before the record is made; strings are not interned.
    rt::Value peek(const Record& r, std::string_view name) {
        dom::element e;
        std::memcpy(&e, r.element_, sizeof e);
        for (auto field : dom::object(e)) {
            if (field.key != name) continue;
            if (field.value.type() == dom::element_type::STRING) return rt::Value(make(field.value.get_string().value_unsafe()));
            return convert(field.value, nullptr, 0);
        }
        return rt::Value();
    }

private:
    ~Store() {
        auto& spare = KeptReader::get().spare;
        if (!spare) spare = std::move(doc_);
    }

    void* allocate(size_t bytes) {
        bytes = (bytes + 15) & ~size_t(15);
        if (bytes > left_) {
            // Blocks grow with the document, so a large one takes few of them.
            size_t size = std::max(bytes, std::min(reserved_ / 2 + (size_t(32) << 10), size_t(8) << 20));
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

    // The shape of an object's members: the hint when it matches, else the store's.
    Shape* shapeOf(dom::object o, const Shape*& hint) {
        size_t n = o.size();
        if (hint && n < 0xFFFFFF && size_t(hint->size()) == n) {
            size_t i = 0;
            for (auto field : o) {
                if (field.key != hint->utf8_[i]) break;
                i++;
            }
            if (i == n) return const_cast<Shape*>(hint);
        }
        joined_.clear();
        for (auto field : o) {
            joined_.append(field.key);
            joined_.push_back('\0');
        }
        auto& slot = shapes_[joined_];
        if (!slot) {
            slot = std::make_unique<Shape>();
            Shape& s = *slot;
            for (auto field : o) {
                s.utf8_.emplace_back(field.key);
                s.names_.push_back(string(field.key, nullptr, 0));
            }
            size_t m = s.names_.size();
            if (m > 8)
                for (size_t k = 0; k < m; k++) s.index_.emplace(s.names_[k], int(k));
            s.childHint_.assign(m, nullptr);
            s.strings_.assign(m, 0);
            s.repeats_.assign(m, 0);
        }
        hint = slot.get();
        return slot.get();
    }

    // Interned while the member's strings repeat (and always for member names).
    rt::String string(std::string_view s, Shape* parent, int slot) {
        bool intern = true;
        uint32_t* repeats = nullptr;
        if (parent) {
            uint32_t& seen = parent->strings_[size_t(slot)];
            repeats = &parent->repeats_[size_t(slot)];
            // After 64 values, a member whose values rarely repeat is no longer interned.
            intern = seen < 64 || *repeats * 4 >= seen;
            ++seen;
        }
        if (!intern) return make(s);
        auto it = strings_.find(s);
        if (it != strings_.end()) {
            if (repeats) ++*repeats;
            return it->second;
        }
        return strings_.emplace(s, make(s)).first->second;
    }

    // One allocation per string; ASCII is widened in place.
    rt::String make(std::string_view s) {
        size_t n = s.size();
        units_.resize(n);
        for (size_t i = 0; i < n; i++) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= 0x80) return rt::String(s);
            units_[i] = char16_t(c);
        }
        return rt::String::fromUnits(units_.data(), n);
    }

    int32_t refs_ = 0;
    std::unique_ptr<dom::document> doc_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    size_t left_ = 0;
    size_t reserved_ = 0;
    const Shape* rootHint_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Shape>> shapes_;  // by names joined with "\0"
    std::unordered_map<std::string_view, rt::String> strings_;        // views into the document
    std::string joined_;
    std::u16string units_;
};

// ---- shapes, records, lists

int Shape::find(const rt::String& name) const {
    if (!index_.empty()) {
        auto it = index_.find(name);
        return it == index_.end() ? -1 : it->second;
    }
    for (size_t i = 0; i < names_.size(); i++)
        if (names_[i] == name) return int(i);
    return -1;
}

Record::Record(Store* store, const Shape** hint) noexcept : store_(store), hint_(hint) { store_->retain(); }

Record::~Record() {
    if (!pending_)
        for (int i = 0, n = shape_->size(); i < n; i++) values_[i].~Value();
}

void Record::operator delete(Record* r, std::destroying_delete_t) {
    Store* s = r->store_;
    r->~Record();
    s->release();
}

void Record::build() const { store_->build(*this); }

rt::Value Record::get(const rt::String& name) const {
    if (pending_) build();
    int i = shape_->find(name);
    if (i >= 0) return values_[i];
    if (extra_)
        for (auto& [k, v] : *extra_)
            if (k == name) return v;
    return rt::Value();
}

rt::Value Record::peek(const rt::String& name, std::string_view utf8Name) const {
    return pending_ ? store_->peek(*this, utf8Name) : get(name);
}

void Record::set(const rt::String& name, rt::Value v) {
    if (pending_) build();
    int i = shape_->find(name);
    if (i >= 0) {
        values_[i] = std::move(v);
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
    if (pending_) build();
    if (shape_->find(name) >= 0) return true;
    if (extra_)
        for (auto& f : *extra_)
            if (f.first == name) return true;
    return false;
}

std::vector<std::pair<rt::String, rt::Value>> Record::dynamicFields() const {
    if (pending_) build();
    std::vector<std::pair<rt::String, rt::Value>> out;
    out.reserve(size_t(shape_->size()) + (extra_ ? extra_->size() : 0));
    for (int i = 0; i < shape_->size(); i++) out.emplace_back(shape_->name(i), values_[i]);
    if (extra_) out.insert(out.end(), extra_->begin(), extra_->end());
    return out;
}

List::List(Store* store) noexcept : store_(store) { store_->retain(); }

void List::operator delete(List* l, std::destroying_delete_t) {
    Store* s = l->store_;
    l->~List();
    s->release();
}

// ---- reading

rt::Value readDocument(std::string_view utf8) {
    // A byte-order mark before the text (as some editors save it) is no part of the document.
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    KeptReader& reader = KeptReader::get();
    Store* store = new Store();
    store->retain();
    struct Hold {
        Store* s;
        ~Hold() { s->release(); }
    } hold{store};
    dom::element root;
    auto err = reader.parse(utf8, store->doc(), root);
    std::string clean;
    if (err == simdjson::UTF8_ERROR) {
        // As a text would read: bytes that are not UTF-8 become U+FFFD.
        clean = rt::String(utf8).utf8();
        err = reader.parse(clean, store->doc(), root);
        utf8 = clean;
    }
    if (err == simdjson::NUMBER_ERROR) {
        // An integer past 64 bits is still a number: read as a double, as any JSON reader may.
        std::string decimals = record_reading::bigIntegersAsDecimals(utf8);
        if (decimals.size() != utf8.size()) err = reader.parse(decimals, store->doc(), root);
    }
    if (err) rt::throwError(rt::Value(rt::String(simdjson::error_message(err))));
    return store->convert(root, nullptr, 0);
}

void releaseReaderBuffers() {
    KeptReader& reader = KeptReader::get();
    reader.parser = dom::parser();
    reader.input.reset();
    reader.capacity = 0;
    reader.spare.reset();
}

}  // namespace cdb
