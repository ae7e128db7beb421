// Visibility of Drassik's exported class: the dispatcher links it by
// import and builds it on its own stack.
#pragma once

#define DRASSIK_API __attribute__((visibility("default")))
