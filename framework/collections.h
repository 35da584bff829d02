// The framework's two containers: a doubly linked list of CObject pointers with
// POSITION iteration, and a growable array of untyped pointers. Neither owns the
// objects it points to.
#pragma once

#include "framework/object.h"

struct VxPosition;
typedef VxPosition* POSITION;  // opaque place in a CObList; null past the end

class CObList {
 public:
  CObList() = default;
  ~CObList();
  CObList(const CObList&) = delete;
  CObList& operator=(const CObList&) = delete;

  int GetCount() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }

  POSITION AddHead(CObject* element);
  POSITION AddTail(CObject* element);
  CObject* RemoveHead();  // the list must not be empty
  CObject* RemoveTail();  // the list must not be empty
  void RemoveAt(POSITION position);
  void RemoveAll();

  POSITION GetHeadPosition() const;
  POSITION GetTailPosition() const;
  // The element at POSITION; POSITION moves to the next (previous) one, null at the end.
  CObject*& GetNext(POSITION& position) const;
  CObject*& GetPrev(POSITION& position) const;
  CObject*& GetAt(POSITION position) const;
  CObject* GetHead() const;  // the list must not be empty
  CObject* GetTail() const;  // the list must not be empty

  // The first node holding ELEMENT after START (from the head when START is null), or null.
  POSITION Find(CObject* element, POSITION startAfter = nullptr) const;

 private:
  struct Node;
  static Node* ToNode(POSITION position);
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
};

class CPtrArray {
 public:
  CPtrArray() = default;
  ~CPtrArray();
  CPtrArray(const CPtrArray&) = delete;
  CPtrArray& operator=(const CPtrArray&) = delete;

  int GetSize() const { return size_; }
  int GetUpperBound() const { return size_ - 1; }
  // Grows with null elements or shrinks to NEWSIZE.
  void SetSize(int newSize);

  void* GetAt(int index) const { return data_[index]; }
  void SetAt(int index, void* element) { data_[index] = element; }
  void*& ElementAt(int index) { return data_[index]; }
  void* operator[](int index) const { return data_[index]; }
  void*& operator[](int index) { return data_[index]; }
  void** GetData() { return data_; }

  int Add(void* element);  // the new element's index
  // Inserts COUNT copies of ELEMENT at INDEX; an INDEX past the end grows the array.
  void InsertAt(int index, void* element, int count = 1);
  // Removes COUNT elements from INDEX; the later ones move down.
  void RemoveAt(int index, int count = 1);
  void RemoveAll();

 private:
  void Reserve(int capacity);
  void** data_ = nullptr;
  int size_ = 0;
  int capacity_ = 0;
};
