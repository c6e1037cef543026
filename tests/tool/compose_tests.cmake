# tvx convert with the place, tile and fill steps (included by tests/CMakeLists.txt).
# Place, tile and fill steps: a whole-page fill leaves one colour; the
# black-and-white sample placed on its right half adds its two colours; a
# crop of the 24-bit sample tiled with it shows only those two.
add_test(NAME tool_compose_fill COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${palette_sample};${tool_out}/filled.bmp;--fill;0,0,1000,1000,00FF00" -DEXPECTED=0
         "-DOUTPUT_MATCHES=filled.bmp: 1 page written as 'BMP'" ${tvx_expect})
add_test(NAME tool_compose_fill_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;${tool_out}/filled.bmp"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=page 1: 64 x 48, 8-bit palette, 1 colour in use" ${tvx_expect})
add_test(NAME tool_compose_place COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${tool_out}/filled.bmp;${tool_out}/placed.bmp;--place;${mono_sample}:1,32,0" -DEXPECTED=0
         ${tvx_expect})
add_test(NAME tool_compose_place_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;${tool_out}/placed.bmp"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=page 1: 64 x 48, 24-bit colour, 3 colours in use" ${tvx_expect})
add_test(NAME tool_compose_tile COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/tiled.bmp;--crop;0,0,20,10;--tile;${mono_sample}" -DEXPECTED=0
         ${tvx_expect})
add_test(NAME tool_compose_tile_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;${tool_out}/tiled.bmp"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=page 1: 20 x 10, 24-bit colour, 2 colours in use" ${tvx_expect})
add_test(NAME tool_compose_bad_fill COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.bmp;--fill;1,1,0,1,FFFFFF" -DEXPECTED=2
         "-DERROR_MATCHES=--fill 1,1,0,1,FFFFFF: expected X,Y,W,H,RRGGBB" ${tvx_expect})
add_test(NAME tool_compose_missing_source COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.bmp;--place;${tool_out}/missing.bmp,1,1" -DEXPECTED=1
         "-DERROR_MATCHES=missing.bmp cannot be read" ${tvx_expect})
add_test(NAME tool_compose_no_such_page COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.bmp;--tile;${mono_sample}:2" -DEXPECTED=1
         "-DERROR_MATCHES=mono1.bmp has 1 page" ${tvx_expect})
add_test(NAME tool_compose_help COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=convert;--help" -DEXPECTED=0
         "-DOUTPUT_MATCHES=--fill X,Y,W,H,RRGGBB .*--place FILE.:PAGE.,X,Y .*--tile FILE.:PAGE. " ${tvx_expect})
set(tool_compose_tests tool_compose_fill tool_compose_fill_result tool_compose_place tool_compose_place_result
                       tool_compose_tile tool_compose_tile_result tool_compose_bad_fill tool_compose_missing_source
                       tool_compose_no_such_page tool_compose_help)
set_tests_properties(${tool_compose_tests} PROPERTIES ENVIRONMENT "${TVX_TEST_ENV}"
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin TIMEOUT 300)
set_tests_properties(tool_compose_fill PROPERTIES FIXTURES_SETUP tool_filled_file)
set_tests_properties(tool_compose_fill_result PROPERTIES FIXTURES_REQUIRED tool_filled_file)
set_tests_properties(tool_compose_place PROPERTIES FIXTURES_REQUIRED tool_filled_file FIXTURES_SETUP tool_placed_file)
set_tests_properties(tool_compose_place_result PROPERTIES FIXTURES_REQUIRED "tool_filled_file;tool_placed_file")
set_tests_properties(tool_compose_tile PROPERTIES FIXTURES_SETUP tool_tiled_file)
set_tests_properties(tool_compose_tile_result PROPERTIES FIXTURES_REQUIRED tool_tiled_file)
