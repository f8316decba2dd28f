/*
 * Holds the program's user-visible texts in one constant table and hands them to the resource
 * registry, each under its identifier. After RegisterStringResources has run for an instance, a
 * text is looked up by identifier, so code that shows one needs no access to this table.
 */
#include "app/resources/strings.h"

#include "app/resources/resource_ids.h"
#include "platform/win/resource.h"

namespace {

struct StringEntry {
  UINT id;
  const wchar_t* text;
};

// Each entry carries its own identifier, so the order of the rows has no meaning and a new text
// can go anywhere. Long texts are split into adjacent literals, which the compiler joins without
// adding anything: the space at the end of a piece is what separates the words. Two of the
// questions contain one %s for the account, so a changed wording must keep exactly one.
const StringEntry kStrings[] = {
    {IDS_APP_NAME, L"Morvane"},
    {IDS_MESSAGES, L"Messages"},
    {IDS_NO_RECIPIENT, L"[No Recipient]"},
    {IDS_NO_SUBJECT, L"[No Subject]"},
    {IDS_OUTLOOK_EMAIL, L"Outlook E-mail"},
    {IDS_UNREAD, L"Unread"},
    {IDS_ITEMS, L"Items"},
    {IDS_SELECT_ACCOUNT, L"Select an Account"},
    {IDS_NEW_EMAIL_ACCOUNT, L"New E-mail Account"},
    {IDS_TAP_TO_SETUP_ACCOUNT, L"Tap to setup a new account"},
    {IDS_MOVE_MESSAGE, L"Move Message"},
    {IDS_MANAGE_FOLDERS, L"Manage Folders"},
    {IDS_NEW_FOLDER, L"New Folder"},
    {IDS_DELETE_ITEM_PERMANENTLY,
     L"Are you sure you want to permanently delete the selected item?"},
    {IDS_DELETE_SELECTED_MESSAGE, L"Delete the selected message?"},
    {IDS_CONFIRMATION, L"Confirmation"},
    {IDS_DELETE_ALL_ITEMS, L"Are you sure you want to permanently delete all items in the folder?"},
    {IDS_DELETE_ALL_READ_ITEMS,
     L"Are you sure you want to permanently delete all read items in the folder?"},
    {IDS_SIM_FULL, L"There is no enough space in the SIM card"},
    {IDS_WARNING, L"Warning"},
    {IDS_DELETE_ACCOUNT, L"Delete Account"},
    {IDS_DELETE_ACCOUNT_QUESTION,
     L"All messages that are linked to '%s' will be cleared. All messages in the Outbox will be "
     L"cleared too. Continue?"},
    {IDS_EMPTY_DELETED_ITEMS_QUESTION,
     L"Are you sure you want to permanently delete all the items and subfolders in the "
     L"\"Deleted Items\" folder?"},
    {IDS_EMPTY_DELETED_ITEMS, L"Empty Deleted Items"},
    {IDS_CLEAR_ALL_QUESTION,
     L"All messages in your Inbox and Send Items folders including any subfolders will be "
     L"deleted from '%s' account. Do you want to continue?"},
    {IDS_CLEAR_ALL, L"Clear All"},
    {IDS_CLEAR, L"Clear"},
    {IDS_MARK_AS_READ, L"Mark as Read"},
    {IDS_MARK_AS_UNREAD, L"Mark as Unread"},
    {IDS_COPY_TO_PHONE, L"Copy to Phone"},
    {IDS_COPY_TO_SIM, L"Copy to SIM"},
    {IDS_SIM_ERROR, L"An error occurred while accessing the SIM card."},
    {IDS_RENAME_FOLDER, L"Rename Folder"},
    {IDS_EMPTY_FOLDER_HINT, L"To create a new message,tap Menu, then tap New"},
    {IDS_CONVERSATION_MODE, L"Conversation Mode"},
    {IDS_ENABLE_CONVERSATION_MODE, L"Enable Conversation Mode"},
    {IDS_DISABLE_CONVERSATION_MODE, L"Disable Conversation Mode"},
    {IDS_REBOOT_TO_ENABLE, L"To enable conversation mode, you must reboot device."},
    {IDS_REBOOT_TO_DISABLE, L"To disable conversation mode, you must reboot device."},
    {IDS_DELETE_MODE, L"Delete Mode"},
    {IDS_CHANGE_REFUSED,
     L"The message store did not take the change, so nothing was changed. The disk may be full."},
};

}  // namespace

void RegisterStringResources(HINSTANCE hInstance) {
  // The loop takes its length from the table, so a new row is registered without a count to
  // update. The texts are string literals and live as long as the program, so the pointers passed
  // on stay valid.
  for (const StringEntry& entry : kStrings)
    RegisterResource(hInstance, ResourceType::String, entry.id, entry.text);
}
