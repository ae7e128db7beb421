// The play panel (template 331, "PLAY") and the record panel (template 333,
// "REC"): modal dialogs that the exam screen opens for a question's media
// file and for its recording. The play panel hosts the media player
// (Sambric) and shows the play counts; the record panel hosts the outside
// recording control, which gets the recording's file name through its
// dispatch method 1. Button 1103 "返回" ends either with OK. The play panel
// tells its owner once the player has started the media (a missing or
// damaged file never starts).
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>

#include "client/examscreen/controls/hl_recode_wav.h"
#include "client/examscreen/controls/sambric.h"
#include "platform/qt/window_timer.h"

namespace velmora::examscreen {

enum : int { IDC_PANEL_PLAYER = 1101, IDC_PANEL_RECORDER = 1105, IDC_PANEL_BACK = 1103, IDC_PANEL_PLAY_INFO = 1107 };

// "播放文件：" name "....当前播放：" n "次....限定播放：" limit "次" (or "不限"
// for limit 0); the name is the part of the path after its last "\".
std::string PlayInfoText(const std::string& path, int playNumber, int playLimit);

class CPlayPanelDlg : public QDialog {
 public:
  // How often the panel asks the player whether the media plays.
  static constexpr uint32_t kStartPollMs = 100;

  explicit CPlayPanelDlg(QWidget* parent = nullptr);
  // plainFile: the file is not kept in the media container.
  void SetPlayInfo(bool plainFile, const std::string& path, int playLimit, int playNumber);
  // Opens the panel (title, text, player) without running it modally.
  void OnInitDialog();
  CSambric& player() { return player_; }
  QLabel* info() const { return info_; }
  // Called once, when the player reports the media playing.
  std::function<void()> onPlaybackStarted;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void PollStart();

  CSambric player_;
  std::unique_ptr<platform::ui::WindowTimer> startPoll_;
  QLabel* info_;
  QPushButton* back_;
  std::string path_;
  bool plainFile_ = false, opened_ = false;
  int playLimit_ = 0, playNumber_ = 0;
};

class CRecordPanelDlg : public QDialog {
 public:
  explicit CRecordPanelDlg(QWidget* parent = nullptr);
  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  void OnInitDialog();
  CHlRecodeWav& recorder() { return recorder_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  CHlRecodeWav recorder_;
  QPushButton* back_;
  std::string fileName_;
  bool opened_ = false;
};

}  // namespace velmora::examscreen
