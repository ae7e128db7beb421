// The exam screen's companion panels, its gap fill and the browser and
// image-editor preparation of the paper's questions.
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/gap_fill.h"
#include "client/examscreen/screen/media_panels.h"
#include "platform/fs/fs.h"

namespace velmora::examscreen {
namespace {

std::string Field(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// A section text with its marker put in front when it lacks one.
std::string WithMarker(const std::string& text, const char* marker) {
  return text.compare(0, 5, marker) == 0 ? text : std::string(marker) + "\r\n" + text;
}

}  // namespace

void CExamScreenDlg::CreateWorkPanel() {
  if (workPanel_) return;
  workPanel_ = new CQuestionWorkPanel(this);
  workPanel_->hide();
  workPanel_->SetGapMode(practice_);
  workPanel_->messageBox = [this](const std::string& text, int mode, int seconds) {
    return ShowMessage(text, mode, seconds);
  };
}

bool CExamScreenDlg::FillGapText(const std::string& rtf) {
  return practice_ && velmora::examscreen::FillGapText(editor_, rtf);
}

void CExamScreenDlg::PlayInPanel(bool plainFile, const std::string& path, int limit, int count,
                                 const std::function<void()>& started) {
  CPlayPanelDlg panel(this);
  panel.SetPlayInfo(plainFile, path, limit, count);
  panel.onPlaybackStarted = started;
  panel.exec();
}

void CExamScreenDlg::RecordInPanel(const std::string& path) {
  CRecordPanelDlg panel(this);
  panel.SetFileName(path);
  panel.exec();
}

void CExamScreenDlg::SaveOwnFavorites() {
  if (ownFavoritesSaved_) return;
  ownFavoritesSaved_ = true;
  const std::string paper = Field(settings_.PaperFolder, sizeof settings_.PaperFolder);
  // A resumed paper's backup is the one its first opening made: the
  // favourites now on the PC may be the interrupted question's.
  if (resume_ && platform::fs::Exists(JoinFolder(paper, kFavoritesBackupName))) return;
  questionEnv_.RestoreFavorites(paper);
  questionEnv_.BackupFavorites(paper);
}

void CExamScreenDlg::PrepareBrowser() {
  SaveOwnFavorites();
  questionEnv_.ClearFavorites();
  questionEnv_.ClearCookies();
  questionEnv_.ClearBrowsingHistory();
  questionEnv_.ClearInternetCache();
}

bool CExamScreenDlg::PrepareWebQuestion(const ExamQuestionItem& item, const std::string& sectionP) {
  const std::string paper = Field(settings_.PaperFolder, sizeof settings_.PaperFolder);
  const std::string folder = Field(item.folderName, sizeof item.folderName);
  questionEnv_.SetHasBrowserQuestion(true);
  // The question list prepares its web questions before the opening
  // prepares the browser: the PC's own favourites are saved before the
  // first question's replace them (in every mode), or the backup would
  // hold the paper's.
  SaveOwnFavorites();
  const bool favorites = questionEnv_.InitFavorites(sectionP, folder, paper);
  questionEnv_.IESettings().ApplySection(WithMarker(sectionP, "&&P&&"), "");
  questionEnv_.IESettings().ApplyFile("", JoinFolder(JoinFolder(paper, folder), kQuestionFavoritesName));
  return favorites;
}

bool CExamScreenDlg::SaveWebQuestion(const ExamQuestionItem& item, const std::string& sectionD) {
  const std::string paper = Field(settings_.PaperFolder, sizeof settings_.PaperFolder);
  const std::string folder = Field(item.folderName, sizeof item.folderName);
  // The favourites make the file anew, the settings follow them: the file
  // holds the last visit only. Without the favourites the previous visit's
  // file stays whole rather than gaining a second set of settings.
  if (!questionEnv_.SaveQuestionFavorites(folder, paper)) return false;
  return questionEnv_.IESettings().BackupSettings(WithMarker(sectionD, "&&D&&"),
                                                  JoinFolder(JoinFolder(paper, folder), kQuestionFavoritesName));
}

bool CExamScreenDlg::PrepareImageEditorQuestion(const ExamQuestionItem& item, const std::string& sectionP) {
  return questionEnv_.SetupPhotoshopPrefs(Field(settings_.PaperFolder, sizeof settings_.PaperFolder),
                                          Field(item.folderName, sizeof item.folderName), sectionP,
                                          platform::fs::FromNative(platform::fs::ProgramFolder()));
}

void CExamScreenDlg::CloseCompanions() {
  if (endAnswerEntry) endAnswerEntry();
  if (workPanel_) {
    workPanel_->CloseAndNotifyParent(0);
    workPanel_ = nullptr;
  }
  questionEnv_.ClearFavorites();
  questionEnv_.RestoreFavorites(Field(settings_.PaperFolder, sizeof settings_.PaperFolder));
}

}  // namespace velmora::examscreen
