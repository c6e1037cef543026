# tvx convert with the neighbourhood filter steps (included by tests/CMakeLists.txt).
# The filter steps. Every pixel of the 24-bit sample has its own colour:
# a sampling mosaic of 8 x 8 cells keeps one colour for each of its 8 x 6
# cells, and the identity matrix keeps all 3072.
add_test(NAME tool_filter_mosaic COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/mosaic.bmp;--mosaic;8,8" -DEXPECTED=0 ${tvx_expect})
add_test(NAME tool_filter_mosaic_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;${tool_out}/mosaic.bmp"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=page 1: 64 x 48, 24-bit colour, 48 colours in use" ${tvx_expect})
add_test(NAME tool_filter_identity COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/identity.bmp;--convolve;3:0,0,0,0,1,0,0,0,0:1:0" -DEXPECTED=0
         ${tvx_expect})
add_test(NAME tool_filter_identity_result COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=info;${tool_out}/identity.bmp" -DEXPECTED=0
         "-DOUTPUT_MATCHES=page 1: 64 x 48, 24-bit colour, 3072 colours in use" ${tvx_expect})
# One averaged cell over the whole page, then an edge filter: a flat page
# stays one colour.
add_test(NAME tool_filter_flat COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/flat.bmp;--mosaic;64,48:average;--filter;edges8" -DEXPECTED=0
         ${tvx_expect})
add_test(NAME tool_filter_flat_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;${tool_out}/flat.bmp"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=page 1: 64 x 48, 24-bit colour, 1 colour in use" ${tvx_expect})
# A palette page through every step becomes 24-bit.
add_test(NAME tool_filter_chain COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${palette_sample};${tool_out}/filtered.bmp;--median;1;--despeckle;--dust;2,10;--filter;blur;--mosaic;2,3:average"
         -DEXPECTED=0 ${tvx_expect})
add_test(NAME tool_filter_chain_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;${tool_out}/filtered.bmp"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=page 1: [0-9]+ x [0-9]+, 24-bit colour" ${tvx_expect})
add_test(NAME tool_filter_help COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=convert;--help" -DEXPECTED=0
         "-DOUTPUT_MATCHES=--filter NAME .*--convolve N:w,...:DIV:BIAS .*--median R .*--despeckle .*--dust R,T .*--mosaic W,H.:average. "
         ${tvx_expect})
add_test(NAME tool_filter_bad_matrix COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.bmp;--convolve;2:1,1,1:1:0" -DEXPECTED=2
         "-DERROR_MATCHES=--convolve 2:1,1,1:1:0: a matrix of size 2 has 4 weights, not 3" ${tvx_expect})
add_test(NAME tool_filter_bad_name COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.bmp;--filter;soften" -DEXPECTED=2
         "-DERROR_MATCHES=--filter soften: the filter is blur, gauss" ${tvx_expect})
add_test(NAME tool_filter_bad_dust COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.bmp;--dust;1,256" -DEXPECTED=2
         "-DERROR_MATCHES=--dust 1,256: expected RADIUS,THRESHOLD" ${tvx_expect})
set(tool_filter_tests tool_filter_mosaic tool_filter_mosaic_result tool_filter_identity tool_filter_identity_result
                      tool_filter_flat tool_filter_flat_result tool_filter_chain tool_filter_chain_result
                      tool_filter_help tool_filter_bad_matrix tool_filter_bad_name tool_filter_bad_dust)
set_tests_properties(${tool_filter_tests} PROPERTIES ENVIRONMENT "${TVX_TEST_ENV}"
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin TIMEOUT 300)
foreach(step mosaic identity flat chain)
  set_tests_properties(tool_filter_${step} PROPERTIES FIXTURES_SETUP tool_filter_${step}_file)
  set_tests_properties(tool_filter_${step}_result PROPERTIES FIXTURES_REQUIRED tool_filter_${step}_file)
endforeach()
