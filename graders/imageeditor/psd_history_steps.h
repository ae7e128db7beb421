// The image editor's history record (P_R.txt) as lists of steps.
//
// The record is the editor's plain log: lines "文件 NAME 已打开" and
// "文件 NAME 已关闭" (with the editor's starts "Photoshop 已启动" and exits
// "Photoshop 退出"), each operation a title line with one TAB, and under it
// lines with two or more TABs: its settings, and what the candidate did
// next that is no operation of its own: a layer selection ("选择 图层 “x”"),
// a save ("存储"), a history-state selection ("选择 上一个 历史记录状态").
// Undo and redo are title lines ("还原", "重做"). Lines end with CR LF.
#pragma once

#include <string>
#include <string_view>

#include "graders/imageeditor/psd_step_list.h"

namespace lumbrel {

// True when the text holds no "还原", or when "重做" follows the first
// "还原" that ends a line (anywhere when no "还原" ends a line).
bool IsUndoRedone(std::string_view text);

// Cuts the record into the sessions of openedFileName (from its open line
// to its close line, a restart, or the opening of another ".psd"
// document), one node per session with the session's text. The opening
// lines met inside a session rename openedFileName (and so the file whose
// later sessions are cut). A session closed with "存储:是" after its close
// line gets "\r\n存储:是" appended.
void SplitFileSessions(std::string_view record, CPsdStepList& list, std::string& openedFileName);

// The steps of one session (title lines: exactly one leading TAB, the
// session's first line excepted).
void SplitSteps(std::string_view sessionText, CPsdStepList& list);

// Appends the steps of a session that are in effect at its end, in order:
// undone steps, and steps abandoned by a history-state or snapshot
// selection, leave; layer selections and saves made with such a selection
// stay. A first node holds the text before the first remaining step when a
// layer was selected there.
void ReplayHistory(std::string_view sessionText, CPsdStepList& list);

// Appends the steps up to the last one that saved (its text holds "存储"
// once "已存储" and "存储:否" are removed); nothing when none saved.
void KeepStepsUntilLastSave(const CPsdStepList& steps, CPsdStepList& out);

// Appends the steps done while the layer named layerText was selected, each
// with layerText as its layer: from a step that selects it ("选择 图层
// “name”" or "选择 name") to a step that selects or makes another layer
// ("选择 图层", "选择 背景", "新图层"). A step's own title is its operation,
// done on the layer selected before it; a selection written in its text
// comes after the operation, so a step that leaves the layer keeps only its
// text before the other selection.
void MarkLayerSteps(const CPsdStepList& steps, std::string_view layerText, CPsdStepList& out);

}  // namespace lumbrel
