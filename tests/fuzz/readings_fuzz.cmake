# Builds the readings' libFuzzer target with clang++ (whatever compiler builds the rest) and
# registers a bounded fuzzing run with CTest. Included from tests/readings/CMakeLists.txt.
if(WIN32)
  return()
endif()

set(fuzz_source_dir ${CMAKE_CURRENT_LIST_DIR})
set(fuzz_work_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
set(fuzzer ${fuzz_work_dir}/readings_fuzzer)
set(fuzz_flags -std=c++17 -g -O1 -Wall -Wextra -Wpedantic
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

find_program(TQR350_CLANGXX NAMES clang++ clang++-14)

# clang++ alone is not enough: libFuzzer's runtime comes in a package of its own.
if(TQR350_CLANGXX AND NOT DEFINED TQR350_LIBFUZZER_WORKS)
  set(probe_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz_probe)
  file(MAKE_DIRECTORY ${probe_dir})
  file(WRITE ${probe_dir}/probe.cpp
       "#include <cstddef>\n#include <cstdint>\n"
       "extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }\n")
  execute_process(COMMAND ${TQR350_CLANGXX} ${fuzz_flags} probe.cpp -o probe
                  WORKING_DIRECTORY ${probe_dir} RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(TQR350_LIBFUZZER_WORKS ON CACHE BOOL "clang++ builds libFuzzer targets")
  else()
    set(TQR350_LIBFUZZER_WORKS OFF CACHE BOOL "clang++ builds libFuzzer targets")
  endif()
endif()

if(NOT TQR350_CLANGXX OR NOT TQR350_LIBFUZZER_WORKS)
  message(STATUS "clang++ with libFuzzer not found: the readings fuzz test will be skipped")
  add_test(NAME fuzz.readings
           COMMAND sh -c "echo 'clang++ with libFuzzer (packages clang, libclang-rt-14-dev) not found'; exit 77")
  set_tests_properties(fuzz.readings PROPERTIES SKIP_RETURN_CODE 77)
  return()
endif()

set(src_dir ${PROJECT_SOURCE_DIR}/src)
file(MAKE_DIRECTORY ${fuzz_work_dir}/corpus)
set(fuzz_sources
  ${fuzz_source_dir}/readings_fuzzer.cpp
  ${src_dir}/readings/decimal_hundredths.cpp ${src_dir}/readings/channel_decoder.cpp
  ${src_dir}/readings/line_joiner.cpp ${src_dir}/readings/reading_assembler.cpp
  ${src_dir}/text/console_text.cpp ${src_dir}/text/plain_text.cpp ${src_dir}/text/utf8_sequence.cpp ${src_dir}/text/console_flood_limit.cpp)
file(GLOB fuzz_headers ${src_dir}/readings/*.hpp ${src_dir}/text/*.hpp ${src_dir}/serial/port_types.hpp
     ${PROJECT_SOURCE_DIR}/tests/readings/decimal_reference.hpp)
add_custom_command(
  OUTPUT ${fuzzer}
  COMMAND ${TQR350_CLANGXX} ${fuzz_flags} -I${src_dir}
          -I${PROJECT_SOURCE_DIR}/tests/readings ${fuzz_sources} -o ${fuzzer}
  DEPENDS ${fuzz_sources} ${fuzz_headers}
  COMMENT "Building the readings fuzzer with clang++ and libFuzzer"
  VERBATIM)
add_custom_target(readings_fuzzer ALL DEPENDS ${fuzzer})

# New inputs go to the build tree's corpus; the seeds in the source tree are only read.
add_test(NAME fuzz.readings
         COMMAND ${fuzzer} -max_total_time=15 -runs=3000000 -max_len=1023 -timeout=10 -rss_limit_mb=1024
                 -dict=${fuzz_source_dir}/readings.dict -artifact_prefix=${fuzz_work_dir}/
                 -print_final_stats=1 ${fuzz_work_dir}/corpus ${fuzz_source_dir}/corpus
         WORKING_DIRECTORY ${fuzz_work_dir})
set_tests_properties(fuzz.readings PROPERTIES TIMEOUT 180)
