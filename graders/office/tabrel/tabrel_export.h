// Visibility of Tabrel's exported class: the dispatcher links it by import
// and builds it on its own stack.
#pragma once

#define TABREL_API __attribute__((visibility("default")))
