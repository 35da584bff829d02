// CObject, the root class, with run-time class information.
//
// A class that carries run-time class information declares DECLARE_DYNAMIC(name)
// (or DECLARE_DYNCREATE(name) for dynamic creation, which needs a default
// constructor) in its body and IMPLEMENT_DYNAMIC(name, base) (IMPLEMENT_DYNCREATE)
// in one source file. RUNTIME_CLASS(name) is its CRuntimeClass.
#pragma once

#include "Win32Api.h"

class CObject;
class CArchive;
class CDumpContext;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  const CRuntimeClass* m_pBaseClass;     // null for CObject
  CObject* (*m_pfnCreateObject)();       // null without dynamic creation

  // A new object of the class, or null when it has no dynamic creation.
  CObject* CreateObject() const;
  // True for the class itself and every class it derives from.
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                  \
 public:                                             \
  static const CRuntimeClass class##class_name;      \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define VX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, create)                        \
  const CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name),      \
                                                       RUNTIME_CLASS(base_class_name), create}; \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  VX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                   \
  CObject* class_name::CreateObject() { return new class_name; }          \
  VX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, class_name::CreateObject)

class CObject {
 public:
  static const CRuntimeClass classCObject;

  // The virtual slots, in this order.
  virtual const CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const;
  virtual void Dump(CDumpContext& dc) const;

  BOOL IsKindOf(const CRuntimeClass* pClass) const;

 protected:
  CObject() = default;

 private:
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};
