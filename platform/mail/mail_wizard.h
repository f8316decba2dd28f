// The new-account form's servers: the fields past the name and the address, the servers an
// address suggests, the logins checked before anything is made, the account made with its
// servers and its password.
#pragma once

#include <string>
#include <vector>

#include "platform/mail/account_servers.h"
#include "platform/mail/mail_forms.h"
#include "platform/mapi/store_db.h"

enum WizardField {
  kWizardName,
  kWizardEmail,
  kWizardImapHost,
  kWizardImapPort,
  kWizardImapSecurity,
  kWizardUser,
  kWizardPassword,
  kWizardSmtpHost,
  kWizardSmtpPort,
  kWizardSmtpSecurity,
  kWizardFingerprint,
  kWizardFieldCount
};

std::vector<FormField> WizardFields();
// Whether any server field is filled: an account of name and address alone stays local.
bool WizardWantsServers(const std::vector<FormField>& fields);
bool WizardHasServers(const std::vector<FormField>& fields);
// imap.DOMAIN and smtp.DOMAIN of the address with the usual ports and TLS, the address as the
// user name, into the fields left empty.
void SuggestServers(std::vector<FormField>* fields);
// False with the text the form shows.
bool ReadWizardServers(const std::vector<FormField>& fields, AccountServers* servers,
                       std::string* password, std::string* error);
// Logs in to the IMAP and the SMTP server, each step within timeoutSeconds.
bool CheckLogins(const AccountServers& servers, const std::string& password, int timeoutSeconds,
                 std::string* error);
// The account, its servers and its password, or nothing.
HRESULT CreateServerAccount(CStoreDb& db, const std::wstring& name, const std::wstring& email,
                            const AccountServers& servers, const std::string& password,
                            std::string* error);
