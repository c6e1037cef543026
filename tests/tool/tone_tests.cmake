# tvx convert with the tone steps (included by tests/CMakeLists.txt).
# Tone steps: all five in one conversion; brightness 300 leaves one colour
# (white), and its tables reach the debug output (standard error on Linux
# with TVX_DEBUG_OUTPUT set, Wine's debugstr channel for the DLL); in the
# palette sample only blue tells two of the nine colours apart once red
# and green are 0, so automatic contrast merges them; bad arguments are
# usage errors.
add_test(NAME tool_tone_steps COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/tone.bmp;--brightness;20;--contrast;10,0,-10;--gamma;1.2;--balance;5,0,-5;--autocontrast"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=tone.bmp: 1 page written as 'BMP'" ${tvx_expect})
add_test(NAME tool_tone_white COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/white.bmp;--brightness;300" -DEXPECTED=0
         "-DERROR_MATCHES=src  R  G  B.*00: ff ff ff.*80: ff ff ff.*ff: ff ff ff" ${tvx_expect})
add_test(NAME tool_tone_white_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;${tool_out}/white.bmp"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=page 1: 64 x 48, 24-bit colour, 1 colour in use" ${tvx_expect})
add_test(NAME tool_tone_palette COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${palette_sample};${tool_out}/tone8.bmp;--balance;-255,-255,0;--autocontrast" -DEXPECTED=0
         ${tvx_expect})
add_test(NAME tool_tone_palette_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;${tool_out}/tone8.bmp"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=page 1: 64 x 48, 8-bit palette, 8 colours in use" ${tvx_expect})
add_test(NAME tool_tone_bad_gamma COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.bmp;--gamma;1,0,1" -DEXPECTED=2
         "-DERROR_MATCHES=--gamma 1,0,1: the gamma is one number above 0 or three" ${tvx_expect})
add_test(NAME tool_tone_bad_balance COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.bmp;--balance;10,20" -DEXPECTED=2
         "-DERROR_MATCHES=--balance 10,20: the offsets are three whole numbers" ${tvx_expect})
add_test(NAME tool_tone_bad_contrast COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.bmp;--contrast;5x" -DEXPECTED=2
         "-DERROR_MATCHES=--contrast 5x: the amount is one whole number or three" ${tvx_expect})
add_test(NAME tool_tone_help COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=convert;--help" -DEXPECTED=0
         "-DOUTPUT_MATCHES=--brightness N .*--contrast N.,G,B. .*--autocontrast .*--gamma G.,G,B. .*--balance R,G,B "
         ${tvx_expect})
set(tool_tone_tests tool_tone_steps tool_tone_white tool_tone_white_result tool_tone_palette
                    tool_tone_palette_result tool_tone_bad_gamma tool_tone_bad_balance tool_tone_bad_contrast
                    tool_tone_help)
set_tests_properties(${tool_tone_tests} PROPERTIES ENVIRONMENT "${TVX_TEST_ENV}"
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin TIMEOUT 300)
if(WIN32)
  set(tvx_debug_env "WINEDEBUG=-all,+debugstr" "WINEDLLOVERRIDES=mscoree,mshtml=")
else()
  set(tvx_debug_env ${TVX_TEST_ENV} "TVX_DEBUG_OUTPUT=1")
endif()
set_tests_properties(tool_tone_white PROPERTIES ENVIRONMENT "${tvx_debug_env}" FIXTURES_SETUP tool_white_file)
set_tests_properties(tool_tone_white_result PROPERTIES FIXTURES_REQUIRED tool_white_file)
set_tests_properties(tool_tone_palette PROPERTIES FIXTURES_SETUP tool_tone8_file)
set_tests_properties(tool_tone_palette_result PROPERTIES FIXTURES_REQUIRED tool_tone8_file)
