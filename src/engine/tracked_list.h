// A list that remembers the first place it may have changed since the engine last asked, so the
// engine knows from which spin its kept replay still holds without comparing the whole history.
// Every way to change an element goes through it; reading never counts as a change.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace korvex {

template <typename T>
class TrackedList {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;  // elements change through set()
  static constexpr std::size_t kUnchanged = std::numeric_limits<std::size_t>::max();

  TrackedList() = default;
  TrackedList(std::initializer_list<T> init) : values_(init) {}
  TrackedList(const std::vector<T>& values) : values_(values) {}  // NOLINT: reads as the list
  TrackedList(const TrackedList&) = default;
  TrackedList(TrackedList&&) noexcept = default;
  TrackedList& operator=(const TrackedList& other) { return *this = other.values_; }
  TrackedList& operator=(TrackedList&& other) { return *this = other.values_; }
  TrackedList& operator=(const std::vector<T>& values) {
    // Only what differs counts as changed, so assigning the same history again costs no replay.
    const auto common = std::mismatch(values_.begin(), values_.end(), values.begin(), values.end());
    const auto same = static_cast<std::size_t>(common.first - values_.begin());
    if (same == values_.size() && same == values.size()) return *this;
    changedAt(same);
    values_ = values;
    return *this;
  }
  TrackedList& operator=(std::initializer_list<T> init) { return *this = std::vector<T>(init); }

  // Reading.
  std::size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  const T& operator[](std::size_t i) const { return values_[i]; }
  const T& back() const { return values_.back(); }
  const T* data() const { return values_.data(); }
  const_iterator begin() const { return values_.begin(); }
  const_iterator end() const { return values_.end(); }
  const std::vector<T>& values() const { return values_; }
  operator const std::vector<T>&() const { return values_; }  // NOLINT: reads as the list
  friend bool operator==(const TrackedList& a, const TrackedList& b) { return a.values_ == b.values_; }
  friend bool operator==(const TrackedList& a, const std::vector<T>& b) { return a.values_ == b; }

  // Changing: elements are written with set(), never through a reference, so reading an element
  // never counts as a change.
  void set(std::size_t i, const T& value) {
    if (values_[i] == value) return;
    changedAt(i);
    values_[i] = value;
  }
  void push_back(const T& value) {
    changedAt(values_.size());
    values_.push_back(value);
  }
  void pop_back() {
    values_.pop_back();
    changedAt(values_.size());
  }
  void clear() {
    values_.clear();
    changedAt(0);
  }
  void resize(std::size_t n) { resize(n, T{}); }
  void resize(std::size_t n, const T& value) {
    changedAt(std::min(n, values_.size()));
    values_.resize(n, value);
  }
  void assign(std::size_t n, const T& value) { *this = std::vector<T>(n, value); }
  template <typename It>
  void assign(It first, It last) {
    *this = std::vector<T>(first, last);
  }

  // The first index that may differ from what it held when this was last called (kUnchanged when
  // none), and from now on nothing counts as changed.
  std::size_t takeChangedFrom() { return std::exchange(changedFrom_, kUnchanged); }

 private:
  void changedAt(std::size_t i) { changedFrom_ = std::min(changedFrom_, i); }

  std::vector<T> values_;
  std::size_t changedFrom_ = 0;  // a new list has never been looked at
};

// Lets a JSON library write the list as the array it holds (found by argument-dependent lookup).
template <typename Json, typename T>
void to_json(Json& j, const TrackedList<T>& list) {
  j = list.values();
}

}  // namespace korvex
