# Shared by the scenario runners: runs command (the host, or the hostile
# tool holding the INI around it) from WORK/elsewhere, keeps its output, CRs
# dropped, in WORK/output.txt and in outputVariable, and fails if it did not
# end with 0.
function(veltrane_run_host outputVariable work)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${work}/elsewhere
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 300)
    string(REPLACE "\r" "" output "${output}")
    file(WRITE ${work}/output.txt "${output}")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the host ended with ${result}:\n${errors}\n${output}")
    endif()
    set(${outputVariable} "${output}" PARENT_SCOPE)
endfunction()

# The host's output must equal one of the
# expected files. EXPECTED may name more than one, separated by "|", where the
# platform decides between outcomes that the rules both allow; a mismatch
# fails with a diff against the first.
function(veltrane_expect_output output outputFile expectedFiles)
    string(REPLACE "|" ";" candidates "${expectedFiles}")
    foreach(candidate IN LISTS candidates)
        if(NOT EXISTS ${candidate})
            message(FATAL_ERROR "no ${candidate}; the host printed:\n${output}")
        endif()
        file(READ ${candidate} expected)
        if(output STREQUAL expected)
            return()
        endif()
    endforeach()
    list(GET candidates 0 first)
    find_program(DIFF diff)
    if(DIFF)
        execute_process(COMMAND ${DIFF} -u ${first} ${outputFile} OUTPUT_VARIABLE difference)
    else()
        file(READ ${first} expected)
        set(difference "expected:\n${expected}\nprinted:\n${output}")
    endif()
    message(FATAL_ERROR "the host's output differs from ${expectedFiles}:\n${difference}")
endfunction()
