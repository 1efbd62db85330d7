# The libFuzzer build (STAY_ABOARD_FUZZ, targets in tests/fuzz): every target of the tree is
# compiled with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage
# instrumentation, so the fuzzers see inside the engine, platform and game code they call. The
# fuzz targets add libFuzzer's own main at link time. Included before any target is made.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "STAY_ABOARD_FUZZ needs clang with libFuzzer, not "
    "${CMAKE_CXX_COMPILER_ID} (configure with -DCMAKE_CXX_COMPILER=clang++ "
    "-DCMAKE_C_COMPILER=clang, or run tests/fuzz/run.sh)")
endif()

add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
  -fsanitize=fuzzer-no-link -O1 -g)
add_link_options(-fsanitize=address,undefined)
