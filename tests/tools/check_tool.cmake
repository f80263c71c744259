# Runs veltrane-check and checks its exit status and that every expected
# line is in its output. Three ways, by the variables given:
#   -DTOOL=... -DINI=... -DEXIT=0|1|2|3 -DEXPECT="line;line;..." [-DEMULATOR=...]
#   plus -DSET=KEY=VALUE -DRESULT=file: --set on a copy of INI in WORK, which
#        must then equal RESULT byte for byte
#   plus -DBESIDE=ON: the tool and INI (as Veltrane.ini) copied into WORK and
#        run with no argument from another folder, as when double-clicked
#   plus -DFOLDER=name: INI copied into WORK/name and named relative to WORK
#   plus -DUNC=ON: INI named by Wine's \\?\unix\... form, a path without ":"
#        like \\server\share\...
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(tool ${TOOL})
set(arguments ${INI})
set(folder ${WORK})
if(BESIDE)
    get_filename_component(name ${TOOL} NAME)
    file(COPY ${TOOL} DESTINATION ${WORK}/game)
    file(COPY_FILE ${INI} ${WORK}/game/Veltrane.ini)
    set(tool ${WORK}/game/${name})
    set(arguments)
elseif(FOLDER)
    file(MAKE_DIRECTORY ${WORK}/${FOLDER})
    file(COPY_FILE ${INI} ${WORK}/${FOLDER}/Veltrane.ini)
    set(arguments ${FOLDER}/Veltrane.ini)
elseif(UNC)
    string(REPLACE "/" "\\" windows "${INI}")
    set(arguments "\\\\?\\unix${windows}")
elseif(SET)
    file(COPY_FILE ${INI} ${WORK}/edited.ini)
    set(arguments --set ${SET} ${WORK}/edited.ini)
endif()
execute_process(COMMAND ${EMULATOR} ${tool} ${arguments} WORKING_DIRECTORY ${folder} INPUT_FILE /dev/null
                OUTPUT_VARIABLE output RESULT_VARIABLE result)
string(REPLACE "\r" "" output "${output}")
if(NOT result EQUAL EXIT)
    message(FATAL_ERROR "veltrane-check exited with ${result}, expected ${EXIT}:\n${output}")
endif()
foreach(line IN LISTS EXPECT)
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing from the output: '${line}'\n${output}")
    endif()
endforeach()
if(SET)
    file(READ ${WORK}/edited.ini written HEX)
    file(READ ${RESULT} expected HEX)
    if(NOT written STREQUAL expected)
        message(FATAL_ERROR "the edited file differs from ${RESULT}:\n${written}\n${expected}")
    endif()
endif()
file(REMOVE_RECURSE ${WORK})
