# The notices check on fixture link maps (included by tests/CMakeLists.txt):
# every library of a shipped file is accounted for, the project's own
# archives and the system's import libraries need no notice, an archive
# that is only searched (no member taken) is not linked, and anything from
# outside that nobody declared fails the build, as does a declared notice
# without its text.
set(notice_fixtures ${CMAKE_CURRENT_LIST_DIR})
function(notice_case name)
  cmake_parse_arguments(CASE "" "PLATFORM;BINARIES;DECLARED;EXTRA;FAILS;NOTICES" "" ${ARGN})
  set(arguments -DCHECK=${PROJECT_SOURCE_DIR}/cmake/TvxNoticeCheck.cmake -DNOTICE_DIR=${PROJECT_SOURCE_DIR}/notices
                -DWORK=${CMAKE_BINARY_DIR}/notice-tests/${name} -DPLATFORM=${CASE_PLATFORM} "-DBINARIES=${CASE_BINARIES}"
                "-DDECLARED=${CASE_DECLARED}")
  foreach(option EXTRA FAILS NOTICES)
    if(DEFINED CASE_${option})
      list(APPEND arguments "-D${option}=${CASE_${option}}")
    endif()
  endforeach()
  add_test(NAME notices_${name} COMMAND ${CMAKE_COMMAND} ${arguments} -P ${notice_fixtures}/notice_check_test.cmake)
endfunction()

set(win32_maps "fmt_x.dll=${notice_fixtures}/win32_plugin.map,tvx_core.dll=${notice_fixtures}/win32_core.map")
set(win32_zlib "zlib|/deps/zlib/lib/libz.a")
set(linux_map "fmt_x.so=${notice_fixtures}/linux_plugin.map")
set(linux_spng "libspng|/usr/lib/i386-linux-gnu/libspng.so")
notice_case(win32_complete PLATFORM win32 BINARIES ${win32_maps} DECLARED ${win32_zlib}
            NOTICES "gcc-runtime=fmt_x.dll+tvx_core.dll,mingw-w64-runtime=fmt_x.dll+tvx_core.dll,winpthreads=fmt_x.dll,zlib=fmt_x.dll")
notice_case(win32_undeclared_archive PLATFORM win32 BINARIES ${win32_maps} DECLARED ${win32_zlib}
            EXTRA "/deps/tiff/lib/libtiff.a(tif_open.c.obj)" FAILS "fmt_x[.]dll links /deps/tiff/lib/libtiff[.]a, which has no notice")
notice_case(win32_undeclared_zlib PLATFORM win32 BINARIES ${win32_maps}
            FAILS "fmt_x[.]dll links /deps/zlib/lib/libz[.]a, which has no notice")
notice_case(win32_foreign_object PLATFORM win32 BINARIES ${win32_maps} DECLARED ${win32_zlib}
            EXTRA "LOAD /opt/sdk/lib/startup.o" FAILS "links /opt/sdk/lib/startup[.]o, which has no notice")
notice_case(win32_notice_without_text PLATFORM win32 BINARIES ${win32_maps} DECLARED "no-such-notice|/deps/zlib/lib/libz.a"
            FAILS "The notice no-such-notice has no text")
notice_case(linux_complete PLATFORM linux-i386 BINARIES ${linux_map} DECLARED ${linux_spng}
            NOTICES "gcc-runtime=fmt_x.so,libspng=fmt_x.so")
notice_case(linux_undeclared_shared PLATFORM linux-i386 BINARIES ${linux_map} DECLARED ${linux_spng}
            EXTRA "LOAD /usr/lib/i386-linux-gnu/libgif.so" FAILS "fmt_x[.]so links /usr/lib/i386-linux-gnu/libgif[.]so, which has no notice")
# A Windows archive name means nothing to the Linux rules.
notice_case(linux_windows_runtime PLATFORM linux-i386 BINARIES ${linux_map} DECLARED ${linux_spng}
            EXTRA "/usr/lib/libpthread.a(thread.o)" FAILS "links /usr/lib/libpthread[.]a, which has no notice")
