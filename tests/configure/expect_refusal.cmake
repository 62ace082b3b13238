# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# cmake -DSOURCE=... -DBINARY=... -DOPTIONS=a,b -DMESSAGE=regex -P this:
# configuring with OPTIONS must fail, and its message (with CMake's line
# wrapping undone) must match MESSAGE.
string(REPLACE "," ";" options "${OPTIONS}")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} ${options}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \n]+" " " said "${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "configured with ${OPTIONS}; it should have refused")
endif()
if(NOT said MATCHES "${MESSAGE}")
  message(FATAL_ERROR "refused, but without \"${MESSAGE}\":\n${err}")
endif()
message(STATUS "refused as it should: ${OPTIONS}")
