// Editor defaults answered from a dataset field over a SQLite table: the answers
// per field type while the dataset is open, and the neutral fallbacks with no
// field, a closed dataset, or a field that has been destroyed.
#include <gtest/gtest.h>

#include <memory>

#include "editors/qcDBEdit.h"
#include "platform/db/SQLiteDB.h"

namespace {

// Every test gets a fresh in-memory database, one table and one provider. SetUp stops short of
// opening the table: each test opens it itself, so field settings, hand-made fields and the closed
// state can all be arranged first.
class DBEditDefaultsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // SQLite keeps a ":memory:" database private to its connection and drops it when that
    // connection closes. Tests therefore cannot see each other's rows, and a second table has to
    // be reached through Conn as well.
    Conn.SetDatabaseName(":memory:");
    // The declared column types matter more than the row, because they decide the field classes.
    // Later tests static_cast "rate" to TFloatField, "qty" to TIntegerField and "amount" to
    // TBCDField, so a changed type here would make those casts invalid.
    Conn.ExecSQL(
        "CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, qty SMALLINT, price MONEY,"
        " rate REAL, amount DECIMAL(10,4), born DATE, memo MEMO, pic IMAGE, data BLOB, note TEXT, cat INTEGER);"
        "INSERT INTO items (name, qty, price, rate, cat) VALUES ('Apple', 5, 1.25, 0.5, 1);");
    Table.SetConnection(&Conn);
    Table.SetTableName("items");
  }

  // Needs the table open, since it looks among the dataset's own fields. The pointer it returns is
  // good only until the table closes, which destroys those fields. Binding replaces whatever field
  // the provider had before.
  TField* Bind(const char* AName) {
    TField* AField = Table.FieldByName(AName);
    Provider.SetField(AField);
    return AField;
  }

  // Holds the answers expected in all three states without data: no field, a closed dataset, a
  // destroyed field. They lean to the restrictive side: read-only is true, and even a digit is
  // refused. The display format is asked with currency accepted, the more lenient question, and
  // still has to be false.
  void ExpectFallbacks() {
    EXPECT_FALSE(Provider.IsDataAvailable());
    EXPECT_EQ(Provider.DefaultAlignment(), taLeftJustify);
    EXPECT_EQ(Provider.DefaultBlobKind(), ebkNone);
    EXPECT_FALSE(Provider.CanModify());
    EXPECT_EQ(Provider.DefaultDisplayFormat(), "");
    EXPECT_EQ(Provider.DefaultEditMask(), "");
    EXPECT_FALSE(Provider.IsFloatValue());
    EXPECT_EQ(Provider.DefaultMaxLength(), 0);
    EXPECT_EQ(Provider.DefaultMaxValue(), 0.0);
    EXPECT_EQ(Provider.DefaultMinValue(), 0.0);
    EXPECT_TRUE(Provider.DefaultReadOnly());
    EXPECT_FALSE(Provider.DefaultRequired());
    EXPECT_FALSE(Provider.IsBlob());
    EXPECT_FALSE(Provider.IsDisplayFormatDefined(true));
    EXPECT_FALSE(Provider.IsValidChar(U'1'));
  }

  // Members are destroyed in reverse order, so the provider goes first, then the table, then the
  // connection it reads through. Keep this order when adding members.
  TSQLiteConnection Conn;
  TSQLiteTable Table;
  TqcCustomDBEditDefaultValuesProvider Provider;
};

}  // namespace

TEST_F(DBEditDefaultsTest, AnswersFollowTheFieldType) {
  Table.Open();
  struct TCase {
    const char* Field;
    TqcEditBlobKind BlobKind;
    bool IsFloat;
    int MaxLength;
    bool IsBlob;
    bool Required;
  };
  // "name" gets 20 from VARCHAR(20) and is required through NOT NULL, while "note", a plain TEXT,
  // has no length and answers 0. "data" shows that IsBlob and the blob kind are separate answers:
  // it is a blob, yet its kind is ebkNone.
  const TCase ACases[] = {
      {"name", ebkNone, false, 20, false, true},  {"note", ebkNone, false, 0, false, false},
      {"qty", ebkNone, false, 0, false, false},   {"price", ebkNone, true, 0, false, false},
      {"rate", ebkNone, true, 0, false, false},   {"amount", ebkNone, true, 0, false, false},
      {"born", ebkNone, false, 0, false, false},  {"memo", ebkMemo, false, 0, true, false},
      {"pic", ebkPicture, false, 0, true, false}, {"data", ebkNone, false, 0, true, false},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(C.Field);
    Bind(C.Field);
    EXPECT_TRUE(Provider.IsDataAvailable());
    EXPECT_EQ(Provider.DefaultBlobKind(), C.BlobKind);
    EXPECT_EQ(Provider.IsFloatValue(), C.IsFloat);
    EXPECT_EQ(Provider.DefaultMaxLength(), C.MaxLength);
    EXPECT_EQ(Provider.IsBlob(), C.IsBlob);
    EXPECT_EQ(Provider.DefaultRequired(), C.Required);
    // These two do not vary by type, so they stand outside the table: with no read-only setting,
    // every listed field can be modified, blobs included.
    EXPECT_FALSE(Provider.DefaultReadOnly());
    EXPECT_TRUE(Provider.CanModify());
  }
}

TEST_F(DBEditDefaultsTest, FieldSettingsReachTheAnswers) {
  Table.Open();
  TField* AName = Bind("name");
  // The settings are made after the field is bound, so they reach the answers only if the provider
  // asks the field each time instead of copying its state in SetField.
  AName->SetAlignment(faCenter);
  AName->SetEditMask("!>LL;1;_");
  AName->SetReadOnly(true);
  EXPECT_EQ(Provider.DefaultAlignment(), taCenter);
  EXPECT_EQ(Provider.DefaultEditMask(), "!>LL;1;_");
  EXPECT_TRUE(Provider.DefaultReadOnly());
  EXPECT_FALSE(Provider.CanModify());
  // A display format counts only on numeric fields.
  EXPECT_EQ(Provider.DefaultDisplayFormat(), "");

  auto* AQty = static_cast<TNumericField*>(Bind("qty"));
  AQty->SetDisplayFormat("#,##0");
  EXPECT_EQ(Provider.DefaultDisplayFormat(), "#,##0");
  // The field decides which characters are valid: an integer field takes the digit and refuses the
  // letter. With no data even a digit is refused, as ExpectFallbacks checks.
  EXPECT_TRUE(Provider.IsValidChar(U'7'));
  EXPECT_FALSE(Provider.IsValidChar(U'x'));
}

TEST_F(DBEditDefaultsTest, ValueBoundsAreTheFieldsAsItShowsThem) {
  Table.Open();
  auto* ARate = static_cast<TFloatField*>(Bind("rate"));
  ARate->SetMaxValue(12.3456);
  ARate->SetMinValue(-0.98765);
  // Precision counts significant digits, not decimals: with 3, 12.3456 becomes 12.3 and -0.98765
  // becomes -0.988. Three decimals would have given 12.346. It is set after the bounds, so the
  // rounding belongs to the answer and not to the stored bound.
  ARate->SetPrecision(3);
  EXPECT_DOUBLE_EQ(Provider.DefaultMaxValue(), 12.3);
  EXPECT_DOUBLE_EQ(Provider.DefaultMinValue(), -0.988);

  auto* AQty = static_cast<TIntegerField*>(Bind("qty"));
  AQty->SetMinValue(-5);
  AQty->SetMaxValue(500);
  EXPECT_EQ(Provider.DefaultMinValue(), -5.0);
  EXPECT_EQ(Provider.DefaultMaxValue(), 500.0);

  auto* AAmount = static_cast<TBCDField*>(Bind("amount"));
  AAmount->SetMaxValue(Currency(123456789));  // 12345.6789
  // Currency is built here from its raw integer, scaled by 10000, so -10000 stands for -1.0.
  // Passing -1 would mean -0.0001.
  AAmount->SetMinValue(Currency(-10000));
  EXPECT_DOUBLE_EQ(Provider.DefaultMaxValue(), 12345.6789);
  EXPECT_DOUBLE_EQ(Provider.DefaultMinValue(), -1.0);

  // A string field has no bounds, so 0.0 comes back although data is available. A zero bound alone
  // does not tell whether a bound was set.
  Bind("name");
  EXPECT_EQ(Provider.DefaultMaxValue(), 0.0);
}

TEST_F(DBEditDefaultsTest, DisplayFormatDefinedByCurrencyFlagOrFormat) {
  Table.Open();
  struct TCase {
    const char* Field;
    bool Currency;
    const char* Format;
    bool CurrencyAccepted;
    bool Expected;
  };
  // The expected value is true when a format is set, or when the currency flag is on and the
  // caller accepts currency. "rate" runs through it: flag on and accepted gives true, flag on but
  // not accepted gives false, "0.00" without the flag gives true, and neither gives false.
  const TCase ACases[] = {
      {"rate", true, "", true, true},      {"rate", true, "", false, false},  {"rate", false, "0.00", false, true},
      {"rate", false, "", true, false},    {"amount", true, "", true, true},  {"amount", true, "", false, false},
      {"qty", false, "0", false, true},    {"qty", false, "", true, false},   {"born", false, "yyyy", false, true},
      {"born", false, "", true, false},    {"name", false, "", true, false},
  };
  for (const TCase& C : ACases) {
    SCOPED_TRACE(std::string(C.Field) + " format '" + C.Format + "' accepted " + std::to_string(C.CurrencyAccepted));
    // The same field object serves several rows, so both settings are written for each row,
    // including false and the empty string. Otherwise the currency flag of one "rate" row would
    // leak into the next.
    TField* AField = Bind(C.Field);
    if (auto* AFloat = dynamic_cast<TFloatField*>(AField)) AFloat->SetCurrency(C.Currency);
    if (auto* ABCD = dynamic_cast<TBCDField*>(AField)) ABCD->SetCurrency(C.Currency);
    // The casts are separate tests, not an else chain, because one field can match two of them:
    // "rate" takes its currency flag as a float field and its format as a numeric one. "name"
    // matches none and keeps its defaults.
    if (auto* ANumeric = dynamic_cast<TNumericField*>(AField)) ANumeric->SetDisplayFormat(C.Format);
    if (auto* ADate = dynamic_cast<TDateTimeField*>(AField)) ADate->SetDisplayFormat(C.Format);
    EXPECT_EQ(Provider.IsDisplayFormatDefined(C.CurrencyAccepted), C.Expected);
  }
}

TEST_F(DBEditDefaultsTest, AggregateFieldByCurrencyFlagOrFormat) {
  // An aggregate is no column of the table, so it is made by hand and attached while the table is
  // still closed. As a local it is destroyed at the end of the test body, before the fixture's
  // table.
  TAggregateField AField(&Table);
  AField.SetFieldName("total");
  AField.SetDataSet(&Table);
  Table.Open();
  Provider.SetField(&AField);
  EXPECT_FALSE(Provider.IsDisplayFormatDefined(true));
  AField.SetCurrency(true);
  EXPECT_TRUE(Provider.IsDisplayFormatDefined(true));
  EXPECT_FALSE(Provider.IsDisplayFormatDefined(false));
  AField.SetDisplayFormat("0.0");
  EXPECT_TRUE(Provider.IsDisplayFormatDefined(false));
}

TEST_F(DBEditDefaultsTest, LookupFieldCanBeModifiedThroughItsKeyFields) {
  // The new table is made on the fixture's connection, as another one would not see it. Its id 1
  // matches the cat value of the row in items.
  Conn.ExecSQL("CREATE TABLE cats (id INTEGER PRIMARY KEY, title TEXT); INSERT INTO cats VALUES (1, 'Fruit');");
  TSQLiteTable ACats;
  ACats.SetConnection(&Conn);
  ACats.SetTableName("cats");
  ACats.Open();
  // The lookup matches items.cat with cats.id and shows cats.title. It is configured fully before
  // it joins the dataset, and ACats is declared earlier so that it outlives the field that refers
  // to it.
  TStringField ALookup(&Table);
  ALookup.SetFieldName("cat_title");
  ALookup.SetFieldKind(fkLookup);
  ALookup.SetLookupDataSet(&ACats);
  ALookup.SetLookupKeyFields("id");
  ALookup.SetLookupResultField("title");
  ALookup.SetKeyFields("cat");
  ALookup.SetDataSet(&Table);
  Table.Open();
  TField* ACat = Table.FieldByName("cat");
  Provider.SetField(&ALookup);
  // A lookup value changes by writing its key fields, so at least one must resolve to a real
  // field. "cat" does; an unknown name and an empty list do not, and the answer turns false at
  // once, without binding again.
  for (const char* AKeyFields : {"cat", "missing", ""}) {
    SCOPED_TRACE(AKeyFields);
    ALookup.SetKeyFields(AKeyFields);
    EXPECT_EQ(Provider.CanModify(), std::string(AKeyFields) == "cat");
  }
  ALookup.SetKeyFields("cat");
  // Only the key field is made read-only and the lookup's own setting stays as it was, so the
  // refusal has to come from the key.
  ACat->SetReadOnly(true);
  EXPECT_FALSE(Provider.CanModify());
}

TEST_F(DBEditDefaultsTest, WithoutAFieldOrAnOpenDatasetTheFallbacksHold) {
  ExpectFallbacks();
  TAggregateField AField(&Table);
  AField.SetFieldName("total");
  AField.SetDataSet(&Table);
  // A field may be bound while its dataset is closed. Opening and closing the table then switch
  // the answers with no further SetField, because a hand-made field survives Close, unlike the
  // dataset's own.
  Provider.SetField(&AField);
  ExpectFallbacks();  // the dataset is closed
  Table.Open();
  EXPECT_TRUE(Provider.IsDataAvailable());
  EXPECT_FALSE(Provider.DefaultReadOnly());
  Table.Close();
  ExpectFallbacks();
}

TEST_F(DBEditDefaultsTest, ADestroyedFieldLeavesNoFieldAndTheFallbacks) {
  auto AField = std::make_unique<TAggregateField>(&Table);
  AField->SetFieldName("total");
  AField->SetDataSet(&Table);
  Table.Open();
  Provider.SetField(AField.get());
  EXPECT_TRUE(Provider.IsDataAvailable());
  // Destroyed while still bound and while the table is open: the provider has to drop its pointer
  // by itself, or the checks below would read a freed field.
  AField.reset();
  EXPECT_EQ(Provider.Field(), nullptr);
  Table.Close();
  Table.Open();
  ExpectFallbacks();

  // The dataset's own fields go when it closes; binding again after reopening works.
  Bind("name");
  Table.Close();
  EXPECT_EQ(Provider.Field(), nullptr);
  // Reopening creates a new "name" field, but the provider does not find it by name: the fallbacks
  // hold until Bind is called again.
  Table.Open();
  ExpectFallbacks();
  Bind("name");
  EXPECT_EQ(Provider.DefaultMaxLength(), 20);
}

TEST(DBEditDefaults, IsADataAwareProvider) {
  TqcCustomDBEditDefaultValuesProvider AProvider;
  // Goes through the interface pointer to check that GetInstance leads back to the same object. No
  // field is bound here, so being a database provider does not depend on having data.
  IqcEditDefaultValuesProvider* AInterface = &AProvider;
  EXPECT_EQ(AInterface->GetInstance(), &AProvider);
  EXPECT_TRUE(AProvider.IsDbProvider());
}
