// The SIM card's SMS storage: slots, capacity, a full card and a missing card.
#include "platform/sim/sim.h"

#include "tests/support/mapi_test_util.h"

namespace {
// Each test gets one SIM session in m_sim, opened on the fresh store that the base fixture
// prepares.
class SimTest : public TempStoreTest {
 protected:
  void SetUp() override {
    TempStoreTest::SetUp();
    ASSERT_EQ(SimInitialize(0, nullptr, 0, &m_sim), S_OK);
  }
  // The session is closed before the base fixture takes its store down. m_sim is still null when
  // SetUp could not open it, and then there is nothing to close.
  void TearDown() override {
    if (m_sim) {
      EXPECT_EQ(SimDeinitialize(m_sim), S_OK);
    }
    TempStoreTest::TearDown();
  }
  // cbSize is the structure size claimed to the API, so a test can pass the smaller phone layout
  // or a size that must be refused.
  HRESULT Write(const std::wstring& address, const std::wstring& text, DWORD* slot,
                DWORD cbSize = sizeof(SIMMESSAGE)) {
    SIMMESSAGE m = {};
    m.cbSize = cbSize;
    m.dwParams = 0x6F;
    // The structure starts zeroed, so copying at most one character less than the limit leaves a
    // terminator even after a text that is too long.
    wcsncpy(m.lpszAddress, address.c_str(), MAX_LENGTH_ADDRESS - 1);
    wcsncpy(m.lpszMessage, text.c_str(), MAX_LENGTH_MESSAGE - 1);
    m.dwAddressType = SIM_ADDRTYPE_INTERNATIONAL;
    m.dwNumPlan = SIM_NUMPLAN_TELEPHONE;
    // SYSTEMTIME puts the day of the week third: this is Tuesday 21 October 2008, 14:05:09.
    m.stReceiveTime = {2008, 10, 2, 21, 14, 5, 9, 0};
    return SimWriteMessage(m_sim, SIM_SMSSTORAGE_SIM, slot, &m);
  }
  DWORD Used() {
    DWORD used = 0, total = 0;
    EXPECT_EQ(SimGetSmsStorageStatus(m_sim, SIM_SMSSTORAGE_SIM, &used, &total), S_OK);
    return used;
  }
  HSIM m_sim = nullptr;
};

TEST_F(SimTest, WritesTakeTheLowestFreeSlotAndReadBack) {
  // Starts at 9 so that reading 0 back proves the call filled it in.
  DWORD used = 9, total = 0;
  ASSERT_EQ(SimGetSmsStorageStatus(m_sim, SIM_SMSSTORAGE_SIM, &used, &total), S_OK);
  EXPECT_EQ(used, 0u);
  EXPECT_EQ(total, 20u);
  DWORD a = 0, b = 0, c = 0;
  ASSERT_EQ(Write(L"+8613800138000", L"\x4F60\x597D", &a, SIMMESSAGE_PHONE_SIZE), S_OK);
  ASSERT_EQ(Write(L"0123", L"second", &b), S_OK);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  // Frees slot 1 while slot 2 stays taken, so the next write must answer 1, not 3.
  ASSERT_EQ(SimDeleteMessage(m_sim, SIM_SMSSTORAGE_SIM, a), S_OK);
  EXPECT_EQ(SimDeleteMessage(m_sim, SIM_SMSSTORAGE_SIM, a), SIM_E_NOTFOUND);
  ASSERT_EQ(Write(L"0456", L"third", &c), S_OK);
  EXPECT_EQ(c, 1u);
  SIMMESSAGE read = {};
  read.cbSize = sizeof read;
  ASSERT_EQ(SimReadMessage(m_sim, SIM_SMSSTORAGE_SIM, b, &read), S_OK);
  EXPECT_STREQ(read.lpszAddress, L"0123");
  EXPECT_STREQ(read.lpszMessage, L"second");
  EXPECT_EQ(read.dwAddressType, SIM_ADDRTYPE_INTERNATIONAL);
  EXPECT_EQ(read.stReceiveTime.wYear, 2008);
  EXPECT_EQ(read.stReceiveTime.wSecond, 9);
  EXPECT_EQ(Used(), 2u);
  EXPECT_EQ(Write(L"1", L"x", &c, 12), E_INVALIDARG);
}

TEST_F(SimTest, FullCardRefusesWritesAndKeepsItsSlots) {
  ASSERT_EQ(PlatformSimSetCapacity(3), S_OK);
  DWORD slot = 0;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Write(L"1", L"fill", &slot), S_OK);
  DWORD used = 0, total = 0;
  ASSERT_EQ(SimGetSmsStorageStatus(m_sim, SIM_SMSSTORAGE_SIM, &used, &total), S_OK);
  EXPECT_EQ(used, total);
  EXPECT_EQ(Write(L"1", L"one too many", &slot), SIM_E_MEMORYFULL);
  EXPECT_EQ(Used(), 3u);
  EXPECT_EQ(PlatformSimSetCapacity(2), SIM_E_MEMORYFULL);  // would drop a message
  // Slots 1 to 3 are still filled, so the write after the card grows lands in slot 4.
  ASSERT_EQ(PlatformSimSetCapacity(20), S_OK);
  EXPECT_EQ(Write(L"1", L"room again", &slot), S_OK);
  EXPECT_EQ(slot, 4u);
}

TEST_F(SimTest, MissingCardFailsInitialiseAndStatus) {
  // m_sim was opened while the card was present. It reports the missing card and works again once
  // the card is back, without a new SimInitialize.
  ASSERT_EQ(PlatformSimSetPresent(FALSE), S_OK);
  DWORD used = 0, total = 0;
  EXPECT_EQ(SimGetSmsStorageStatus(m_sim, SIM_SMSSTORAGE_SIM, &used, &total), SIM_E_NOSIM);
  HSIM second = nullptr;
  EXPECT_EQ(SimInitialize(0, nullptr, 0, &second), SIM_E_NOSIM);
  EXPECT_EQ(second, nullptr);
  ASSERT_EQ(PlatformSimSetPresent(TRUE), S_OK);
  EXPECT_EQ(SimGetSmsStorageStatus(m_sim, SIM_SMSSTORAGE_SIM, &used, &total), S_OK);
}
}  // namespace
