# Runs scroll-demo headless with a script and compares what it printed with the expected
# lines. Arguments: DEMO, SCRIPT, EXPECTED, HOST, ROWS, and HOME_DIR, a folder made afresh for
# the run's runtime, data, config, state and temporary files (never the user's).
file(REMOVE_RECURSE ${HOME_DIR})
foreach(pair XDG_RUNTIME_DIR=run XDG_DATA_HOME=data XDG_CONFIG_HOME=config
        XDG_STATE_HOME=state XDG_CACHE_HOME=cache TMPDIR=tmp)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 variable)
  list(GET pair 1 folder)
  file(MAKE_DIRECTORY ${HOME_DIR}/${folder})
  file(CHMOD ${HOME_DIR}/${folder} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(ENV{${variable}} ${HOME_DIR}/${folder})
endforeach()
execute_process(COMMAND ${DEMO} --headless --script ${SCRIPT} ${HOST} ${ROWS}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result
                TIMEOUT 60)
file(READ ${EXPECTED} expected)
file(REMOVE_RECURSE ${HOME_DIR})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "scroll-demo ended with ${result}:\n${errors}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "scroll-demo printed:\n${output}\nexpected:\n${expected}")
endif()
