// The tagged variant stream reader on untrusted bytes: any input either reads
// or ends in EReadError; a value read writes back to bytes that read again to
// the same bytes.
// fuzz-link: qm_controls
#include <cstdlib>

#include "controls/qcVariants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream in;
  if (size) in.WriteBuffer(data, int64_t(size));
  in.SetPosition(0);
  Variant v;
  try {
    ReadTaggedVariant(in, v);
  } catch (const EReadError&) {
    return 0;
  }
  (void)qcVarCompare(v, v);
  (void)qcVarIsSoftNull(v);
  TMemoryStream once;
  WriteTaggedVariant(once, v);
  once.SetPosition(0);
  Variant again;
  ReadTaggedVariant(once, again);
  TMemoryStream twice;
  WriteTaggedVariant(twice, again);
  if (once.Bytes() != twice.Bytes()) std::abort();
  return 0;
}
