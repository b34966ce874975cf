// A string-keyed map of typed values that keeps insertion order, so that what is read from a save
// is written back in the same order.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "rt/String.h"

template <class T>
class OrderedDict {
public:
    using Entry = std::pair<rt::String, T>;

    bool has(const rt::String& k) const { return index_.count(k) != 0; }
    T* find(const rt::String& k) {
        auto it = index_.find(k);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    const T* find(const rt::String& k) const {
        auto it = index_.find(k);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    // The value of k; a new key goes last with a default value.
    T& operator[](const rt::String& k) {
        if (T* v = find(k)) return *v;
        index_.emplace(k, items_.size());
        items_.emplace_back(k, T{});
        return items_.back().second;
    }
    void set(const rt::String& k, T v) { (*this)[k] = std::move(v); }
    bool remove(const rt::String& k) {
        auto it = index_.find(k);
        if (it == index_.end()) return false;
        items_.erase(items_.begin() + long(it->second));
        index_.clear();
        for (size_t i = 0; i < items_.size(); i++) index_.emplace(items_[i].first, i);
        return true;
    }
    void clear() {
        items_.clear();
        index_.clear();
    }
    size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }

private:
    std::vector<Entry> items_;
    std::unordered_map<rt::String, size_t> index_;
};
