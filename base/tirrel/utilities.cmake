# Link libraries of Tirrel's utility classes: libcurl for the HTTP download.
# Included once from base/tirrel/CMakeLists.txt after the Tirrel target.
get_property(_tirrel_utilities_linked GLOBAL PROPERTY TIRREL_UTILITIES_LINKED)
if(NOT _tirrel_utilities_linked)
  set_property(GLOBAL PROPERTY TIRREL_UTILITIES_LINKED TRUE)
  find_package(CURL REQUIRED)
  target_link_libraries(Tirrel PRIVATE CURL::libcurl)
endif()
