// CObList and CPtrArray.
#include "framework/collections.h"

#include <climits>
#include <cstring>
#include <new>

// ---- CObList ---------------------------------------------------------------------

struct CObList::Node {
  // Null in the tail node, as prev is null in the head node; the list is not circular.
  Node* next;
  Node* prev;
  CObject* data;
};

// A POSITION is simply the node's address, so it stays valid until that node is removed, whatever
// happens to its neighbours.
CObList::Node* CObList::ToNode(POSITION position) { return reinterpret_cast<Node*>(position); }

CObList::~CObList() { RemoveAll(); }

POSITION CObList::AddHead(CObject* element) {
  // Allocation comes before any link changes, so a throwing new leaves the list as it was.
  Node* node = new Node{head_, nullptr, element};
  if (head_ != nullptr) head_->prev = node; else tail_ = node;
  head_ = node;
  ++count_;
  return reinterpret_cast<POSITION>(node);
}

POSITION CObList::AddTail(CObject* element) {
  Node* node = new Node{nullptr, tail_, element};
  if (tail_ != nullptr) tail_->next = node; else head_ = node;
  tail_ = node;
  ++count_;
  return reinterpret_cast<POSITION>(node);
}

// Closes the gap by relinking both neighbours, or by moving head_ or tail_ when the node is at an
// end. A null position is ignored; the caller's POSITION dangles afterwards.
void CObList::RemoveAt(POSITION position) {
  Node* node = ToNode(position);
  if (node == nullptr) return;
  if (node->prev != nullptr) node->prev->next = node->next; else head_ = node->next;
  if (node->next != nullptr) node->next->prev = node->prev; else tail_ = node->prev;
  delete node;
  --count_;
}

CObject* CObList::RemoveHead() {
  // The element is read first because RemoveAt deletes the node that holds it.
  CObject* element = head_->data;
  RemoveAt(reinterpret_cast<POSITION>(head_));
  return element;
}

CObject* CObList::RemoveTail() {
  CObject* element = tail_->data;
  RemoveAt(reinterpret_cast<POSITION>(tail_));
  return element;
}

void CObList::RemoveAll() {
  while (head_ != nullptr) {
    Node* next = head_->next;
    delete head_;
    head_ = next;
  }
  tail_ = nullptr;
  count_ = 0;
}

POSITION CObList::GetHeadPosition() const { return reinterpret_cast<POSITION>(head_); }
POSITION CObList::GetTailPosition() const { return reinterpret_cast<POSITION>(tail_); }

// Moves the caller's position on before returning, so the node just visited may be removed
// mid-loop. The reference points into that node and dies with it.
CObject*& CObList::GetNext(POSITION& position) const {
  Node* node = ToNode(position);
  position = reinterpret_cast<POSITION>(node->next);
  return node->data;
}

CObject*& CObList::GetPrev(POSITION& position) const {
  Node* node = ToNode(position);
  position = reinterpret_cast<POSITION>(node->prev);
  return node->data;
}

CObject*& CObList::GetAt(POSITION position) const { return ToNode(position)->data; }
CObject* CObList::GetHead() const { return head_->data; }
CObject* CObList::GetTail() const { return tail_->data; }

POSITION CObList::Find(CObject* element, POSITION startAfter) const {
  // The starting node itself is skipped, so passing the last hit back in finds the next duplicate.
  Node* node = startAfter != nullptr ? ToNode(startAfter)->next : head_;
  for (; node != nullptr; node = node->next) {
    if (node->data == element) return reinterpret_cast<POSITION>(node);
  }
  return nullptr;
}

// ---- CPtrArray -------------------------------------------------------------------

CPtrArray::~CPtrArray() { delete[] data_; }

// At least doubles the storage, with a floor of 8: from capacity 0 a request for 1 gives 8, from 8
// a request for 9 gives 16, and a request for 40 gives 40.
void CPtrArray::Reserve(int capacity) {
  if (capacity <= capacity_) return;
  int grown = capacity_ > INT_MAX / 2 ? INT_MAX : capacity_ * 2;
  if (grown < capacity) grown = capacity;
  if (grown < 8) grown = 8;
  void** data = new void*[grown];
  if (size_ > 0) std::memcpy(data, data_, sizeof(void*) * size_);
  delete[] data_;
  data_ = data;
  capacity_ = grown;
}

void CPtrArray::SetSize(int newSize) {
  if (newSize < 0) newSize = 0;
  Reserve(newSize);
  // Runs only when growing; a shrink just lowers size_ and keeps the storage.
  for (int i = size_; i < newSize; ++i) data_[i] = nullptr;
  size_ = newSize;
}

int CPtrArray::Add(void* element) {
  if (size_ == INT_MAX) throw std::bad_alloc();
  Reserve(size_ + 1);
  data_[size_] = element;
  return size_++;
}

void CPtrArray::InsertAt(int index, void* element, int count) {
  if (index < 0 || count <= 0) return;
  // With size 3, index 5 and count 2, SetSize(7) nulls slots 3 to 6 and the last loop fills 5 and
  // 6.
  if (index >= size_) {
    if (count > INT_MAX - index) throw std::bad_alloc();
    SetSize(index + count);
  } else {
    if (count > INT_MAX - size_) throw std::bad_alloc();
    Reserve(size_ + count);
    // Source and target can overlap, hence memmove. With size 5, index 1 and count 2, the four
    // pointers at 1 to 4 move to 3 to 6.
    std::memmove(data_ + index + count, data_ + index, sizeof(void*) * (size_ - index));
    size_ += count;
  }
  for (int i = 0; i < count; ++i) data_[index + i] = element;
}

void CPtrArray::RemoveAt(int index, int count) {
  if (index < 0 || count <= 0 || index >= size_) return;
  // Compared by subtraction because index + count could overflow; size 5, index 3 and count 9
  // removes 2.
  if (count > size_ - index) count = size_ - index;
  std::memmove(data_ + index, data_ + index + count, sizeof(void*) * (size_ - index - count));
  size_ -= count;
}

// Gives the storage back, unlike SetSize(0). capacity_ must drop to 0 too, or the next Reserve
// would skip its allocation.
void CPtrArray::RemoveAll() {
  delete[] data_;
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}
