# Runs one hostile-file scenario: like run_scenario.cmake, but Veltrane.ini is
# made at test time by hostile_tool (KIND), or is a directory (KIND
# "directory"), and may be held open by hostile_tool while the host runs
# (HOLD: none, exclusive, share-read or range-lock). Besides the host's
# output, the game folder must afterwards hold exactly what it held before,
# the INI unchanged: the module writes no file.
#   cmake -DEMULATOR=scripts/wine64 -DHOST=... -DMODULE=... -DTOOL=... -DKIND=... -DHOLD=...
#         -DDECOY=... -DSTEPS="..." -DEXPECTED=... -DWORK=... -P run_hostile.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../expect_output.cmake)
foreach(variable EMULATOR HOST MODULE TOOL KIND HOLD DECOY STEPS EXPECTED WORK)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "run_hostile.cmake: ${variable} is not set")
    endif()
endforeach()
if(NOT DEFINED ENV{WINEDEBUG})
    set(ENV{WINEDEBUG} -all)
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/game ${WORK}/elsewhere)
file(COPY ${MODULE} DESTINATION ${WORK}/game)
configure_file(${DECOY} ${WORK}/elsewhere/Veltrane.ini COPYONLY)
set(ini ${WORK}/game/Veltrane.ini)
if(KIND STREQUAL "directory")
    # A valid INI inside the directory, should anything look there.
    file(MAKE_DIRECTORY ${ini})
    file(WRITE ${ini}/Veltrane.ini "[Gameplay]\nSkipNIS = 1\n")
else()
    execute_process(COMMAND ${EMULATOR} ${TOOL} write ${KIND} ${ini}
                    RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT EXISTS ${ini})
        message(FATAL_ERROR "hostile_tool could not write ${KIND}: ${result}\n${errors}")
    endif()
    file(SHA256 ${ini} iniBefore)
endif()
file(GLOB_RECURSE gameBefore LIST_DIRECTORIES true RELATIVE ${WORK}/game ${WORK}/game/*)

separate_arguments(arguments UNIX_COMMAND "${STEPS}")
set(command ${EMULATOR} ${HOST} ${WORK}/game ${arguments})
if(NOT HOLD STREQUAL "none")
    set(command ${EMULATOR} ${TOOL} hold ${HOLD} ${ini} ${HOST} ${WORK}/game ${arguments})
endif()
veltrane_run_host(output ${WORK} ${command})
file(GLOB_RECURSE gameAfter LIST_DIRECTORIES true RELATIVE ${WORK}/game ${WORK}/game/*)
if(NOT gameAfter STREQUAL gameBefore)
    message(FATAL_ERROR "the game folder changed: before ${gameBefore}, after ${gameAfter}")
endif()
if(DEFINED iniBefore)
    file(SHA256 ${ini} iniAfter)
    if(NOT iniAfter STREQUAL iniBefore)
        message(FATAL_ERROR "Veltrane.ini changed during the run")
    endif()
endif()
veltrane_expect_output("${output}" ${WORK}/output.txt "${EXPECTED}")
