/*
 * Reads a PSD's bytes from memory or a file, refusing ranges past the end or longer than kMaxRead.
 * The file source answers small reads from one window, refilled at the requested offset on a miss.
 * Its size is taken once, in Open, and bounds later reads.
 */
#include "platform/automation/photoshop_psd_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::automation::photoshop {

bool PsdMemorySource::Read(uint64_t offset, size_t n, std::string& out) {
  out.clear();
  // offset is checked first, or the subtraction could wrap.
  if (n > kMaxRead || offset > bytes_.size() || n > bytes_.size() - offset) return false;
  out.assign(bytes_.substr(static_cast<size_t>(offset), n));
  return true;
}

bool PsdFileSource::Open(std::string_view path) {
  if (!file_.Open(path, fs::kAccessRead, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting)) return false;
  const int64_t size = file_.Size();
  if (size < 0) return false;
  size_ = static_cast<uint64_t>(size);
  window_.clear();
  return true;
}

bool PsdFileSource::ReadAt(uint64_t offset, char* data, size_t n) {
  if (file_.Seek(static_cast<int64_t>(offset), 0) < 0) return false;
  size_t done = 0;
  while (done < n) {
    const int64_t got = file_.Read(data + done, n - done);
    // A short read loops again; 0 means the file ended early, as when it shrank after Open.
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool PsdFileSource::Read(uint64_t offset, size_t n, std::string& out) {
  out.clear();
  if (n > kMaxRead || offset > size_ || n > size_ - offset) return false;
  if (n > kWindow) {
    out.resize(n);
    if (!ReadAt(offset, out.data(), n)) {
      out.clear();
      return false;
    }
    return true;
  }
  if (offset < windowStart_ || offset + n > windowStart_ + window_.size()) {
    // With 100 bytes left the window is 100 bytes, still at least n.
    window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindow, size_ - offset)));
    windowStart_ = offset;
    if (!ReadAt(offset, window_.data(), window_.size())) {
      // A half-filled window must not answer later reads.
      window_.clear();
      return false;
    }
  }
  out.assign(window_, static_cast<size_t>(offset - windowStart_), n);
  return true;
}

uint64_t PsdFileSource::DataFrom(uint64_t offset) {
  if (offset >= size_) return size_;
  const off_t data = lseek(file_.fd(), static_cast<off_t>(offset), SEEK_DATA);
  // Other errors report data at offset, so the caller reads rather than skips.
  if (data < 0) return errno == ENXIO ? size_ : offset;  // ENXIO: only a hole follows
  return std::min<uint64_t>(static_cast<uint64_t>(data), size_);
}

}  // namespace platform::automation::photoshop
