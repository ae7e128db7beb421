/*
 * Codes question media into containers and back, from file to file or in memory. Write fills
 * header_, stores it scrambled and passes the media through CopyBody; Read unscrambles and checks
 * the header, keeps it in header_ and runs the same CopyBody. One routine serves both ways because
 * the body coding is a plain XOR with the header's time text, so the header must be known before
 * the first body byte is coded.
 */
#include "controls/sambric/media_container.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/fs/fs.h"

namespace sambric {
namespace {

// The container key: the same in every writer and reader of containers.
constexpr char kKey[] = "VM3141592";
constexpr size_t kKeySize = 9;
constexpr char kMagic[] = "HL05";

// Its own inverse: 0x4C becomes 0xC4 and a second call gives 0x4C back, so scrambling and
// unscrambling share it.
uint8_t SwapHalves(uint8_t x) { return static_cast<uint8_t>((x << 4) | (x >> 4)); }

// Reads until count bytes arrived or the file ended; -1 on a read error.
int64_t ReadFull(platform::fs::File& file, uint8_t* buffer, size_t count) {
  // One Read may give less than asked. The body needs full pieces, since a short one in mid-file
  // would restart the time key too early.
  size_t got = 0;
  while (got < count) {
    const int64_t n = file.Read(buffer + got, count - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(got);
}

bool WriteAll(platform::fs::File& file, const uint8_t* buffer, size_t count) {
  return file.Write(buffer, count) == static_cast<int64_t>(count);
}

constexpr uint32_t kShareAll = platform::fs::kShareRead | platform::fs::kShareWrite;

// Codes the rest of `from` piece by piece into `to`; false when a read or a
// write fails part-way (the copy ends there).
bool CopyBody(platform::fs::File& from, platform::fs::File& to, const char* time) {
  uint8_t piece[CMediaContainer::kPieceSize];
  for (;;) {
    const int64_t n = ReadFull(from, piece, sizeof piece);
    if (n < 0) return false;
    if (n == 0) return true;
    CMediaContainer::CodePiece(piece, static_cast<size_t>(n), time);
    if (!WriteAll(to, piece, static_cast<size_t>(n))) return false;
    if (static_cast<size_t>(n) < sizeof piece) return true;
  }
}

}  // namespace

std::string CMediaContainer::MakeTimeText(int hour, int minute, int second) {
  char text[32];
  // Modulo 100 holds each non-negative number to two characters, so the text fills exactly
  // kTimeSize: 9, 5, 7 gives " 9 5 7".
  std::snprintf(text, sizeof text, "%2d%2d%2d", hour % 100, minute % 100, second % 100);
  return std::string(text, kTimeSize);
}

std::string CMediaContainer::TimeText() const {
  return std::string(reinterpret_cast<const char*>(header_.data() + kTimeOffset), kTimeSize);
}

void CMediaContainer::ScrambleHeader(const Header& plain, Header& stored) {
  for (size_t i = 0; i < kHeaderSize; ++i)
    stored[i] = SwapHalves(static_cast<uint8_t>(plain[i] ^ static_cast<uint8_t>(kKey[i % kKeySize])));
}

void CMediaContainer::UnscrambleHeader(const Header& stored, Header& plain) {
  // Undoes the two steps in reverse order: halves first, then the key.
  for (size_t i = 0; i < kHeaderSize; ++i)
    plain[i] = static_cast<uint8_t>(SwapHalves(stored[i]) ^ static_cast<uint8_t>(kKey[i % kKeySize]));
}

void CMediaContainer::CodePiece(uint8_t* piece, size_t size, const char* time) {
  // k counts from the start of the piece, so body byte 1024 takes time[0], not time[4] as one
  // unbroken stream would.
  for (size_t k = 0; k < size; ++k) piece[k] ^= static_cast<uint8_t>(time[k % kTimeSize]);
}

bool CMediaContainer::DecodeBytes(std::string_view container, std::string& media) {
  if (container.size() < kHeaderSize) return false;
  Header stored;
  std::memcpy(stored.data(), container.data(), kHeaderSize);
  Header plain;
  UnscrambleHeader(stored, plain);
  // Both refusals come before media is assigned, so a false result leaves the caller's string as
  // it was.
  if (std::memcmp(plain.data(), kMagic, 4) != 0) return false;
  const char* time = reinterpret_cast<const char*>(plain.data() + kTimeOffset);
  media.assign(container.substr(kHeaderSize));
  for (size_t at = 0; at < media.size(); at += kPieceSize)
    CodePiece(reinterpret_cast<uint8_t*>(media.data() + at), std::min(kPieceSize, media.size() - at), time);
  return true;
}

bool CMediaContainer::Write(std::string_view media, std::string_view container) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Write(media, container, local.tm_hour, local.tm_min, local.tm_sec);
}

bool CMediaContainer::Write(std::string_view media, std::string_view container, int hour, int minute,
                            int second) {
  // Clearing drops the previous path, so a shorter new one is NUL-padded and the last two bytes
  // are 0.
  header_.fill(0);
  std::memcpy(header_.data(), kMagic, 4);
  // The path field keeps its terminator: a longer path is refused rather
  // than stored cut.
  if (media.size() >= kPathSize) return false;
  const std::string time = MakeTimeText(hour, minute, second);
  std::memcpy(header_.data() + kTimeOffset, time.data(), kTimeSize);
  std::memcpy(header_.data() + kPathOffset, media.data(), media.size());

  platform::fs::File source;
  // Opened ahead of the destination, so that a missing source creates no container.
  if (!source.Open(media, platform::fs::kAccessRead, kShareAll, platform::fs::kOpenExisting)) return false;
  platform::fs::File destination;
  if (!destination.Open(container, platform::fs::kAccessWrite, kShareAll, platform::fs::kCreateAlways))
    return false;
  Header stored;
  ScrambleHeader(header_, stored);
  if (!WriteAll(destination, stored.data(), kHeaderSize)) return false;
  return CopyBody(source, destination, time.data());
}

bool CMediaContainer::Read(std::string_view container, std::string_view media) {
  platform::fs::File source;
  if (!source.Open(container, platform::fs::kAccessRead, kShareAll, platform::fs::kOpenExisting)) return false;
  Header stored;
  if (ReadFull(source, stored.data(), kHeaderSize) != static_cast<int64_t>(kHeaderSize)) return false;
  Header plain;
  UnscrambleHeader(stored, plain);
  if (std::memcmp(plain.data(), kMagic, 4) != 0) return false;
  // Kept only once the magic fits: a refused container leaves the earlier header, and TimeText
  // below takes the key from here.
  header_ = plain;
  platform::fs::File destination;
  if (!destination.Open(media, platform::fs::kAccessWrite, kShareAll, platform::fs::kCreateAlways)) return false;
  const std::string time = TimeText();
  return CopyBody(source, destination, time.data());
}

}  // namespace sambric
