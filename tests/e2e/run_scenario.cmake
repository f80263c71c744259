# Runs one end-to-end scenario: the module, and the INI if there is one, go
# into WORK/game; the simulated host starts from WORK/elsewhere, which holds
# the decoy INI; its output is compared with EXPECTED and kept in
# WORK/output.txt.
#   cmake -DEMULATOR=scripts/wine64 -DHOST=... -DMODULE=... -DINI=<file or none> -DDECOY=...
#         -DSTEPS="<host options and steps>" -DEXPECTED=... -DWORK=... -P run_scenario.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/expect_output.cmake)
foreach(variable EMULATOR HOST MODULE INI DECOY STEPS EXPECTED WORK)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "run_scenario.cmake: ${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/game ${WORK}/elsewhere)
file(COPY ${MODULE} DESTINATION ${WORK}/game)
if(NOT INI STREQUAL "none")
    file(COPY ${INI} DESTINATION ${WORK}/game)
    get_filename_component(iniName ${INI} NAME)
    file(RENAME ${WORK}/game/${iniName} ${WORK}/game/Veltrane.ini)
endif()
file(COPY ${DECOY} DESTINATION ${WORK}/elsewhere)
get_filename_component(decoyName ${DECOY} NAME)
file(RENAME ${WORK}/elsewhere/${decoyName} ${WORK}/elsewhere/Veltrane.ini)

if(NOT DEFINED ENV{WINEDEBUG})
    set(ENV{WINEDEBUG} -all)
endif()
separate_arguments(arguments UNIX_COMMAND "${STEPS}")
veltrane_run_host(output ${WORK} ${EMULATOR} ${HOST} ${WORK}/game ${arguments})
veltrane_expect_output("${output}" ${WORK}/output.txt "${EXPECTED}")
