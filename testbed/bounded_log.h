// A log that keeps only its most recent entries, so that a simulated device
// left running for hours (an idle PS/2 port polls 200 times a second) uses
// constant memory. Entries are numbered from the last clear; total() counts
// every entry logged since then, kept or not.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace vx::testbed {

template <typename T>
class BoundedLog {
 public:
  explicit BoundedLog(std::size_t capacity) : capacity_(capacity) {}

  void push_back(T entry) {
    if (entries_.size() == capacity_) entries_.pop_front();
    entries_.push_back(std::move(entry));
    ++total_;
  }
  void clear() {
    entries_.clear();
    total_ = 0;
  }

  std::size_t total() const { return total_; }
  // The entries kept, oldest first.
  std::vector<T> Kept() const { return std::vector<T>(entries_.begin(), entries_.end()); }
  // The kept entries numbered FIRST and later.
  std::vector<T> From(std::size_t first) const {
    const std::size_t oldest = total_ - entries_.size();
    const std::size_t skip = first > oldest ? first - oldest : 0;
    if (skip >= entries_.size()) return {};
    return std::vector<T>(entries_.begin() + static_cast<std::ptrdiff_t>(skip), entries_.end());
  }
  typename std::deque<T>::const_iterator begin() const { return entries_.begin(); }
  typename std::deque<T>::const_iterator end() const { return entries_.end(); }

 private:
  std::size_t capacity_;
  std::deque<T> entries_;
  std::size_t total_ = 0;
};

}  // namespace vx::testbed
