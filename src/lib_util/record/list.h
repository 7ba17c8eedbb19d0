// List<T>: the list type of record fields. A vector that also remembers
// whether it was ever given elements: a default list is "never filled" and is
// written as null (documents and JSON); a list built from elements, given one
// by push_back/emplace_back, or read from an array stays "filled" even when
// emptied, and is written as an array ([] when empty). Reading null or a
// missing key gives a never-filled list, so a document read and written again
// keeps null and [] apart.
//
// A plain value: copies copy the elements and the state; equality compares
// both. Thread-safety as for std::vector.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "lib_util/log/value_text.h"

namespace lib_util::record {

template <class T>
class List {
 public:
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  List() = default;  // never filled
  List(std::initializer_list<T> items) : items_(items), filled_(true) {}
  explicit List(std::vector<T> items) : items_(std::move(items)), filled_(true) {}
  // An empty list that is written as [] rather than null.
  static List Empty() {
    List l;
    l.filled_ = true;
    return l;
  }

  bool IsNil() const { return !filled_; }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  T& front() { return items_.front(); }
  const T& front() const { return items_.front(); }
  T& back() { return items_.back(); }
  const T& back() const { return items_.back(); }
  const std::vector<T>& vec() const { return items_; }

  void push_back(T v) {
    items_.push_back(std::move(v));
    filled_ = true;
  }
  template <class... A>
  T& emplace_back(A&&... args) {
    filled_ = true;
    return items_.emplace_back(std::forward<A>(args)...);
  }
  void reserve(std::size_t n) { items_.reserve(n); }
  // Removes the elements; the list stays filled (written as []).
  void clear() { items_.clear(); }
  // Back to never filled (written as null).
  void reset() {
    items_.clear();
    filled_ = false;
  }

  friend bool operator==(const List&, const List&) = default;

 private:
  std::vector<T> items_;
  bool filled_ = false;
};

template <class T>
std::string LogText(const List<T>& l, bool plus) {
  return lib_util::log::ValueText(l.vec(), plus);
}

}  // namespace lib_util::record
