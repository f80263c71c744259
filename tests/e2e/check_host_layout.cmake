# The simulated host must hold every game address inside its own image, as the
# game does: fixed base 0x400000 (no relocation), and a first section that
# starts right after the headers and reaches past the highest game location.
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DHOST=VeltraneHost.exe -P check_host_layout.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${OBJDUMP} -h -p ${HOST} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -h -p ${HOST} failed")
endif()
if(NOT headers MATCHES "ImageBase[ \t]+0*400000\n")
    message(FATAL_ERROR "${HOST} is not based at 0x400000")
endif()
if(headers MATCHES "DYNAMIC_BASE")
    message(FATAL_ERROR "${HOST} may be moved away from 0x400000 (DYNAMIC_BASE)")
endif()
if(NOT headers MATCHES "\n +0 \\.host +([0-9a-f]+) +([0-9a-f]+) ")
    message(FATAL_ERROR "${HOST} does not begin with its .host section")
endif()
math(EXPR start "0x${CMAKE_MATCH_2}")
math(EXPR end "0x${CMAKE_MATCH_2} + 0x${CMAKE_MATCH_1}")
# Lowest: the camera function at 0x48d620; highest: the fog byte at 0xb74d64.
if(NOT start EQUAL 0x401000 OR end LESS_EQUAL 0xb74d64)
    math(EXPR startHex "${start}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR endHex "${end}" OUTPUT_FORMAT HEXADECIMAL)
    message(FATAL_ERROR ".host of ${HOST} spans ${startHex}..${endHex}, not 0x401000..past 0xb74d64")
endif()
