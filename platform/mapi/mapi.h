// The phone platform's message store service (MAPI), declared by us with the values the
// inbox relies on. Stores, folders and messages live in one SQLite database; see
// PlatformSetStorePath for where.
#pragma once

#include "platform/sys/com.h"
#include "platform/sys/types.h"

typedef LONG SCODE;
typedef ULONG FLAGS;
typedef ULONG* LPULONG;
typedef char* LPSTR;
typedef const IID* LPCIID;

inline const IID IID_IMAPISession = {0x00020300, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline const IID IID_IMAPITable = {0x00020301, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline const IID IID_IMAPIAdviseSink = {0x00020302, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline const IID IID_IMAPIProp = {0x00020303, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline const IID IID_IMsgStore = {0x00020306, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline const IID IID_IMessage = {0x00020307, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline const IID IID_IMAPIContainer = {0x0002030B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline const IID IID_IMAPIFolder = {0x0002030C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// ---- Result words ----------------------------------------------------------------------
#define MAPI_E_CALL_FAILED E_FAIL
#define MAPI_E_NOT_ENOUGH_MEMORY E_OUTOFMEMORY
#define MAPI_E_INVALID_PARAMETER E_INVALIDARG
#define MAPI_E_INTERFACE_NOT_SUPPORTED E_NOINTERFACE
#define MAPI_E_NO_ACCESS E_ACCESSDENIED
#define MAPI_E_NO_SUPPORT ((HRESULT)0x80040102L)
#define MAPI_E_UNKNOWN_FLAGS ((HRESULT)0x80040106L)
#define MAPI_E_INVALID_ENTRYID ((HRESULT)0x80040107L)
#define MAPI_E_INVALID_OBJECT ((HRESULT)0x80040108L)
#define MAPI_E_OBJECT_DELETED ((HRESULT)0x8004010AL)
#define MAPI_E_BUSY ((HRESULT)0x8004010BL)
#define MAPI_E_NOT_FOUND ((HRESULT)0x8004010FL)
#define MAPI_E_LOGON_FAILED ((HRESULT)0x80040111L)
#define MAPI_E_DISK_ERROR ((HRESULT)0x80040116L)
#define MAPI_E_END_OF_SESSION ((HRESULT)0x80040200L)
#define MAPI_E_TOO_BIG ((HRESULT)0x80040305L)
#define MAPI_E_CORRUPT_STORE ((HRESULT)0x80040600L)
#define MAPI_E_COLLISION ((HRESULT)0x80040604L)
#define MAPI_E_HAS_FOLDERS ((HRESULT)0x80040609L)
#define MAPI_E_HAS_MESSAGES ((HRESULT)0x8004060AL)
#define MAPI_E_FOLDER_CYCLE ((HRESULT)0x8004060BL)
#define MAPI_E_NOT_INITIALIZED ((HRESULT)0x80040605L)
#define MAPI_W_ERRORS_RETURNED ((HRESULT)0x00040380L)
#define MAPI_W_PARTIAL_COMPLETION ((HRESULT)0x00040680L)

// ---- Flags -----------------------------------------------------------------------------
#define MAPI_UNICODE 0x80000000u
#define MAPI_MODIFY 0x00000001u
#define MAPI_DEFERRED_ERRORS 0x00000008u
#define MAPI_BEST_ACCESS 0x00000010u

// MAPILogonEx
#define MAPI_LOGON_UI 0x00000001u
#define MAPI_NEW_SESSION 0x00000002u
#define MAPI_EXTENDED 0x00000020u
#define MAPI_USE_DEFAULT 0x00000040u
#define MAPI_NO_MAIL 0x00008000u

// SaveChanges
#define KEEP_OPEN_READONLY 0x00000001u
#define KEEP_OPEN_READWRITE 0x00000002u
#define FORCE_SAVE 0x00000004u

// CreateFolder, CopyFolder, CopyMessages, DeleteFolder, EmptyFolder
#define FOLDER_ROOT 0x00000000u
#define FOLDER_GENERIC 0x00000001u
#define FOLDER_SEARCH 0x00000002u
#define OPEN_IF_EXISTS 0x00000001u
#define FOLDER_MOVE 0x00000001u
#define FOLDER_DIALOG 0x00000002u
#define COPY_SUBFOLDERS 0x00000010u
#define MESSAGE_MOVE 0x00000001u
#define MESSAGE_DIALOG 0x00000002u
#define DEL_MESSAGES 0x00000001u
#define DEL_FOLDERS 0x00000004u
#define DEL_ASSOCIATED 0x00000008u
// GetHierarchyTable: every folder below, depth first, each row with its PR_DEPTH (0 for the
// folder's own subfolders).
#define CONVENIENT_DEPTH 0x00000001u

// Special folders carry one of these bits in PR_FOLDER_TYPE: they cannot be renamed or
// deleted.
#define FOLDER_TYPE_INBOX 0x00040000u
#define FOLDER_TYPE_OUTBOX 0x00080000u
#define FOLDER_TYPE_SENTITEMS 0x00100000u
#define FOLDER_TYPE_DELETEDITEMS 0x00200000u
#define FOLDER_TYPE_DRAFTS 0x00400000u
#define FOLDER_TYPE_SPECIAL_MASK 0x007C0000u

// Tables
#define TABLE_SORT_ASCEND 0x00000000u
#define TABLE_SORT_DESCEND 0x00000001u
#define TBL_ASYNC 0x00000001u
#define TBL_BATCH 0x00000002u
typedef ULONG BOOKMARK;
#define BOOKMARK_BEGINNING ((BOOKMARK)0)
#define BOOKMARK_CURRENT ((BOOKMARK)1)
#define BOOKMARK_END ((BOOKMARK)2)

// Object types
#define MAPI_STORE 0x00000001u
#define MAPI_ADDRBOOK 0x00000002u
#define MAPI_FOLDER 0x00000003u
#define MAPI_MESSAGE 0x00000005u

// Store support mask
#define STORE_ENTRYID_UNIQUE 0x00000001u
#define STORE_READONLY 0x00000002u
#define STORE_MODIFY_OK 0x00000008u
#define STORE_CREATE_OK 0x00000010u
#define STORE_NOTIFY_OK 0x00000100u
#define STORE_SORT_OK 0x00002000u
#define STORE_UNICODE_OK 0x00040000u

// Message flags
#define MSGFLAG_READ 0x00000001u
#define MSGFLAG_UNMODIFIED 0x00000002u
#define MSGFLAG_SUBMIT 0x00000004u
#define MSGFLAG_UNSENT 0x00000008u
#define MSGFLAG_HASATTACH 0x00000010u
#define MSGFLAG_FROMME 0x00000020u

// Notification event types
#define fnevCriticalError 0x00000001u
#define fnevNewMail 0x00000002u
#define fnevObjectCreated 0x00000004u
#define fnevObjectDeleted 0x00000008u
#define fnevObjectModified 0x00000010u
#define fnevObjectMoved 0x00000020u
#define fnevObjectCopied 0x00000040u
#define fnevSearchComplete 0x00000080u
#define fnevTableModified 0x00000100u
#define fnevStatusObjectModified 0x00000200u
#define fnevReservedForMapi 0x40000000u
#define fnevExtended 0x80000000u

// ---- Property tags ---------------------------------------------------------------------
#define PT_UNSPECIFIED 0x0000u
#define PT_NULL 0x0001u
#define PT_I2 0x0002u
#define PT_LONG 0x0003u
#define PT_DOUBLE 0x0005u
#define PT_ERROR 0x000Au
#define PT_BOOLEAN 0x000Bu
#define PT_I8 0x0014u
#define PT_STRING8 0x001Eu
#define PT_UNICODE 0x001Fu
#define PT_SYSTIME 0x0040u
#define PT_BINARY 0x0102u

#define PROP_TYPE(tag) ((ULONG)(tag)&0xFFFFu)
#define PROP_ID(tag) ((ULONG)(tag) >> 16)
#define PROP_TAG(type, id) ((((ULONG)(id)) << 16) | ((ULONG)(type)))
#define CHANGE_PROP_TYPE(tag, type) (((ULONG)(tag)&0xFFFF0000u) | (ULONG)(type))

// Messages
#define PR_MESSAGE_CLASS_W 0x001A001Fu
#define PR_SUBJECT_W 0x0037001Fu
#define PR_SENDER_NAME_W 0x0C1A001Fu
#define PR_SENDER_EMAIL_ADDRESS_W 0x0C1F001Fu
#define PR_DISPLAY_TO_W 0x0E04001Fu
#define PR_MESSAGE_DELIVERY_TIME 0x0E060040u
#define PR_MESSAGE_FLAGS 0x0E070003u
#define PR_MESSAGE_SIZE 0x0E080003u
#define PR_PARENT_ENTRYID 0x0E090102u
#define PR_MSG_STATUS 0x0E170003u
#define PR_BODY_W 0x1000001Fu
#define PR_CREATION_TIME 0x30070040u
#define PR_LAST_MODIFICATION_TIME 0x30080040u
// The message's slot in the SIM card's SMS storage; 0 for messages kept on the phone.
#define PR_SIM_INDEX 0x825C0003u

// Every object
#define PR_STORE_ENTRYID 0x0FFB0102u
#define PR_OBJECT_TYPE 0x0FFE0003u
// Folders and messages: MAPI_MODIFY when opened for writing, 0 when opened read-only.
#define PR_ACCESS_LEVEL 0x0FF70003u
#define PR_ENTRYID 0x0FFF0102u
#define PR_DISPLAY_NAME_W 0x3001001Fu
#define PR_EMAIL_ADDRESS_W 0x3003001Fu

// Stores
#define PR_DEFAULT_STORE 0x3400000Bu
#define PR_STORE_SUPPORT_MASK 0x340D0003u
#define PR_IPM_SUBTREE_ENTRYID 0x35E00102u
#define PR_IPM_OUTBOX_ENTRYID 0x35E20102u
#define PR_IPM_WASTEBASKET_ENTRYID 0x35E30102u
#define PR_IPM_SENTMAIL_ENTRYID 0x35E40102u
#define PR_IPM_DRAFTS_ENTRYID 0x36D70102u
// The platform's own store properties: the Inbox and the Outbox.
#define PR_CE_IPM_INBOX_ENTRYID 0x81060102u
#define PR_CE_IPM_OUTBOX_ENTRYID 0x81040102u

// Folders
#define PR_FOLDER_TYPE 0x36010003u
#define PR_CONTENT_COUNT 0x36020003u
#define PR_CONTENT_UNREAD 0x36030003u
#define PR_SUBFOLDERS 0x360A000Bu
#define PR_DEPTH 0x30050003u

// ---- Structures ------------------------------------------------------------------------
struct ENTRYID {
  BYTE abFlags[4];
  BYTE ab[1];
};
typedef ENTRYID* LPENTRYID;

struct SBinary {
  ULONG cb;
  LPBYTE lpb;
};
typedef SBinary* LPSBinary;

struct SBinaryArray {
  ULONG cValues;
  SBinary* lpbin;
};
typedef SBinaryArray ENTRYLIST;
typedef SBinaryArray* LPENTRYLIST;

struct SPropTagArray {
  ULONG cValues;
  ULONG aulPropTag[1];
};
typedef SPropTagArray* LPSPropTagArray;
#define SizedSPropTagArray(n, name) \
  struct _SPropTagArray_##name {    \
    ULONG cValues;                  \
    ULONG aulPropTag[n];            \
  } name

union PropValueUnion {
  short i;
  LONG l;
  ULONG ul;
  double dbl;
  unsigned short b;  // PT_BOOLEAN
  FILETIME ft;
  LPSTR lpszA;
  LPWSTR lpszW;
  SBinary bin;
  LONGLONG li;
  SCODE err;  // PT_ERROR: why the property could not be returned
  LONG x;
};

struct SPropValue {
  ULONG ulPropTag;
  ULONG dwAlignPad;
  PropValueUnion Value;
};
typedef SPropValue* LPSPropValue;

struct SPropProblem {
  ULONG ulIndex;
  ULONG ulPropTag;
  SCODE scode;
};
struct SPropProblemArray {
  ULONG cProblem;
  SPropProblem aProblem[1];
};
typedef SPropProblemArray* LPSPropProblemArray;

struct SRow {
  ULONG ulAdrEntryPad;
  ULONG cValues;
  LPSPropValue lpProps;
};
typedef SRow* LPSRow;

struct SRowSet {
  ULONG cRows;
  SRow aRow[1];
};
typedef SRowSet* LPSRowSet;

struct SSortOrder {
  ULONG ulPropTag;
  ULONG ulOrder;
};
struct SSortOrderSet {
  ULONG cSorts;
  ULONG cCategories;
  ULONG cExpanded;
  SSortOrder aSort[1];
};
typedef SSortOrderSet* LPSSortOrderSet;
#define SizedSSortOrderSet(n, name) \
  struct _SSortOrderSet_##name {    \
    ULONG cSorts;                   \
    ULONG cCategories;              \
    ULONG cExpanded;                \
    SSortOrder aSort[n];            \
  } name

// Created, deleted, modified, moved and copied objects. For moves and copies lpOldID and
// lpOldParentID name the object where it was before.
struct OBJECT_NOTIFICATION {
  ULONG cbEntryID;
  LPENTRYID lpEntryID;
  ULONG ulObjType;
  ULONG cbParentID;
  LPENTRYID lpParentID;
  ULONG cbOldID;
  LPENTRYID lpOldID;
  ULONG cbOldParentID;
  LPENTRYID lpOldParentID;
  LPSPropTagArray lpPropTagArray;
};

struct NOTIFICATION {
  ULONG ulEventType;
  ULONG ulAlignPad;
  union {
    OBJECT_NOTIFICATION obj;
  } info;
};
typedef NOTIFICATION* LPNOTIFICATION;

struct IMAPIProgress;
typedef IMAPIProgress* LPMAPIPROGRESS;

// ---- Interfaces ------------------------------------------------------------------------
struct IMAPIAdviseSink : IUnknown {
  virtual ULONG OnNotify(ULONG cNotif, LPNOTIFICATION lpNotifications) = 0;
};
typedef IMAPIAdviseSink* LPMAPIADVISESINK;

struct IMAPITable : IUnknown {
  virtual HRESULT SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) = 0;
  virtual HRESULT GetRowCount(ULONG ulFlags, ULONG* lpulCount) = 0;
  virtual HRESULT SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) = 0;
  virtual HRESULT SortTable(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) = 0;
  // Rows from the read position on; the position moves past them.
  virtual HRESULT QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) = 0;
};
typedef IMAPITable* LPMAPITABLE;

struct IMAPIProp : IUnknown {
  virtual HRESULT SaveChanges(ULONG ulFlags) = 0;
  // A property that cannot be returned comes back as PT_ERROR with the reason in
  // Value.err, and the call answers MAPI_W_ERRORS_RETURNED.
  virtual HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                           LPSPropValue* lppPropArray) = 0;
  virtual HRESULT SetProps(ULONG cValues, LPSPropValue lpPropArray,
                           LPSPropProblemArray* lppProblems) = 0;
  virtual HRESULT DeleteProps(LPSPropTagArray lpPropTagArray, LPSPropProblemArray* lppProblems) = 0;
};
typedef IMAPIProp* LPMAPIPROP;

struct IMessage : IMAPIProp {};
typedef IMessage* LPMESSAGE;

struct IMAPIContainer : IMAPIProp {
  virtual HRESULT GetContentsTable(ULONG ulFlags, IMAPITable** lppTable) = 0;
  virtual HRESULT GetHierarchyTable(ULONG ulFlags, IMAPITable** lppTable) = 0;
  virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                            ULONG* lpulObjType, IUnknown** lppUnk) = 0;
};
typedef IMAPIContainer* LPMAPICONTAINER;

struct IMAPIFolder : IMAPIContainer {
  virtual HRESULT CreateMessage(LPCIID lpInterface, ULONG ulFlags, IMessage** lppMessage) = 0;
  virtual HRESULT CopyMessages(LPENTRYLIST lpMsgList, LPCIID lpInterface, LPVOID lpDestFolder,
                               ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
  virtual HRESULT DeleteMessages(LPENTRYLIST lpMsgList, ULONG_PTR ulUIParam,
                                 LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
  virtual HRESULT CreateFolder(ULONG ulFolderType, LPTSTR lpszFolderName, LPTSTR lpszFolderComment,
                               LPCIID lpInterface, ULONG ulFlags, IMAPIFolder** lppFolder) = 0;
  virtual HRESULT CopyFolder(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface,
                             LPVOID lpDestFolder, LPTSTR lpszNewFolderName, ULONG_PTR ulUIParam,
                             LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
  virtual HRESULT DeleteFolder(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG_PTR ulUIParam,
                               LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
  virtual HRESULT EmptyFolder(ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
};
typedef IMAPIFolder* LPMAPIFOLDER;

struct IMsgStore : IMAPIProp {
  // cbEntryID 0: every object of the store; otherwise that object and its direct children.
  virtual HRESULT Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask,
                         IMAPIAdviseSink* lpAdviseSink, ULONG* lpulConnection) = 0;
  virtual HRESULT Unadvise(ULONG ulConnection) = 0;
  virtual HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2,
                                  LPENTRYID lpEntryID2, ULONG ulFlags, ULONG* lpulResult) = 0;
  // cbEntryID 0 opens the store's root folder (its IPM subtree).
  virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                            ULONG* lpulObjType, IUnknown** lppUnk) = 0;
};
typedef IMsgStore* LPMDB;

struct IMAPISession : IUnknown {
  // Columns PR_DISPLAY_NAME_W, PR_ENTRYID, PR_DEFAULT_STORE (and PR_EMAIL_ADDRESS_W,
  // PR_OBJECT_TYPE on request); one row per store, the platform's stores first.
  virtual HRESULT GetMsgStoresTable(ULONG ulFlags, IMAPITable** lppTable) = 0;
  virtual HRESULT OpenMsgStore(ULONG_PTR ulUIParam, ULONG cbEntryID, LPENTRYID lpEntryID,
                               LPCIID lpInterface, ULONG ulFlags, IMsgStore** lppMDB) = 0;
  virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                            ULONG* lpulObjType, IUnknown** lppUnk) = 0;
  // *lpulResult is TRUE when both identifiers name the same object.
  virtual HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2,
                                  LPENTRYID lpEntryID2, ULONG ulFlags, ULONG* lpulResult) = 0;
  // Session-level sinks hear about stores: created, deleted and modified stores.
  virtual HRESULT Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask,
                         IMAPIAdviseSink* lpAdviseSink, ULONG* lpulConnection) = 0;
  virtual HRESULT Unadvise(ULONG ulConnection) = 0;
  // A new store (an e-mail account) with the standard folders. It is announced by a
  // created event and then a modified event. lpszEmailAddress may be null.
  virtual HRESULT CreateMsgStore(LPCWSTR lpszDisplayName, LPCWSTR lpszEmailAddress,
                                 IMsgStore** lppMDB) = 0;
  // MAPI_E_NO_ACCESS for the platform's own stores ("SMS", "ActiveSync").
  virtual HRESULT DeleteMsgStore(ULONG cbEntryID, LPENTRYID lpEntryID) = 0;
  virtual HRESULT Logoff(ULONG_PTR ulUIParam, ULONG ulFlags, ULONG ulReserved) = 0;
};
typedef IMAPISession* LPMAPISESSION;

// ---- Functions -------------------------------------------------------------------------
HRESULT MAPIInitialize(LPVOID lpMapiInit);
void MAPIUninitialize();
// Works whether or not MAPIInitialize ran first. Opens (and creates when missing) the
// store database.
HRESULT MAPILogonEx(ULONG_PTR ulUIParam, LPTSTR lpszProfileName, LPTSTR lpszPassword, FLAGS flFlags,
                    IMAPISession** lppSession);

SCODE MAPIAllocateBuffer(ULONG cbSize, LPVOID* lppBuffer);
// Memory that is freed together with lpObject, the block from MAPIAllocateBuffer.
SCODE MAPIAllocateMore(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer);
ULONG MAPIFreeBuffer(LPVOID lpBuffer);
void FreeProws(LPSRowSet lpRows);

// ---- Platform extensions ---------------------------------------------------------------
// The database that sessions and the SIM storage open from now on. Empty or null: the
// platform options' store path, else $XDG_DATA_HOME/morvane/store.db
// (~/.local/share/morvane/store.db).
void PlatformSetStorePath(const char* utf8Path);
// The path that a logon would open now.
const char* PlatformGetStorePath(char* buffer, size_t cchBuffer);
// Why the last MAPILogonEx of this thread failed, in words ("not a Morvane message store",
// "the store is read-only", ...); empty after a successful logon.
const char* PlatformGetLastStoreError();
