// A person typing Chinese through the desktop's input method (fcitx5 on
// this process's session bus): the keys of the pinyin go through the X
// server (xdotool key, x_input.h) to the window with the focus, once fcitx5
// has the focus of an input context there; typed before, the first keys
// would reach the window before its input context is focused. A person
// clicks into the box before typing, and clicks again when the click did
// not show.
#pragma once

#include <sys/types.h>

#include <QPoint>

#include <functional>
#include <string>

namespace velmora::test {

// What the keys below give: 计算机 in UTF-8.
extern const std::string kPinyinWordUtf8;

// The input context fcitx5 has the focus in ("" when none).
std::string FocusedInputContext();

// Waits (the test bound) until fcitx5 has the focus in a context other than
// `before`; false when none got it.
bool WaitForInputFocus(const std::string& before = "");

// Clicks with the real mouse at where() (asked anew each time) until shown()
// holds, again after a short wait in which it did not, as a person clicks
// again at a button or box that did not answer. False after the test bound.
bool ClickUntil(const std::function<QPoint()>& where, const std::function<bool()>& shown);

// ClickUntil fcitx5 has the focus in a context other than `before` and
// focused() holds (the test's own condition, e.g. the box has the toolkit's
// focus): a person clicks into the box before typing.
bool ClickUntilInputFocus(const std::function<QPoint()>& where, const std::function<bool()>& focused,
                          const std::string& before = "");

// The process that holds fcitx5's name on this process's session bus (0:
// none does).
pid_t InputMethodProcess();

// The parent of a running process; 0 when it has ended (a zombie has).
pid_t RunningParent(pid_t pid);

// WaitForInputFocus, then presses j i s u a n j i space at a person's pace; false
// when no context got the focus or xdotool failed.
bool TypePinyinWord(const std::string& before = "");

}  // namespace velmora::test
