/*
 * Builds SQL statements and message texts from printf-like templates. FormatSql walks the template
 * once, taking one argument per placeholder and passing texts through EscapeSql, whose result
 * depends on the connection's character set. PrintfText does no escaping and is for messages only.
 */
#include "client/db/sql_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace client::db {

std::string EscapeSql(MYSQL* connection, std::string_view value) {
  // The library may double each byte and adds a terminator, so 3 bytes need room for 7.
  std::string out(value.size() * 2 + 1, '\0');
  unsigned long n = mysql_real_escape_string(connection, out.data(), value.data(), value.size());
  out.resize(n);
  return out;
}

std::string FormatSql(MYSQL* connection, std::string_view format, std::initializer_list<SqlArg> args) {
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    std::string_view rest = format.substr(i + 1);
    size_t skip = 0;
    bool text = false;
    if (rest.starts_with("s")) {
      text = true, skip = 1;
    } else if (rest.starts_with("d")) {
      skip = 1;
    } else if (rest.starts_with("ld")) {
      skip = 2;
    } else {
      // This includes "%%" and a lone "%", so a literal percent sign has to come in as a text
      // value.
      return {};
    }
    if (arg == args.end()) return {};
    if (text) {
      auto* value = std::get_if<std::string_view>(&arg->value);
      if (!value) return {};
      out += EscapeSql(connection, *value);
    } else {
      auto* value = std::get_if<int64_t>(&arg->value);
      if (!value) return {};
      out += std::to_string(*value);
    }
    ++arg;
    // Passes the letters after '%'; the loop's own increment passes the '%'.
    i += skip;
  }
  return arg == args.end() ? out : std::string();
}

std::string PrintfText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring call uses up its argument list, so the writing call needs another.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  return out;
}

std::string TrimBlanks(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

std::string FieldText(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

}  // namespace client::db
