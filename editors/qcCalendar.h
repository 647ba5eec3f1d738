// A custom-drawn month calendar (header with the month and two arrows, the day
// names, six weeks of days, optional Today and Clear buttons), the small list
// of months that opens from its header, and the date editor whose drop-down is
// that calendar.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "controls/qcContainer.h"
#include "controls/qcControls.h"
#include "editors/qcButtons.h"
#include "editors/qcDateUtils.h"
#include "editors/qcFormats.h"
#include "editors/qcPopupEdit.h"
#include "platform/gui/Forms.h"

class TqcCustomCalendar;
class TqcCustomDateEdit;

enum TDateButton : uint8_t { btnToday, btnClear };
// A set of TDateButton: bit 0 today, bit 1 clear.
using TDateButtons = uint8_t;
constexpr TDateButtons qcDateButtonBit(TDateButton AButton) { return TDateButtons(1u << AButton); }

// The first and the last day a calendar moves to: 1 January 1 and 31 December 9999.
constexpr TDateTime qcCalendarMinDate = -693593.0;
constexpr TDateTime qcCalendarMaxDate = 2958465.0;

// The one character of a short day name the day-name row shows: the last one
// for the Chinese and Arabic character sets (134, 136, 178), else the first.
// The default character set (1) is resolved by the locale first.
String qcCalendarDayNameChar(const String& AShortDayName, int ACharset);
// The character set the default one (1) stands for in the current locale.
int qcCalendarDefaultCharset();

// The list of seven months around the calendar's month. It captures the mouse
// while shown: the row under the mouse is highlighted, the months scroll while
// the mouse is above or below it, and closing it with a highlighted row shows
// that month in the calendar.
class TMonthListBox : public TqcCustomPopupWindow {
public:
  explicit TMonthListBox(TqcCustomCalendar* ACalendar);
  ~TMonthListBox() override;
  String ClassName() const override { return "TMonthListBox"; }

  TqcCustomCalendar* Calendar() const { return FCalendar; }
  static constexpr int RowCount = 7;
  // The highlighted row, -1 for none.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int AValue);
  // The month of a row (first day), or the null date for a row outside the
  // years 1 to 9999 (such a row is blank and cannot be highlighted).
  TDateTime RowDate(int ARow) const;
  String RowText(int ARow) const;
  int RowHeight() const;
  TTimer* ScrollTimer() const { return FScrollTimer.get(); }
  // The months move by one: up (earlier) or down (later); false at the edge.
  bool ScrollMonths(bool AUp);

  void CalculatePosition(TPoint& APosition) override;
  void CalculateSize() override;
  void InitPopup() override;
  void DoShowed() override;
  void DoClosed() override;
  void ClosePopup(bool AskCloseQuery = false) override;

  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

protected:
  void Paint() override;
  void Dispatch(TMessage& M) override;

private:
  void ScrollTimerTick(TObject* Sender);
  void InvalidateRow(int ARow);
  TqcCustomCalendar* FCalendar;
  int FTopMonth = 0;  // year * 12 + month - 1 of the first row
  int FItemIndex = -1;
  bool FScrollUp = false;
  std::unique_ptr<TTimer> FScrollTimer;
};

class TqcCustomCalendar : public TqcControl {
public:
  explicit TqcCustomCalendar(TComponent* AOwner);
  ~TqcCustomCalendar() override;
  String ClassName() const override { return "TqcCustomCalendar"; }

  // The index of a date's day in the week, 0 for the locale's first day.
  static int DayOfWeekIndex(TDateTime ADate);
  // Today's date from the date words' clock.
  static TDateTime Today();

  TDateTime FirstDate() const { return FFirstDate; }
  TDateTime SelectedDate() const { return FSelectedDate; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool AValue);
  TDateButtons Buttons() const { return FButtons; }
  void SetButtons(TDateButtons AValue);
  bool IsPopup() const { return FIsPopup; }

  virtual TDateTime GetLastDate();
  virtual TDateTime GetFirstDateInGrid();
  virtual TDateTime GetLastDateInGrid();
  virtual void SetFirstDate(TDateTime AValue);
  virtual void SetSelectedDate(TDateTime AValue);
  virtual TDateTime GetDateFromPoint(int X, int Y);
  // Stops the timers and closes the month list.
  virtual void HideCalendar();
  virtual bool IsNativeStyle();

  // Metrics, recalculated with the font.
  int ColWidth() const { return FColWidth; }
  int SideWidth() const { return FSideWidth; }
  int RowHeight() const { return FRowHeight; }
  int HeaderHeight() const { return FHeaderHeight; }
  int DaysOfWeekHeight() const { return FDaysOfWeekHeight; }
  int ButtonWidth() const { return FButtonWidth; }
  int ButtonHeight() const { return FButtonHeight; }
  int ButtonsOffset() const { return FButtonsOffset; }
  int ButtonsHeight() const { return FButtonsHeight; }
  int BorderWidth();
  // Areas in window coordinates: the client area lies inside the border.
  TRect LeftArrowRect();
  TRect RightArrowRect();
  TRect HeaderRect();
  TRect HeaderCaptionRect();
  TRect GridRect();
  TRect DayGridRect();
  String HeaderText() const;

  TMonthListBox* MonthList() const { return FMonthList.get(); }
  TTimer* RepeatTimer() const { return FTimer.get(); }
  TqcButton* TodayButton() const { return FTodayButton; }
  TqcButton* ClearButton() const { return FClearButton; }

  // Raised when the user chose a date.
  TNotifyEvent OnDateTimeChanged;

protected:
  void Paint() override;
  void FontChanged() override;
  void LookAndFeelChanged(TqcLookAndFeel* Sender, TqcLookAndFeelValues AChangedValues) override;
  void BoundsChanged() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool UsesOwnScrollBars() const override { return false; }
  virtual void DoDateTimeChanged();
  // The month list closed with a month chosen.
  friend class TMonthListBox;
  bool FIsPopup = false;

private:
  void CalcMetrics();
  void AdjustCalendarSize();
  void PlaceButtons();
  void ButtonClick(TObject* Sender);
  void TimerTick(TObject* Sender);
  // Shows the month before or after; false when it would leave the years 1 to 9999.
  bool StepMonth(int ADelta);
  // Selects a date reached by a key; nothing outside the years 1 to 9999.
  void MoveTo(double ADate);
  void PaintHeader(TqcCanvas& ACanvas);
  void PaintDayNames(TqcCanvas& ACanvas);
  void PaintDays(TqcCanvas& ACanvas);
  void PaintButtonArea(TqcCanvas& ACanvas);

  TDateTime FFirstDate = 0;
  TDateTime FSelectedDate = qcNullDate;
  bool FFlat = false;
  int FColWidth = 0, FSideWidth = 0, FRowHeight = 0, FHeaderHeight = 0, FDaysOfWeekHeight = 0;
  int FButtonWidth = 0, FButtonsOffset = 0, FButtonHeight = 0, FButtonsHeight = 0;
  std::unique_ptr<TMonthListBox> FMonthList;
  std::unique_ptr<TTimer> FTimer;
  int FTimerDelta = 0;  // the month step of the running repeat
  TqcButton* FTodayButton = nullptr;
  TqcButton* FClearButton = nullptr;
  TDateButtons FButtons = 0;
  bool FClickOnDay = false;
  int FSizedBorderWidth = 0;
};

class TqcCalendar : public TqcCustomCalendar {
public:
  using TqcCustomCalendar::TqcCustomCalendar;
  String ClassName() const override { return "TqcCalendar"; }
};

// The calendar in the date editor's drop-down: a choice, Enter and the
// closing keys close the popup it lives in.
class TqcPopupCalendar : public TqcCustomCalendar {
public:
  explicit TqcPopupCalendar(TqcCustomDateEdit* AEdit);
  String ClassName() const override { return "TqcPopupCalendar"; }
  TqcCustomDateEdit* Edit() const { return FEdit; }
  // Also closes the popup window around the calendar (deferred).
  void HideCalendar() override;
  void KeyDown(Word& Key, TShiftState Shift) override;

protected:
  void MouseMove(TShiftState Shift, int X, int Y) override;

private:
  TqcCustomDateEdit* FEdit;
};

// ================================================================ date editor

enum TDateOnError : uint8_t { deNoChange, deToday, deNull };
enum TqcInputKind : uint8_t { ikStandard, ikMask, ikRegExpr };
const TTypeInfo* TypeInfo_TDateOnError();
const TTypeInfo* TypeInfo_TqcInputKind();
const TTypeInfo* TypeInfo_TDateButtons();

// The whole day of a date: a hair below a whole number counts as it.
TDateTime qcDateEditWholeDay(TDateTime ADate);
// A number the date editor takes as a date: finite and inside the years 1 to 9999.
bool qcIsDateEditDate(double AValue);

class TqcCustomDateEditProperties : public TqcCustomPopupEditProperties, public IqcFormatChangeListener {
  QM_DECLARE_CLASSINFO()
public:
  explicit TqcCustomDateEditProperties(TPersistent* AOwner = nullptr);
  ~TqcCustomDateEditProperties() override;

  static TqcCustomEditClass ContainerClass();

  // ---- overrides
  void Assign(const TPersistent* Source) override;
  // Applies the input kind again (a locale change included), then tells the change.
  void Changed() override;
  TqcCustomEditClass GetContainerClass() const override { return ContainerClass(); }
  // Null, or a date or number inside the years 1 to 9999.
  bool IsEditValueValid(Variant& EditValue, bool AEditFocused) const override;
  bool IsValueBoundsDefined() const override { return true; }
  void PrepareDisplayValue(const Variant& AEditValue, Variant& DisplayValue, bool AEditFocused) const override;
  void GetDisplayText(const Variant& AEditValue, String& DisplayText) const override;
  // A typed text to the edit value: parsed, the on-error rule, the range and
  // the saved time of day of the editor (AEdit, when it is a date editor).
  void ValidateDisplayValue(Variant& DisplayValue, String& ErrorText, bool& Error, TObject* AEdit) override;
  // IqcFormatChangeListener
  void FormatChanged() override;

  // The edit value of a text taken without validation: Null for the empty
  // text, else its date; a text that is no date gives today with deToday, else Null.
  Variant DisplayValueToEditValue(const String& AText) const;
  // A date as the editor writes it ("" for NullDate).
  String DateToText(TDateTime ADate) const;
  // The mask's text for no value.
  String EmptyText() const;

  // ---- settings
  TDateButtons DateButtons() const { return FDateButtons; }
  void SetDateButtons(TDateButtons Value);
  TDateOnError DateOnError() const { return FDateOnError; }
  void SetDateOnError(TDateOnError Value);
  TqcInputKind InputKind() const { return FInputKind; }
  void SetInputKind(TqcInputKind Value);
  bool SaveTime() const { return FSaveTime; }
  void SetSaveTime(bool Value);
  bool ShowTime() const { return FShowTime; }
  void SetShowTime(bool Value);
  TDateTime MinDate() const { return MinValue(); }
  void SetMinDate(TDateTime Value) { SetMinValue(Value); }
  TDateTime MaxDate() const { return MaxValue(); }
  void SetMaxDate(TDateTime Value) { SetMaxValue(Value); }

private:
  // Sets the mask kind and the edit mask of the input kind, change notices locked.
  void ApplyInputKind();
  template <class V>
  void SetValue(V& AField, V Value) {
    if (AField == Value) return;
    AField = Value;
    Changed();
  }
  TDateButtons FDateButtons = qcDateButtonBit(btnToday) | qcDateButtonBit(btnClear);
  TDateOnError FDateOnError = deNoChange;
  TqcInputKind FInputKind = ikRegExpr;
  bool FSaveTime = true;
  bool FShowTime = true;
  bool FApplyingInputKind = false;
  // The empty text of the mask it was made for (asked for every value shown or typed).
  mutable String FEmptyText, FEmptyTextMask;
  mutable TqcEditMaskKind FEmptyTextKind = emkStandard;
  mutable bool FEmptyTextKnown = false;
};

class TqcDateEditProperties : public TqcCustomDateEditProperties {
  QM_DECLARE_CLASSINFO()
public:
  using TqcCustomDateEditProperties::TqcCustomDateEditProperties;
};

class TqcCustomDateEdit : public TqcCustomPopupEdit {
public:
  TqcCustomDateEdit(TComponent* AOwner = nullptr, bool AIsInplace = false);
  ~TqcCustomDateEdit() override;
  String ClassName() const override { return "TqcCustomDateEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  void BeforeDestruction() override;

  TqcCustomDateEditProperties* ActiveProperties() const {
    return static_cast<TqcCustomDateEditProperties*>(GetActiveProperties());
  }

  // NullDate for no value; a text value is read as a date (NullDate when it is none).
  TDateTime Date() const;
  // Null for NullDate.
  void SetDate(TDateTime AValue);
  TqcPopupCalendar* Calendar() const { return FCalendar.get(); }
  TDateTime PopupDate() const { return FDateOnPopup; }
  // The time of day a date typed without one keeps.
  double SavedTime() const { return FSavedTime; }
  void SetSavedTime(double AValue) { FSavedTime = AValue; }

  // ---- overrides
  bool CanDropDown() override;
  void DoInitPopup() override;
  void PropertiesChanged(TObject* Sender) override;
  // Brings the date into MinDate .. MaxDate.
  void ValidateValueBounds() override;

protected:
  TqcCustomDateEdit(TComponent* AOwner, bool AIsInplace, TqcCustomEditPropertiesClass APropertiesClass);
  void InternalSetEditValue(const Variant& Value, bool AValidateEditValue) override;

private:
  void CalendarDateChanged(TObject* Sender);
  void ReleaseCalendar();
  std::unique_ptr<TqcPopupCalendar> FCalendar;
  TDateTime FDateOnPopup = qcNullDate;
  double FSavedTime = 0;
  bool FCorrectingRange = false;
};

class TqcDateEdit : public TqcCustomDateEdit {
public:
  TqcDateEdit(TComponent* AOwner = nullptr, bool AIsInplace = false) : TqcCustomDateEdit(AOwner, AIsInplace) {}
  String ClassName() const override { return "TqcDateEdit"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
  TqcDateEditProperties* Properties() const { return static_cast<TqcDateEditProperties*>(GetActiveProperties()); }
  TqcDateEditProperties* OwnProperties() const {
    return static_cast<TqcDateEditProperties*>(TqcCustomEdit::Properties());
  }
  void SetProperties(TqcDateEditProperties* Value);
};

// Registers the date properties under "DateEdit|Represents an edit control
// with a dropdown calendar".
void qcInitializeCalendar();
void qcFinalizeCalendar();
