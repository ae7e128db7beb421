#include "client/pictures/client_pictures.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitPictures() { Q_INIT_RESOURCE(client_pictures); }

namespace client {

void InitClientPictures() {
  static const bool done = (InitPictures(), true);
  (void)done;
}

}  // namespace client
