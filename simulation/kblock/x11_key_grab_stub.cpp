// The X11 keyboard grab when the library is built without it.
#include "simulation/kblock/x11_key_grab.h"

namespace tamsor {

bool X11GrabWanted() { return false; }
bool UpdateX11Grab() { return false; }
void StopX11Grab() {}

}  // namespace tamsor
