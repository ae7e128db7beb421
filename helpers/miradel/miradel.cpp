// The one export: where the rule file is, then read and copy.
#include "helpers/miradel/miradel.h"

#include <memory>
#include <string>

#include "helpers/miradel/env_rule_file.h"
#include "helpers/squale/path_text.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"

namespace {

namespace reg = platform::registry;

constexpr const char* kPracticeKey = "SOFTWARE\\Haldenco\\HLVelmora";
constexpr const char* kPracticeValue = "SoloQuizPath";
constexpr uint32_t kMaxPathValue = 260;

void Tell(const char* text) { platform::ui::MessageBox(text, "", platform::ui::MB_OK); }

// The registered rule file, or false after telling why not.
bool RegisteredRuleFile(std::string& path) {
  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, kPracticeKey, reg::KEY_READ, &key) != reg::kOk) {
    Tell("未发现“Haldenco（练习盘）系统”(读注册表失败)！-CheckClient");
    return false;
  }
  char value[kMaxPathValue + 1] = {};
  uint32_t size = kMaxPathValue;
  uint32_t type = 0;
  int32_t rc = reg::QueryValueEx(key, kPracticeValue, &type, value, &size);
  reg::CloseKey(key);
  if (rc != reg::kOk) {
    Tell("未发现“Haldenco（练习盘）系统”(读键值失败)！-CheckClient");
    return false;
  }
  path = helpers::WithSeparator(std::string(value)) + "ENVRULE.DAT";
  if (!platform::fs::Exists(path)) {
    Tell("未发现“Haldenco（练习盘）系统”(文件不存在)！-CheckClient");
    return false;
  }
  return true;
}

}  // namespace

extern "C" bool GetEnvInfo(EnvRuleInfo* info, EnvRuleEntry* entry, const char* path) {
  if (info == nullptr || entry == nullptr) return false;
  std::string file;
  if (path != nullptr) {
    file = path;
  } else if (!RegisteredRuleFile(file)) {
    return false;
  }
  // Fresh tables at every call: nothing of an earlier call may show through.
  auto tables = std::make_unique<miradel::EnvRuleTables>();
  miradel::ReadEnvRuleFile(file, *tables);
  if (!miradel::SelectedRecordIsValid(*tables)) return false;
  miradel::FillFromSelectedRecord(*tables, *info, *entry);
  return true;
}
