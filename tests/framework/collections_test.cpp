// CObList (POSITION iteration, insertion at both ends, removal anywhere) and
// CPtrArray (growth, insertion, removal with the later elements moving down).
#include <gtest/gtest.h>

#include <vector>

#include "framework/collections.h"

namespace {

// Adds nothing to CObject; the tests tell items apart by address alone.
class Item : public CObject {};

// GetNext returns the element at p and moves p on, to null after the tail, which ends the loop.
std::vector<CObject*> Forward(const CObList& list) {
  std::vector<CObject*> out;
  for (POSITION p = list.GetHeadPosition(); p != nullptr;) out.push_back(list.GetNext(p));
  return out;
}

// Walks from the tail, so the links to the previous elements are checked separately from those to
// the next.
std::vector<CObject*> Backward(const CObList& list) {
  std::vector<CObject*> out;
  for (POSITION p = list.GetTailPosition(); p != nullptr;) out.push_back(list.GetPrev(p));
  return out;
}

std::vector<void*> Elements(const CPtrArray& array) {
  std::vector<void*> out;
  for (int i = 0; i < array.GetSize(); ++i) out.push_back(array[i]);
  return out;
}

TEST(CObList, KeepsOrderThroughInsertionsAndRemovals) {
  // Declared before the list, so they outlive it. The list holds pointers to them, not copies.
  Item a, b, c, d;
  CObList list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  list.AddTail(&b);
  // Kept across the insertions that follow and used below to remove c, so a position must survive
  // changes elsewhere in the list.
  POSITION posC = list.AddTail(&c);
  list.AddHead(&a);
  list.AddTail(&b);  // the same pointer twice
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(Forward(list), (std::vector<CObject*>{&a, &b, &c, &b}));
  EXPECT_EQ(Backward(list), (std::vector<CObject*>{&b, &c, &b, &a}));

  POSITION firstB = list.Find(&b);
  ASSERT_NE(firstB, nullptr);
  // With a start position the search begins after it, which is how the second of two equal
  // pointers is found.
  POSITION secondB = list.Find(&b, firstB);
  ASSERT_NE(secondB, nullptr);
  EXPECT_NE(firstB, secondB);
  EXPECT_EQ(list.Find(&b, secondB), nullptr);
  EXPECT_EQ(list.Find(&d), nullptr);

  list.RemoveAt(posC);  // middle
  EXPECT_EQ(Forward(list), (std::vector<CObject*>{&a, &b, &b}));
  list.RemoveAt(list.GetHeadPosition());  // head
  list.RemoveAt(secondB);                 // tail
  EXPECT_EQ(Forward(list), (std::vector<CObject*>{&b}));
  EXPECT_EQ(Backward(list), (std::vector<CObject*>{&b}));
  EXPECT_EQ(list.GetHead(), &b);
  EXPECT_EQ(list.GetTail(), &b);

  list.AddHead(&d);
  EXPECT_EQ(list.RemoveHead(), &d);
  EXPECT_EQ(list.RemoveTail(), &b);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetTailPosition(), nullptr);

  list.AddTail(&a);
  list.AddTail(&c);
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_TRUE(Forward(list).empty());
}

TEST(CPtrArray, GrowsInsertsAndShiftsOnRemoval) {
  // Never read or written: only the addresses serve, as a thousand distinct pointers.
  int slots[1000];
  CPtrArray array;
  // Add returns the index of the new element.
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(array.Add(&slots[i]), i);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(array.GetAt(i), &slots[i]);

  // Removes indices 1 to 997, so the last two elements move down to 1 and 2.
  array.RemoveAt(1, 997);
  EXPECT_EQ(Elements(array), (std::vector<void*>{&slots[0], &slots[998], &slots[999]}));
  array.RemoveAt(0);
  EXPECT_EQ(Elements(array), (std::vector<void*>{&slots[998], &slots[999]}));
  array.RemoveAt(1, 50);  // a count past the end stops at the end
  EXPECT_EQ(Elements(array), (std::vector<void*>{&slots[998]}));

  array.InsertAt(0, &slots[1]);
  // The third argument is a repeat count: the same pointer goes in at 1 and 2, and the old element
  // 1 moves to 3.
  array.InsertAt(1, &slots[2], 2);
  EXPECT_EQ(Elements(array), (std::vector<void*>{&slots[1], &slots[2], &slots[2], &slots[998]}));
  // The array has 4 elements, so 4 and 5 become null and the size grows to 7.
  array.InsertAt(6, &slots[3]);  // past the end: the gap is filled with nulls
  EXPECT_EQ(Elements(array),
            (std::vector<void*>{&slots[1], &slots[2], &slots[2], &slots[998], nullptr, nullptr, &slots[3]}));
  // Assigning through the index operator must change the stored element, here one of the nulls.
  array[4] = &slots[4];
  EXPECT_EQ(array.GetAt(4), &slots[4]);
  EXPECT_EQ(array.GetUpperBound(), 6);

  array.RemoveAll();
  EXPECT_EQ(array.GetSize(), 0);
  // After RemoveAll the array can be used again, and indices start at 0.
  EXPECT_EQ(array.Add(&slots[5]), 0);
}

}  // namespace
