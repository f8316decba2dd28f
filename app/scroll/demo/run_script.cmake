# Runs scroll-demo headless with a script and compares what it printed with the expected
# lines. Arguments: DEMO, SCRIPT, EXPECTED, HOST, ROWS.
execute_process(COMMAND ${DEMO} --headless --script ${SCRIPT} ${HOST} ${ROWS}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result
                TIMEOUT 60)
file(READ ${EXPECTED} expected)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "scroll-demo ended with ${result}:\n${errors}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "scroll-demo printed:\n${output}\nexpected:\n${expected}")
endif()
