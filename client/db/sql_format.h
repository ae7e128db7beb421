// FormatSql: a statement from a printf-like template whose "%s" take text
// values and "%d"/"%ld" take integers, in order. Every text goes through
// mysql_real_escape_string on the connection (GBK-aware), so a quote,
// backslash, "--" or ";" in a value stays a literal part of that value.
// PrintfText: the client's own message texts ("…:%s:%d").
#pragma once

#include <mysql.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace client::db {

struct SqlArg {
  SqlArg(const char* text) : value(std::string_view(text)) {}
  SqlArg(std::string_view text) : value(text) {}
  SqlArg(const std::string& text) : value(std::string_view(text)) {}
  SqlArg(int number) : value(static_cast<int64_t>(number)) {}
  SqlArg(long number) : value(static_cast<int64_t>(number)) {}
  SqlArg(long long number) : value(static_cast<int64_t>(number)) {}
  std::variant<std::string_view, int64_t> value;
};

// The template's placeholders must match the values in number and kind;
// a mismatch is a programming fault and gives an empty text.
std::string FormatSql(MYSQL* connection, std::string_view format, std::initializer_list<SqlArg> args);

// Escaped text of a value (for blobs assembled by the caller).
std::string EscapeSql(MYSQL* connection, std::string_view value);

// Blanks, tabs and line ends removed at both ends.
std::string TrimBlanks(std::string_view text);

std::string PrintfText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A zero-terminated text of a fixed field (at most its size, no NUL needed).
std::string FieldText(const char* field, size_t size);
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

}  // namespace client::db
