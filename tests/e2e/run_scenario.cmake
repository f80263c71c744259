# Runs one end-to-end scenario: the module, and the INI if there is one, go
# into WORK/game; the simulated host starts from WORK/elsewhere, which holds
# the decoy INI; its output is compared with EXPECTED and kept in
# WORK/output.txt.
# With LOADER (an ASI loader's DLL) the folder is laid out as a game with that
# loader: the host, standing in for the game's executable, and LOADER in
# WORK/game, the module and its INI in WORK/game/scripts, and the decoy in
# WORK/game as well, where the module must not read it either. The host loads
# LOADER by its name, which finds it beside the host, and the loader must find
# the module by itself. Wine takes its own DLL of a system name before the
# folder's, so the host alone is told otherwise (WINEDLLOVERRIDES, never the
# prefix, which every other test shares). MODULE_IN puts the module in other
# folders of the game's instead, separated by commas ("." for the game folder
# itself, which then holds no decoy), each with its INI, and LOADER_INI is
# copied as the loader's settings, scripts\global.ini.
#   cmake -DEMULATOR=scripts/wine64 -DHOST=... -DMODULE=... -DINI=<file or none> -DDECOY=...
#         [-DLOADER=<the loader's DLL> [-DMODULE_IN=<folder>[,<folder>...]] [-DLOADER_INI=<file>]]
#         -DSTEPS="<host options and steps>" -DEXPECTED=... -DWORK=... -P run_scenario.cmake
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/expect_output.cmake)
foreach(variable EMULATOR HOST MODULE INI DECOY STEPS EXPECTED WORK)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "run_scenario.cmake: ${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
set(moduleFolders ${WORK}/game)
set(decoyFolders ${WORK}/elsewhere)
set(hostOptions "")
if(DEFINED LOADER)
    if(NOT DEFINED MODULE_IN)
        set(MODULE_IN scripts)
    endif()
    string(REPLACE "," ";" MODULE_IN "${MODULE_IN}")
    set(moduleFolders)
    foreach(folder IN LISTS MODULE_IN)
        cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY ${WORK}/game NORMALIZE OUTPUT_VARIABLE folder)
        string(REGEX REPLACE "/$" "" folder ${folder})
        list(APPEND moduleFolders ${folder})
    endforeach()
    if(NOT "${WORK}/game" IN_LIST moduleFolders)
        list(APPEND decoyFolders ${WORK}/game)
    endif()
    file(MAKE_DIRECTORY ${WORK}/game)
    file(COPY ${HOST} ${LOADER} DESTINATION ${WORK}/game)
    if(DEFINED LOADER_INI)
        file(MAKE_DIRECTORY ${WORK}/game/scripts)
        file(COPY ${LOADER_INI} DESTINATION ${WORK}/game/scripts)
        get_filename_component(loaderIniName ${LOADER_INI} NAME)
        file(RENAME ${WORK}/game/scripts/${loaderIniName} ${WORK}/game/scripts/global.ini)
    endif()
    get_filename_component(hostName ${HOST} NAME)
    set(HOST ${WORK}/game/${hostName})
    get_filename_component(loaderName ${LOADER} NAME)
    get_filename_component(loaderStem ${LOADER} NAME_WE)
    set(hostOptions --through-loader ${loaderName})
    if("$ENV{WINEDLLOVERRIDES}" STREQUAL "")
        set(ENV{WINEDLLOVERRIDES} "${loaderStem}=n,b")
    else()
        set(ENV{WINEDLLOVERRIDES} "$ENV{WINEDLLOVERRIDES};${loaderStem}=n,b")
    endif()
endif()
file(MAKE_DIRECTORY ${moduleFolders} ${WORK}/elsewhere)
foreach(folder IN LISTS moduleFolders)
    file(COPY ${MODULE} DESTINATION ${folder})
    if(NOT INI STREQUAL "none")
        file(COPY ${INI} DESTINATION ${folder})
        get_filename_component(iniName ${INI} NAME)
        file(RENAME ${folder}/${iniName} ${folder}/Veltrane.ini)
    endif()
endforeach()
get_filename_component(decoyName ${DECOY} NAME)
foreach(folder IN LISTS decoyFolders)
    file(COPY ${DECOY} DESTINATION ${folder})
    file(RENAME ${folder}/${decoyName} ${folder}/Veltrane.ini)
endforeach()

if(NOT DEFINED ENV{WINEDEBUG})
    set(ENV{WINEDEBUG} -all)
endif()
separate_arguments(arguments UNIX_COMMAND "${STEPS}")
veltrane_run_host(output ${WORK} ${EMULATOR} ${HOST} ${hostOptions} ${WORK}/game ${arguments})
veltrane_expect_output("${output}" ${WORK}/output.txt "${EXPECTED}")
