// Visibility of Orvel's exported class: the dispatcher links it by import.
#pragma once

#define ORVEL_API __attribute__((visibility("default")))
