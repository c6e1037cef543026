# tvx copy, paste and show (included by tests/CMakeLists.txt). The clipboard
# is one for every program of the Wine prefix: the tests that use it, the ABI
# suite among them, take turns.
if(WIN32)
  set_tests_properties(abi PROPERTIES RESOURCE_LOCK clipboard)
  # Under Wine the clipboard lives only while some program of its session
  # runs, so copy and paste run in one command prompt.
  add_test(NAME tool_copy_paste
           COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c
                   "tvx.exe copy ${palette_sample} && tvx.exe paste ${tool_out}/pasted.bmp")
  set_tests_properties(tool_copy_paste PROPERTIES PASS_REGULAR_EXPRESSION
                       "palette8.bmp: page 1 [(]64 x 48[)] copied to the clipboard.*pasted.bmp: 1 page written as 'BMP'")
  # The palette page comes back with its depth and its colours.
  add_test(NAME tool_paste_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;${tool_out}/pasted.bmp"
           -DEXPECTED=0 "-DOUTPUT_MATCHES=page 1: 64 x 48, 8-bit palette, 9 colours in use" ${tvx_expect})
  add_test(NAME tool_copy_second_page COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=copy;${rgb_sample}:2"
           -DEXPECTED=1 "-DERROR_MATCHES=rgb24.bmp: has 1 page, there is no page 2" ${tvx_expect})
  add_test(NAME tool_copy_bad_page COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=copy;${rgb_sample}:0"
           -DEXPECTED=2 "-DERROR_MATCHES=PAGE is a page number from 1" ${tvx_expect})
  add_test(NAME tool_paste_no_format COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=paste;${tool_out}/pasted.xyz"
           -DEXPECTED=2 "-DERROR_MATCHES=the extension of OUT names no format" ${tvx_expect})
  add_test(NAME tool_show_missing COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=show;${tool_out}/missing.bmp"
           -DEXPECTED=1 "-DERROR_MATCHES=missing.bmp: cannot be read" ${tvx_expect})
  add_test(NAME tool_show_bad_size COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=show;${rgb_sample};--size;0x5"
           -DEXPECTED=2 "-DERROR_MATCHES=--size takes WIDTHxHEIGHT" ${tvx_expect})
  set(tool_windows_tests tool_copy_paste tool_paste_result tool_copy_second_page tool_copy_bad_page
                         tool_paste_no_format tool_show_missing tool_show_bad_size)
  set_tests_properties(${tool_windows_tests} PROPERTIES ENVIRONMENT "${TVX_TEST_ENV}"
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin TIMEOUT 300)
  set_tests_properties(tool_copy_paste PROPERTIES RESOURCE_LOCK clipboard FIXTURES_SETUP tool_pasted_file)
  set_tests_properties(tool_paste_result PROPERTIES FIXTURES_REQUIRED tool_pasted_file)
  # A window on a virtual X server, looked at with screenshots (skipped with
  # a message when Xvfb, ImageMagick or xdotool is missing).
  if(TVX_PYTHON3)
    add_test(NAME tool_show_screenshot
             COMMAND ${TVX_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tool/show_window.py $<TARGET_FILE:tvx>
                     ${CMAKE_CROSSCOMPILING_EMULATOR} ${tool_out}/show)
    set_tests_properties(tool_show_screenshot PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "${TVX_TEST_ENV}"
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin TIMEOUT 300)
  endif()
else()
  add_test(NAME tool_copy_needs_windows COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=copy;${palette_sample}"
           -DEXPECTED=1 "-DERROR_MATCHES=tvx copy: the clipboard and windows need the Windows build" ${tvx_expect})
  set_tests_properties(tool_copy_needs_windows PROPERTIES ENVIRONMENT "${TVX_TEST_ENV}"
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin TIMEOUT 300)
endif()
