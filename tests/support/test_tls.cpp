/*
 * Builds short-lived P-256 certificates with OpenSSL and writes them as PEM. Both public makers go
 * through makeCert, which signs with the new key itself when there is no issuer and with the
 * issuer's key otherwise. A failed check throws, so a test stops at the step that broke.
 */
#include "tests/support/test_tls.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace velmora::testing {

namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("openssl: ") + what);
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "extension");
  // X509_add_ext appends (-1) a copy, so the extension is still ours to free.
  check(X509_add_ext(cert, ext, -1) == 1, "add extension");
  X509_EXTENSION_free(ext);
}

TlsIdentity makeCert(const std::string& commonName, const TlsIdentity* issuer, long serial) {
  TlsIdentity id;
  id.key.reset(EVP_EC_gen("P-256"));
  check(id.key != nullptr, "key");
  id.cert.reset(X509_new());
  X509* cert = id.cert.get();
  // The version field counts from zero: 2 means X.509 v3, which extensions require.
  check(X509_set_version(cert, 2) == 1, "version");
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Valid from one hour ago until 24 hours ahead, so a slightly slow clock does not reject it.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  check(X509_set_pubkey(cert, id.key.get()) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  X509* issuerCert = issuer ? issuer->cert.get() : cert;
  check(X509_set_issuer_name(cert, X509_get_subject_name(issuerCert)) == 1, "issuer");
  // The hash is taken from the public key, so this has to follow X509_set_pubkey. The authority
  // identifier below copies the same extension from the issuer, which is why the authority needs
  // one too.
  addExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
  if (issuer) {
    addExtension(cert, issuerCert, NID_authority_key_identifier, "keyid:always");
    addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert, issuerCert, NID_key_usage, "critical,digitalSignature");
    addExtension(cert, issuerCert, NID_ext_key_usage, "serverAuth");
    addExtension(cert, issuerCert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  } else {
    addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  EVP_PKEY* signer = issuer ? issuer->key.get() : id.key.get();
  // Signing comes last because the signature covers every field and extension set above. X509_sign
  // returns the signature's length, hence the test for more than zero.
  check(X509_sign(cert, signer, EVP_sha256()) > 0, "sign");
  return id;
}

}  // namespace

TlsIdentity MakeTestCA(const std::string& name) {
  return makeCert(name, nullptr, 1);
}

TlsIdentity MakeTestServerCert(const TlsIdentity& ca) {
  return makeCert("127.0.0.1", &ca, 2);
}

void WritePem(const std::filesystem::path& path, X509* cert) {
  FILE* f = std::fopen(path.c_str(), "w");
  check(f != nullptr, "open PEM file");
  // The result is kept until the file is closed, since check may throw.
  const bool ok = PEM_write_X509(f, cert) == 1;
  std::fclose(f);
  check(ok, "write PEM");
}

}  // namespace velmora::testing
