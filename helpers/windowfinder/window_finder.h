// CWindowFinder: finds top-level windows of the desktop by title text,
// class name, owning process, number of direct children and the joined text
// of the children; keeps the first 200 found; counts and addresses a
// window's direct children and reads window texts and class names.
//
// Windows, their children and texts come from the platform window layer.
// Texts are GBK. Every text a member
// answers lives in the finder's one buffer until the next text read or the
// finder's end. A finder belongs to one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/windows/windows.h"

class CWindowFinder {
 public:
  using HWND = platform::windows::WindowId;  // 0: no window

  static constexpr int kMaxFound = 200;
  static constexpr int kTextLimit = 256;          // search texts keep 255 bytes
  static constexpr int kTitleLimit = 1024;        // titles compared: 1023 bytes
  static constexpr int kWindowTextLimit = 10240;  // window texts read: 10239 bytes
  static constexpr int kClassTextLimit = 4096;

  struct SearchRecord {
    char title[kTextLimit];
    int minChildren;  // -1: no limit
    int maxChildren;  // -1: no limit
    uint8_t caseSensitive;
    uint8_t exactTitle;
    HWND found[kMaxFound];
    int foundCount;  // every matching window, also beyond 200
    char childText[kTextLimit];
    char className[kTextLimit];
    uint32_t processId;  // 0: any process
  };

  CWindowFinder();
  ~CWindowFinder();
  CWindowFinder(const CWindowFinder&) = delete;
  CWindowFinder& operator=(const CWindowFinder&) = delete;

  // Tests every top-level window (the enumeration is never cut short) and
  // answers how many match; firstWindow (when not null) receives the first
  // one stored, 0 when none. A null title answers 0 at once and leaves
  // firstWindow untouched. Without caseSensitive, title and child text are
  // compared without regard to ASCII case; without exactTitle the window's
  // title need only contain the title. A null or empty childText or
  // className, and a processId of 0, match any window.
  int FindWindows(HWND* firstWindow, const char* title, int minChildren, int maxChildren, bool caseSensitive,
                  bool exactTitle, const char* childText, const char* className, uint32_t processId);
  // The index-th stored window of the last search; 0 outside 0..stored-1.
  HWND GetFoundWindow(int index) const;

  int CountChildWindows(HWND window);
  // The index-th direct child in the system's order; 0 for a negative or
  // too large index.
  HWND GetChildWindow(HWND window, int index);

  // The window text, or when that is empty the text the window answers to
  // a text request; "" for no window.
  const char* ReadWindowText(HWND window);
  const char* GetClassText(HWND window);
  // The texts of all direct children, in order, joined without separators.
  char* GetChildrenText(HWND window);

  // Replace the text buffer by a copy of length bytes (plus a zero); null
  // text or length <= 0 keeps no buffer and answers null.
  char* KeepText(const char* text, int length);
  // A copy of the text with its terminator.
  char* KeepText(const char* text);

  const SearchRecord& search() const { return search_; }

 private:
  bool Matches(const platform::windows::WindowInfo& window);

  SearchRecord search_;
  std::unique_ptr<char[]> text_;
};
