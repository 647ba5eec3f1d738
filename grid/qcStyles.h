// Styles of the grid: a style carries up to four visual values (background
// bitmap, background colour, font, text colour), each with a flag that says
// whether the style sets it. A styles object maps style indexes to styles; the
// slots it leaves empty come from its style sheet, through any chain of sheets.
// A style repository owns styles and sheets. Drawing code asks a styles object
// for the view parameters of an index and gets a complete set: what the styles
// set, completed from the defaults its owner supplies.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "controls/qcClasses.h"
#include "controls/qcControls.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Pictures.h"

enum TqcStyleValue : uint8_t { svBitmap, svColor, svFont, svTextColor };
// A set of TqcStyleValue in one byte (bit n for value n).
using TqcStyleValues = uint8_t;
constexpr TqcStyleValues qcSvBit(TqcStyleValue V) { return TqcStyleValues(1u << V); }
const TTypeInfo* TypeInfo_TqcStyleValue();
const TTypeInfo* TypeInfo_TqcStyleValues();

// What drawing code gets: every member filled (clDefault and null mean "none").
struct TqcViewParams {
  TBitmap* Bitmap = nullptr;
  TColor Color = clDefault;
  TFont* Font = nullptr;
  TColor TextColor = clDefault;
};

class TqcCustomStyle;
class TqcCustomStyles;
class TqcCustomStyleSheet;
class TqcStyleRepository;

class IqcStyleListener {
public:
  virtual ~IqcStyleListener() = default;
  virtual void StyleChanged(TqcCustomStyle* AStyle) = 0;
  virtual void StyleRemoved(TqcCustomStyle* AStyle) = 0;
};

// ---------------------------------------------------------------- styles

class TqcCustomStyle : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomStyle(TComponent* AOwner = nullptr);
  ~TqcCustomStyle() override;

  // Tells every listener, the last first.
  virtual void Changed();
  virtual void AddListener(IqcStyleListener* AListener);
  virtual void RemoveListener(IqcStyleListener* AListener);
  virtual void RestoreDefaults() {}
  int ListenerCount() const { return int(FListeners.size()); }

  TqcStyleRepository* Repository() const { return FRepository; }
  void SetRepository(TqcStyleRepository* Value);

  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return FRepository != nullptr; }
  void SetParentComponent(TComponent* Value) override;

private:
  std::vector<IqcStyleListener*> FListeners;
  TqcStyleRepository* FRepository = nullptr;
};

class TqcStyle : public TqcCustomStyle {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcStyle(TComponent* AOwner = nullptr);
  ~TqcStyle() override;

  void Assign(const TPersistent* Source) override;
  void RestoreDefaults() override;

  TqcStyleValues AssignedValues() const { return FAssignedValues; }
  void SetAssignedValues(TqcStyleValues Value);
  bool IsAssigned(TqcStyleValue V) const { return (FAssignedValues & qcSvBit(V)) != 0; }
  TBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(const TBitmap* Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFont* Font() const { return FFont.get(); }
  void SetFont(const TFont* Value);
  TColor TextColor() const { return FTextColor; }
  void SetTextColor(TColor Value);

private:
  void BitmapChanged();
  void FontChanged();
  void IncludeValue(TqcStyleValue V, bool AInclude);
  TqcStyleValues FAssignedValues = 0;
  std::unique_ptr<TBitmap> FBitmap;
  TColor FColor = clDefault;
  std::unique_ptr<TFont> FFont;
  TColor FTextColor = clDefault;
  bool FRestoring = false;
};

// ---------------------------------------------------------------- styles objects

// How a sheet makes the styles object of its class: the class information
// (compared exactly) and a maker that takes the owner.
struct TqcStylesClassRef {
  const TClassInfo* Info;
  TqcCustomStyles* (*Create)(TPersistent* AOwner);
};
using TqcCustomStylesClass = const TqcStylesClassRef*;
template <class T>
TqcCustomStylesClass qcStylesClass() {
  static const TqcStylesClassRef ref{&T::StaticClassInfo(),
                                     [](TPersistent* AOwner) -> TqcCustomStyles* { return new T(AOwner); }};
  return &ref;
}

class TqcCustomStyles : public TqcInterfacedPersistent, public IqcStyleListener {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomStyles(TPersistent* AOwner = nullptr);
  ~TqcCustomStyles() override;
  TqcCustomStyles(const TqcCustomStyles&) = delete;
  TqcCustomStyles& operator=(const TqcCustomStyles&) = delete;

  void Assign(const TPersistent* Source) override;

  // The style of the index: the own slot's, else the sheet chain's (not while
  // the owning component is being written to a stream).
  TqcCustomStyle* GetValue(int AIndex) const;
  void SetValue(int AIndex, TqcCustomStyle* Value);
  TqcCustomStyleSheet* StyleSheet() const { return FStyleSheet; }
  void SetStyleSheet(TqcCustomStyleSheet* Value);
  bool CanUseStyleSheet(TqcCustomStyleSheet* Value) const;
  TqcCustomStyleSheet* OwningSheet() const { return FOwningSheet; }
  bool IsDestroying() const { return FDestroying; }

  // Own slots, in ascending index order.
  int SlotCount() const { return int(FSlots.size()); }
  int SlotIndex(int I) const { return FSlots.at(size_t(I))->Index; }
  TqcCustomStyle* SlotStyle(int I) const { return FSlots.at(size_t(I))->Style; }

  void StyleChanged(TqcCustomStyle* AStyle) override;
  void StyleRemoved(TqcCustomStyle* AStyle) override;

protected:
  virtual void DoChanged(int AIndex) { (void)AIndex; }
  virtual void Changed(int AIndex);
  // The component that owns this object (through the persistent owners), or null.
  TComponent* OwnerComponent() const;

private:
  friend class TqcCustomStyleSheet;
  struct TSlot {
    int Index;
    TqcCustomStyle* Style;
  };
  bool FindSlot(int AIndex, int& APos) const;
  void GatherSheetIndexes(TqcCustomStyleSheet* ASheet, std::vector<int>& AIndexes) const;
  bool FDestroying = false;
  std::vector<std::unique_ptr<TSlot>> FSlots;
  TqcCustomStyleSheet* FStyleSheet = nullptr;
  TqcCustomStyleSheet* FOwningSheet = nullptr;
  // Owners never change, so the component found once is the answer for good;
  // every style query that finds no own style asks for it.
  mutable TComponent* FOwnerComponent = nullptr;
};

class TqcStyles : public TqcCustomStyles, public IqcFontListener {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcStyles(TPersistent* AOwner = nullptr);

  // The bitmap of a style that sets one that is not empty; else null.
  TBitmap* GetBitmap(int AIndex) const;
  // A complete set: the given style first, then the index's style, then the
  // defaults (asked at most once).
  void GetViewParams(int AIndex, const void* AData, TqcCustomStyle* AStyle, TqcViewParams& AParams);
  bool BitmapsFromStyles() const { return FBitmapsFromStyles; }
  void SetBitmapsFromStyles(bool Value) { FBitmapsFromStyles = Value; }
  int MaxDefaultViewParamsIndex() const { return FMaxDefaultViewParamsIndex; }

  void FontChanged(TObject* Sender, TFont* AFont) override;

  virtual void GetDefaultViewParams(int AIndex, const void* AData, TqcViewParams& AParams);
  virtual bool UsesDefaultFont(int AIndex) const;

private:
  int FMaxDefaultViewParamsIndex = 0;
  bool FBitmapsFromStyles = false;
};

// ---------------------------------------------------------------- sheets and repository

class TqcCustomStyleSheet : public TqcComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomStyleSheet(TComponent* AOwner = nullptr);
  ~TqcCustomStyleSheet() override;

  void Assign(const TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;

  bool BuiltIn() const { return FBuiltIn; }
  void SetBuiltIn(bool Value) { FBuiltIn = Value; }
  // The component name when no caption is stored.
  String Caption() const;
  void SetCaption(const String& Value);
  bool IsCaptionStored() const { return !FCaption.empty(); }
  // Made on first use, of the class GetStylesClass answers, so that a
  // descendant's class counts.
  TqcCustomStyles* Styles();
  void SetStyles(const TqcCustomStyles* Value) { Styles()->Assign(Value); }
  int UserCount() const { return int(FUsers.size()); }
  TqcCustomStyles* User(int I) const { return FUsers.at(size_t(I)); }
  TqcStyleRepository* Repository() const { return FRepository; }
  void SetRepository(TqcStyleRepository* Value);

  virtual void CollectStyleOwners(std::vector<TComponent*>& AList);
  virtual TqcCustomStylesClass GetStylesClass() const { return qcStylesClass<TqcCustomStyles>(); }

  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return FRepository != nullptr; }
  void SetParentComponent(TComponent* Value) override;

private:
  friend class TqcCustomStyles;
  void AddUser(TqcCustomStyles* AStyles);
  void RemoveUser(TqcCustomStyles* AStyles);
  bool FBuiltIn = false;
  String FCaption;
  std::unique_ptr<TqcCustomStyles> FStyles;
  std::vector<TqcCustomStyles*> FUsers;
  TqcStyleRepository* FRepository = nullptr;
};

// Makes a style or a sheet (the "class" of one).
using TqcCustomStyleClass = std::function<TqcCustomStyle*(TComponent* AOwner)>;
using TqcCustomStyleSheetClass = std::function<TqcCustomStyleSheet*(TComponent* AOwner)>;
template <class T>
std::function<T*(TComponent*)> qcComponentClass() { return [](TComponent* AOwner) { return new T(AOwner); }; }

class TqcStyleRepository : public TComponent {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcStyleRepository(TComponent* AOwner = nullptr);
  ~TqcStyleRepository() override;

  virtual TqcCustomStyle* CreateItem(const TqcCustomStyleClass& AStyleClass);
  virtual TqcCustomStyle* CreateItemEx(const TqcCustomStyleClass& AStyleClass, TComponent* AOwner);
  virtual TqcCustomStyleSheet* CreateStyleSheet(const TqcCustomStyleSheetClass& ASheetClass);
  virtual TqcCustomStyleSheet* CreateStyleSheetEx(const TqcCustomStyleSheetClass& ASheetClass, TComponent* AOwner);

  int Count() const { return int(FItems.size()); }
  TqcCustomStyle* Items(int I) const { return FItems.at(size_t(I)); }
  int StyleSheetCount() const { return int(FStyleSheets.size()); }
  TqcCustomStyleSheet* StyleSheets(int I) const { return FStyleSheets.at(size_t(I)); }
  // What streaming writes as children: every style, then every sheet, owned by ARoot.
  void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) const override;

private:
  friend class TqcCustomStyle;
  friend class TqcCustomStyleSheet;
  std::vector<TqcCustomStyle*> FItems;
  std::vector<TqcCustomStyleSheet*> FStyleSheets;
};

// Registers TqcStyle, the sheet and the repository for streaming; the grid's start-up calls it.
void qcStylesInitialize();
