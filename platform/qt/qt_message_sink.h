// The Qt side of the ui layer: message boxes and modal jobs in real windows.
//
// Boxes are always made and shown on the UI thread (the thread of the
// QApplication). A box asked from another thread is handed to the UI
// thread; when it has one button its answer is known, so the asking thread
// goes on at once, else it waits for the answer. A box asked on the UI
// thread runs modally there.
//
// The modal host shows a small window with a progress bar and a text line
// while the job runs; the job runs on a worker thread when asked on the UI
// thread (so that the window stays alive), else on the asking thread. A job
// that comes with its look gets that window instead (modal_dialog.h).
#pragma once

#include <QMessageBox>

#include <functional>

#include "platform/ui/ui.h"

namespace platform::ui {

class QtMessageSink : public MessageSink {
 public:
  int Show(std::string_view text, std::string_view title, uint32_t flags) override;
  // Called on the UI thread with each box as it is shown (tests, logs).
  void SetShownHook(std::function<void(QMessageBox*)> hook) { hook_ = std::move(hook); }

 private:
  std::function<void(QMessageBox*)> hook_;
};

class QtModalHost : public ModalHost {
 public:
  int Run(std::string_view title, const ModalJob& job) override;
  int RunDialog(const ModalDialog& dialog, const ModalJob& job) override;  // modal_dialog.cpp
};

// Installs both for the process (programs with a window call this once
// after creating the QApplication); Uninstall restores the headless ones.
void InstallQtUi();
void UninstallQtUi();

// The answer (IDOK, IDYES, …) a box's button stands for; 0 for none.
int AnswerOfButton(const QAbstractButton* button);

}  // namespace platform::ui
