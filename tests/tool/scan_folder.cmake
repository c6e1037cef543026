# Lays out a folder as a host installs the library for tvx scan: the tool,
# the library and what else is named, with or without a scanning module.
#   -DFOLDER=path -DFILES=a;b;c [-DMODULE=fake module] [-DMODULE_NAME=tvx_twain.dll]
#   [-DSCRIPT=lines of the module's script, separated by '|']
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
foreach(file ${FILES})
  file(COPY ${file} DESTINATION ${FOLDER})
endforeach()
if(DEFINED MODULE AND NOT MODULE STREQUAL "")
  configure_file(${MODULE} ${FOLDER}/${MODULE_NAME} COPYONLY)
endif()
if(DEFINED SCRIPT)
  string(REPLACE "|" "\n" lines "${SCRIPT}")
  file(WRITE ${FOLDER}/tvx_twain.script "${lines}\n")
endif()
