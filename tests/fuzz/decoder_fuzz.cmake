# Builds the decoder's libFuzzer target with clang++ (whatever compiler builds the rest) and
# registers a bounded fuzzing run with CTest. Included from tests/readings/CMakeLists.txt.
if(WIN32)
  return()
endif()

set(fuzz_source_dir ${CMAKE_CURRENT_LIST_DIR})
set(fuzz_work_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
set(fuzzer ${fuzz_work_dir}/decode_channel_values_fuzzer)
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
  message(STATUS "clang++ with libFuzzer not found: the decoder fuzz test will be skipped")
  add_test(NAME fuzz.decodeChannelValues
           COMMAND sh -c "echo 'clang++ with libFuzzer (packages clang, libclang-rt-14-dev) not found'; exit 77")
  set_tests_properties(fuzz.decodeChannelValues PROPERTIES SKIP_RETURN_CODE 77)
  return()
endif()

set(src_dir ${PROJECT_SOURCE_DIR}/src)
file(MAKE_DIRECTORY ${fuzz_work_dir}/corpus)
add_custom_command(
  OUTPUT ${fuzzer}
  COMMAND ${TQR350_CLANGXX} ${fuzz_flags} -I${src_dir}/readings -I${src_dir}/serial -I${src_dir}/text
          ${fuzz_source_dir}/decode_channel_values_fuzzer.cpp ${src_dir}/readings/channel_decoder.cpp
          ${src_dir}/text/console_text.cpp ${src_dir}/text/utf8_sequence.cpp ${src_dir}/text/console_flood_limit.cpp
          -o ${fuzzer}
  DEPENDS ${fuzz_source_dir}/decode_channel_values_fuzzer.cpp ${src_dir}/readings/channel_decoder.cpp
          ${src_dir}/readings/channel_decoder.hpp ${src_dir}/serial/port_types.hpp
          ${src_dir}/text/console_text.cpp ${src_dir}/text/console_text.hpp
          ${src_dir}/text/utf8_sequence.cpp ${src_dir}/text/utf8_sequence.hpp
          ${src_dir}/text/console_flood_limit.cpp ${src_dir}/text/console_flood_limit.hpp
  COMMENT "Building the decoder fuzzer with clang++ and libFuzzer"
  VERBATIM)
add_custom_target(decode_channel_values_fuzzer ALL DEPENDS ${fuzzer})

# New inputs go to the build tree's corpus; the seeds in the source tree are only read.
add_test(NAME fuzz.decodeChannelValues
         COMMAND ${fuzzer} -max_total_time=15 -runs=3000000 -max_len=1023 -timeout=10 -rss_limit_mb=1024
                 -dict=${fuzz_source_dir}/decoder.dict -artifact_prefix=${fuzz_work_dir}/
                 -print_final_stats=1 ${fuzz_work_dir}/corpus ${fuzz_source_dir}/corpus
         WORKING_DIRECTORY ${fuzz_work_dir})
set_tests_properties(fuzz.decodeChannelValues PROPERTIES TIMEOUT 180)
