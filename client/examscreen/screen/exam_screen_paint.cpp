// The exam screen's painting: its background picture over the whole client
// area. The photo box 1044 paints the candidate's photo itself.
#include <QPainter>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/widgets/hl_pic_show.h"
#include "client/pictures/client_pictures.h"

namespace velmora::examscreen {

int CExamScreenDlg::BackgroundPicture(const EnvRuleInfo& settings) {
  const char kind = settings.TestSets[22];
  return kind == '3' || kind == '4' ? 302 : 357;
}

bool CExamScreenDlg::PaintResourcePicture(QPainter* dc, int picture) {
  ::client::InitClientPictures();
  return ::examscreen::CHLPicShow::ShowPicture(dc, picture, rect(), "HLJPG");
}

void CExamScreenDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintResourcePicture(&painter, BackgroundPicture(settings_));
}

}  // namespace velmora::examscreen
