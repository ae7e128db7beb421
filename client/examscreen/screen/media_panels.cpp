/*
 * Builds and runs the two media dialogs, one for playing and one for recording. Each is
 * constructed with its controls placed, then given its file through a setter, and its first show
 * starts the set-up that hands the file to the hosted control. The play dialog then polls its
 * player until playback begins and reports that once to its owner.
 */
#include "client/examscreen/screen/media_panels.h"

#include <QShowEvent>

#include "platform/fs/path_text.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_text.h"

namespace velmora::examscreen {
namespace {

// Dialogs and controls share these base units, so their template coordinates scale alike.
platform::ui::DialogBaseUnits Units() { return platform::ui::BaseUnitsFor(QStringLiteral("System"), 9); }

QPushButton* BackButton(QDialog* dialog, const QRect& dlu) {
  auto* back = new QPushButton(platform::ui::FromGbk("返回"), dialog);
  back->setObjectName(QString::number(IDC_PANEL_BACK));
  platform::ui::PlaceInDialogUnits(back, dlu, Units());
  QObject::connect(back, &QPushButton::clicked, dialog, &QDialog::accept);
  return back;
}

}  // namespace

// A path without a separator is shown whole. For "D:\a\b.wav", 2 and 3 the text names b.wav, play
// 2 and limit 3.
std::string PlayInfoText(const std::string& path, int playNumber, int playLimit) {
  const size_t slash = platform::fs::LastSeparator(path);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string text = "播放文件：" + name + "....当前播放：" + std::to_string(playNumber) + "次....限定播放：";
  return text + (playLimit == 0 ? std::string("不限") : std::to_string(playLimit) + "次");
}

CPlayPanelDlg::CPlayPanelDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("PLAY"));
  platform::ui::SizeInDialogUnits(this, 268, 229, Units());
  player_.Create(platform::ui::DluToPixels(QRect(7, 7, 254, 180), Units()), this, IDC_PANEL_PLAYER);
  info_ = new QLabel(this);
  info_->setObjectName(QString::number(IDC_PANEL_PLAY_INFO));
  platform::ui::PlaceInDialogUnits(info_, QRect(7, 192, 254, 12), Units());
  back_ = BackButton(this, QRect(211, 208, 50, 14));
  startPoll_ = platform::ui::MakeWindowTimer([this] { PollStart(); });
}

// These values are just stored; they reach the label and player in OnInitDialog, so set them
// before the first show.
void CPlayPanelDlg::SetPlayInfo(bool plainFile, const std::string& path, int playLimit, int playNumber) {
  plainFile_ = plainFile;
  path_ = path;
  playLimit_ = playLimit;
  playNumber_ = playNumber;
}

void CPlayPanelDlg::OnInitDialog() {
  // Set first, so that a show after a direct call doesn't initialise the panel again.
  opened_ = true;
  setWindowTitle(QStringLiteral("HLVM_PLAY"));
  info_->setText(platform::ui::FromGbk(PlayInfoText(path_, playNumber_, playLimit_)));
  player_.SetPlayFlag(false, 0);
  player_.SetFileFlag(plainFile_);
  std::string path = path_;
  player_.ToPlayFileName(path);
  startPoll_->Start(kStartPollMs);
  // Checks at once instead of waiting 100 ms. The timer must already be started: otherwise the
  // Stop in PollStart would come too early and a later tick would report the start twice.
  PollStart();
}

void CPlayPanelDlg::PollStart() {
  // Playing (3) is reached only by media the player could open and decode.
  if (player_.GetMeidaStat() != 3) return;
  // Stopped before the callback, so no further tick repeats the report while the callback runs.
  startPoll_->Stop();
  if (onPlaybackStarted) onPlaybackStarted();
}

void CPlayPanelDlg::showEvent(QShowEvent* event) {
  if (!opened_) OnInitDialog();
  QDialog::showEvent(event);
}

CRecordPanelDlg::CRecordPanelDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("REC"));
  platform::ui::SizeInDialogUnits(this, 203, 60, Units());
  recorder_.Create(platform::ui::DluToPixels(QRect(7, 7, 189, 28), Units()), this, IDC_PANEL_RECORDER);
  back_ = BackButton(this, QRect(146, 40, 50, 14));
}

void CRecordPanelDlg::OnInitDialog() {
  opened_ = true;
  setWindowTitle(QStringLiteral("HLVM_REC"));
  // The recorder gets a copy, so fileName_ keeps its value whatever the call does with its
  // argument.
  std::string name = fileName_;
  recorder_.SetRecordFile(name);
}

void CRecordPanelDlg::showEvent(QShowEvent* event) {
  if (!opened_) OnInitDialog();
  QDialog::showEvent(event);
}

}  // namespace velmora::examscreen
