#include "graders/webpage/drassik/picture_size.h"

#include <QImageReader>
#include <QSize>
#include <QString>
#include <mutex>

#include "platform/automation/internet_explorer_server.h"
#include "platform/fs/fs.h"

namespace drassik {

std::optional<std::pair<int32_t, int32_t>> PictureFileSize(const std::string& path) {
  std::optional<std::filesystem::path> native = platform::fs::ToNative(path);
  if (!native || !platform::fs::Exists(path)) return std::nullopt;
  QImageReader reader(QString::fromStdString(native->string()));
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
