// Visibility of Kelvane's exported class: the dispatcher links it by
// import.
#pragma once

#define KELVANE_API __attribute__((visibility("default")))
