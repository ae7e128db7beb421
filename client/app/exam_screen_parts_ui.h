// Connects the exam screen's parts to each other for the screen the main
// dialog creates: the question start shows the work panel, prepares web
// questions, saves a web question's favourites and settings on the way
// back, opens the answer-entry dialog (343) for the answer-sheet kinds (and
// ends it when the screen closes) and closes the question's applications; the question list asks for the
// program of a kind (start mode '2'); the commands find the started
// window, record in the record panel, prepare a reset web question, show
// the work panel before an attachment opens and hide the finish picture;
// the hand-in knows the work panel and ends the question applications
// after marking. The screen's own tests set these hooks themselves.
#pragma once

namespace velmora::examscreen {
class CExamScreenDlg;
}

namespace client {

void ConnectScreenParts(velmora::examscreen::CExamScreenDlg& screen);

}  // namespace client
