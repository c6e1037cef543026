# tvx with the TIFF and GIF plug-ins (included by tests/CMakeLists.txt).
set(tiff_pages_sample ${PROJECT_SOURCE_DIR}/fuzz/seeds/tiff/three_pages.tif)
set(gif_animation_sample ${PROJECT_SOURCE_DIR}/fuzz/seeds/gif/animation.gif)
# The plug-ins come in the order the system lists the folder.
add_test(NAME tool_formats_tiff COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=formats" -DEXPECTED=0
         "-DOUTPUT_MATCHES='TIFF' TIFF Files +[*][.]tif;[*][.]tiff +open, save, edits pages" ${tvx_expect})
add_test(NAME tool_formats_gif COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=formats" -DEXPECTED=0
         "-DOUTPUT_MATCHES='GIF ' GIF Files +[*][.]gif +open, save, edits pages" ${tvx_expect})
# A TIFF file of three pages written again page by page (the first page
# replaces the file, the others are added to it), each page's compression
# shown, then pages deleted and moved in place.
add_test(NAME tool_tiff_write_pages COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${tiff_pages_sample};${tool_out}/pages.tif" -DEXPECTED=0
         "-DOUTPUT_MATCHES=pages.tif: 3 pages written as 'TIFF'" ${tvx_expect})
add_test(NAME tool_tiff_info_pages COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;${tool_out}/pages.tif" -DEXPECTED=0
         "-DOUTPUT_MATCHES=3 pages.*page 1: 13 x 9, 1-bit, .*compression 5 [(]LZW[)].*page 2: 13 x 9, compression 5 [(]LZW[)].*page 3: 13 x 9, compression 5"
         ${tvx_expect})
add_test(NAME tool_tiff_pages_delete COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=pages;${tool_out}/pages.tif;delete;2"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=page 2 deleted" ${tvx_expect})
add_test(NAME tool_tiff_pages_move COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=pages;${tool_out}/pages.tif;move;2;1"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=page 2 moved to 1" ${tvx_expect})
add_test(NAME tool_tiff_pages_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;--all;${tool_out}/pages.tif"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=2 pages.*page 1: 13 x 9, 24-bit colour.*page 2: 13 x 9, 1-bit" ${tvx_expect})
add_test(NAME tool_tiff_pages_no_such_page COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=pages;${tool_out}/pages.tif;delete;3" -DEXPECTED=1
         "-DERROR_MATCHES=page 3: the format refused the edit" ${tvx_expect})
# The compression chosen with --compress, and a level out of range refused.
add_test(NAME tool_tiff_g3 COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${mono_sample};${tool_out}/g3.tif;--compress;3" -DEXPECTED=0 ${tvx_expect})
add_test(NAME tool_tiff_g3_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;${tool_out}/g3.tif" -DEXPECTED=0
         "-DOUTPUT_MATCHES=page 1: 64 x 48, 1-bit, 2 colours in use, .*compression 3 [(]CCITT G3[)]" ${tvx_expect})
add_test(NAME tool_tiff_bad_level COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.tif;--compress;8:20" -DEXPECTED=1
         "-DERROR_MATCHES=never.tif: page 1: the format cannot write the page.*TVX_SAVE_REFUSED" ${tvx_expect})
add_test(NAME tool_compress_usage COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.tif;--compress;lzw" -DEXPECTED=2
         "-DERROR_MATCHES=--compress lzw: expected CODE.:LEVEL." ${tvx_expect})
# GIF: frames shown as pages, a colour page reduced by the host for GIF.
add_test(NAME tool_gif_info COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;--all;${gif_animation_sample}"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=4 pages.*page 4: 13 x 9, 8-bit palette, .*source format 'GIF '" ${tvx_expect})
add_test(NAME tool_gif_write COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=convert;${rgb_sample};${tool_out}/reduced.gif"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=reduced.gif: 1 page written as 'GIF'" ${tvx_expect})
add_test(NAME tool_gif_write_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;${tool_out}/reduced.gif"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=page 1: 64 x 48, 8-bit palette, (2[0-5][0-9]|1[0-9][0-9]) colours in use"
         ${tvx_expect})
set(tool_tiff_gif_tests tool_formats_tiff tool_formats_gif tool_tiff_write_pages tool_tiff_info_pages tool_tiff_pages_delete
                        tool_tiff_pages_move tool_tiff_pages_result tool_tiff_pages_no_such_page tool_tiff_g3
                        tool_tiff_g3_result tool_tiff_bad_level tool_compress_usage tool_gif_info tool_gif_write
                        tool_gif_write_result)
set_tests_properties(${tool_tiff_gif_tests} PROPERTIES ENVIRONMENT "${TVX_TEST_ENV}"
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin TIMEOUT 300)
set_tests_properties(tool_tiff_write_pages PROPERTIES FIXTURES_SETUP tool_tiff_pages)
set_tests_properties(tool_tiff_info_pages PROPERTIES FIXTURES_REQUIRED tool_tiff_pages FIXTURES_SETUP tool_tiff_pages_read)
set_tests_properties(tool_tiff_pages_delete PROPERTIES FIXTURES_REQUIRED "tool_tiff_pages;tool_tiff_pages_read"
                     FIXTURES_SETUP tool_tiff_pages_deleted)
set_tests_properties(tool_tiff_pages_move PROPERTIES FIXTURES_REQUIRED "tool_tiff_pages;tool_tiff_pages_deleted"
                     FIXTURES_SETUP tool_tiff_pages_moved)
set_tests_properties(tool_tiff_pages_result tool_tiff_pages_no_such_page PROPERTIES
                     FIXTURES_REQUIRED "tool_tiff_pages;tool_tiff_pages_moved")
set_tests_properties(tool_tiff_g3 PROPERTIES FIXTURES_SETUP tool_tiff_g3_file)
set_tests_properties(tool_tiff_g3_result PROPERTIES FIXTURES_REQUIRED tool_tiff_g3_file)
set_tests_properties(tool_gif_write PROPERTIES FIXTURES_SETUP tool_gif_file)
set_tests_properties(tool_gif_write_result PROPERTIES FIXTURES_REQUIRED tool_gif_file)

# TIFF and GIF files of Pillow, ImageMagick and libtiff's tools read by tvx,
# tvx's read by them, and pages edited by tvx checked with tiffinfo and
# tiffcmp (each skipped with a message when the program is missing).
if(TVX_PYTHON3)
  foreach(program pillow imagemagick libtiff)
    add_test(NAME tool_foreign_tiff_gif_${program}
             COMMAND ${TVX_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tool/foreign_tiff_gif.py ${program} $<TARGET_FILE:tvx>
                     ${CMAKE_CROSSCOMPILING_EMULATOR} ${tool_out}/tiff_gif_${program})
    set_tests_properties(tool_foreign_tiff_gif_${program} PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT "${TVX_TEST_ENV}"
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin TIMEOUT 600)
  endforeach()
endif()
