# Runs the tvx command and checks its exit code and, when given, its output.
#   -DTOOL=path -DEMULATOR=runner-or-empty -DARGS=a;b;c -DEXPECTED=n
#   [-DOUTPUT_MATCHES=regex]  on the standard output
#   [-DERROR_MATCHES=regex]   on the standard error
execute_process(COMMAND ${EMULATOR} ${TOOL} ${ARGS} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT "${code}" STREQUAL "${EXPECTED}")
  message(FATAL_ERROR "tvx ${ARGS}: exit code ${code}, expected ${EXPECTED}")
endif()
if(DEFINED OUTPUT_MATCHES AND NOT out MATCHES "${OUTPUT_MATCHES}")
  message(FATAL_ERROR "tvx ${ARGS}: the output does not match '${OUTPUT_MATCHES}'")
endif()
if(DEFINED ERROR_MATCHES AND NOT err MATCHES "${ERROR_MATCHES}")
  message(FATAL_ERROR "tvx ${ARGS}: the error output does not match '${ERROR_MATCHES}'")
endif()
