// The filter criteria stream reader on untrusted bytes: any input either reads
// or ends in EReadError with the criteria usable; whatever was read gives its
// texts, evaluates, and writes a stream that reads back to the same bytes.
// fuzz-link: qm_controls
#include <cstdlib>
#include <memory>
#include <vector>

#include "controls/qcFilter.h"

namespace {
struct TField : TObject {
  explicit TField(int id) : ID(id) {}
  int ID;
};

class TItem : public TqcFilterCriteriaItem {
public:
  using TqcFilterCriteriaItem::TqcFilterCriteriaItem;
  Variant GetDataValue(void* AData) override { return *static_cast<Variant*>(AData); }
  String GetFieldCaption() override { return "Caption"; }
  String GetFieldName() override { return "Name"; }
};

class TCriteria : public TqcFilterCriteria {
public:
  TCriteria() {
    for (int i = 0; i < 4; ++i) FFields.push_back(std::make_unique<TField>(i));
  }
  int GetIDByItemLink(TObject* link) override { return link ? static_cast<TField*>(link)->ID : -1; }
  TObject* GetItemLinkByID(int id) override {
    return id >= 0 && id < int(FFields.size()) ? FFields[size_t(id)].get() : nullptr;
  }
  TqcFilterCriteriaItemClass GetItemClass() override { return qcFilterCriteriaItemClass<TItem>(); }

private:
  std::vector<std::unique_ptr<TField>> FFields;
};

std::vector<uint8_t> Write(TqcFilterCriteria& c) {
  TMemoryStream s;
  c.WriteData(s);
  return s.Bytes();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream in;
  if (size) in.WriteBuffer(data, int64_t(size));
  in.SetPosition(0);
  TCriteria c;
  c.SetOptions({fcoSoftCompare, fcoShowOperatorDescription});
  int changes = 0;
  c.OnChanged = [&](TObject*) { ++changes; };
  try {
    c.ReadData(in);
  } catch (const EReadError&) {
  }
  if (changes != 1 || c.LockCount() != 0) std::abort();
  (void)c.GetFilterText();
  (void)c.GetFilterCaption();
  for (Variant value : {Variant(1), Variant::Null(), Variant(String("ab")), Variant::FromDate(45000)})
    (void)c.DoFilterData(&value);
  std::vector<uint8_t> once = Write(c);
  TMemoryStream back;
  back.WriteBuffer(once.data(), int64_t(once.size()));
  back.SetPosition(0);
  TCriteria again;
  again.ReadData(back);
  if (Write(again) != once) std::abort();
  return 0;
}
