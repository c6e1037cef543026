# tvx scan with the fake scanning module (included by tests/CMakeLists.txt).
# Each test folder holds copies of the tool and the library, as installed, and
# the fake module under the module's name where the test wants one; the tool
# runs from there, so the library finds (or misses) the module beside itself.
set(scan_layout ${CMAKE_CURRENT_SOURCE_DIR}/tool/scan_folder.cmake)
set(scan_module_name tvx_twain${CMAKE_SHARED_LIBRARY_SUFFIX})
set(scan_files "$<TARGET_FILE:tvx>;$<TARGET_FILE:tvx_core>;$<TARGET_FILE:fmt_test>")
set(scan_pictures "picture -1 ${rgb_sample}|picture -1 ${palette_sample}")

# name, module (empty for none), script
function(tvx_scan_folder name module script)
  add_test(NAME tool_scan_setup_${name}
           COMMAND ${CMAKE_COMMAND} -DFOLDER=${tool_out}/scan-${name} "-DFILES=${scan_files}" "-DMODULE=${module}"
                   -DMODULE_NAME=${scan_module_name} "-DSCRIPT=${script}" -P ${scan_layout})
  set_tests_properties(tool_scan_setup_${name} PROPERTIES FIXTURES_SETUP tool_scan_${name})
endfunction()
tvx_scan_folder(none "" "")
tvx_scan_folder(fake $<TARGET_FILE:tvx_fake_scanner> "${scan_pictures}")
tvx_scan_folder(failing $<TARGET_FILE:tvx_fake_scanner> "acquire fail|start fail|${scan_pictures}")

# name, folder, arguments, exit code, then -D options for expect_exit.cmake
function(tvx_scan_test name folder arguments expected)
  set(runner "-DTOOL=${tool_out}/scan-${folder}/$<TARGET_FILE_NAME:tvx>" "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}")
  add_test(NAME tool_scan_${name} COMMAND ${CMAKE_COMMAND} ${runner} "-DARGS=${arguments}" -DEXPECTED=${expected}
                                          ${ARGN} ${tvx_expect})
  set(environment ${TVX_TEST_ENV})
  if(NOT WIN32)
    # The copied tool takes the library beside it, not the one it was linked from.
    list(APPEND environment "LD_LIBRARY_PATH=${tool_out}/scan-${folder}")
  endif()
  set_tests_properties(tool_scan_${name} PROPERTIES FIXTURES_REQUIRED tool_scan_${folder} ENVIRONMENT "${environment}"
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin TIMEOUT 300)
endfunction()

tvx_scan_test(no_module none "scan;${tool_out}/never-scanned.bmp" 1
              "-DERROR_MATCHES=no scanner module: ${scan_module_name} is not beside the library.*TVX_SCAN_FAILED")
tvx_scan_test(no_module_wia none "scan;--wia;${tool_out}/never-scanned.bmp" 1
              "-DERROR_MATCHES=no scanner module: .*TVX_SCANNER_UNAVAILABLE")
tvx_scan_test(no_module_twain none "scan;--twain;--select;${tool_out}/never-scanned.bmp" 1
              "-DERROR_MATCHES=no scanner module: .*TVX_SCANNER_UNAVAILABLE")
# Two pictures: a BMP file holds one page, so the second gets a file of its own.
tvx_scan_test(twain_bmp fake "scan;--twain;--select;${tool_out}/scanned.bmp" 0
              "-DOUTPUT_MATCHES=scanned.bmp: page 1 of 2 written as 'BMP'.*scanned-2.bmp: page 2 of 2 written as 'BMP'")
tvx_scan_test(wia_pages fake "scan;--wia;${tool_out}/scanned.tpg" 0
              "-DOUTPUT_MATCHES=scanned.tpg: 2 pages written as 'TPG1'")
tvx_scan_test(either_pages fake "scan;${tool_out}/scanned-either.tpg" 0
              "-DOUTPUT_MATCHES=scanned-either.tpg: 2 pages written as 'TPG1'")
tvx_scan_test(twain_failing failing "scan;--twain;${tool_out}/never-scanned.bmp" 1
              "-DERROR_MATCHES=no TWAIN source opened, or the acquisition failed or was cancelled: TVX_SCAN_FAILED")
tvx_scan_test(wia_failing failing "scan;--wia;${tool_out}/never-scanned.bmp" 1
              "-DERROR_MATCHES=the acquisition failed or was cancelled: TVX_SCANNER_UNAVAILABLE")
tvx_scan_test(either_failing failing "scan;${tool_out}/never-scanned.bmp" 1
              "-DERROR_MATCHES=no source opened, or the acquisition failed or was cancelled: TVX_SCAN_FAILED")
tvx_scan_test(usage_no_out none "scan;--wia" 2 "-DERROR_MATCHES=OUT is needed")
tvx_scan_test(usage_both none "scan;--wia;--twain;${tool_out}/never-scanned.bmp" 2
              "-DERROR_MATCHES=choose WIA or TWAIN, not both")
tvx_scan_test(usage_format none "scan;${tool_out}/never-scanned.nosuch" 2
              "-DERROR_MATCHES=names no format that can be written")
tvx_scan_test(help none "scan;--help" 0 "-DOUTPUT_MATCHES=usage: tvx scan .--wia . --twain. .--select. OUT")
set_tests_properties(tool_scan_twain_bmp PROPERTIES FIXTURES_SETUP tool_scanned_bmp)
set_tests_properties(tool_scan_wia_pages PROPERTIES FIXTURES_SETUP tool_scanned_pages)

# What was written, read back by the tool as built.
add_test(NAME tool_scan_bmp_result COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=info;${tool_out}/scanned.bmp;${tool_out}/scanned-2.bmp" -DEXPECTED=0
         "-DOUTPUT_MATCHES=scanned.bmp: 1 page.*64 x 48, 24-bit colour, 3072 colours.*scanned-2.bmp: 1 page.*8-bit palette, 9 colours in use"
         ${tvx_expect})
add_test(NAME tool_scan_pages_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;--all;${tool_out}/scanned.tpg"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=scanned.tpg: 2 pages.*page 1: 64 x 48, 24-bit colour.*page 2: 64 x 48, 8-bit palette"
         ${tvx_expect})
set_tests_properties(tool_scan_bmp_result PROPERTIES FIXTURES_REQUIRED tool_scanned_bmp)
set_tests_properties(tool_scan_pages_result PROPERTIES FIXTURES_REQUIRED tool_scanned_pages)
set_tests_properties(tool_scan_bmp_result tool_scan_pages_result PROPERTIES ENVIRONMENT "${TVX_TEST_ENV}"
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin TIMEOUT 300)
