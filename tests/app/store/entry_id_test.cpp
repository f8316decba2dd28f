// Entry identifiers keep short ones inside the object and longer ones on the heap; copies,
// moves and assignments from an identifier's own bytes must keep every byte either way.
#include "app/store/entry_id.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<BYTE> Pattern(size_t n, BYTE first) {
  std::vector<BYTE> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(first + i);
  return bytes;
}

void ExpectHolds(const CEntryID& id, const std::vector<BYTE>& bytes) {
  ASSERT_EQ(id.Size(), bytes.size());
  if (bytes.empty()) {
    EXPECT_TRUE(id.IsEmpty());
    EXPECT_EQ(id.Bytes(), nullptr);
    return;
  }
  EXPECT_TRUE(id.Equals(static_cast<DWORD>(bytes.size()), bytes.data()));
}

TEST(EntryIdTest, CopiesMovesAndAssignmentsKeepTheBytes) {
  // Sizes on both sides of the inline room, and every change of side.
  const size_t sizes[] = {0, 1, 15, 16, 17, 40};
  for (size_t from : sizes) {
    for (size_t to : sizes) {
      SCOPED_TRACE(testing::Message() << from << " -> " << to);
      std::vector<BYTE> a = Pattern(from, 1), b = Pattern(to, 100);
      CEntryID id(static_cast<DWORD>(a.size()), a.data());
      ExpectHolds(id, a);

      CEntryID copy = id;
      ExpectHolds(copy, a);
      EXPECT_TRUE(from == 0 || copy.Bytes() != id.Bytes());  // never shared

      id.Assign(static_cast<DWORD>(b.size()), b.data());
      ExpectHolds(id, b);
      ExpectHolds(copy, a);  // the copy kept its own bytes

      copy = id;
      ExpectHolds(copy, b);
      CEntryID moved = std::move(copy);
      ExpectHolds(moved, b);
      EXPECT_TRUE(copy.IsEmpty());

      CEntryID target(static_cast<DWORD>(a.size()), a.data());
      target = std::move(moved);
      ExpectHolds(target, b);

      // From its own bytes, in full and in part.
      target.Assign(target.Size(), target.Bytes());
      ExpectHolds(target, b);
      if (to > 0) {
        target.Assign(target.Size() - 1, target.Bytes() + 1);
        ExpectHolds(target, std::vector<BYTE>(b.begin() + 1, b.end()));
      }
      target = target;
      EXPECT_EQ(target.Size(), to > 0 ? to - 1 : 0);
    }
  }
}

TEST(EntryIdTest, EqualsNeedsBytesOfTheSameCount) {
  const BYTE id[4] = {1, 2, 3, 4};
  CEntryID a(4, id), empty;
  EXPECT_TRUE(a.Equals(4, id));
  EXPECT_FALSE(a.Equals(3, id));
  EXPECT_FALSE(a.Equals(4, nullptr));
  EXPECT_FALSE(empty.Equals(empty));  // nothing held is equal to nothing
  CEntryID none(4, nullptr);
  EXPECT_TRUE(none.IsEmpty());
  a.Clear();
  EXPECT_EQ(a.Bytes(), nullptr);
}

}  // namespace
