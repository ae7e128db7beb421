# Fuzz targets beside the code.
#
# velmora_fuzz_targets([DIR <dir>] LIBS <libs...>)
#   one program fuzz_<name> per <name>_fuzz.cpp of the folder. The file
#   defines LLVMFuzzerTestOneInput (and may define LLVMFuzzerInitialize),
#   so any engine can drive it; here it is linked with the replay driver
#   (tests/fuzz/replay_main.cpp), the fuzz kit and the given libraries.
#   Its inputs live in tests/fuzz/<name>/: seeds/, crashes/ (reproducers of
#   mended faults, kept for ever) and an optional <name>.dict.
#   Normal builds register the program with CTest (label "fuzz"): it replays
#   every seed and crash input with LeakSanitizer on. With VELMORA_FUZZ=ON
#   (compiled by afl-g++-fast, see scripts/fuzz.sh) the same program run
#   without arguments is the AFL++ persistent-mode harness; the target
#   velmora_fuzz_programs builds them all.
# velmora_tests() calls it with its own LIBS (or FUZZ_LIBS when given), so a
# folder's fuzz files join the build like its tests.

set(VELMORA_FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)

function(velmora_fuzz_programs_target)
  get_property(programs GLOBAL PROPERTY VELMORA_FUZZ_PROGRAMS)
  add_custom_target(velmora_fuzz_programs DEPENDS ${programs})
endfunction()
# Once every folder has added its targets.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velmora_fuzz_programs_target)

function(velmora_fuzz_targets)
  cmake_parse_arguments(A "" "DIR" "LIBS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB fuzzers CONFIGURE_DEPENDS ${A_DIR}/*_fuzz.cpp)
  foreach(f ${fuzzers})
    get_filename_component(stem ${f} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name "${stem}")
    set(exe fuzz_${name})
    if(TARGET ${exe})
      message(FATAL_ERROR "Two fuzz targets named ${name}: ${f}")
    endif()
    # The driver is shared; where the target's inputs are is the program's own.
    set(corpus_c ${CMAKE_CURRENT_BINARY_DIR}/${exe}_corpus.c)
    file(CONFIGURE OUTPUT ${corpus_c}
         CONTENT "const char velmora_fuzz_corpus[] = \"${VELMORA_FUZZ_DIR}/${name}\";\n")
    add_executable(${exe} ${f} ${corpus_c})
    target_link_libraries(${exe} PRIVATE ${A_LIBS} velmora_fuzz_kit velmora_fuzz_replay)
    set_property(GLOBAL APPEND PROPERTY VELMORA_FUZZ_PROGRAMS ${exe})
    if(NOT VELMORA_FUZZ)
      add_test(NAME ${exe} COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(${exe} PROPERTIES LABELS fuzz ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
    endif()
  endforeach()
endfunction()
