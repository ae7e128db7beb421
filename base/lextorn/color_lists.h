// CQbxColorLists: the value list over 41 Chinese colour names, from "自动"
// (the automatic colour, -16777216) to "白色" (16777215); values are
// red + green * 256 + blue * 65536.
#pragma once

#include "base/lextorn/lextorn_export.h"
#include "base/lextorn/value_string_list.h"

class LEXTORN_API CQbxColorLists : public CQbxValueStringList {
 public:
  CQbxColorLists();
};
