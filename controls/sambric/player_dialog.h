// CPlayerDialog: the player panel inside the Sambric control: the player
// area, Play ("播放") and Stop ("停止"), the volume trackbar and the time
// text "duration--position".
//
// A container (file flag 0) is decoded into a copy in a private temporary
// folder of this dialog (mode 0700, unique name), which is deleted with the
// dialog; a plain file is played where it is and never deleted. The play
// limit counts presses of Play; with the play flag off the buttons are
// hidden and a file plays as soon as it is given. Timer 1 (100 ms after
// Play, 400 ms after a load) shows the time and notices the end.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "controls/sambric/media_backend.h"
#include "controls/sambric/media_container.h"
#include "platform/qt/window_timer.h"

class QFrame;
class QLabel;
class QPushButton;
class QSlider;

namespace sambric {

class CPlayerDialog : public QWidget {
 public:
  // The size of the dialog's layout, in pixels.
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 112;
  static constexpr uint32_t kTimerAfterLoadMs = 400;
  static constexpr uint32_t kTimerAfterPlayMs = 100;

  explicit CPlayerDialog(QWidget* parent);
  ~CPlayerDialog() override;

  void SetPlayFlag(bool flag, int16_t times);
  void SetFileFlag(bool flag) { file_flag_ = flag; }
  // Takes the file (a path text of the file layer) and, with the play
  // flag off, starts playing it.
  void LoadFile(const std::string& path);
  int PlayState() { return backend_->PlayState(); }

  // The buttons' handlers and timer 1, as the widgets call them.
  void OnPlay();
  void OnStop();
  void OnTimer();

  const std::string& fileToPlay() const { return file_to_play_; }
  bool decoded() const { return decoded_; }
  int16_t playsLeft() const { return plays_left_; }
  bool timerRunning() const { return timer_->active(); }
  // The native path of the decoded copy ("" when none was made).
  const std::filesystem::path& copyPath() const { return copy_; }
  MediaBackend& backend() { return *backend_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DecodeForPlaying(const std::string& path);
  void StartPlaying(bool afterPlay);
  void StopPlayer();
  void ShowIdleTime();
  // Play enabled and Stop disabled, or, when no play is possible, both hidden.
  void ReadyButtons(bool playable);
  void RemoveCopy();

  std::unique_ptr<MediaBackend> backend_;
  std::unique_ptr<platform::ui::WindowTimer> timer_;
  QFrame* player_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* stop_ = nullptr;
  QSlider* volume_ = nullptr;
  QLabel* time_ = nullptr;
  QImage background_;

  CMediaContainer container_;
  std::string file_to_play_;
  bool decoded_ = false;
  bool play_flag_ = true;
  bool file_flag_ = true;
  int16_t plays_left_ = 0;
  // The player's settings are at hand once a play has started.
  bool settings_taken_ = false;
  std::filesystem::path copy_folder_;
  std::filesystem::path copy_;
};

// The name of the decoded copy: "temp" and the extension of the file name
// in path (from its last "."; none when the name has no ".").
std::string DecodedCopyName(const std::string& path);

}  // namespace sambric
