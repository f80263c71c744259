# Runs veltrane-check on one INI file and checks its exit code and that every
# expected line is in its output.
#   -DTOOL=... -DINI=... -DEXIT=0|1|2|3 -DEXPECT="line;line;..."
execute_process(COMMAND ${TOOL} ${INI} OUTPUT_VARIABLE output RESULT_VARIABLE result)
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
