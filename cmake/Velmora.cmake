# Helpers shared by every folder's CMakeLists.txt.
#
# velmora_sources(<out-var> [DIR <dir>])
#   every .cpp/.c of the folder that is not a test (*_test.cpp), a test
#   peer (*_testpeer.cpp) or a fuzz target (*_fuzz.cpp).
# velmora_tests(<dir> LIBS <libs...>)
#   one GoogleTest program per *_test.cpp of the folder (tests labelled
#   LABELS, default the first folder of the path), linked with the
#   given libraries and the test programs' sanitizer settings, built
#   into the program folder (so that libraries are found there as in the
#   product) and run by CTest. DEPENDS names targets
#   the tests load or start (built first). RESOURCE_LOCK names a lock the
#   tests hold while they run (CTest runs no two holders at once). The folder's fuzz targets
#   (*_fuzz.cpp, cmake/VelmoraFuzz.cmake) are linked with FUZZ_LIBS, or
#   LIBS when not given.
# velmora_program_folder_target()
#   the target velmora-program-folder: everything of VELMORA_PROGRAM_FOLDER
#   (below) that this build has. Called once, after every folder is added.
# velmora_grader_library(<Name> <export source>)
#   a plug-in grader library lib<Name>.so of the export source over a static
#   library <name>_core (lower case) of the folder's other sources, which the
#   tests link; both keep their symbols hidden but for the exports.

include(${CMAKE_CURRENT_LIST_DIR}/VelmoraFuzz.cmake)

# The installed program folder: every program and library the installed
# system starts or loads by name (nothing links these, so nothing else pulls
# them into a build). Building velmora-program-folder builds them all; the
# demo, and the tests that run the programs, build it. A new program,
# control, helper or grader that ships joins this list.
set(VELMORA_PROGRAM_FOLDER
    # programs
    Velmora Corvane regsvr32 brastel-host
    # the file manager's actions
    velmora-attributes velmora-zip velmora-shortcut
    # controls and the client's key lock
    Feltran HLHL Sambric Tarnwick HLRecodeWav BrastelCtrl Pontrax Tamsor
    # helpers loaded by name
    Squale Kestrin Miradel Folkirk Ravelle Trossel Carrowin wz3270 AspriseOCR Orlimb Ulmston Wendrick
    Lextorn Tirrel
    # the dispatcher and the graders it loads by kind
    Quillon Lumbrel Ambrel Kindral Nuvrek Paivel Vostrel Hestlor Pravell Tabrel Brindlex Calvone Dabrel
    Nolvex Ostrel Posvelt Drassik Grivel Kelvane Orvel)

# The sanitizer settings every test program starts with.
add_library(velmora_sanitizer_defaults OBJECT ${CMAKE_SOURCE_DIR}/tests/testkit/sanitizer_defaults.cpp)

function(velmora_sources out)
  cmake_parse_arguments(A "" "DIR" "" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "_testpeer\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "_fuzz\\.cpp$")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# True in out when the test source file, or a header of the project it
# includes, includes the reference-data test kit: such a program must pass
# (skipping what needs the data) on a clone that stands alone.
function(velmora_reads_reference_data file out)
  set(marker "tests/testkit/reference_data\\.h|tests/testkit/reference_programs\\.h")
  file(STRINGS ${file} includes REGEX "^#include \"")
  set(found FALSE)
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    if(header MATCHES "${marker}")
      set(found TRUE)
    elseif(EXISTS ${CMAKE_SOURCE_DIR}/${header})
      file(STRINGS ${CMAKE_SOURCE_DIR}/${header} nested REGEX "^#include \"(${marker})\"")
      if(nested)
        set(found TRUE)
      endif()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(velmora_tests)
  cmake_parse_arguments(A "SERIAL" "DIR;PREFIX;LABELS;RESOURCE_LOCK" "LIBS;DEPENDS;FUZZ_LIBS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT A_FUZZ_LIBS)
    set(A_FUZZ_LIBS ${A_LIBS})
  endif()
  velmora_fuzz_targets(DIR ${A_DIR} LIBS ${A_FUZZ_LIBS})
  if(NOT A_PREFIX)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${A_DIR})
    string(REPLACE "/" "_" A_PREFIX "${rel}")
  endif()
  if(NOT A_LABELS)
    string(REGEX REPLACE "_.*" "" A_LABELS "${A_PREFIX}")
  endif()
  set(lock)
  if(A_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${A_RESOURCE_LOCK})
  endif()
  if(A_SERIAL)
    list(APPEND lock RUN_SERIAL TRUE)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${A_DIR}/*_test.cpp)
  foreach(t ${tests})
    get_filename_component(stem ${t} NAME_WE)
    set(exe ${A_PREFIX}_${stem})
    add_executable(${exe} ${t})
    target_link_libraries(${exe} PRIVATE ${A_LIBS} velmora_testkit GTest::gtest_main GTest::gmock velmora_sanitizer_defaults)
    if(A_DEPENDS)
      add_dependencies(${exe} ${A_DEPENDS})
    endif()
    gtest_discover_tests(${exe}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${A_LABELS}" ${lock})
    velmora_reads_reference_data(${t} reads)
    if(reads)
      # The whole program once more with no reference data beside it.
      add_test(NAME ${exe}.WithoutReferenceData COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(${exe}.WithoutReferenceData PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELMORA_TESTDATA=${CMAKE_BINARY_DIR}/no-reference-data"
        LABELS "${A_LABELS}" ${lock})
    endif()
  endforeach()
endfunction()

# velmora_add_subfolders()
#   adds every sub-folder of the current folder that has a CMakeLists.txt
#   (one deliverable or group each), in name order.
function(velmora_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

function(velmora_program_folder_target)
  add_custom_target(velmora-program-folder)
  foreach(target ${VELMORA_PROGRAM_FOLDER})
    if(TARGET ${target})
      add_dependencies(velmora-program-folder ${target})
    endif()
  endforeach()
endfunction()

# velmora_hide_symbols(<target>...)
#   only what a target marks for export leaves it.
function(velmora_hide_symbols)
  set_target_properties(${ARGN} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# velmora_flat_library(<Name> [CORE <sources...>] EXPORTS <sources...> [LINK <libs...>])
#   a library loaded by name: lib<Name>.so with its flat extern "C" exports.
#   With CORE, the working code is a static <name>_core (linked with LINK)
#   that the library and the folder's tests link; without it the library
#   links LINK itself.
function(velmora_flat_library name)
  cmake_parse_arguments(A "" "" "CORE;EXPORTS;LINK" ${ARGN})
  string(TOLOWER ${name} lower)
  set(link ${A_LINK})
  if(A_CORE)
    add_library(${lower}_core STATIC ${A_CORE})
    target_link_libraries(${lower}_core PUBLIC ${A_LINK})
    velmora_hide_symbols(${lower}_core)
    set(link ${lower}_core)
  endif()
  add_library(${name} SHARED ${A_EXPORTS})
  target_link_libraries(${name} PRIVATE ${link})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name})
  velmora_hide_symbols(${name})
endfunction()

# The linker for every target (cmake/Linker.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/Linker.cmake)

function(velmora_grader_library name export)
  string(TOLOWER ${name} lower)
  velmora_sources(srcs)
  list(FILTER srcs EXCLUDE REGEX "/${export}$")
  add_library(${lower}_core STATIC ${srcs})
  set_target_properties(${lower}_core PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${lower}_core PUBLIC velmora_grading_support velmora_foundation velmora_platform)
  add_library(${name} SHARED ${export})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE ${lower}_core)
endfunction()
