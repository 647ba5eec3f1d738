// Basic types of the window system: handles, message parameters, points and
// rectangles, and the packing helpers for parameters.
//
// Handles are opaque pointers that the window system numbers itself; they are
// never addresses of objects, so a stale handle can be looked up safely and
// answers "no such window" instead of touching freed memory.
#pragma once

#include <cstdint>
#include <algorithm>

#include "platform/rtl/SysUtils.h"

using UINT = uint32_t;
using BOOL = int;
using BYTE = uint8_t;
using LONG = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;
using TColor = int32_t;

struct HWND__;   using HWND = HWND__*;
struct HDC__;    using HDC = HDC__*;
struct HRGN__;   using HRGN = HRGN__*;
struct HHOOK__;  using HHOOK = HHOOK__*;
struct HCURSOR__; using HCURSOR = HCURSOR__*;
struct HMONITOR__; using HMONITOR = HMONITOR__*;
using HINSTANCE = void*;
using HMENU = void*;
using HGDIOBJ = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

inline Word LOWORD(uintptr_t v) { return Word(v & 0xFFFF); }
inline Word HIWORD(uintptr_t v) { return Word((v >> 16) & 0xFFFF); }
inline int32_t MAKELONG(Word lo, Word hi) { return int32_t(uint32_t(lo) | (uint32_t(hi) << 16)); }
inline LPARAM MAKELPARAM(int lo, int hi) { return LPARAM(MAKELONG(Word(lo), Word(hi))); }
inline WPARAM MAKEWPARAM(int lo, int hi) { return WPARAM(uint32_t(MAKELONG(Word(lo), Word(hi)))); }
inline int GET_X_LPARAM(LPARAM l) { return int16_t(LOWORD(uintptr_t(l))); }
inline int GET_Y_LPARAM(LPARAM l) { return int16_t(HIWORD(uintptr_t(l))); }
inline short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return short(HIWORD(w)); }

struct TPoint {
  int X = 0, Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(int x, int y) : X(x), Y(y) {}
  bool operator==(const TPoint&) const = default;
};
using POINT = TPoint;
inline TPoint Point(int x, int y) { return TPoint(x, y); }

struct TSize {
  int cx = 0, cy = 0;
  bool operator==(const TSize&) const = default;
};

// A rectangle; Right and Bottom are exclusive.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
  bool operator==(const TRect&) const = default;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  TPoint TopLeft() const { return {Left, Top}; }
  TPoint BottomRight() const { return {Right, Bottom}; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
};
using RECT = TRect;
inline TRect Rect(int l, int t, int r, int b) { return TRect(l, t, r, b); }
inline TRect Bounds(int l, int t, int w, int h) { return TRect(l, t, l + w, t + h); }
inline bool PtInRect(const TRect& r, TPoint p) { return r.Contains(p); }
inline bool IsRectEmpty(const TRect& r) { return r.IsEmpty(); }
inline void OffsetRect(TRect& r, int dx, int dy) { r.Left += dx; r.Right += dx; r.Top += dy; r.Bottom += dy; }
inline void InflateRect(TRect& r, int dx, int dy) { r.Left -= dx; r.Right += dx; r.Top -= dy; r.Bottom += dy; }
inline void SetRect(TRect& r, int l, int t, int rr, int b) { r = TRect(l, t, rr, b); }
inline void SetRectEmpty(TRect& r) { r = TRect(); }
inline bool EqualRect(const TRect& a, const TRect& b) { return a == b; }
// Intersection; answers whether it is not empty (an empty result is all zero).
inline bool IntersectRect(TRect& d, const TRect& a, const TRect& b) {
  TRect r(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom));
  if (r.IsEmpty()) { d = TRect(); return false; }
  d = r;
  return true;
}
inline bool UnionRect(TRect& d, const TRect& a, const TRect& b) {
  if (a.IsEmpty()) { d = b; return !b.IsEmpty(); }
  if (b.IsEmpty()) { d = a; return true; }
  d = TRect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom));
  return true;
}
// A point packed as signed 16-bit halves, as mouse messages carry it.
inline LPARAM PointToLParam(TPoint p) { return MAKELPARAM(p.X, p.Y); }
inline TPoint LParamToPoint(LPARAM l) { return {GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }
inline TPoint SmallPointToPoint(LPARAM l) { return LParamToPoint(l); }

// Handles packed into and out of message parameters.
template <class H> inline WPARAM HandleToWParam(H h) { return WPARAM(reinterpret_cast<uintptr_t>(h)); }
template <class H> inline LPARAM HandleToLParam(H h) { return LPARAM(reinterpret_cast<intptr_t>(h)); }
inline HWND WParamToHWnd(WPARAM w) { return reinterpret_cast<HWND>(w); }
inline HWND LParamToHWnd(LPARAM l) { return reinterpret_cast<HWND>(l); }
