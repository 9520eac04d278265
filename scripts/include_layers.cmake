# Fails when an include runs against the layers of ARCHITECTURE.md: a file includes a header of
# a library its folder may not use, or a library's own header by a quoted path rather than
# <LIB/...>. Run by ctest as include_layers:
#   cmake -DSOURCE_DIR=<top of the tree> -P scripts/include_layers.cmake
#
# Each rule: a folder, then the include prefixes its files may use of the tree's own libraries.
# A file under two folders keeps to both rules.
set(rules
  "openrpc/src|openrpc/"
  "vexa_embedder_sdk/src|openrpc/,vexa_embedder_sdk/"
  "vexa_proc_sdk/src|openrpc/,vexa_proc_sdk/"
  # The socket paths are the bottom of vexa_proc_sdk, which its factory and the executable use.
  "vexa_proc_sdk/src/paths|openrpc/,vexa_proc_sdk/paths/"
  "vexa_embedder/src|openrpc/,vexa_embedder_sdk/,vexa_proc_sdk/,vexa_embedder/"
  "test_support|openrpc/,test_support/"
  "standins/src|openrpc/,standins/"
  "packaging/src|vexa_embedder/,vexa_proc_sdk/paths/"
  "fuzz|openrpc/,vexa_embedder_sdk/,vexa_proc_sdk/,vexa_embedder/"
  "bench|"
  "openrpc/tests|openrpc/,test_support/"
  "vexa_embedder_sdk/tests|openrpc/,vexa_embedder_sdk/,test_support/"
  "vexa_proc_sdk/tests|openrpc/,vexa_proc_sdk/,test_support/"
  "vexa_embedder/tests|openrpc/,vexa_embedder_sdk/,vexa_proc_sdk/,vexa_embedder/,test_support/"
  "standins/tests|openrpc/,standins/,test_support/")
# The first folder of an include that names one of the tree's libraries.
set(libraries openrpc vexa_embedder_sdk vexa_proc_sdk vexa_embedder standins test_support)
# Where a quoted include is a fault: the libraries' sources, which include each other by name.
set(named_only openrpc/src vexa_embedder_sdk/src vexa_proc_sdk/src vexa_embedder/src standins/src
               test_support)

cmake_minimum_required(VERSION 3.25)
if(NOT IS_DIRECTORY "${SOURCE_DIR}/openrpc/src")
  message(FATAL_ERROR "no tree at SOURCE_DIR '${SOURCE_DIR}'")
endif()
set(faults "")
set(checked 0)
foreach(rule ${rules})
  string(REPLACE "|" ";" rule "${rule}")
  list(GET rule 0 folder)
  list(LENGTH rule parts)
  set(allowed "")
  if(parts GREATER 1)
    list(GET rule 1 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
  endif()
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.hpp
       ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.c)
  if(NOT files)
    message(FATAL_ERROR "no sources in ${folder}")
  endif()
  foreach(file ${files})
    math(EXPR checked "${checked} + 1")
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"].*$" "\\1;\\2" parsed
             "${line}")
      list(GET parsed 0 quote)
      list(GET parsed 1 header)
      if(quote STREQUAL "\"")
        list(FIND named_only ${folder} named)
        if(named GREATER -1)
          string(APPEND faults "\n  ${name}: ${line} (a library's header is included as <LIB/...>)")
        endif()
        continue()
      endif()
      string(REGEX REPLACE "/.*$" "" first "${header}")
      if(header STREQUAL first OR NOT first IN_LIST libraries)
        continue()
      endif()
      set(fits FALSE)
      foreach(prefix ${allowed})
        string(FIND "${header}" "${prefix}" at)
        if(at EQUAL 0)
          set(fits TRUE)
        endif()
      endforeach()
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
