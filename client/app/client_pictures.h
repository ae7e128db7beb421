// The client's pictures (background HLJPG 318, button icons 264-266 and
// 298-300) among the program's resources. A dialog that paints them calls
// this first, so that the linker keeps them in every program.
#pragma once

namespace client {

void InitClientPictures();

}  // namespace client
