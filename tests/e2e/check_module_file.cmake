# Veltrane.asi has to load into the game with nothing beside it: it may import
# only DLLs that every Windows has (no libstdc++, libgcc or libwinpthread
# DLLs), and it exports nothing.
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DMODULE=Veltrane.asi -P check_module_file.cmake
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed")
endif()

set(systemLibraries kernel32.dll user32.dll msvcrt.dll)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
    message(FATAL_ERROR "no imports found in ${MODULE}")
endif()
foreach(import IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: " "" library "${import}")
    string(STRIP "${library}" library)
    string(TOLOWER "${library}" lowerCase)
    if(NOT lowerCase IN_LIST systemLibraries)
        list(APPEND foreign ${library})
    endif()
endforeach()
if(foreign)
    message(FATAL_ERROR "${MODULE} imports more than ${systemLibraries}: ${foreign}")
endif()

# GNU ld writes an export directory even when it exports nothing; its counts
# must be zero.
if(headers MATCHES "Number in:[ \t\n]+Export Address Table[ \t]+([0-9a-fA-F]+)[ \t\n]+\\[Name Pointer/Ordinal\\] Table[ \t]+([0-9a-fA-F]+)")
    math(EXPR exported "0x${CMAKE_MATCH_1} + 0x${CMAKE_MATCH_2}")
    if(NOT exported EQUAL 0)
        message(FATAL_ERROR "${MODULE} exports ${exported} entries (addresses plus names)")
    endif()
elseif(headers MATCHES "The Export Tables")
    message(FATAL_ERROR "cannot read the export table of ${MODULE}")
endif()
