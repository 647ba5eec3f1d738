// OpenSSL, loaded the first time the program needs it instead of when it
// starts. The client shows its window long before it makes a TLS connection or
// reads a key, and loading libssl and libcrypto (their relocations and the
// longer symbol search they give every other library) was a large part of its
// start-up. Every OpenSSL function the program calls goes through the table
// below: a direct call left anywhere brings the libraries back into the
// program's start (readelf -d on the program lists them again).
//
//   const TOpenSsl& ssl = OpenSsl();   // loads on the first call, any thread
//   SSL* s = ssl.SSL_new(ctx);
//
// OpenSSL's header macros that stand for a call (SSL_CTX_set_min_proto_version,
// BIO_get_mem_data, ...) expand to the function they stand for: call that
// function through the table with the macro's arguments instead.
#pragma once

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

// Every OpenSSL function the program calls.
#define QM_OPENSSL_FUNCTIONS(X) \
  X(ASN1_STRING_get0_data) \
  X(ASN1_STRING_length) \
  X(ASN1_STRING_to_UTF8) \
  X(ASN1_STRING_type) \
  X(BIO_free) \
  X(BIO_new_mem_buf) \
  X(CRYPTO_free) \
  X(ERR_clear_error) \
  X(ERR_error_string_n) \
  X(ERR_get_error) \
  X(EVP_CIPHER_CTX_free) \
  X(EVP_CIPHER_CTX_new) \
  X(EVP_CIPHER_CTX_set_padding) \
  X(EVP_CIPHER_fetch) \
  X(EVP_CIPHER_free) \
  X(EVP_Digest) \
  X(EVP_EncryptInit_ex) \
  X(EVP_EncryptUpdate) \
  X(EVP_PKEY_free) \
  X(EVP_get_digestbyname) \
  X(OBJ_nid2sn) \
  X(OBJ_obj2nid) \
  X(OSSL_LIB_CTX_free) \
  X(OSSL_LIB_CTX_new) \
  X(OSSL_PROVIDER_load) \
  X(OSSL_PROVIDER_unload) \
  X(PEM_read_bio_PrivateKey) \
  X(PEM_read_bio_X509) \
  X(SSL_CTX_check_private_key) \
  X(SSL_CTX_ctrl) \
  X(SSL_CTX_free) \
  X(SSL_CTX_load_verify_locations) \
  X(SSL_CTX_new) \
  X(SSL_CTX_set_default_passwd_cb) \
  X(SSL_CTX_set_default_passwd_cb_userdata) \
  X(SSL_CTX_set_options) \
  X(SSL_CTX_set_verify) \
  X(SSL_CTX_use_PrivateKey_file) \
  X(SSL_CTX_use_certificate_chain_file) \
  X(SSL_connect) \
  X(SSL_free) \
  X(SSL_get1_peer_certificate) \
  X(SSL_get_error) \
  X(SSL_get_verify_result) \
  X(SSL_get_version) \
  X(SSL_has_pending) \
  X(SSL_new) \
  X(SSL_peek) \
  X(SSL_pending) \
  X(SSL_read) \
  X(SSL_set_fd) \
  X(SSL_shutdown) \
  X(SSL_write) \
  X(TLS_client_method) \
  X(X509_NAME_ENTRY_get_data) \
  X(X509_NAME_ENTRY_get_object) \
  X(X509_NAME_entry_count) \
  X(X509_NAME_get_entry) \
  X(X509_NAME_oneline) \
  X(X509_digest) \
  X(X509_free) \
  X(X509_get0_notAfter) \
  X(X509_get0_notBefore) \
  X(X509_get0_serialNumber) \
  X(X509_get_issuer_name) \
  X(X509_get_subject_name) \
  X(X509_verify_cert_error_string)

struct TOpenSsl {
#define QM_OPENSSL_SLOT(name) decltype(&::name) name = nullptr;
  QM_OPENSSL_FUNCTIONS(QM_OPENSSL_SLOT)
#undef QM_OPENSSL_SLOT
};

// The loaded library. The first call loads libssl.so.3 (and with it
// libcrypto.so.3) and finds every function; it runs once, whichever thread
// calls first. Raises Exception "OpenSSL 3 could not be loaded: <reason>"
// when the library or one of its functions is missing; every later call raises
// the same.
const TOpenSsl& OpenSsl();
