// The new-account wizard: one form asking for the account's name and address and its IMAP and
// SMTP servers, suggesting the servers from the address and logging in to both (on a worker
// thread, within a bound) before the account is made; what failed is shown in the form and
// nothing is made. With both servers and the password left empty the account is kept on this phone
// only.
#pragma once

#include "platform/win/win.h"

// Field order of the wizard's form (kFirstFieldId + index).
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

// S_OK: an account was made; S_FALSE: cancelled.
HRESULT RunAccountWizard(HWND owner);
