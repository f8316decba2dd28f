// The check of a server's certificate once TLS is up: a pinned SHA-256 fingerprint, else a
// chain to the account's CA file, else to the system's CA store, with the host name (or IP
// address) checked against the certificate.
#pragma once

#include <string>
#include <vector>

struct TlsTrust {
  std::string strCaFile;
  std::string strFingerprint;  // "AB:CD:..."
};

// chain[0] is the server's own certificate (DER). False with a text naming the host and the
// certificate's fingerprint.
bool CheckServerCertificate(const std::vector<std::string>& chain, const std::string& host,
                            const TlsTrust& trust, std::string* error);
// "AB:CD:..." of a DER certificate; empty when it is none.
std::string CertificateFingerprint(const std::string& der);
