#include "client/examscreen/screen/question_apps.h"

#include "platform/process/process.h"

namespace velmora::examscreen {

const std::vector<std::string_view>& QuestionApplications() {
  static const std::vector<std::string_view> names = {
      "HLDEMO.EXE",   "WINWORD.EXE",     "EXCEL.EXE",   "POWERPNT.EXE", "Authorware 7.exe",
      "msimn.exe",    "flash.exe",       "CS5.5ServiceManager.exe", "MSACCESS.EXE", "FRONTPG.EXE",
      "Dreamweaver.exe", "mspaint.exe",  "MSDEV.EXE",   "VB6.EXE",      "notepad.exe",
      "coolpro2.exe", "Premiere.exe",    "Photoshop.exe", "VFP6.EXE",   "NTVDM.EXE"};
  return names;
}

std::vector<std::string_view> QuestionApplicationsOfKind(int kind) {
  switch (kind) {
    case 2:
    case 3:
      return {"WINWORD.EXE"};
    case 4:
      return {"EXCEL.EXE"};
    case 5:
      return {"POWERPNT.EXE"};
    case 6:
      return {"Authorware 7.exe"};
    case 8:
      return {"msimn.exe"};
    case 9:
    case 130:
      return {"Photoshop.exe"};
    case 10:
      return {"flash.exe", "CS5.5ServiceManager.exe"};
    case 11:
      return {"MSACCESS.EXE"};
    case 31:
      return {"FRONTPG.EXE", "Dreamweaver.exe"};
    case 32:
      return {"mspaint.exe"};
    case 64:
      return {"MSDEV.EXE"};
    case 65:
      return {"VB6.EXE"};
    case 66:
      return {"notepad.exe"};
    case 128:
      return {"coolpro2.exe"};
    case 129:
      return {"Premiere.exe"};
    case 131:
      return {"VFP6.EXE"};
    case 140:
      return {"NTVDM.EXE"};
    default:
      return {};
  }
}

bool EndApplications(const std::vector<std::string_view>& names) {
  bool listed = true;
  platform::process::TerminateByNames(names, &listed);
  return listed;
}

}  // namespace velmora::examscreen
