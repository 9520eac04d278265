# Fails when a file of src/paths/ includes a header of the rest of this library: the paths
# are the bottom of vexa_proc_sdk, which the factory and the executable build on.
#   cmake -DPATHS_DIR=<src/paths> -P paths_below_factory.cmake
file(GLOB files ${PATHS_DIR}/*.hpp ${PATHS_DIR}/*.cpp)
if(NOT files)
  message(FATAL_ERROR "no sources in ${PATHS_DIR}")
endif()
set(faults "")
foreach(file ${files})
  file(STRINGS ${file} includes
       REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](vexa_proc_sdk/)?(factory|builders|openrpc_client)/")
  foreach(line ${includes})
    string(APPEND faults "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "paths/ includes the layers above it:${faults}")
endif()
