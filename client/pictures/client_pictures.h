// The client's pictures among the program's resources (":/HLJPG/<id>"
// backgrounds, ":/ICON/<id>" button icons), drawn by
// resources/draw_pictures.cpp. A window that paints them calls this first,
// so that the linker keeps them in every program.
#pragma once

namespace client {

void InitClientPictures();

}  // namespace client
