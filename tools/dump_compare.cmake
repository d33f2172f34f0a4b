# Runs paradox-dump --header on TABLE and compares its output byte for byte with EXPECTED.
execute_process(COMMAND ${DUMP} --header ${TABLE} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "paradox-dump ${TABLE} exited with ${rc}: ${err}")
endif()
file(READ ${EXPECTED} expected)
# SHOWN: the code page the tool shows an unlabelled table in, which its header line names.
if(DEFINED SHOWN)
  string(REGEX REPLACE "^(# [^\n]* codepage [0-9]+) fields " "\\1 (shown as ${SHOWN}) fields " expected "${expected}")
endif()
if(NOT out STREQUAL expected)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/dump-actual.txt "${out}")
  message(FATAL_ERROR "paradox-dump ${TABLE} differs from ${EXPECTED} (output in dump-actual.txt)")
endif()
