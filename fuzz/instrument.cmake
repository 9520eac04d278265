# The fuzz build tree (scripts/fuzz.sh): every object carries libFuzzer's coverage
# instrumentation and the address and undefined-behaviour checks, through the settings every
# target links (vexa_standard_settings); only the targets of fuzz/ link libFuzzer's driver
# (-fsanitize=fuzzer), so no library gets its main().
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VEXA_FUZZ needs clang++ for libFuzzer (-DCMAKE_CXX_COMPILER=clang++-14)")
endif()
# The sanitizer runtimes are shared libraries.
set(VEXA_STATIC OFF)
# Clang 14's check of indirect call signatures (-fsanitize=function, part of "undefined")
# cannot be emitted for coroutines ("Cannot represent a difference across sections").
target_compile_options(vexa_standard_settings INTERFACE
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
target_link_options(vexa_standard_settings INTERFACE -fsanitize=address,undefined)
# The standard library's bounds checks (a view indexed past its end inside a larger block is no
# heap overflow), and Boost's assertions through the handler of fuzz/boost_assert.cpp.
target_compile_definitions(vexa_standard_settings INTERFACE
  _GLIBCXX_ASSERTIONS BOOST_ENABLE_ASSERT_HANDLER)
# Every executable of the tree links the handler of those assertions.
add_library(vexa_boost_assert STATIC ${CMAKE_CURRENT_LIST_DIR}/boost_assert.cpp)
target_compile_features(vexa_boost_assert PRIVATE cxx_std_20)
target_link_libraries(vexa_standard_settings INTERFACE vexa_boost_assert)
