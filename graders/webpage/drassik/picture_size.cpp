#include "graders/webpage/drassik/picture_size.h"

#include <QFile>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <mutex>

#include "platform/automation/internet_explorer_server.h"
#include "platform/fs/fs.h"

namespace drassik {

std::optional<std::pair<int32_t, int32_t>> PictureFileSize(const std::string& path) {
  // The reader gets the file the layer opened: never one reached through a
  // link in the answer folder, never a pipe.
  platform::fs::File file;
  if (!file.Open(path, platform::fs::kAccessRead, platform::fs::kShareRead | platform::fs::kShareWrite,
                 platform::fs::kOpenExisting))
    return std::nullopt;
  QFile device;
  if (!device.open(file.fd(), QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&device);
  reader.setDecideFormatFromContent(true);
  QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  return std::make_pair(static_cast<int32_t>(size.width()), static_cast<int32_t>(size.height()));
}

void InstallPictureSizeReader() {
  static std::once_flag once;
  std::call_once(once, [] { platform::automation::internet_explorer::SetPictureSizeReader(&PictureFileSize); });
}

}  // namespace drassik
