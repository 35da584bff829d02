// Run-time class information: names, sizes, the base chain, IsKindOf and
// dynamic creation.
#include <gtest/gtest.h>

#include <memory>

#include "framework/object.h"

namespace {

// Counts runs of Shape's destructor, including those for a Square. Objects in other tests add to
// it, so a test that reads it sets it to zero first.
int g_destroyed = 0;

class Shape : public CObject {
  DECLARE_DYNCREATE(Shape)
 public:
  ~Shape() override { ++g_destroyed; }
  int sides = 0;
};

class Square : public Shape {
  DECLARE_DYNCREATE(Square)
 public:
  Square() { sides = 4; }
  // Makes Square larger than Shape, so a size taken from the wrong class would show.
  double extra = 0;
};

class Named : public CObject {  // run-time class without dynamic creation
  DECLARE_DYNAMIC(Named)
 public:
  // With no default constructor there is nothing dynamic creation could call, so the class
  // declares only its run-time information.
  explicit Named(int) {}
};

IMPLEMENT_DYNCREATE(Shape, CObject)
IMPLEMENT_DYNCREATE(Square, Shape)
IMPLEMENT_DYNAMIC(Named, CObject)

TEST(RuntimeClass, NamesSizesAndTheBaseChain) {
  struct Case {
    const CRuntimeClass* cls;
    const char* name;
    int size;
    // Null for the root, where the walk of IsDerivedFrom along the base pointers ends.
    const CRuntimeClass* base;
  } cases[] = {
      {RUNTIME_CLASS(CObject), "CObject", sizeof(CObject), nullptr},
      {RUNTIME_CLASS(Shape), "Shape", sizeof(Shape), RUNTIME_CLASS(CObject)},
      {RUNTIME_CLASS(Square), "Square", sizeof(Square), RUNTIME_CLASS(Shape)},
      {RUNTIME_CLASS(Named), "Named", sizeof(Named), RUNTIME_CLASS(CObject)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.cls->m_lpszClassName, c.name);
    EXPECT_EQ(c.cls->m_nObjectSize, c.size);
    EXPECT_EQ(c.cls->m_pBaseClass, c.base);
    EXPECT_TRUE(c.cls->IsDerivedFrom(c.cls));
    EXPECT_TRUE(c.cls->IsDerivedFrom(RUNTIME_CLASS(CObject)));
  }
  // The walk goes only towards the root, so neither a derived class nor a sibling is found.
  EXPECT_FALSE(RUNTIME_CLASS(Shape)->IsDerivedFrom(RUNTIME_CLASS(Square)));
  EXPECT_FALSE(RUNTIME_CLASS(Named)->IsDerivedFrom(RUNTIME_CLASS(Shape)));

  Square square;
  // Seen through the root type, the object must still report Square, which needs the virtual
  // GetRuntimeClass.
  const CObject& object = square;
  EXPECT_EQ(object.GetRuntimeClass(), RUNTIME_CLASS(Square));
  EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(Shape)));
  EXPECT_TRUE(object.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(object.IsKindOf(RUNTIME_CLASS(Named)));
}

TEST(RuntimeClass, DynamicCreationMakesTheClassAndDeletesThroughTheRoot) {
  g_destroyed = 0;
  std::unique_ptr<CObject> made(RUNTIME_CLASS(Square)->CreateObject());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(Square));
  // The value 4 is set in Square's constructor, so the object was constructed and not merely
  // allocated.
  EXPECT_EQ(static_cast<Square*>(made.get())->sides, 4);
  made.reset();
  EXPECT_EQ(g_destroyed, 1);  // the virtual destructor reached Shape's

  // Classes without dynamic creation give null, so callers must test the result before use.
  EXPECT_EQ(RUNTIME_CLASS(Named)->CreateObject(), nullptr);
  EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
}

}  // namespace
