// The login checks of the exam client: the characters typed, the Internet
// probe, the candidate's row and his name, identity number or password, the
// confirmation, the exam slot and the dispatch by candidate state. They run
// against the main dialog's open exam-site connection; the windows they
// need (message box, confirmation dialogs, probe) come through LoginUi so
// that the login dialog and tests drive the same code.
//
// Texts are GBK. Typed input is checked for its characters before any of it
// reaches a statement.
#pragma once

#include <mysql.h>

#include <string>
#include <string_view>
#include <utility>

#include "client/db/exam_site_records.h"

namespace client {

// Messages of the login.
inline constexpr const char kMsgBadCharacters[] = "输入内容只允许0-9，a-z，A-Z及中文字，请确认您的输入。";
inline constexpr const char kMsgInternet[] = "检测到本机与互联网外网连通，请切断外网连接后重试。";
inline constexpr const char kMsgIncomplete[] = "请完整填写登录信息。";
inline constexpr const char kMsgNoTicket[] = "准考证号码不存在。请正确输入。重新登录。";
// The candidate's row could not be read or written: not a wrong ticket.
inline constexpr const char kMsgSiteUnreachable[] = "无法连接到考点服务器数据库。请检测网络。重新登录。";
inline constexpr const char kMsgResetFailed[] = "无法为已交卷的考生重置考生信息。（模拟考试）";
inline constexpr const char kMsgNoModule[] = "无法获取选修模块信息。请检测网络。重新登录。";
inline constexpr const char kMsgIdMismatch[] = "准考证号与身份证号不匹配。请正确填写登录信息。";
inline constexpr const char kMsgNameMismatch[] = "准考证号与姓名不匹配。请正确填写登录信息。";
inline constexpr const char kMsgPasswordMismatch[] = "准考证号与密码不匹配。请正确填写登录信息。";
inline constexpr const char kMsgRegisterFailed[] =
    "更新考生信息失败。可能您输入的准考证号已存在，且其相关信息与您的输入不符。请尝试其他准考证号，或更正您的信息输入。";
inline constexpr const char kMsgNoOwnSlot[] = "无法获取场次信息。请检测网络。重新登录。";
inline constexpr const char kMsgSlotNotStarted[] = "考生场次尚未开始。拒绝登录。";
inline constexpr const char kMsgNoActiveScene[] = "考试尚未开始，或无法获取场次信息。请等待开考，或检测网络重新登录。";
inline constexpr const char kMsgFinished[] = "考生已完成考试。拒绝登录。";
inline constexpr const char kMsgUnknownMethod[] = "未知的登录方式。请检查数据库数据有效。";
inline constexpr const char kMsgUnknownNameList[] = "未知的名单检测方式。请检查数据库数据有效。";

// Blanks removed at both ends, ASCII letters upper-cased (GBK bytes stay).
std::string TrimUpper(std::string_view text);
// Every byte a digit, an ASCII letter, 8, 16 or 128 and above.
bool IsAllowedInput(std::string_view text);
// Modes 0-3 from the name-list and login-method bytes; -1 with the message.
int GetLoginMode(const EnvRuleInfo& settings, std::string* message);
// A deterministic password of `length` decimal digits for a ticket number.
std::string DeriveLoginPassword(std::string_view examineeId, int length);

class LoginUi {
 public:
  virtual ~LoginUi() = default;
  virtual void ShowLoginMessage(const std::string& text) = 0;
  // The system message box (the identity number query's error).
  virtual void ShowSystemMessage(const std::string& text) = 0;
  // Dialog 217: 1 confirms.
  virtual int RunLoginConfirm(const EnvRuleInfo& settings, const StudentInfoRecord& candidate,
                              const ElectModRecord& module, const std::string& notice) = 0;
  // Dialog 429: 1 confirms.
  virtual int RunConfirmText(const std::string& notice) = 0;
  // Whether either public time server answers.
  virtual bool InternetReachable() = 0;
};

struct LoginInput {
  LoginInput(std::string ticket = {}, std::string second = {}, std::string password = {}, std::string third = {})
      : ticket(std::move(ticket)), second(std::move(second)), password(std::move(password)), third(std::move(third)) {}
  std::string ticket, second, password, third;
};

// What the login found; the records travel on to the admission and the
// exam screen.
struct LoginState {
  EnvRuleInfo settings{};
  int mode = -1;
  StudentInfoRecord candidate{};
  EnvRuleEntry slot{};
  ElectModRecord module{};
};

enum class LoginRoute {
  kRefused,       // a message was shown; the candidate may try again
  kBack,          // the candidate left a confirmation; no message
  kNewCandidate,  // CurrCode 0 or 5: admission
  kReady,         // CurrCode 1: the paper
  kInExam,        // CurrCode 2: admission of a candidate in the exam
  kStopped,       // another CurrCode: the login stops
};

LoginRoute RunLoginChecks(MYSQL* connection, LoginInput input, LoginState* state, LoginUi& ui);

}  // namespace client
