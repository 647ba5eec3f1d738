// Format settings of a few locales, set through FormatSettings() by the tests.
#pragma once

#include "SysUtils.h"

inline TFormatSettings TestLocale(const String& name) {
  TFormatSettings fs;  // en-US
  fs.FirstDayOfWeek = 6;
  if (name == "en-US") return fs;
  if (name == "de-DE") {
    fs.ShortDateFormat = "dd.MM.yyyy";
    fs.DateSeparator = '.';
    fs.LongTimeFormat = "HH:mm:ss";
    fs.ShortTimeFormat = "HH:mm";
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    fs.CurrencyString = "€";
    fs.CurrencyFormat = 3;
    fs.FirstDayOfWeek = 0;
    const char* s[12] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    const char* l[12] = {"Januar", "Februar", "März", "April", "Mai", "Juni",
                         "Juli", "August", "September", "Oktober", "November", "Dezember"};
    for (int i = 0; i < 12; ++i) { fs.ShortMonthNames[i] = s[i]; fs.LongMonthNames[i] = l[i]; }
  } else if (name == "nl-NL") {
    fs.ShortDateFormat = "d-M-yyyy";
    fs.DateSeparator = '-';
    fs.LongTimeFormat = "HH:mm:ss";
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    fs.CurrencyString = "€";
    fs.CurrencyFormat = 2;
    fs.FirstDayOfWeek = 0;
    const char* s[12] = {"jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"};
    for (int i = 0; i < 12; ++i) fs.ShortMonthNames[i] = s[i];
  } else if (name == "fr-FR") {
    fs.ShortDateFormat = "dd/MM/yyyy";
    fs.LongTimeFormat = "HH:mm:ss";
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = ' ';
    fs.CurrencyString = "€";
    fs.CurrencyFormat = 3;
    fs.FirstDayOfWeek = 0;
    const char* s[12] = {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."};
    for (int i = 0; i < 12; ++i) fs.ShortMonthNames[i] = s[i];
  } else if (name == "ja-JP") {
    fs.ShortDateFormat = "yyyy/MM/dd";
    fs.LongTimeFormat = "H:mm:ss";
    fs.CurrencyString = "¥";
    fs.CurrencyFormat = 0;
    fs.CurrencyDecimals = 0;
    for (int i = 0; i < 12; ++i) fs.ShortMonthNames[i] = IntToStr(i + 1) + "月";
  }
  return fs;
}
