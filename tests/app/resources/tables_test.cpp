// The string table, the accelerator table and the dialog templates hold exactly the texts,
// keys and controls the inbox is written against.
#include <gtest/gtest.h>

#include <string>

#include "app/resources/dialogs.h"
#include "platform/win/resource.h"
#include "platform/win/shellui/dialog.h"
#include "platform/win/shellui/edit.h"
#include "platform/win/win.h"
#include "tests/support/resource_instance.h"

namespace {

// One identifier and the text expected under it. The text is compared as stored, so placeholders
// such as %s stay in it unexpanded.
struct StringCase {
  UINT id;
  const wchar_t* text;
};

// Numbers written out, so that a wrong identifier shows as well as a wrong text.
const StringCase kStrings[] = {
    {128, L"Morvane"},
    {1009, L"Messages"},
    {1011, L"[No Recipient]"},
    {1012, L"[No Subject]"},
    {1013, L"Outlook E-mail"},
    {1014, L"Unread"},
    {1016, L"Items"},
    {1017, L"Select an Account"},
    {1018, L"New E-mail Account"},
    {1019, L"Tap to setup a new account"},
    {1020, L"Move Message"},
    {1021, L"Manage Folders"},
    {1022, L"New Folder"},
    {1023, L"Are you sure you want to permanently delete the selected item?"},
    {1024, L"Delete the selected message?"},
    {1025, L"Confirmation"},
    {1026, L"Are you sure you want to permanently delete all items in the folder?"},
    {1027, L"Are you sure you want to permanently delete all read items in the folder?"},
    {1028, L"There is no enough space in the SIM card"},
    {1029, L"Warning"},
    {1030, L"Delete Account"},
    {1031,
     L"All messages that are linked to '%s' will be cleared. All messages in the Outbox will "
     L"be cleared too. Continue?"},
    {1032,
     L"Are you sure you want to permanently delete all the items and subfolders in the "
     L"\"Deleted Items\" folder?"},
    {1033, L"Empty Deleted Items"},
    {1034,
     L"All messages in your Inbox and Send Items folders including any subfolders will be "
     L"deleted from '%s' account. Do you want to continue?"},
    {1036, L"Clear All"},
    {1039, L"Clear"},
    {1040, L"Mark as Read"},
    {1041, L"Mark as Unread"},
    {1042, L"Copy to Phone"},
    {1043, L"Copy to SIM"},
    {1044, L"An error occurred while accessing the SIM card."},
    {1045, L"Rename Folder"},
    {1046, L"To create a new message,tap Menu, then tap New"},
    {1047, L"Conversation Mode"},
    {1048, L"Enable Conversation Mode"},
    {1049, L"Disable Conversation Mode"},
    {1050, L"To enable conversation mode, you must reboot device."},
    {1051, L"To disable conversation mode, you must reboot device."},
    {1052, L"Delete Mode"},
};

// Loads each string by number through LoadStringW, then tries numbers from the gaps. Text and
// returned length are checked separately, as a right text with a wrong length would mislead
// callers that use the count.
TEST(StringTableTest, EveryTextLoadsExactlyIntoA260CharacterBuffer) {
  for (const StringCase& c : kStrings) {
    // Left unset on purpose of the check: LoadStringW has to write both the text and its
    // terminator for the comparison to hold.
    WCHAR buffer[260];
    int n = LoadStringW(ProgramResourceInstance(), c.id, buffer, 260);
    EXPECT_EQ(std::wstring(c.text), buffer) << c.id;
    // LoadStringW returns the number of characters without the terminator, which is what wcslen
    // counts. For "Items" both are 5.
    EXPECT_EQ(static_cast<int>(wcslen(c.text)), n) << c.id;
  }
  // Numbers between the named ones hold nothing.
  for (UINT id : {1010u, 1015u, 1035u, 1037u, 1038u, 1053u}) {
    // Starts with a character in it, so that the zero checked below shows that the failed call
    // emptied the buffer.
    WCHAR buffer[260] = L"x";
    EXPECT_EQ(0, LoadStringW(ProgramResourceInstance(), id, buffer, 260)) << id;
    EXPECT_EQ(0, buffer[0]) << id;
  }
}

// Compares the stored table entry by entry, so a changed order fails as well as a changed key.
// Several commands have two keys: 57643 is on Ctrl+Z and on Alt+Backspace, and 57637 is on Ctrl+V
// and on Shift+Insert. Both entries of such a pair must be kept.
TEST(AcceleratorTableTest, HoldsTheFrameKeysInOrder) {
  const auto* table = static_cast<const AcceleratorResource*>(
      FindResourceData(ProgramResourceInstance(), ResourceType::Accelerator, 128));
  // The entries are read through this pointer, so the test has to end here when the table is not
  // found.
  ASSERT_NE(nullptr, table);
  const ACCEL expected[] = {
      {FVIRTKEY | FCONTROL, 'Q', 57665},
      {FVIRTKEY | FCONTROL, 'N', 57600},
      {FVIRTKEY | FCONTROL, 'O', 57601},
      {FVIRTKEY | FCONTROL, 'S', 57603},
      {FVIRTKEY | FCONTROL, 'Z', 57643},
      {FVIRTKEY | FCONTROL, 'X', 57635},
      {FVIRTKEY | FCONTROL, 'C', 57634},
      {FVIRTKEY | FCONTROL, 'V', 57637},
      {FVIRTKEY | FALT, VK_BACK, 57643},
      {FVIRTKEY | FSHIFT, VK_DELETE, 57635},
      {FVIRTKEY | FCONTROL, VK_INSERT, 57634},
      {FVIRTKEY | FSHIFT, VK_INSERT, 57637},
      {FVIRTKEY, VK_F6, 57680},
      {FVIRTKEY | FSHIFT, VK_F6, 57681},
  };
  // The loop runs to table->count and indexes expected with the same number, so the two lengths
  // must agree first. There are 14 entries.
  ASSERT_EQ(static_cast<int>(_countof(expected)), table->count);
  for (int i = 0; i < table->count; ++i) {
    EXPECT_EQ(expected[i].fVirt, table->entries[i].fVirt) << i;
    EXPECT_EQ(expected[i].key, table->entries[i].key) << i;
    EXPECT_EQ(expected[i].cmd, table->entries[i].cmd) << i;
  }
  // The checks above read the resource data directly. This loads the same table the way a program
  // does and then gives the handle back.
  HACCEL hAccel = LoadAcceleratorsW(ProgramResourceInstance(), MAKEINTRESOURCEW(128));
  EXPECT_NE(nullptr, hAccel);
  DestroyAcceleratorTable(hAccel);
}

// Reads both dialog templates as data, without creating a window. The behaviour of the dialogs on
// screen depends on what is fixed here: the number of controls, their order, their classes and the
// title.
TEST(DialogTemplateTest, FolderNameDialogHasItsLabelAndEditAndTheFolderDialogNoControls) {
  const auto* name = static_cast<const DialogTemplate*>(
      FindResourceData(ProgramResourceInstance(), ResourceType::Dialog, 100));
  ASSERT_NE(nullptr, name);
  // Must hold before pControls[0] and pControls[1] are read.
  ASSERT_EQ(2, name->cControls);
  EXPECT_EQ(std::wstring(L"STATIC"), name->pControls[0].pszClass);
  EXPECT_EQ(std::wstring(L"Enter folder name:"), name->pControls[0].pszText);
  EXPECT_EQ(std::wstring(L"EDIT"), name->pControls[1].pszClass);
  // The identifier is written as a number, so a change of the constant in the header shows up as a
  // failure here.
  EXPECT_EQ(999, name->pControls[1].nId);
  // Masks out the one style bit of interest, which leaves the edit's other styles free to change.
  EXPECT_EQ(0u, name->pControls[1].dwStyle & ES_MULTILINE) << "a single line";

  const auto* folders = static_cast<const DialogTemplate*>(
      FindResourceData(ProgramResourceInstance(), ResourceType::Dialog, 101));
  ASSERT_NE(nullptr, folders);
  // The title is also how the folder dialog is found: FindWindowW searches for exactly this text,
  // so a changed wording breaks such a search.
  EXPECT_EQ(std::wstring(L"Manage Folders"), folders->pszTitle);
  // A template without controls is what is expected, so anything the dialog shows inside has to be
  // put there by code.
  EXPECT_EQ(0, folders->cControls);
}

}  // namespace
