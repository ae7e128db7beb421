// The browser set-up that a web question needs: no other browser
// installed and Internet Explorer the default, read from the registry
// store (the browsers' own keys, the https user choice, the http open
// command). Failures show their message box and return false.
#pragma once

#include <string>

namespace trossel {

// The paper holds a web question: a visible, non-system sub-folder whose
// name begins with "FP" (any case) or "FRONT".
bool HasWebQuestion(const std::string& paperFolder);
bool CheckBrowsers();

}  // namespace trossel
