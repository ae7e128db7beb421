/*
 * Builds an automation failure whose texts are copies, so they outlive the caller's view.
 */
#include "platform/automation/error.h"

namespace platform::automation {

Error::Error(uint32_t code, std::string_view description)
    : std::runtime_error(std::string(description)), code_(code), description_(description) {}

}  // namespace platform::automation
