// A message object. Values written with SetProps reach the store at once (a new message is
// stored by its first SetProps or SaveChanges), so a caller that sets values and releases
// the message without saving loses nothing. A message that a contents table has just read is
// opened from what the table read; its body is read when asked for.
#include <mutex>

#include "platform/mapi/message_prefetch.h"
#include "platform/mapi/objects.h"

namespace {
class CMessageObject : public CRefCounted<IMessage> {
 public:
  CMessageObject(StoreDbPtr db, int64_t messageId, int64_t folderId, int64_t storeId,
                 bool bWritable)
      : m_db(std::move(db)),
        m_nId(messageId),
        m_nFolderId(folderId),
        m_nStoreId(storeId),
        m_bWritable(bWritable) {}

  ~CMessageObject() override { DropRead(); }

  // Opening: from a table's read when it has one, else from the database.
  bool Open() {
    m_pRead = m_db->Prefetched().Take(m_nId, m_db->ChangeGeneration());
    if (m_pRead) {
      m_nStoreId = m_pRead->nStoreId;
      m_nFolderId = m_pRead->nFolderId;
      m_bBodyRead = false;
      return true;
    }
    return Load();
  }

  bool Load() {
    DropRead();
    m_bBodyRead = true;
    return LoadMessageProps(*m_db, m_nId, &m_nStoreId, &m_nFolderId, &m_props);
  }

  HRESULT SaveChanges(ULONG ulFlags) override {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_nId) return S_OK;
    return Store({});
  }

  HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                   LPSPropValue* lppPropArray) override {
    std::lock_guard<std::mutex> lock(m_lock);
    // The usual read of one stored property, of its own type: answered from it directly.
    if (lpPropTagArray && lpPropTagArray->cValues == 1 && lpcValues && lppPropArray) {
      ULONG tag = lpPropTagArray->aulPropTag[0];
      if (PROP_ID(tag) == PROP_ID(PR_BODY_W)) ReadBody();
      if (const PropVal* stored = Stored(tag))
        return BuildPropArray(stored, 1, lpcValues, lppPropArray);
    }
    // A few columns of the message, each stored in its own type or not at all (a list's row):
    // answered from the stored values without copying them.
    if (lpPropTagArray && lpcValues && lppPropArray && lpPropTagArray->cValues > 1 &&
        lpPropTagArray->cValues <= kDirectTags) {
      HRESULT hr = S_OK;
      if (AnswerDirectly(*lpPropTagArray, lpcValues, lppPropArray, &hr)) return hr;
    }
    std::vector<ULONG> tags;
    if (lpPropTagArray) {
      tags = TagsOf(lpPropTagArray);
      for (ULONG tag : tags)
        if (PROP_ID(tag) == PROP_ID(PR_BODY_W)) ReadBody();
    } else {
      ReadBody();
      for (const PropVal& prop : Props()) tags.push_back(prop.ulTag);
      if (m_nId) tags.insert(tags.end(), {PR_ENTRYID, PR_PARENT_ENTRYID, PR_STORE_ENTRYID});
      tags.push_back(PR_OBJECT_TYPE);
    }
    return AnswerGetProps(
        tags, ulFlags, [this](ULONG tag) { return Read(tag); }, lpcValues, lppPropArray);
  }

  HRESULT SetProps(ULONG cValues, LPSPropValue lpPropArray,
                   LPSPropProblemArray* lppProblems) override {
    if (!lpPropArray) return MAPI_E_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<ULONG> failed, order;
    for (ULONG i = 0; i < cValues; ++i) order.push_back(lpPropArray[i].ulPropTag);
    std::vector<PropVal> values = ValuesOf(cValues, lpPropArray, &failed);
    HRESULT hr = m_nId ? UpdateMessage(*m_db, m_nId, values, &failed) : Store(values);
    if (FAILED(hr)) return hr;
    Load();
    return AnswerProblems(failed, order, lppProblems);
  }

  HRESULT DeleteProps(LPSPropTagArray lpPropTagArray, LPSPropProblemArray* lppProblems) override {
    if (!lpPropTagArray) return MAPI_E_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(m_lock);
    if (lppProblems) *lppProblems = nullptr;
    if (!m_nId) return MAPI_E_NO_SUPPORT;
    HRESULT hr = DeleteMessageProps(*m_db, m_nId, TagsOf(lpPropTagArray));
    if (SUCCEEDED(hr)) Load();
    return hr;
  }

 protected:
  bool Answers(REFIID riid) const override { return riid == IID_IMessage || riid == IID_IMAPIProp; }

 private:
  HRESULT Store(const std::vector<PropVal>& values) {
    int64_t id = 0;
    HRESULT hr = InsertMessage(*m_db, m_nFolderId, values, &id);
    if (FAILED(hr)) return hr;
    m_nId = id;
    Load();
    return S_OK;
  }

  void ReadBody() {
    if (m_bBodyRead) return;
    m_bBodyRead = true;
    std::lock_guard<std::recursive_mutex> dbLock(m_db->Mutex());
    CStatement stmt = m_db->Prepare("SELECT body FROM messages WHERE id = ?");
    stmt.Bind(1, m_nId);
    if (stmt.Step() != SQLITE_ROW) return;
    PropVal body = PropFromColumn(stmt.Raw(), 0, PR_BODY_W);
    if (!body.IsError()) OwnProps().push_back(std::move(body));
  }

  // The stored value with exactly this tag, or null.
  const PropVal* Stored(ULONG tag) const {
    if (tag == PR_ACCESS_LEVEL || PROP_TYPE(tag) == PT_ERROR) return nullptr;
    for (const PropVal& prop : Props())
      if (prop.ulTag == tag) return &prop;
    return nullptr;
  }

  static constexpr ULONG kDirectTags = 16;

  // Answers when every tag is a column of the message stored in the type asked for, or not
  // stored at all (an error value, as Read gives it); false leaves the call to the general way.
  bool AnswerDirectly(const SPropTagArray& tags, ULONG* lpcValues, LPSPropValue* lppPropArray,
                      HRESULT* phr) const {
    const PropVal* values[kDirectTags];
    // Few of the tags asked for are missing; more than this go the general way.
    constexpr ULONG kMostMissing = 4;
    PropVal missing[kMostMissing];
    ULONG nMissing = 0;
    for (ULONG i = 0; i < tags.cValues; ++i) {
      ULONG tag = tags.aulPropTag[i];
      if (PROP_ID(tag) == PROP_ID(PR_BODY_W) || PROP_TYPE(tag) == PT_ERROR ||
          IsComputedMessageTag(tag))
        return false;
      const PropVal* stored = nullptr;
      for (const PropVal& prop : Props()) {
        if (PROP_ID(prop.ulTag) != PROP_ID(tag)) continue;
        if (prop.ulTag != tag) return false;  // stored in another type: converted the general way
        stored = &prop;
        break;
      }
      if (stored == nullptr) {
        if (nMissing == kMostMissing) return false;
        missing[nMissing] = PropVal::Error(tag, MAPI_E_NOT_FOUND);
        stored = &missing[nMissing++];
      }
      values[i] = stored;
    }
    HRESULT hr = BuildPropArray(values, tags.cValues, lpcValues, lppPropArray);
    *phr = FAILED(hr) ? hr : (nMissing > 0 ? MAPI_W_ERRORS_RETURNED : S_OK);
    return true;
  }

  PropVal Read(ULONG tag) const {
    if (tag == PR_ACCESS_LEVEL) return PropVal::Long(tag, m_bWritable ? MAPI_MODIFY : 0);
    bool bindsTag = false;
    if (!MessageColumnSql(tag, &bindsTag)) {
      if (!m_nId && PROP_ID(tag) != PROP_ID(PR_OBJECT_TYPE))
        return PropVal::Error(tag, MAPI_E_NOT_FOUND);
      return ComputedMessageProp(tag, m_nId, m_nStoreId, m_nFolderId);
    }
    for (const PropVal& prop : Props()) {
      if (PROP_ID(prop.ulTag) != PROP_ID(tag)) continue;
      PropVal answer = ConvertForRequest(prop, tag);
      if (!answer.IsError()) return answer;
    }
    return PropVal::Error(tag, MAPI_E_NOT_FOUND);
  }

  // The values as stored: those of the table's read until they are changed or added to.
  const std::vector<PropVal>& Props() const { return m_pRead ? m_pRead->props : m_props; }
  std::vector<PropVal>& OwnProps() {
    if (m_pRead) {
      m_props = m_pRead->props;
      DropRead();
    }
    return m_props;
  }
  // Moving the read out leaves m_pRead empty.
  void DropRead() {
    if (m_pRead) m_db->Prefetched().GiveBack(std::move(m_pRead));
  }

  std::mutex m_lock;
  StoreDbPtr m_db;
  int64_t m_nId;  // 0 until a new message is stored
  int64_t m_nFolderId;
  int64_t m_nStoreId;
  bool m_bWritable;
  bool m_bBodyRead = true;  // false while the values lack the body, which is in the database
  std::shared_ptr<PrefetchedMessage> m_pRead;
  std::vector<PropVal> m_props;
};
}  // namespace

IMessage* NewMessageObject(const StoreDbPtr& db, int64_t messageId, bool bWritable) {
  auto* message = new CMessageObject(db, messageId, 0, 0, bWritable);
  if (!message->Open()) {
    message->Release();
    return nullptr;
  }
  return message;
}

IMessage* NewPendingMessage(const StoreDbPtr& db, int64_t folderId, int64_t storeId) {
  return new CMessageObject(db, 0, folderId, storeId, true);
}
