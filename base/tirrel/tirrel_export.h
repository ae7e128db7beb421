// Visibility of Tirrel's exported classes and data.
//
// Importers (Lextorn, the web-page grader) link the members directly, so
// every exported class and static data member carries default visibility
// even when the build hides other symbols.
#pragma once

#define TIRREL_API __attribute__((visibility("default")))
