// Visibility of Grivel's exported class: Orvel links it by import.
#pragma once

#define GRIVEL_API __attribute__((visibility("default")))
