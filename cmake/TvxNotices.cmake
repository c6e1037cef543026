# The licence notice of every library the shipped files link, one line per
# notice: notices/<notice>.txt holds its text (its title on the first
# line). A library linked into a plug-in needs its line here before the
# plug-in configures (tvx_require_notices), and anything linked that has
# none fails the build (cmake/TvxNoticeCheck.cmake). The compiler's runtime
# (gcc-runtime, mingw-w64-runtime, winpthreads) is recognised by file name.
tvx_library_notice(zlib TARGETS tvx_lib_zlib)
tvx_library_notice(libspng TARGETS tvx_lib_spng)
tvx_library_notice(libjpeg-turbo TARGETS tvx_lib_jpeg)
tvx_library_notice(libtiff TARGETS tvx_lib_tiff)
tvx_library_notice(giflib TARGETS tvx_lib_gif)
