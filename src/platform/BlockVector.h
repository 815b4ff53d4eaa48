#pragma once
// A sequence of millions of small values kept in large blocks: it grows
// without copying what it holds, and its memory lies apart from the many
// small allocations made beside it, so that it goes back to the system whole.
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace kaze {

template <typename T>
class BlockVector {
 public:
  static constexpr std::size_t kBlock = (std::size_t{1} << 20) / sizeof(T);  // values in a 1 MiB block

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  const T& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }

  void push_back(const T& value) {
    if (size_ % kBlock == 0 && size_ / kBlock == blocks_.size()) blocks_.push_back(std::make_unique<T[]>(kBlock));
    (*this)[size_++] = value;
  }
  // `count` values, each as T() makes it.
  void resize(std::size_t count) {
    while (blocks_.size() * kBlock < count) blocks_.push_back(std::make_unique<T[]>(kBlock));
    for (std::size_t i = size_; i < count; ++i) (*this)[i] = T();
    size_ = count;
  }
  // Removes the values `drop` holds for, keeping the others in order; frees the blocks left empty.
  template <typename Predicate>
  void erase_if(const Predicate& drop) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      if (drop((*this)[i])) continue;
      if (kept != i) (*this)[kept] = (*this)[i];
      ++kept;
    }
    size_ = kept;
    blocks_.resize((size_ + kBlock - 1) / kBlock);
  }

  template <typename Owner, typename Value>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;
    Iterator() = default;
    Iterator(Owner* owner, std::size_t at) : owner_(owner), at_(at) {}
    reference operator*() const { return (*owner_)[at_]; }
    pointer operator->() const { return &(*owner_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    Owner* owner_ = nullptr;
    std::size_t at_ = 0;
  };
  using iterator = Iterator<BlockVector, T>;
  using const_iterator = Iterator<const BlockVector, const T>;
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace kaze
