#include "platform/automation/photoshop_psd_source.h"

namespace platform::automation::photoshop {

bool PsdMemorySource::Read(uint64_t offset, size_t n, std::string& out) {
  out.clear();
  if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
  out.assign(bytes_.substr(static_cast<size_t>(offset), n));
  return true;
}

bool PsdFileSource::Open(std::string_view path) {
  if (!file_.Open(path, fs::kAccessRead, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting)) return false;
  const int64_t size = file_.Size();
  if (size < 0) return false;
  size_ = static_cast<uint64_t>(size);
  return true;
}

bool PsdFileSource::Read(uint64_t offset, size_t n, std::string& out) {
  out.clear();
  if (offset > size_ || n > size_ - offset) return false;
  if (file_.Seek(static_cast<int64_t>(offset), 0) < 0) return false;
  out.resize(n);
  size_t done = 0;
  while (done < n) {
    const int64_t got = file_.Read(out.data() + done, n - done);
    if (got <= 0) {
      out.clear();
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace platform::automation::photoshop
