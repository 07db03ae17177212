#pragma once
// Certificates made while a test runs: a certificate authority of its own and server
// certificates it signs, so no key is ever checked in.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace velmora::testing {

struct X509Deleter {
  void operator()(X509* x) const { X509_free(x); }
};
struct PKeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

struct TlsIdentity {
  std::unique_ptr<X509, X509Deleter> cert;
  std::unique_ptr<EVP_PKEY, PKeyDeleter> key;
};

// A self-signed authority named `name`.
TlsIdentity MakeTestCA(const std::string& name);

// A server certificate for the loopback address 127.0.0.1 (and "localhost"), signed by `ca`.
TlsIdentity MakeTestServerCert(const TlsIdentity& ca);

// Writes the certificate in PEM form (a CA bundle of one).
void WritePem(const std::filesystem::path& path, X509* cert);

}  // namespace velmora::testing
