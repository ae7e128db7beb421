// CMediaContainer: question media in the system's own container, so that
// the file does not play outside the exam.
//
// Layout: a 270-byte header ("HL05", a six-character time text, the source
// path in 258 bytes NUL-padded, a 16-bit 0), stored scrambled with the
// fixed container key (byte XOR key[i mod 9], then the 4-bit halves
// swapped); then the media bytes, coded in 1024-byte pieces where byte k of
// a piece is XOR-ed with time[k mod 6].
//
// Write and Read return false on any failure. A destination created before
// a failure stays as far as it was written; a wrong magic is refused before
// anything is created. A source path longer than 257 bytes is refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sambric {

class CMediaContainer {
 public:
  static constexpr size_t kHeaderSize = 270;
  static constexpr size_t kPieceSize = 1024;
  static constexpr size_t kTimeOffset = 4;
  static constexpr size_t kTimeSize = 6;
  static constexpr size_t kPathOffset = 10;
  static constexpr size_t kPathSize = 258;
  using Header = std::array<uint8_t, kHeaderSize>;

  // Writes the media file `media` as the container `container` (paths as
  // the file layer takes them), stamped with the local time of now.
  bool Write(std::string_view media, std::string_view container);
  // The same, with the time given (hour, minute, second), for callers that
  // stamp a known moment.
  bool Write(std::string_view media, std::string_view container, int hour, int minute, int second);
  // Restores the media file `media` from the container `container`.
  bool Read(std::string_view container, std::string_view media);

  // The header of the last write or read, unscrambled.
  const Header& header() const { return header_; }
  std::string TimeText() const;

  // The building blocks, shared with the fuzz target and the tests.
  static std::string MakeTimeText(int hour, int minute, int second);
  static void ScrambleHeader(const Header& plain, Header& stored);
  static void UnscrambleHeader(const Header& stored, Header& plain);
  // Codes one piece of at most kPieceSize bytes in place.
  static void CodePiece(uint8_t* piece, size_t size, const char* time);
  // Decodes a whole container held in memory; false for a short header or a
  // wrong magic.
  static bool DecodeBytes(std::string_view container, std::string& media);

 private:
  Header header_{};
};

}  // namespace sambric
