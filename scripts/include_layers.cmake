# Fails when an include runs against the layers of ARCHITECTURE.md. Run by ctest as
# include_layers:
#   cmake -DSOURCE_DIR=<top of the tree> -P scripts/include_layers.cmake
#
# - `#include <LIB/...>` of one of the tree's libraries must name a header of that library's
#   face, the file LIB/include/LIB/..., and the including folder must be one that may use LIB.
# - `#include "..."` must name a file by its path from the including file, inside the folders
#   that the including folder may look into: its own, and for tests and fuzz targets the insides
#   of what they test. A face never looks into the insides of its library.
#
# Each rule: a folder; the include prefixes its files may use of the tree's libraries; the
# folders its quoted includes may reach. A file under two folders keeps to both rules.
set(rules
  "openrpc/include|openrpc/|openrpc/include"
  "openrpc/src|openrpc/|openrpc/src"
  "vexa_embedder_sdk/include|openrpc/,vexa_embedder_sdk/|vexa_embedder_sdk/include"
  "vexa_embedder_sdk/src|openrpc/,vexa_embedder_sdk/|vexa_embedder_sdk/src"
  "vexa_proc_sdk/include|openrpc/,vexa_proc_sdk/|vexa_proc_sdk/include"
  "vexa_proc_sdk/src|openrpc/,vexa_proc_sdk/|vexa_proc_sdk/src"
  # The socket paths are the bottom of vexa_proc_sdk, which its factory and the executable use.
  "vexa_proc_sdk/include/vexa_proc_sdk/paths|openrpc/,vexa_proc_sdk/paths/|vexa_proc_sdk/include"
  "vexa_proc_sdk/src/paths|openrpc/,vexa_proc_sdk/paths/|vexa_proc_sdk/src/paths"
  "vexa_embedder/include|openrpc/,vexa_embedder_sdk/,vexa_proc_sdk/,vexa_embedder/|vexa_embedder/include"
  "vexa_embedder/src|openrpc/,vexa_embedder_sdk/,vexa_proc_sdk/,vexa_embedder/|vexa_embedder/src"
  "test_support|openrpc/,test_support/|test_support"
  "standins/src|openrpc/|standins/src"
  "packaging/src|vexa_embedder/,vexa_proc_sdk/paths/|packaging/src"
  "fuzz|openrpc/,vexa_embedder_sdk/,vexa_proc_sdk/,vexa_embedder/|fuzz,openrpc/src,vexa_embedder/src"
  "bench||bench"
  "openrpc/tests|openrpc/,test_support/|openrpc/tests,openrpc/src"
  "vexa_embedder_sdk/tests|openrpc/,vexa_embedder_sdk/,test_support/|vexa_embedder_sdk/tests"
  "vexa_proc_sdk/tests|openrpc/,vexa_proc_sdk/,test_support/|vexa_proc_sdk/tests"
  "vexa_embedder/tests|openrpc/,vexa_embedder_sdk/,vexa_proc_sdk/,vexa_embedder/,test_support/|vexa_embedder/tests,vexa_embedder/src"
  "standins/tests|openrpc/,test_support/|standins/tests,standins/src")
# The first folder of an include that names one of the tree's libraries.
set(libraries openrpc vexa_embedder_sdk vexa_proc_sdk vexa_embedder test_support standins)

cmake_minimum_required(VERSION 3.25)
if(NOT IS_DIRECTORY "${SOURCE_DIR}/openrpc/include/openrpc")
  message(FATAL_ERROR "no tree at SOURCE_DIR '${SOURCE_DIR}'")
endif()
# Sets `result` to whether `text` starts with one of the prefixes that follow, each with
# `suffix` after it.
function(starts_with_any result text suffix)
  set(${result} FALSE PARENT_SCOPE)
  foreach(prefix ${ARGN})
    string(FIND "${text}" "${prefix}${suffix}" at)
    if(at EQUAL 0)
      set(${result} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

set(faults "")
set(checked 0)
foreach(rule ${rules})
  string(REPLACE "|" ";" rule "${rule}")
  list(GET rule 0 folder)
  list(GET rule 1 allowed)
  list(GET rule 2 reach)
  string(REPLACE "," ";" allowed "${allowed}")
  string(REPLACE "," ";" reach "${reach}")
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.hpp
       ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.c)
  if(NOT files)
    message(FATAL_ERROR "no sources in ${folder}")
  endif()
  foreach(file ${files})
    math(EXPR checked "${checked} + 1")
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    get_filename_component(dir ${file} DIRECTORY)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"].*$" "\\1;\\2" parsed
             "${line}")
      list(GET parsed 0 quote)
      list(GET parsed 1 header)
      if(quote STREQUAL "\"")
        get_filename_component(target ${header} ABSOLUTE BASE_DIR ${dir})
        if(NOT EXISTS ${target})
          string(APPEND faults "\n  ${name}: ${line} (names no file from ${name})")
          continue()
        endif()
        file(RELATIVE_PATH target_name ${SOURCE_DIR} ${target})
        starts_with_any(fits "${target_name}" "/" ${reach})
        if(NOT fits)
          list(JOIN reach ", " may_reach)
          string(APPEND faults "\n  ${name}: ${line} (${folder}/ may look into: ${may_reach})")
        endif()
        continue()
      endif()
      string(REGEX REPLACE "/.*$" "" first "${header}")
      if(header STREQUAL first OR NOT first IN_LIST libraries)
        continue()
      endif()
      if(NOT EXISTS ${SOURCE_DIR}/${first}/include/${header})
        string(APPEND faults "\n  ${name}: ${line} (not in the face ${first}/include/${first}/)")
        continue()
      endif()
      starts_with_any(fits "${header}" "" ${allowed})
      if(NOT fits)
        list(JOIN allowed ", " may_use)
        string(APPEND faults "\n  ${name}: ${line} (${folder}/ may use: ${may_use})")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes against the layers:${faults}")
endif()
message(STATUS "includes of ${checked} files keep to the layers")
