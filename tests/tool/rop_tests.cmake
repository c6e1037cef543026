# tvx convert with the raster-operation step (included by tests/CMakeLists.txt).
# Every pixel of the 24-bit sample has its own colour: XOR with itself
# leaves black only; its left half copied over its right half leaves the
# left half's 1536 colours; the palette sample copied onto the 1-bit one
# gives a 24-bit page of the palette sample's 9 colours.
add_test(NAME tool_rop_xor COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/rop_xor.bmp;--rop;0x66,${rgb_sample},0,0" -DEXPECTED=0 ${tvx_expect})
add_test(NAME tool_rop_xor_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;${tool_out}/rop_xor.bmp"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=page 1: 64 x 48, 24-bit colour, 1 colour in use" ${tvx_expect})
add_test(NAME tool_rop_half COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/rop_half.bmp;--rop;204,${rgb_sample}:1,32,0" -DEXPECTED=0
         ${tvx_expect})
add_test(NAME tool_rop_half_result COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=info;${tool_out}/rop_half.bmp"
         -DEXPECTED=0 "-DOUTPUT_MATCHES=page 1: 64 x 48, 24-bit colour, 1536 colours in use" ${tvx_expect})
add_test(NAME tool_rop_formats COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${mono_sample};${tool_out}/rop_formats.bmp;--rop;0xcc,${palette_sample},0,0" -DEXPECTED=0
         ${tvx_expect})
add_test(NAME tool_rop_formats_result COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=info;${tool_out}/rop_formats.bmp" -DEXPECTED=0
         "-DOUTPUT_MATCHES=page 1: 64 x 48, 24-bit colour, 9 colours in use" ${tvx_expect})
add_test(NAME tool_rop_help COMMAND ${CMAKE_COMMAND} ${tvx_runner} "-DARGS=convert;--help" -DEXPECTED=0
         "-DOUTPUT_MATCHES=--rop CODE,FILE.:PAGE.,X,Y " ${tvx_expect})
add_test(NAME tool_rop_bad_code COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.bmp;--rop;256,${rgb_sample},0,0" -DEXPECTED=2
         "-DERROR_MATCHES=--rop 256,.*: expected CODE,FILE.:PAGE.,X,Y" ${tvx_expect})
add_test(NAME tool_rop_no_position COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.bmp;--rop;0xCC,${rgb_sample}" -DEXPECTED=2
         "-DERROR_MATCHES=expected CODE,FILE.:PAGE.,X,Y" ${tvx_expect})
add_test(NAME tool_rop_no_such_page COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.bmp;--rop;0xCC,${rgb_sample}:2,0,0" -DEXPECTED=1
         "-DERROR_MATCHES=rgb24.bmp has 1 page" ${tvx_expect})
add_test(NAME tool_rop_missing_file COMMAND ${CMAKE_COMMAND} ${tvx_runner}
         "-DARGS=convert;${rgb_sample};${tool_out}/never.bmp;--rop;0xCC,${tool_out}/missing.bmp,0,0" -DEXPECTED=1
         "-DERROR_MATCHES=missing.bmp cannot be read" ${tvx_expect})
set(tool_rop_tests tool_rop_xor tool_rop_xor_result tool_rop_half tool_rop_half_result tool_rop_formats
                   tool_rop_formats_result tool_rop_help tool_rop_bad_code tool_rop_no_position tool_rop_no_such_page
                   tool_rop_missing_file)
set_tests_properties(${tool_rop_tests} PROPERTIES ENVIRONMENT "${TVX_TEST_ENV}"
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin TIMEOUT 300)
foreach(step xor half formats)
  set_tests_properties(tool_rop_${step} PROPERTIES FIXTURES_SETUP tool_rop_${step}_file)
  set_tests_properties(tool_rop_${step}_result PROPERTIES FIXTURES_REQUIRED tool_rop_${step}_file)
endforeach()
