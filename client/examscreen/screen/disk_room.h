// The room left on the disk that holds the paper folder, for a practice's
// 评分: the marking writes its log and the graders their files beside the
// answers, so on a full disk it cannot end, and the person is told so and
// goes back to the answers instead of losing them with the practice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/ui.h"

namespace velmora::examscreen {

// The least room a marking needs: its log (up to 64 KiB) and what the
// graders write beside the answers while they mark.
inline constexpr uint64_t kMarkingRoom = 1u << 20;

// Bytes an ordinary user may still write on the disk of the folder (a
// path text); nullopt when it cannot be told.
std::optional<uint64_t> FreeBytes(const std::string& folder);
// True when the folder's disk is known to have less room than a marking
// needs (a disk whose room cannot be told is left to the marking).
bool LacksMarkingRoom(const std::string& folder);
// The box of a step (GBK, "评分") that a full disk stops: it names the
// disk ("D:") and the step, and tells that the answers stay.
std::string DiskFullMessage(const std::string& folder, const std::string& step);

// While it lives, a box asked of the process (platform::ui::MessageBox, as
// the dispatcher asks when it cannot write its log) while the folder's disk
// lacks the room a marking needs is not shown, and answered IDOK: its
// advice (quit and log in again) would start the practice afresh and lose
// the answers; the caller shows DiskFullMessage instead. Any other box
// goes where it went before.
class FullDiskBoxHold : public platform::ui::MessageSink {
 public:
  explicit FullDiskBoxHold(std::string folder);
  ~FullDiskBoxHold() override;
  FullDiskBoxHold(const FullDiskBoxHold&) = delete;
  FullDiskBoxHold& operator=(const FullDiskBoxHold&) = delete;
  int Show(std::string_view text, std::string_view title, uint32_t flags) override;

 private:
  std::string folder_;
  platform::ui::MessageSink* previous_;
};

}  // namespace velmora::examscreen
