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
#   plus -DSET=... -DREADONLY=ON: the copy made read-only, which must stay as it was
#   plus -DSET=... -DLINK=ON: --set on a symbolic link to the copy in
#        WORK/game, which must stay a link while the copy takes the edit
#   -DGAME=scenario -DMAKER=...: a game folder made in WORK/game by
#        make_game_folder with INI as scripts\Veltrane.ini, which is checked
#        (or with -DFOLDER=game, the game folder itself)
#   plus -DFIX="--fix --yes": those options before the path, with the
#        desktop's trash (which Wine's Recycle Bin is too) in WORK/trash;
#        -DANSWER=y the line typed at the question; -DFILES=[...] and
#        -DGONE=[...] paths in WORK that must be there and must not be after
#        it; -DTRASHED=n the files that went to the Recycle Bin
#   -DABSENT=[...] lines that must not be in the output
#   -DCONSOLE=script: run on a terminal made by script(1), where Wine gives
#        the program a console of its own, so that its wide console output is
#        what is read
if(EXISTS ${WORK}/edited.ini)
    file(CHMOD ${WORK}/edited.ini PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(tool ${TOOL})
set(arguments ${INI})
set(folder ${WORK})
if(GAME)
    execute_process(COMMAND ${EMULATOR} ${MAKER} ${WORK}/game ${GAME} ${INI} RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
        message(FATAL_ERROR "make_game_folder ${GAME} failed: ${made}")
    endif()
    set(arguments game/scripts/Veltrane.ini)
    if(FOLDER)
        set(arguments ${FOLDER})
    endif()
    if(FIX)
        separate_arguments(options UNIX_COMMAND "${FIX}")
        set(arguments ${options} ${arguments})
        set(ENV{XDG_DATA_HOME} ${WORK}/trash)
    endif()
elseif(BESIDE)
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
elseif(SET AND LINK)
    file(MAKE_DIRECTORY ${WORK}/game)
    file(COPY_FILE ${INI} ${WORK}/game/Veltrane.ini)
    file(CREATE_LINK game/Veltrane.ini ${WORK}/edited.ini SYMBOLIC)
    set(arguments --set ${SET} ${WORK}/edited.ini)
elseif(SET)
    file(COPY_FILE ${INI} ${WORK}/edited.ini)
    if(READONLY)
        file(CHMOD ${WORK}/edited.ini PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
    endif()
    set(arguments --set ${SET} ${WORK}/edited.ini)
endif()
if(CONSOLE)
    # Started by cmd, as from a console window: the program shares the
    # console and does not wait for Enter.
    string(REPLACE "/" "\\" windowsTool "Z:${tool}")
    set(line)
    foreach(word IN LISTS EMULATOR ITEMS cmd /c ${windowsTool} ${arguments})
        string(REPLACE "'" "'\\''" word "${word}")
        string(APPEND line " '${word}'")
    endforeach()
    execute_process(COMMAND ${CONSOLE} -qec "${line}" /dev/null WORKING_DIRECTORY ${folder} INPUT_FILE /dev/null
                    OUTPUT_VARIABLE output RESULT_VARIABLE result)
    # The console's own cursor and colour sequences.
    string(ASCII 27 escape)
    string(REGEX REPLACE "${escape}\\[[0-9;?]*[A-Za-z]" "" output "${output}")
else()
    set(input /dev/null)
    if(ANSWER)
        file(WRITE ${WORK}/answer.txt "${ANSWER}\n")
        set(input ${WORK}/answer.txt)
    endif()
    execute_process(COMMAND ${EMULATOR} ${tool} ${arguments} WORKING_DIRECTORY ${folder} INPUT_FILE ${input}
                    OUTPUT_VARIABLE output RESULT_VARIABLE result)
endif()
string(REPLACE "\r" "" output "${output}")
# Wine's Recycle Bin was measured to abort moves ("Operation canceled by
# user") once its server is up: its trash is where the Wine process that
# started the server had it, not this test's, and in the emulated PC on
# another file system. The repair then takes its steps back, as it must, but
# the repair itself cannot be shown, so the test says it was skipped.
if(FIX AND EMULATOR AND output MATCHES "Recycle[ \n]+Bin:[ \n]+Operation[ \n]+canceled[ \n]+by[ \n]+user")
    message(FATAL_ERROR "Skipped: Wine's Recycle Bin aborted the move, so the repair took its steps back:\n${output}")
endif()
if(NOT result EQUAL EXIT)
    message(FATAL_ERROR "veltrane-check exited with ${result}, expected ${EXIT}:\n${output}")
endif()
foreach(line IN LISTS EXPECT)
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing from the output: '${line}'\n${output}")
    endif()
endforeach()
foreach(line IN LISTS ABSENT)
    string(FIND "${output}" "${line}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "in the output, but must not be: '${line}'\n${output}")
    endif()
endforeach()
foreach(path IN LISTS FILES)
    if(NOT EXISTS ${WORK}/${path})
        message(FATAL_ERROR "${path} is not there:\n${output}")
    endif()
endforeach()
foreach(path IN LISTS GONE)
    if(EXISTS ${WORK}/${path})
        message(FATAL_ERROR "${path} is still there:\n${output}")
    endif()
endforeach()
if(NOT "${TRASHED}" STREQUAL "")
    file(GLOB trashed ${WORK}/trash/Trash/files/*)
    list(LENGTH trashed count)
    if(NOT count EQUAL TRASHED)
        message(FATAL_ERROR "${count} files in the Recycle Bin, not ${TRASHED}: ${trashed}\n${output}")
    endif()
endif()
if(LINK AND NOT IS_SYMLINK ${WORK}/edited.ini)
    message(FATAL_ERROR "the link was replaced by a file")
endif()
file(GLOB strays ${WORK}/*.veltrane-new ${WORK}/game/*.veltrane-new ${WORK}/~vt* ${WORK}/game/~vt*)
if(strays)
    message(FATAL_ERROR "new files left behind: ${strays}")
endif()
if(SET)
    file(READ ${WORK}/edited.ini written HEX)
    file(READ ${RESULT} expected HEX)
    if(NOT written STREQUAL expected)
        message(FATAL_ERROR "the edited file differs from ${RESULT}:\n${written}\n${expected}")
    endif()
endif()
if(EXISTS ${WORK}/edited.ini)
    file(CHMOD ${WORK}/edited.ini PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
file(REMOVE_RECURSE ${WORK})
