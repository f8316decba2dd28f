// The mail application on a real store through the headless screen: the viewer marks read,
// the composer files or discards, send and receive moves and delivers, the wizard creates
// an account that is announced created and then modified.
#include "platform/mail/mail.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <thread>

#include "platform/mail/mail_forms.h"
#include "platform/mail/mail_store.h"
#include "platform/mapi/store_ops.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/edit.h"
#include "platform/win/shellui/softkey.h"
#include "platform/win/testing.h"
#include "tests/support/form_script.h"
#include "tests/support/mapi_test_util.h"

namespace {
// Sets up a temporary store with a headless screen, a direct database handle and a MAPI session.
// Tests act through the mail functions and then check the outcome in the database or through MAPI.
class MailTest : public TempStoreTest {
 protected:
  void SetUp() override {
    // The base class comes first because m_path is needed to open the database below.
    TempStoreTest::SetUp();
    m_screen.reset(new HeadlessScreen(240, 400));
    std::string error;
    m_db = CStoreDb::Acquire(m_path, &error);
    ASSERT_TRUE(m_db);
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &m_session.p), S_OK);
  }
  void TearDown() override {
    // The session and the database handle are let go before the base class tears down the
    // temporary store.
    m_session.Reset();
    m_db.reset();
    m_screen.reset();
    TempStoreTest::TearDown();
  }
  // Notifications come through this thread's queue: pump until they are in.
  bool PumpFor(RecordingSink& sink, size_t n) {
    // Gives up after 10000 rounds of at least 1 ms each, so about ten seconds or more. It may
    // return with more than n events, as it only checks for at least n.
    for (int i = 0; i < 10000; ++i) {
      m_screen->PumpUntilIdle();
      if (sink.Events().size() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Finds the store by account name, then the folder by its role in it. The account must already
  // exist.
  int64_t Folder(const char* account, int role) {
    StoreInfo store;
    FindStoreByName(*m_db, account, &store);
    return FolderOfRole(*m_db, store.nId, role);
  }
  std::unique_ptr<HeadlessScreen> m_screen;
  std::shared_ptr<CStoreDb> m_db;
  Ref<IMAPISession> m_session;
};

TEST_F(MailTest, ViewerMarksTheMessageReadAndCloses) {
  Ref<IMsgStore> store(OpenStoreNamed(m_session, L"SMS"));
  Ref<IMAPIFolder> inbox(OpenFolderOf(store, PR_CE_IPM_INBOX_ENTRYID));
  Bytes id = AddMessage(inbox, L"Ann", L"Are you there?");
  RecordingSink sink;
  ULONG connection = 0;
  // Registered before the viewer opens so that the change to read is not missed. The null entry id
  // asks for events from the whole store.
  ASSERT_EQ(store->Advise(0, nullptr, 0xC00003FF, &sink, &connection), S_OK);
  {
    FormScript script(*m_screen);
    script.Then([](HWND form) {
      WCHAR text[64] = {0};
      GetDlgItemTextW(form, kFirstFieldId, text, 64);
      EXPECT_STREQ(text, L"Ann");
    });
    script.PressKey(0);
    // Returns only once the form is closed, here by soft key 0 after the sender has been checked.
    EXPECT_EQ(MailDisplayMessage(id.data.data(), id.cb()), S_OK);
  }
  ASSERT_TRUE(PumpFor(sink, 1));
  EXPECT_EQ(sink.Events()[0].event, fnevObjectModified);
  EXPECT_TRUE(sink.Events()[0].obj == id);
  // The folder's unread count has to follow the change to the message.
  EXPECT_EQ(ReadLong(inbox, PR_CONTENT_UNREAD), 0);
  EXPECT_EQ(MailDisplayMessage(nullptr, 0), E_INVALIDARG);
  // The sink lives on this stack frame, so the connection must end before the test returns.
  EXPECT_EQ(store->Unadvise(connection), S_OK);
}

bool Dark(COLORREF c) {
  return GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128;
}

// The rightmost dark pixel of a control on the screen, -1 when it shows nothing.
int RightmostInk(HeadlessScreen& screen, HWND hwnd) {
  RECT rc;
  GetWindowRect(hwnd, &rc);
  int nRight = -1;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x)
      if (Dark(screen.Pixel(x, y))) nRight = std::max(nRight, x);
  return nRight;
}

// A long message is read with the keys: Up and Down scroll it a line, Page Up and Page Down a
// page, Home and End to its ends, and a scroll bar shows where the view lies. A sender of
// 10,000 characters fills its field on one line, cut at its right edge.
TEST_F(MailTest, TheViewerScrollsALongMessageAndCutsALongSender) {
  Ref<IMsgStore> store(OpenStoreNamed(m_session, L"SMS"));
  Ref<IMAPIFolder> inbox(OpenFolderOf(store, PR_CE_IPM_INBOX_ENTRYID));
  std::wstring text;
  for (int i = 0; i < 80; ++i) text += L"line " + std::to_wstring(i) + L"\r\n";
  Bytes id = AddMessage(inbox, std::wstring(10000, L'W'), text);
  std::vector<int> firstLines;
  int nPage = 0;
  {
    FormScript script(*m_screen);
    HWND body = nullptr;
    auto first = [&body] {
      return static_cast<int>(SendMessageW(body, EM_GETFIRSTVISIBLELINE, 0, 0));
    };
    script.Then([&](HWND form) {
      body = GetDlgItem(form, kTextAreaId);
      ASSERT_NE(body, nullptr);
      EXPECT_EQ(GetFocus(), body) << "the text takes the keys";
      HWND from = GetDlgItem(form, kFirstFieldId);
      RECT rc;
      GetWindowRect(from, &rc);
      int nInk = RightmostInk(*m_screen, from);
      EXPECT_GT(nInk, rc.right - 30) << "the sender fills its field";
      EXPECT_LT(nInk, rc.right);
      RECT rcBody;
      GetWindowRect(body, &rcBody);
      // The thumb stands at the top of the bar, at the body's right edge.
      EXPECT_EQ(m_screen->Pixel(rcBody.right - 3, rcBody.top + 2), RGB(120, 130, 150));
      EXPECT_EQ(m_screen->Pixel(rcBody.right - 3, rcBody.bottom - 3), RGB(226, 229, 235));
      firstLines.push_back(first());
      m_screen->InjectKey(VK_DOWN);
    });
    for (int vk : {VK_DOWN, VK_NEXT, VK_PRIOR, VK_UP, VK_END, VK_HOME}) {
      script.Then([&, vk](HWND) {
        firstLines.push_back(first());
        m_screen->InjectKey(vk);
      });
    }
    script.Then([&](HWND) {
      firstLines.push_back(first());
      RECT rcBody;
      GetWindowRect(body, &rcBody);
      nPage = (rcBody.bottom - rcBody.top - 6) / 16 - 1;
    });
    script.PressKey(0);
    EXPECT_EQ(MailDisplayMessage(id.data.data(), id.cb()), S_OK);
  }
  ASSERT_EQ(firstLines.size(), 8u);
  ASSERT_GT(nPage, 1);
  const int nLast = 81 - (nPage + 1);  // 80 lines and the empty one after the last break
  EXPECT_EQ(firstLines, (std::vector<int>{0, 1, 2, 2 + nPage, 2, 1, nLast, 0}));
}

// However long a message's text, the viewer holds its first kMaxViewerTextChars characters
// and a mark: a mail's body and a text message's text alike.
TEST_F(MailTest, ViewerHoldsABoundedPartOfALongText) {
  Ref<IMsgStore> store(OpenStoreNamed(m_session, L"SMS"));
  Ref<IMAPIFolder> inbox(OpenFolderOf(store, PR_CE_IPM_INBOX_ENTRYID));
  std::wstring longText;
  for (size_t i = 0; longText.size() < 3 * kMaxViewerTextChars; ++i)
    longText += L"line " + std::to_wstring(i) + L" \u00e9\u20ac\U0001F600\n";
  struct {
    const wchar_t* cls;
    ULONG tag;  // where the viewer's text lies
  } cases[] = {{L"IPM.SMStext", PR_SUBJECT_W}, {L"IPM.Note", PR_BODY_W}};
  for (const auto& c : cases) {
    Bytes id = AddMessage(inbox, L"Ann", L"Long", c.cls);
    Ref<IMessage> message;
    ULONG type = 0;
    ASSERT_EQ(m_session->OpenEntry(id.cb(), reinterpret_cast<LPENTRYID>(id.data.data()), nullptr,
                                   MAPI_MODIFY, &type, reinterpret_cast<LPUNKNOWN*>(&message.p)),
              S_OK);
    SPropValue value = {};
    value.ulPropTag = c.tag;
    value.Value.lpszW = const_cast<wchar_t*>(longText.c_str());
    ASSERT_EQ(message->SetProps(1, &value, nullptr), S_OK);
    ASSERT_EQ(message->SaveChanges(0), S_OK);
    std::wstring shown;
    {
      FormScript script(*m_screen);
      script.Then([&shown](HWND form) {
        HWND area = GetDlgItem(form, kTextAreaId);
        shown.resize(static_cast<size_t>(GetWindowTextLengthW(area)) + 1);
        shown.resize(
            static_cast<size_t>(GetWindowTextW(area, &shown[0], static_cast<int>(shown.size()))));
      });
      script.PressKey(0);
      EXPECT_EQ(MailDisplayMessage(id.data.data(), id.cb()), S_OK);
    }
    shown.erase(std::remove(shown.begin(), shown.end(), L'\r'), shown.end());  // the edit's ends
    EXPECT_EQ(shown, longText.substr(0, kMaxViewerTextChars) + kViewerCutMark) << c.cls;
  }
}

// The same fields structure serves an SMS, a cancelled SMS and a mail reply, with only the
// differing members changed between them.
TEST_F(MailTest, ComposerSendsTextAtOnceQueuesMailAndDiscardsOnCancel) {
  MAILCOMPOSEFIELDS fields = {};
  fields.cbSize = MAILCOMPOSEFIELDS_PHONE_SIZE;
  // Makes pszAccount be read as an account name.
  fields.dwFlags = MCF_ACCOUNT_IS_NAME;
  fields.pszAccount = L"SMS";
  fields.pszMsgClass = L"IPM.SMStext";
  fields.pszBody = L"old text";  // a forward starts with the old text
  {
    FormScript script(*m_screen);
    script.Type(kFirstFieldId, L"+15550100");
    script.PressKey(0);
    EXPECT_EQ(MailComposeMessage(&fields), S_OK);
  }
  // A text message goes straight to Sent Items, with no send and receive in between.
  EXPECT_EQ(CountMessages(*m_db, Folder("SMS", kRoleSentItems), false), 1);
  {
    FormScript script(*m_screen);  // no steps: the composer is cancelled
    EXPECT_EQ(MailComposeMessage(&fields), S_FALSE);
  }
  // The count is still 1, so cancelling has filed nothing there.
  EXPECT_EQ(CountMessages(*m_db, Folder("SMS", kRoleSentItems), false), 1);

  ASSERT_EQ(CreateMailAccount(*m_db, L"Work", L"me@example.com"), S_OK);
  fields.pszAccount = L"Work";
  fields.pszMsgClass = L"IPM.Note";
  fields.pszBody = nullptr;
  fields.pszTo = L"bob@example.com";  // a reply
  {
    FormScript script(*m_screen);
    // Only the second field, the subject, and the text area are typed; the address in the first
    // field comes from pszTo.
    script.Type(kFirstFieldId + 1, L"Re: lunch");
    script.Type(kTextAreaId, L"Noon is fine.");
    script.PressKey(0);
    EXPECT_EQ(MailComposeMessage(&fields), S_OK);
  }
  // Mail waits in the outbox until MailSyncMessages moves it, unlike the text message above.
  int64_t outbox = Folder("Work", kRoleOutbox);
  ASSERT_EQ(CountMessages(*m_db, outbox, false), 1);
  MessageView view;
  {
    // Held over the query and the load. The statement is declared after the lock, so it is
    // destroyed before the lock is released.
    std::lock_guard<std::recursive_mutex> lock(m_db->Mutex());
    CStatement stmt = m_db->Prepare("SELECT id FROM messages WHERE folder_id = ?");
    stmt.Bind(1, outbox);
    // The query has no order, but the count checked above leaves just one row to find.
    ASSERT_EQ(stmt.Step(), SQLITE_ROW);
    ASSERT_EQ(LoadMessageView(*m_db, stmt.Int(0), &view), S_OK);
  }
  EXPECT_EQ(view.strAddress, L"bob@example.com");
  EXPECT_EQ(view.strSubject, L"Re: lunch");
  EXPECT_EQ(view.strBody, L"Noon is fine.");
}

TEST_F(MailTest, SendAndReceiveEmptiesTheOutboxAndDeliversWaitingMail) {
  ASSERT_EQ(CreateMailAccount(*m_db, L"Work", L"me@example.com"), S_OK);
  ASSERT_EQ(FileComposedMessage(*m_db, L"Work", L"IPM.Note", L"bob@example.com", L"Hi", L"Body"),
            S_OK);
  {
    // Puts a row into the queue table by hand to play the part of mail waiting at the server. The
    // transaction must be committed before the sync can pick it up.
    CWriteTxn txn(*m_db);
    StoreInfo store;
    FindStoreByName(*m_db, "Work", &store);
    CStatement stmt = m_db->Prepare(
        "INSERT INTO mail_queue(store_id, sender_name, sender_addr, subject, body)"
        " VALUES(?, 'Eve', 'eve@example.com', 'Waiting', 'For you')");
    stmt.Bind(1, store.nId);
    ASSERT_EQ(stmt.Step(), SQLITE_DONE);
    ASSERT_TRUE(txn.Commit());
  }
  ASSERT_EQ(MailSwitchToAccount(L"Work", MCF_ACCOUNT_IS_NAME), S_OK);
  EXPECT_STREQ(PlatformMailCurrentAccount(), L"Work");
  // A name that matches no account is refused with E_FAIL.
  EXPECT_EQ(MailSwitchToAccount(L"Nobody", MCF_ACCOUNT_IS_NAME), E_FAIL);
  ASSERT_EQ(MailSyncMessages(L"Work", MCF_ACCOUNT_IS_NAME), S_OK);
  EXPECT_EQ(CountMessages(*m_db, Folder("Work", kRoleOutbox), false), 0);
  EXPECT_EQ(CountMessages(*m_db, Folder("Work", kRoleSentItems), false), 1);
  EXPECT_EQ(CountMessages(*m_db, Folder("Work", kRoleInbox), true), 1);
  ASSERT_EQ(MailSyncMessages(L"Work", MCF_ACCOUNT_IS_NAME), S_OK);  // nothing more waits
  // Still one message: the first sync used up the queued row, so the second must not deliver it
  // again.
  EXPECT_EQ(CountMessages(*m_db, Folder("Work", kRoleInbox), false), 1);
}

TEST_F(MailTest, WizardCreatesAnAccountAnnouncedCreatedThenModified) {
  RecordingSink sink;
  ULONG connection = 0;
  // Listens on the session rather than on a store, because the store to be announced does not
  // exist yet.
  ASSERT_EQ(m_session->Advise(0, nullptr, 0x7C, &sink, &connection), S_OK);
  {
    FormScript script(*m_screen);
    script.Type(kFirstFieldId, L"Home");
    script.Type(kFirstFieldId + 1, L"me@home.example");
    script.PressKey(0);
    EXPECT_EQ(MailLaunchNewAccountWizard(nullptr, 0), S_OK);
  }
  // Both events must be in before they are compared, since their order is part of the check.
  ASSERT_TRUE(PumpFor(sink, 2));
  std::vector<SeenEvent> events = sink.Events();
  EXPECT_EQ(events[0].event, fnevObjectCreated);
  EXPECT_EQ(events[1].event, fnevObjectModified);
  EXPECT_EQ(events[0].objType, MAPI_STORE);
  Ref<IMsgStore> store(OpenStoreNamed(m_session, L"Home"));
  ASSERT_TRUE(store.p);
  // The store's address property joins the two typed fields as name <address>.
  EXPECT_EQ(ReadText(store, PR_EMAIL_ADDRESS_W), L"Home <me@home.example>");
  // The same name is in use; a name within another one is a name of its own (the inbox
  // opens an account by its exact name first).
  EXPECT_EQ(CreateMailAccount(*m_db, L"Home", L"x@example.com"), MAPI_E_COLLISION);
  // A name of blanks only is refused as an invalid parameter, not as a collision.
  EXPECT_EQ(CreateMailAccount(*m_db, L" ", L"x@example.com"), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(CreateMailAccount(*m_db, L"Hom", L"x@example.com"), S_OK);
  {
    FormScript script(*m_screen);  // cancelled
    EXPECT_EQ(MailLaunchNewAccountWizard(nullptr, 0), S_FALSE);
  }
  EXPECT_EQ(m_session->Unadvise(connection), S_OK);
}
}  // namespace
