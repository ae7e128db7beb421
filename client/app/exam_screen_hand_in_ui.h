// Connects the exam screen's hand-in to the client's own pieces: the key
// lock (CTamsorLL), the review-password dialog 393, the finish picture 315,
// the score dialog 377 and the station's address. The main dialog calls it
// for the exam screen it creates.
#pragma once

namespace velmora::examscreen {
class CExamScreenDlg;
}

namespace client {

void ConnectHandInUi(velmora::examscreen::CExamScreenDlg& screen);

}  // namespace client
