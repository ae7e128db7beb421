// The three in-process server entries of a class library (DllGetClassObject,
// DllCanUnloadNow, DllRegisterServer), looked up in the loaded library as an
// installer would: each must be the library's own, refuse every class and
// register nothing.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/module/module.h"
#include "tests/testkit/temp_root.h"

namespace velmora::test {

// The file that defines the function (empty when none does).
inline std::string DefiningFile(void* function) {
  Dl_info info{};
  return function && dladdr(function, &info) && info.dli_fname ? info.dli_fname : "";
}

inline void ExpectServerEntriesRefuseClasses(const char* dllName, const char* fileName) {
  TempRoot root;
  platform::module::Library library(dllName);
  ASSERT_TRUE(library.IsLoaded()) << library.error();
  auto getClassObject = library.Function<int32_t (*)(const void*, const void*, void**)>("DllGetClassObject");
  auto canUnloadNow = library.Function<int32_t (*)()>("DllCanUnloadNow");
  auto registerServer = library.Function<int32_t (*)()>("DllRegisterServer");
  ASSERT_NE(getClassObject, nullptr);
  ASSERT_NE(canUnloadNow, nullptr);
  ASSERT_NE(registerServer, nullptr);
  // The library's own entries, not those of a library it links.
  for (void* f : {reinterpret_cast<void*>(getClassObject), reinterpret_cast<void*>(canUnloadNow),
                  reinterpret_cast<void*>(registerServer)})
    EXPECT_NE(DefiningFile(f).find(fileName), std::string::npos) << DefiningFile(f);

  unsigned char classId[16] = {1, 2, 3}, interfaceId[16] = {};
  void* object = &root;
  EXPECT_EQ(getClassObject(classId, interfaceId, &object), static_cast<int32_t>(0x80040111u));
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(getClassObject(nullptr, nullptr, nullptr), static_cast<int32_t>(0x80040111u));
  EXPECT_EQ(canUnloadNow(), 0);
  EXPECT_EQ(registerServer(), 0);
}

}  // namespace velmora::test
