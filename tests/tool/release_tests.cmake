# The versions a user sees (included by tests/CMakeLists.txt): tvx --version
# gives the command's and the library's, read from the library's file (its
# version resource, its ELF note on Linux); tvx formats names the file of
# every format with its version and interface version, and says why a file
# beside the library serves nothing (the test plug-ins fmt_zero and
# fmt_broken lie there too and carry no version).
string(REPLACE "." "[.]" version_pattern "${PROJECT_VERSION}")
add_test(NAME tool_version COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=--version" -DEXPECTED=0
         "-DOUTPUT_MATCHES=^tvx ${version_pattern}\r?\ntvx_core[.](dll|so) ${version_pattern} [(][^)]*tvx_core[.](dll|so)[)]"
         ${tvx_expect})
add_test(NAME tool_version_usage COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=--version;extra" -DEXPECTED=2 ${tvx_expect})
set(module_row "[.](dll|so) +${version_pattern} +0x100 +")
add_test(NAME tool_formats_modules COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=formats" -DEXPECTED=0
         "-DOUTPUT_MATCHES=format modules in [^\n]*:\r?\n.*tvx_core${module_row}'BMP ' [(]built in[)].*fmt_broken[.](dll|so) +- +not a plug-in: no fmt_[A-Za-z]+.*fmt_jpeg${module_row}'JPEG'.*fmt_png${module_row}'PNG '.*fmt_zero[.](dll|so) +- +serves no format"
         ${tvx_expect})
set_tests_properties(tool_version tool_version_usage tool_formats_modules PROPERTIES ENVIRONMENT "${TVX_TEST_ENV}"
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin TIMEOUT 300)
