// What the client certificate says, and whether a pass phrase opens the key.
#pragma once

#include <optional>
#include <vector>

#include "SysUtils.h"

class TX509CertificateInfo {
public:
  // Reads the first PEM certificate of the file. A file without one leaves the
  // fields as they were. Raises EFOpenError when the file cannot be opened.
  void LoadFromFile(const String& FileName);
  // The value of a subject field ("O", "CN", "emailAddress"), names compared
  // without regard to case; empty when absent.
  String GetSubjectField(const String& Name);

  String Fingerprint;   // SHA-1 of the DER form, "AB:CD:..."
  String Issuer;        // one-line form "/C=../O=../CN=.."
  String SerialNumber;  // content bytes "01:A2:..."
  String Subject;
  TDateTime NotBefore = 0;
  TDateTime NotAfter = 0;

private:
  // "name=value" per subject entry: read from the certificate by a load, else
  // made from Subject on first use.
  std::optional<std::vector<String>> FSubjectFields;
};

// MD5 of the text's bytes as 32 upper-case hexadecimal digits.
String MD5Hex(const String& Text);
// True when the PEM private key in the file can be read with the pass phrase (an
// unencrypted key answers true for any). Raises EFOpenError when the file cannot
// be opened; a wrong phrase or a damaged file answers false.
bool CheckPrivateKeyPassphrase(const String& FileName, const String& Passphrase);
// True when the file's text holds a whole PEM private key block (its BEGIN and
// END lines), whether or not it opens: tells a wrong pass phrase from a file
// that holds no key. Raises EFOpenError when the file cannot be opened.
bool HoldsPrivateKeyBlock(const String& FileName);

// An ASN.1 UTCTime/GeneralizedTime text as a date-time, as certificates carry
// them: "YYMMDDHHMMSS..." (years below 50 are 20YY) or "YYYYMMDDHHMMSS...";
// anything shorter gives 0. Exposed for tests.
TDateTime Asn1TimeTextToDateTime(const String& text, bool generalized);
