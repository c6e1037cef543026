# The libraries the format plug-ins are built on, as imported targets:
#   tvx_lib_zlib, tvx_lib_spng, tvx_lib_jpeg, tvx_lib_tiff, tvx_lib_gif
# Linux links Debian's i386 -dev packages. Windows links static archives
# cross-built from Debian's source packages by scripts/deps.sh into a cache
# outside the build folder (run here when the cache lacks them), and zlib from
# libz-mingw-w64-dev; every archive is linked by its full path so that no
# import library can slip in.
if(WIN32)
  set(TVX_DEPS_PREFIXES "" CACHE STRING "NAME=PREFIX pairs of the Windows plug-in libraries (empty: ask scripts/deps.sh)")
  set(tvx_deps_lines ${TVX_DEPS_PREFIXES})
  if(NOT tvx_deps_lines)
    message(STATUS "Windows plug-in libraries: scripts/deps.sh")
    execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/deps.sh
                    OUTPUT_VARIABLE tvx_deps_output RESULT_VARIABLE tvx_deps_result)
    if(NOT tvx_deps_result EQUAL 0)
      message(FATAL_ERROR "scripts/deps.sh could not provide the plug-ins' libraries (run scripts/setup.sh)")
    endif()
    string(REGEX MATCHALL "[a-z]+=[^\n]+" tvx_deps_lines "${tvx_deps_output}")
  endif()
  foreach(line ${tvx_deps_lines})
    string(REGEX REPLACE "=.*" "" name "${line}")
    string(REGEX REPLACE "^[^=]*=" "" prefix "${line}")
    set(tvx_prefix_${name} "${prefix}")
  endforeach()
  foreach(name zlib spng jpeg tiff gif)
    if(NOT tvx_prefix_${name})
      message(FATAL_ERROR "No Windows build of ${name} for the plug-ins (run scripts/setup.sh)")
    endif()
  endforeach()

  add_library(tvx_lib_zlib STATIC IMPORTED GLOBAL)
  set_target_properties(tvx_lib_zlib PROPERTIES IMPORTED_LOCATION ${tvx_prefix_zlib}/lib/libz.a
                        INTERFACE_INCLUDE_DIRECTORIES ${tvx_prefix_zlib}/include)
  add_library(tvx_lib_spng STATIC IMPORTED GLOBAL)
  set_target_properties(tvx_lib_spng PROPERTIES IMPORTED_LOCATION ${tvx_prefix_spng}/lib/libspng_static.a
                        INTERFACE_INCLUDE_DIRECTORIES ${tvx_prefix_spng}/include
                        INTERFACE_COMPILE_DEFINITIONS SPNG_STATIC INTERFACE_LINK_LIBRARIES tvx_lib_zlib)
  add_library(tvx_lib_jpeg STATIC IMPORTED GLOBAL)
  set_target_properties(tvx_lib_jpeg PROPERTIES IMPORTED_LOCATION ${tvx_prefix_jpeg}/lib/libjpeg.a
                        INTERFACE_INCLUDE_DIRECTORIES ${tvx_prefix_jpeg}/include)
  # libtiff's JPEG and Deflate codecs call the libjpeg-turbo and zlib above.
  add_library(tvx_lib_tiff STATIC IMPORTED GLOBAL)
  set_target_properties(tvx_lib_tiff PROPERTIES IMPORTED_LOCATION ${tvx_prefix_tiff}/lib/libtiff.a
                        INTERFACE_INCLUDE_DIRECTORIES ${tvx_prefix_tiff}/include
                        INTERFACE_LINK_LIBRARIES "tvx_lib_jpeg;tvx_lib_zlib")
  add_library(tvx_lib_gif STATIC IMPORTED GLOBAL)
  set_target_properties(tvx_lib_gif PROPERTIES IMPORTED_LOCATION ${tvx_prefix_gif}/lib/libgif.a
                        INTERFACE_INCLUDE_DIRECTORIES ${tvx_prefix_gif}/include)
else()
  set(tvx_i386 /usr/lib/i386-linux-gnu)
  find_library(TVX_ZLIB_LIB z PATHS ${tvx_i386} NO_DEFAULT_PATH)
  find_library(TVX_SPNG_LIB spng PATHS ${tvx_i386} NO_DEFAULT_PATH)
  find_library(TVX_JPEG_LIB jpeg PATHS ${tvx_i386} NO_DEFAULT_PATH)
  find_library(TVX_TIFF_LIB tiff PATHS ${tvx_i386} NO_DEFAULT_PATH)
  find_library(TVX_GIF_LIB gif PATHS ${tvx_i386} NO_DEFAULT_PATH)
  find_path(TVX_SPNG_INCLUDE spng.h)
  find_path(TVX_JPEG_INCLUDE jpeglib.h)
  # tiffconf.h and tiffio.h live in the i386 multiarch folder only.
  find_path(TVX_TIFF_INCLUDE tiffio.h PATHS /usr/include/i386-linux-gnu NO_DEFAULT_PATH)
  find_path(TVX_GIF_INCLUDE gif_lib.h)
  foreach(var TVX_ZLIB_LIB TVX_SPNG_LIB TVX_JPEG_LIB TVX_TIFF_LIB TVX_GIF_LIB TVX_SPNG_INCLUDE TVX_JPEG_INCLUDE
              TVX_TIFF_INCLUDE TVX_GIF_INCLUDE)
    if(NOT ${var})
      message(FATAL_ERROR "${var} not found: the plug-ins need zlib1g-dev, libspng-dev, libjpeg62-turbo-dev, "
                          "libtiff-dev and libgif-dev for i386 (run scripts/setup.sh)")
    endif()
  endforeach()
  add_library(tvx_lib_zlib SHARED IMPORTED GLOBAL)
  set_target_properties(tvx_lib_zlib PROPERTIES IMPORTED_LOCATION ${TVX_ZLIB_LIB})
  add_library(tvx_lib_spng SHARED IMPORTED GLOBAL)
  set_target_properties(tvx_lib_spng PROPERTIES IMPORTED_LOCATION ${TVX_SPNG_LIB}
                        INTERFACE_INCLUDE_DIRECTORIES ${TVX_SPNG_INCLUDE} INTERFACE_LINK_LIBRARIES tvx_lib_zlib)
  add_library(tvx_lib_jpeg SHARED IMPORTED GLOBAL)
  # jconfig.h lives in the i386 multiarch folder, which -m32 searches.
  set_target_properties(tvx_lib_jpeg PROPERTIES IMPORTED_LOCATION ${TVX_JPEG_LIB}
                        INTERFACE_INCLUDE_DIRECTORIES ${TVX_JPEG_INCLUDE})
  add_library(tvx_lib_tiff SHARED IMPORTED GLOBAL)
  set_target_properties(tvx_lib_tiff PROPERTIES IMPORTED_LOCATION ${TVX_TIFF_LIB}
                        INTERFACE_INCLUDE_DIRECTORIES ${TVX_TIFF_INCLUDE})
  add_library(tvx_lib_gif SHARED IMPORTED GLOBAL)
  set_target_properties(tvx_lib_gif PROPERTIES IMPORTED_LOCATION ${TVX_GIF_LIB}
                        INTERFACE_INCLUDE_DIRECTORIES ${TVX_GIF_INCLUDE})
endif()
