// Visibility of Pravell's exported class: the dispatcher links it by
// import and builds it on its own stack.
#pragma once

#define PRAVELL_API __attribute__((visibility("default")))
