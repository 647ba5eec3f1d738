// Record handles of a loaded list: handles that are the records' indexes are
// kept without a value per record; deleting, appending, inserting and
// reloading keep every record's handle and the way back from a handle.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "DataControllerTestSupport.h"

namespace {

// A list of records by handle. Loaded handles are the list positions up to
// OwnFrom, and 700 + the position from there (-1: all positions).
class TPositionHandleSource : public TqcCustomDataSource {
public:
  std::vector<TqcDataRecordHandle> Order;  // the list as the source holds it
  std::map<TqcDataRecordHandle, int> Values;
  TqcDataRecordHandle NextHandle = 5000;

  void Make(int ACount, int AOwnFrom) {
    Order.clear();
    Values.clear();
    for (int i = 0; i < ACount; ++i) {
      TqcDataRecordHandle h = AOwnFrom >= 0 && i >= AOwnFrom ? 700 + i : i;
      Order.push_back(h);
      Values[h] = int(h) * 10;
    }
  }
  int GetRecordCount() override { return int(Order.size()); }
  TqcDataRecordHandle GetRecordHandleByIndex(int i) override { return Order.at(size_t(i)); }
  Variant GetValue(TqcDataRecordHandle h, TqcDataItemHandle) override {
    auto it = Values.find(h);
    return it == Values.end() ? Variant::Null() : Variant(it->second);
  }
  TqcDataRecordHandle AppendRecord() override {
    TqcDataRecordHandle h = NextHandle++;
    Order.push_back(h);
    Values[h] = int(h) * 10;
    AddRecordHandle(h);
    return h;
  }
  void DeleteRecord(TqcDataRecordHandle h) override {
    Order.erase(std::find(Order.begin(), Order.end(), h));
    Values.erase(h);
  }
};

}  // namespace

TEST(qcRecordStoreHandles, RecordsKeepTheirHandlesThroughChanges) {
  struct TCase {
    const char* Name;
    int Count, OwnFrom;
  };
  const TCase cases[] = {
      {"every handle is its index", 40, -1},
      {"indexes, then handles of the source's own", 40, 3},
      {"no handle is its index", 40, 0},
      {"an empty list", 0, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestController dc({qcValueType<TqcIntegerValueType>()});
    TPositionHandleSource src;
    src.Make(c.Count, c.OwnFrom);
    dc.SetCustomDataSource(&src);
    std::vector<TqcDataRecordHandle> gone;
    std::mt19937 rng(unsigned(c.Count * 31 + c.OwnFrom));
    for (int step = 0; step < 300; ++step) {
      int n = dc.GetRecordCount();
      int op = int(rng() % 8);
      SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
      if (op <= 3 && n > 0) {
        int r = int(rng() % unsigned(n));
        gone.push_back(dc.GetRecordHandle(r));
        dc.DeleteRecord(r);
      } else if (op == 4) {
        dc.AppendRecord();
      } else if (op == 5 && n > 0) {
        dc.InsertRecord(int(rng() % unsigned(n)));
      } else if (op == 6) {
        src.DataChanged();  // loaded again from the source's list
      } else if (op == 7 && rng() % 10 == 0) {
        src.Make(c.Count, c.OwnFrom);
        src.DataChanged();
        gone.clear();
      }
      // The controller's records are the source's list, in its order.
      ASSERT_EQ(dc.GetRecordCount(), int(src.Order.size()));
      for (int r = 0; r < dc.GetRecordCount(); ++r) {
        TqcDataRecordHandle h = src.Order[size_t(r)];
        ASSERT_EQ(dc.GetRecordHandle(r), h) << "record " << r;
        ASSERT_EQ(dc.GetRecordIndexByRecordHandle(h), r) << "handle " << h;
        ASSERT_EQ(dc.GetValue(r, 0).AsInteger(), int(h) * 10) << "record " << r;
      }
      for (TqcDataRecordHandle h : gone) ASSERT_EQ(dc.GetRecordIndexByRecordHandle(h), -1) << "deleted handle " << h;
    }
  }
}
