# A .COM program is loaded whole into one 64 KB segment after the 256-byte PSP.
file(SIZE ${FILE} size)
if(size GREATER 65280)
  message(FATAL_ERROR "${FILE} is ${size} bytes; a .COM program holds at most 65280")
endif()
message(STATUS "${FILE}: ${size} bytes")
