/*
 * Tests the reading of X.509 certificates, the conversion of their times, the pass phrase check of
 * private keys, and two small helpers for MD5 and the user's identity. MakeCertificate writes a
 * fresh pair, c.crt and c.key, into the temporary directory that CertDir makes for each test and
 * removes afterwards. A second call in the same test overwrites the first pair. The tests of times
 * and helpers need no files.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include "Classes.h"
#include "QM1OpenSSL.h"
#include "uSystemInfo.h"

namespace {
// Writes a self-signed certificate with the given validity texts and serial, and
// its key (encrypted with passphrase when one is given) into dir.
void MakeCertificate(const String& dir, const char* notBefore, const char* notAfter, const String& passphrase) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x = X509_new();
  // The version field counts from zero, so 2 stands for X.509 version 3.
  X509_set_version(x, 2);
  unsigned char serial[] = {0x01, 0xA2};
  ASN1_INTEGER* sn = ASN1_INTEGER_new();
  ASN1_STRING_set(sn, serial, 2);
  // The certificate takes a copy of the serial number, so sn is freed here.
  X509_set_serialNumber(x, sn);
  ASN1_INTEGER_free(sn);
  ASN1_TIME_set_string(X509_getm_notBefore(x), notBefore);
  if (!ASN1_TIME_set_string(X509_getm_notAfter(x), notAfter)) {
    // An impossible date, which the library would not set: put in as it stands.
    ASN1_TIME_set_string(X509_getm_notAfter(x), "491231235959Z");
    // The valid date set first gives the field its UTCTime type; this call then replaces only the
    // characters and does not check them. The length -1 means up to the terminating NUL.
    ASN1_STRING_set(X509_getm_notAfter(x), notAfter, -1);
  }
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, (const unsigned char*)"Acme", -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char*)"Alice", -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "emailAddress", MBSTRING_ASC, (const unsigned char*)"a@b.c", -1, -1, 0);
  // Issuer and subject are the same name, as in any self-signed certificate. The name belongs to
  // the certificate and must not be freed here.
  X509_set_issuer_name(x, name);
  X509_set_pubkey(x, key);
  // The signature covers the fields set above, so signing has to come last.
  X509_sign(x, key, EVP_sha256());
  FILE* f = fopen((dir + "/c.crt").c_str(), "w");
  // A PEM reader skips text before the BEGIN line, and the tests rely on the loader doing so too.
  fputs("junk before the certificate\n", f);
  PEM_write_X509(f, x);
  fclose(f);
  f = fopen((dir + "/c.key").c_str(), "w");
  if (passphrase.empty()) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  else PEM_write_PrivateKey(f, key, EVP_aes_256_cbc(), nullptr, 0, nullptr, const_cast<char*>(passphrase.c_str()));
  fclose(f);
  X509_free(x);
  EVP_PKEY_free(key);
}

class CertDir : public testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so it needs an array that can be
    // changed, not a literal.
    char t[] = "/tmp/qm-cert-XXXXXX";
    Dir = mkdtemp(t);
  }
  void TearDown() override { std::system(("rm -rf '" + Dir + "'").c_str()); }
  String Dir;
};
}  // namespace

TEST_F(CertDir, ReadsTheCertificateFields) {
  MakeCertificate(Dir, "240101120000Z", "491231235959Z", "");
  TX509CertificateInfo info;
  info.LoadFromFile(Dir + "/c.crt");
  EXPECT_EQ(info.Subject, "/O=Acme/CN=Alice/emailAddress=a@b.c");
  EXPECT_EQ(info.Issuer, info.Subject);
  EXPECT_EQ(info.SerialNumber, "01:A2");
  // Twenty bytes as two hex digits each, with 19 colons between them: 40 + 19 = 59.
  EXPECT_EQ(info.Fingerprint.size(), 59u);
  // The field name is matched without regard to case, and a field that is not there gives an empty
  // text.
  EXPECT_EQ(info.GetSubjectField("cn"), "Alice");
  EXPECT_EQ(info.GetSubjectField("emailAddress"), "a@b.c");
  EXPECT_EQ(info.GetSubjectField("OU"), "");
  EXPECT_DOUBLE_EQ(info.NotBefore, EncodeDateTime(2024, 1, 1, 12, 0, 0, 0));
  EXPECT_DOUBLE_EQ(info.NotAfter, EncodeDateTime(2049, 12, 31, 23, 59, 59, 0));

  // A file without a certificate leaves the fields as they were.
  TFileStream(Dir + "/empty.crt", fmCreate).WriteString("nothing here");
  info.LoadFromFile(Dir + "/empty.crt");
  EXPECT_EQ(info.SerialNumber, "01:A2");
  EXPECT_THROW(info.LoadFromFile(Dir + "/missing.crt"), EFOpenError);
}

// A certificate whose validity names an impossible date raises the date
// conversion's error out of the load, and the certificate read is freed on the
// way (the sanitizer build sees a leak otherwise).
TEST_F(CertDir, AnImpossibleValidityDateRaises) {
  // The end date has month 13 and day 99, which sends MakeCertificate through its branch for
  // impossible dates.
  MakeCertificate(Dir, "240101120000Z", "991399999999Z", "");
  TX509CertificateInfo info;
  EXPECT_THROW(info.LoadFromFile(Dir + "/c.crt"), EConvertError);
}

// UTCTime has two digits for the year: 50 to 99 belong to the 1900s and 00 to 49 to the 2000s.
// Generalized time writes all four digits, so 2051 needs no rule.
TEST(CertificateTimes, UtcTimeCenturyRule) {
  struct Case { const char* text; bool generalized; int year; } cases[] = {
      {"491231235959Z", false, 2049}, {"500101000000Z", false, 1950}, {"000101000000Z", false, 2000},
      {"20510101000000Z", true, 2051}};
  for (auto c : cases) {
    int y, m, d;
    DecodeDate(Asn1TimeTextToDateTime(c.text, c.generalized), y, m, d);
    EXPECT_EQ(y, c.year) << c.text;
  }
  // A text without the seconds and the Z gives 0 and does not raise.
  EXPECT_EQ(Asn1TimeTextToDateTime("4912312359", false), 0);
}

TEST_F(CertDir, PassphraseCheck) {
  MakeCertificate(Dir, "240101120000Z", "491231235959Z", "right horse");
  EXPECT_TRUE(CheckPrivateKeyPassphrase(Dir + "/c.key", "right horse"));
  EXPECT_FALSE(CheckPrivateKeyPassphrase(Dir + "/c.key", "wrong"));
  EXPECT_FALSE(CheckPrivateKeyPassphrase(Dir + "/c.key", ""));
  EXPECT_FALSE(CheckPrivateKeyPassphrase(Dir + "/c.crt", "right horse"));  // no key there
  EXPECT_THROW(CheckPrivateKeyPassphrase(Dir + "/none.key", "x"), EFOpenError);
  // This overwrites c.key with an unencrypted key; as no pass phrase is needed to read it, any
  // text passes.
  MakeCertificate(Dir, "240101120000Z", "491231235959Z", "");
  EXPECT_TRUE(CheckPrivateKeyPassphrase(Dir + "/c.key", "anything"));
}

TEST(CertificateHelpers, Md5AndUserIdentity) {
  EXPECT_EQ(MD5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(MD5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
  // The number at the end is the effective user id, not the real one.
  EXPECT_EQ(GetCurrentUserSid(), "S-1-22-1-" + std::to_string(geteuid()));
}
