// One MAPI object (a folder or a message) opened by entry identifier through the session
// of a CMAPIEX, with single-property reads and writes.
#pragma once

#include <string>

#include "app/store/entry_id.h"
#include "platform/mapi/mapi.h"

class CMAPIEX;

class CMapiObject {
 public:
  CMapiObject() = default;
  CMapiObject(const CMapiObject&) = delete;
  CMapiObject& operator=(const CMapiObject&) = delete;

  // Closes first, then opens the entry through the owner's session with best access.
  virtual bool Open(CMAPIEX* pOwner, ULONG cbEntryID, const BYTE* lpEntryID);
  // Frees the identifier, releases the object and forgets the owner.
  virtual void Close();
  // Saves the changes; with bClose the object is closed after a successful save.
  virtual bool Save(bool bClose);
  // The text of a property; empty and false when it cannot be read.
  virtual bool GetString(ULONG ulPropTag, std::wstring& strText);
  virtual bool SetLong(ULONG ulPropTag, LONG nValue);
  virtual ~CMapiObject();

  // A 32-bit property, or nDefault when it cannot be read.
  LONG GetLong(ULONG ulPropTag, LONG nDefault);
  // Sets one text property (a Unicode tag) through the object's SetProps: S_OK when the value
  // was taken, E_INVALIDARG without an object or for a tag of another type, otherwise the
  // store's reason (MAPI_E_COLLISION for a folder name already taken, MAPI_E_NO_ACCESS for
  // a special folder's name, or the problem the store reported for the property).
  HRESULT SetString(ULONG ulPropTag, const std::wstring& strText);

  IMAPIProp* GetMapiProp() const { return m_pObject; }
  ULONG GetObjectType() const { return m_ulObjType; }
  CMAPIEX* GetOwner() const { return m_pOwner; }
  const CEntryID& GetEntryID() const { return m_entryID; }
  bool IsOpen() const { return m_pObject != nullptr; }

 protected:
  // Takes over an opened object (its reference passes to this wrapper).
  void TakeObject(CMAPIEX* pOwner, IMAPIProp* pObject, ULONG ulObjType);
  void SetEntryID(ULONG cb, const BYTE* lpb) { m_entryID.Assign(cb, lpb); }
  void CloseObject();

 private:
  CMAPIEX* m_pOwner = nullptr;
  IMAPIProp* m_pObject = nullptr;
  CEntryID m_entryID;
  ULONG m_ulObjType = 0;
};
