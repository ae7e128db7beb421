// Corvane, the practice shell: one instance per user and system root; its
// main dialog runs until Exit.
//
//   Corvane [--practice <group> <paper number>]
//
// --practice chooses a group by name and its n-th paper (from 1), starts
// the practice at once as the Start button does, prints how it ended and
// ends with 0 when Velmora ran and ended by itself, 1 otherwise (also when
// a signal ended it); the unattended demo uses it.
#include <QApplication>
#include <QComboBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/desktop/input_method.h"
#include "platform/desktop/special_folders.h"
#include "platform/desktop/taskbar_defaults.h"
#include "platform/module/module.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_message_sink.h"
#include "platform/qt/qt_text.h"
#include "shell/corvane/corvane_dlg.h"
#include "shell/corvane/velmora_processes.h"

int main(int argc, char** argv) {
  if (corvane::AnotherShellRuns()) return 0;
  // The input method a person types Chinese with, in the shell's windows
  // and in the Velmora it starts (which finds it on the bus it inherits):
  // found or started before Qt picks its input context, ended after the
  // windows.
  const std::unique_ptr<platform::desktop::InputMethodSession> inputMethod =
      platform::desktop::OpenProgramInputMethod("Corvane");
  QApplication app(argc, argv);
  platform::ui::InstallQtUi();
  platform::ui::InstallChineseFonts();
  // A practice's desktop and Start-menu items look where the person works.
  platform::desktop::InstallSpecialFolders();
  platform::desktop::InstallTaskbarDefaults();
  // The skin library changes the look of the windows when it is there; the
  // shell calls nothing in it.
  platform::module::Library skin("Skin.dll");

  corvane::CHLVelmoraDlg dialog;
  if (!dialog.OnInitDialog()) return 0;
  if (argc == 4 && std::string(argv[1]) == "--practice") {
    const int group = dialog.groups()->findText(QString::fromUtf8(argv[2]));
    const int paper = std::atoi(argv[3]) - 1;
    if (group < 0) {
      std::fprintf(stderr, "Corvane: no paper group %s\n", argv[2]);
      return 1;
    }
    dialog.show();
    dialog.groups()->setCurrentIndex(group);
    dialog.OnGroupChanged();
    dialog.papers()->setCurrentIndex(paper);
    dialog.OnPaperChanged();
    const corvane::StartResult result = dialog.OnStart();
    if (result.outcome != corvane::StartOutcome::kPracticeEnded) {
      std::printf("Corvane: the practice did not start (outcome %d)\n", static_cast<int>(result.outcome));
      return 1;
    }
    if (result.endSignal != 0) {
      // Killed, or crashed: no practice result, whatever the code's byte.
      const char* name = sigabbrev_np(result.endSignal);
      std::printf("Corvane: exam folder %s unpacked and backed up; Velmora was ended by the signal SIG%s (%d, %s)\n",
                  platform::ui::FromGbk(dialog.launch().examFolder).toStdString().c_str(), name ? name : "?",
                  result.endSignal, strsignal(result.endSignal));
      return 1;
    }
    // Velmora ends a marked practice with 300000 + 100 × the total as its
    // result; a process's exit code keeps only that number's low byte.
    std::printf("Corvane: exam folder %s unpacked and backed up; Velmora ran and ended with exit code %d "
                "(the low byte of its practice result 300000 + 100 x total marks, so not the marks themselves: "
                "the total is the one the result above shows)\n",
                platform::ui::FromGbk(dialog.launch().examFolder).toStdString().c_str(), result.exitCode.value_or(-1));
    return 0;
  }
  // Not exec(): the dialog hides while a practice or the environment check
  // runs, and hiding would end a modal loop and with it the shell.
  app.setQuitOnLastWindowClosed(false);
  QObject::connect(&dialog, &QDialog::finished, &app, &QCoreApplication::quit);
  dialog.show();
  app.exec();
  return 0;
}
