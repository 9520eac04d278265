# Checks how a static executable was linked: cmake -DEXECUTABLE=... -DPIE=ON|OFF -DREADELF=...
#   -DOBJDUMP=... -P check_static_executable.cmake
# It must have no program interpreter, be a static PIE (PIE=ON) or a fixed-address executable
# (PIE=OFF), keep its read-only-after-relocation segment, carry the search table of its frames,
# and not register its frames with the unwinder at start (which would make the first exception
# sort all of them).
foreach(variable EXECUTABLE PIE READELF OBJDUMP)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

execute_process(COMMAND ${READELF} -lW ${EXECUTABLE} OUTPUT_VARIABLE headers
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf fails on ${EXECUTABLE}")
endif()
set(faults "")
if(PIE AND NOT headers MATCHES "Elf file type is DYN")
  string(APPEND faults "\n  not a position-independent executable (ELF type DYN)")
elseif(NOT PIE AND NOT headers MATCHES "Elf file type is EXEC")
  string(APPEND faults "\n  not a fixed-address executable (ELF type EXEC)")
endif()
if(headers MATCHES "[\n ]INTERP ")
  string(APPEND faults "\n  has a program interpreter")
endif()
if(NOT headers MATCHES "GNU_RELRO")
  string(APPEND faults "\n  has no GNU_RELRO segment")
endif()
if(NOT headers MATCHES "GNU_EH_FRAME")
  string(APPEND faults "\n  has no GNU_EH_FRAME segment (the frames' search table)")
endif()

execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn --disassemble=frame_dummy ${EXECUTABLE}
                OUTPUT_VARIABLE frame_dummy RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT frame_dummy MATCHES "<frame_dummy>:")
  string(APPEND faults "\n  frame_dummy cannot be disassembled")
elseif(frame_dummy MATCHES "__register_frame_info")
  string(APPEND faults "\n  registers its frames with the unwinder at start (crtbeginT.o)")
endif()

if(faults)
  message(FATAL_ERROR "${EXECUTABLE}:${faults}")
endif()
message(STATUS "${EXECUTABLE}: static, PIE ${PIE}, frames found through GNU_EH_FRAME")
