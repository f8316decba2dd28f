// The folder a message action works in, opened for the action alone in a session of its own.
// The list's own folder is replaced by every reload (a message arriving while a question is
// up, a start request, an account switch): an action that asks first, or that the user
// chose in a dialog, holds this one instead, which nothing else can free.
#pragma once

#include <vector>

#include "app/store/entry_id.h"
#include "app/store/store_session.h"
#include "platform/mapi/mapi.h"

class CActionFolder {
 public:
  // Opens the folder folderID of the session's store for modification; Get() is null when it
  // is gone (the folder or its store deleted meanwhile).
  CActionFolder(CStoreSession& session, const CEntryID& folderID);
  CActionFolder(const CActionFolder&) = delete;
  CActionFolder& operator=(const CActionFolder&) = delete;
  ~CActionFolder();

  IMAPIFolder* Get() const { return m_pFolder; }
  // The entry identifiers of the folder's messages as it holds them now (with bReadOnly only
  // those marked read); false when its contents cannot be read.
  bool ReadMessageIDs(bool bReadOnly, std::vector<CEntryID>& ids) const;
  // Deletes the messages for good in one change; the store's result.
  HRESULT DeleteForGood(const std::vector<CEntryID>& ids) const;
  // Moves one message into pDestination (a folder opened for modification).
  HRESULT MoveTo(const CEntryID& id, LPVOID pDestination) const;

 private:
  IMAPIFolder* m_pFolder = nullptr;
};

// The store refused a change (a full disk, a store it cannot write): not a message or folder
// that has gone meanwhile, which leaves nothing to change.
bool StoreRefusedChange(HRESULT hr);
