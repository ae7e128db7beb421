// Dynamic creation of the wrappers by class name.
#include <functional>

#include "client/examscreen/controls/brastel.h"
#include "client/examscreen/controls/control_wnd.h"
#include "client/examscreen/controls/feltran.h"
#include "client/examscreen/controls/hl_recode_wav.h"
#include "client/examscreen/controls/hlhl.h"
#include "client/examscreen/controls/sambric.h"
#include "client/examscreen/controls/tarnwick.h"

namespace velmora::examscreen {

namespace {
// Gives the wrappers' constructors one common function type, so that the table below can hold them
// as plain pointers.
template <class T>
std::unique_ptr<CControlWnd> Make() {
  return std::make_unique<T>();
}
}  // namespace

std::unique_ptr<CControlWnd> CControlWnd::CreateObject(std::string_view className) {
  // A new wrapper class needs a row here, under the same text its GetRuntimeClassName returns, or
  // it cannot be made by name.
  static const struct {
    const char* name;
    std::unique_ptr<CControlWnd> (*make)();
  } kClasses[] = {
      {"CFeltran", &Make<CFeltran>}, {"CHlhl", &Make<CHlhl>},         {"CSambric", &Make<CSambric>},
      {"CTarnwick", &Make<CTarnwick>}, {"CHlRecodeWav", &Make<CHlRecodeWav>}, {"CBrastel", &Make<CBrastel>},
  };
  // Names are compared whole and with case, so "cfeltran" finds nothing.
  for (const auto& c : kClasses)
    if (className == c.name) return c.make();
  return nullptr;
}

}  // namespace velmora::examscreen
