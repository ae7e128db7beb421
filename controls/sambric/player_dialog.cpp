/*
 * Runs the player panel: a file given to LoadFile is decoded first if it is a container, then
 * played through the backend, at once or when Play is pressed. Both ways go through StartPlaying,
 * which starts the timer; each tick of OnTimer shows the times and, when the backend reports
 * stopped, calls StopPlayer and readies the buttons. settings_taken_ holds volume changes back
 * until the first play. The player is stopped before a decoded copy is deleted.
 */
#include "controls/sambric/player_dialog.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include <cstdlib>
#include <system_error>

#include "platform/fs/fs.h"

namespace sambric {
namespace {

constexpr char kIdleTime[] = "00:00--00:00";

// The panel's background: a small tile of soft blue with a lighter band,
// drawn once (the tile is what the dialog repeats over its area).
QImage BackgroundTile() {
  QImage tile(16, 16, QImage::Format_RGB32);
  for (int y = 0; y < tile.height(); ++y)
    for (int x = 0; x < tile.width(); ++x) {
      // The band lies where x + y is 0, 1, 16 or 17, so it runs on unbroken from tile to tile.
      const int shade = (x + y) % 16 < 2 ? 12 : 0;
      tile.setPixel(x, y, qRgb(0xD4 + shade, 0xE0 + shade, 0xEE + shade / 2));
    }
  return tile;
}

// A private folder for decoded copies in the user's temporary folder.
std::filesystem::path MakeCopyFolder() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "velmora-media-XXXXXX").string();
  // mkdtemp replaces the X's in place with a unique ending and creates the folder for its owner
  // alone; an empty path reports failure.
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace

std::string DecodedCopyName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // A dot in a folder name does not count: in D:\a.b\clip the dot is at 4 and the name starts at
  // 7, so the result is "temp".
  if (dot == std::string::npos || dot < name) return "temp";
  return "temp" + path.substr(dot);
}

CPlayerDialog::CPlayerDialog(QWidget* parent)
    : QWidget(parent), backend_(MakeMediaBackend()), timer_(platform::ui::MakeWindowTimer([this] { OnTimer(); })) {
  resize(kWidth, kHeight);
  background_ = BackgroundTile();

  player_ = new QFrame(this);
  player_->setObjectName("player");
  player_->setFrameShape(QFrame::Panel);
  player_->setFrameShadow(QFrame::Sunken);
  player_->setAutoFillBackground(true);
  QPalette dark = player_->palette();
  dark.setColor(QPalette::Window, Qt::black);
  player_->setPalette(dark);
  player_->setGeometry(10, 10, 300, 44);
  backend_->SetVideoWindow([this] { return static_cast<uintptr_t>(player_->winId()); });

  play_ = new QPushButton(QStringLiteral("播放"), this);
  play_->setObjectName("play");
  play_->setGeometry(10, 62, 64, 24);
  stop_ = new QPushButton(QStringLiteral("停止"), this);
  stop_->setObjectName("stop");
  stop_->setGeometry(80, 62, 64, 24);
  volume_ = new QSlider(Qt::Horizontal, this);
  volume_->setObjectName("volume");
  volume_->setRange(0, 100);
  volume_->setGeometry(160, 62, 150, 24);
  volume_->installEventFilter(this);
  time_ = new QLabel(this);
  time_->setObjectName("time");
  time_->setGeometry(10, 88, 200, 20);

  connect(play_, &QPushButton::clicked, this, [this] { OnPlay(); });
  connect(stop_, &QPushButton::clicked, this, [this] { OnStop(); });
  // A moved trackbar redraws; a hidden one does not, so its value counts too.
  connect(volume_, &QSlider::valueChanged, this, [this](int value) {
    if (settings_taken_) backend_->SetVolume(value);
  });

  ReadyButtons(play_flag_);
  ShowIdleTime();
}

CPlayerDialog::~CPlayerDialog() {
  // The trackbar is deleted by the base class destructor, after backend_ is gone, so the filter
  // that uses backend_ comes off first.
  volume_->removeEventFilter(this);
  StopPlayer();
  RemoveCopy();
  if (!copy_folder_.empty()) {
    std::error_code ignored;
    // This removes a folder only when it is empty, hence RemoveCopy before it.
    std::filesystem::remove(copy_folder_, ignored);
  }
}

void CPlayerDialog::SetPlayFlag(bool flag, int16_t times) {
  play_flag_ = flag;
  // A count of 0 or less becomes 1000 plays; with the flag off the old count stays.
  if (flag) plays_left_ = times > 0 ? times : int16_t{1000};
  ReadyButtons(flag);
}

void CPlayerDialog::LoadFile(const std::string& path) {
  file_to_play_ = path;
  if (!file_flag_) DecodeForPlaying(path);
  // Passing false keeps this play out of the count and leaves the buttons alone.
  if (!play_flag_ && !file_to_play_.empty()) StartPlaying(false);
}

void CPlayerDialog::DecodeForPlaying(const std::string& path) {
  // A copy of an earlier file goes first: the player may hold it.
  if (decoded_) {
    StopPlayer();
    RemoveCopy();
  }
  if (copy_folder_.empty()) copy_folder_ = MakeCopyFolder();
  if (copy_folder_.empty()) return;
  const std::filesystem::path copy = copy_folder_ / DecodedCopyName(path);
  if (container_.Read(path, platform::fs::FromNative(copy))) {
    copy_ = copy;
    file_to_play_ = platform::fs::FromNative(copy);
    decoded_ = true;
  } else {
    // Whatever part of a copy was written is no use to anyone.
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
  }
}

void CPlayerDialog::StartPlaying(bool afterPlay) {
  const std::optional<std::filesystem::path> native = platform::fs::ToNative(file_to_play_);
  // A path without a native form becomes "", which unloads the backend.
  backend_->SetUrl(native ? native->string() : std::string());
  backend_->Play();
  timer_->Start(afterPlay ? kTimerAfterPlayMs : kTimerAfterLoadMs);
  // Must precede setValue below, whose valueChanged handler does nothing until this is set.
  settings_taken_ = true;
  // A trackbar at 0 takes over the backend's volume instead of setting it.
  if (volume_->value() != 0) {
    backend_->SetVolume(volume_->value());
  } else {
    volume_->setValue(backend_->Volume());
    volume_->repaint();
  }
  if (!afterPlay) return;
  const int16_t before = plays_left_;
  plays_left_ = static_cast<int16_t>(before - 1);
  // With two plays allowed, the first press goes from 2 to 1 and enables Stop; the second goes
  // from 1 to 0 and hides both buttons.
  if (before == 1) {
    play_->hide();
    stop_->hide();
  } else {
    play_->setEnabled(false);
    stop_->setEnabled(true);
  }
}

void CPlayerDialog::OnPlay() { StartPlaying(true); }

void CPlayerDialog::StopPlayer() {
  backend_->Stop();
  backend_->Close();
  timer_->Stop();
}

void CPlayerDialog::OnStop() {
  StopPlayer();
  // With the count used up, the buttons stay hidden after the stop.
  ReadyButtons(plays_left_ != 0);
  ShowIdleTime();
}

void CPlayerDialog::ReadyButtons(bool playable) {
  if (playable) {
    play_->setEnabled(true);
    stop_->setEnabled(false);
  } else {
    play_->hide();
    stop_->hide();
  }
}

void CPlayerDialog::OnTimer() {
  std::string duration = backend_->DurationString();
  std::string position = backend_->CurrentPositionString();
  if (duration.empty()) duration = "00:00";
  if (position.empty()) position = "00:00";
  time_->setText(QString::fromStdString(duration + "--" + position));
  // A play still on its way reports transitioning, not stopped, so a slow start does not end here.
  if (backend_->PlayState() == kPlayStateStopped) {
    StopPlayer();
    // Hidden buttons stay hidden.
    ReadyButtons(true);
    ShowIdleTime();
  }
}

void CPlayerDialog::ShowIdleTime() { time_->setText(kIdleTime); }

void CPlayerDialog::RemoveCopy() {
  if (copy_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(copy_, ignored);
  // An empty copy_ makes a second call do nothing, so the destructor may call this whether or not
  // a copy exists.
  copy_.clear();
  decoded_ = false;
}

void CPlayerDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawTiledPixmap(rect(), QPixmap::fromImage(background_));
}

bool CPlayerDialog::eventFilter(QObject* watched, QEvent* event) {
  // The trackbar's position is the volume whenever it draws itself.
  if (watched == volume_ && event->type() == QEvent::Paint && settings_taken_) backend_->SetVolume(volume_->value());
  // The paint event is only observed; handing it on lets the trackbar still draw itself.
  return QWidget::eventFilter(watched, event);
}

}  // namespace sambric
