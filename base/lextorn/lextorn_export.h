// Visibility of Lextorn's exported classes and data.
//
// Importers (the web-page grader) link the members and the static settings
// directly, so they carry default visibility even when the build hides
// other symbols.
#pragma once

#define LEXTORN_API __attribute__((visibility("default")))
