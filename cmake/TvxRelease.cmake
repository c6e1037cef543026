# What a release is made of, and the checks that keep it whole.
#
# tvx_release_binary(<target> DESCRIPTION <text>)
#   A file that ships (the library, each format plug-in beside it, the tvx
#   command). It carries the project's version: a VERSIONINFO resource on
#   Windows (file and product version, description, copyright), an ELF note
#   of owner "tvx" on Linux. Its link map is kept for the notices check, and
#   it is installed by tvx_release_files.
#
# tvx_library_notice(<notice> TARGETS <target>...)
#   The licence notice, notices/<notice>.txt (title on the first line), of a
#   library that shipped files link. Targets that do not exist are skipped,
#   so one table serves every build.
#
# tvx_require_notices(<consumer> <library>...)
#   Fails the configuration when one of the libraries, or a library they
#   bring along, is an imported one without a notice.
#
# tvx_release_files()
#   Called once at the end of the top-level list: THIRD-PARTY-NOTICES
#   written from the link maps (cmake/TvxNoticeCheck.cmake, which fails the
#   build on a linked library that has no notice), the CMake package and
#   pkg-config files, and the install rules that lay out a release for
#   scripts/package.sh.
set(TVX_VENDOR "The tvx authors")
set(TVX_COPYRIGHT "Copyright (c) 2026 ${TVX_VENDOR}")
set(TVX_RELEASE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/release)
set(TVX_NOTICE_DIR ${PROJECT_SOURCE_DIR}/notices)
if(WIN32)
  set(TVX_PLATFORM win32)
else()
  set(TVX_PLATFORM linux-i386)
endif()

# Instrumented builds link runtimes that are never shipped and do not write
# the notices.
if(TVX_SANITIZE OR TVX_BUILD_FUZZ)
  set(TVX_CHECK_NOTICES OFF)
else()
  set(TVX_CHECK_NOTICES ON)
endif()
if(TVX_RELEASE AND NOT TVX_CHECK_NOTICES)
  message(FATAL_ERROR "TVX_RELEASE: a release is built without sanitizers and fuzzing")
endif()
set(TVX_LINK_MAP_DIR ${CMAKE_BINARY_DIR}/link-maps)
file(MAKE_DIRECTORY ${TVX_LINK_MAP_DIR})
if(NOT WIN32)
  configure_file(${TVX_RELEASE_TEMPLATES}/version_note.c.in ${CMAKE_BINARY_DIR}/release/version_note.c @ONLY)
endif()

function(tvx_release_binary target)
  cmake_parse_arguments(RELEASE "" "DESCRIPTION" "" ${ARGN})
  if(NOT RELEASE_DESCRIPTION)
    message(FATAL_ERROR "tvx_release_binary(${target}): DESCRIPTION is missing")
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_property(prefix_set TARGET ${target} PROPERTY PREFIX SET)
  if(type STREQUAL "EXECUTABLE")
    set(prefix "")
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
    set(TVX_RC_FILE_TYPE 0x1)
  elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    if(type STREQUAL "SHARED_LIBRARY")
      set(prefix ${CMAKE_SHARED_LIBRARY_PREFIX})
      set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
    else()
      set(prefix ${CMAKE_SHARED_MODULE_PREFIX})
      set(suffix ${CMAKE_SHARED_MODULE_SUFFIX})
    endif()
    set(TVX_RC_FILE_TYPE 0x2)
  else()
    message(FATAL_ERROR "tvx_release_binary(${target}): a ${type} does not ship")
  endif()
  if(prefix_set)
    get_target_property(prefix ${target} PREFIX)
  endif()
  set(TVX_RC_FILE_NAME ${prefix}${name}${suffix})
  set(TVX_RC_INTERNAL_NAME ${name})
  set(TVX_RC_DESCRIPTION ${RELEASE_DESCRIPTION})
  if(WIN32)
    configure_file(${TVX_RELEASE_TEMPLATES}/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  else()
    target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/release/version_note.c)
  endif()
  if(TVX_CHECK_NOTICES)
    target_link_options(${target} PRIVATE "LINKER:-Map=${TVX_LINK_MAP_DIR}/${target}.map")
  endif()
  set_property(GLOBAL APPEND PROPERTY TVX_RELEASE_BINARIES ${target})
endfunction()

function(tvx_library_notice notice)
  cmake_parse_arguments(NOTICE "" "" "TARGETS" ${ARGN})
  if(NOT EXISTS ${TVX_NOTICE_DIR}/${notice}.txt)
    message(FATAL_ERROR "tvx_library_notice(${notice}): ${TVX_NOTICE_DIR}/${notice}.txt is missing")
  endif()
  foreach(library ${NOTICE_TARGETS})
    if(TARGET ${library})
      set_property(TARGET ${library} PROPERTY TVX_NOTICE ${notice})
      set_property(GLOBAL APPEND PROPERTY TVX_NOTICE_LIBRARIES ${library})
    endif()
  endforeach()
endfunction()

# Names a link line may carry that are the system's, not a library of ours.
set(TVX_SYSTEM_LIBRARIES dl m pthread rt c kernel32 user32 gdi32 advapi32 shell32 ole32 version)

function(tvx_require_notices consumer)
  set(pending ${ARGN})
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen OR item MATCHES "^-" OR item MATCHES "\\$<" OR item IN_LIST TVX_SYSTEM_LIBRARIES)
      continue()
    endif()
    list(APPEND seen ${item})
    if(NOT TARGET ${item})
      message(FATAL_ERROR "${consumer} links ${item}, which is no target and so has no licence notice: "
                          "make it an imported target and give it one (cmake/TvxNotices.cmake)")
    endif()
    get_target_property(imported ${item} IMPORTED)
    get_target_property(type ${item} TYPE)
    if(imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(notice ${item} TVX_NOTICE)
      if(NOT notice)
        message(FATAL_ERROR "${consumer} links ${item}, which declares no licence notice: add its licence text "
                            "as notices/<name>.txt and tvx_library_notice(<name> TARGETS ${item}) to "
                            "cmake/TvxNotices.cmake")
      endif()
    endif()
    get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND pending ${more})
    endif()
  endwhile()
endfunction()

function(tvx_release_files)
  get_property(binaries GLOBAL PROPERTY TVX_RELEASE_BINARIES)
  get_property(plugins GLOBAL PROPERTY TVX_FORMAT_PLUGINS)
  set(release_dir ${CMAKE_BINARY_DIR}/release)

  if(TVX_CHECK_NOTICES)
    set(input "")
    foreach(binary ${binaries})
      string(APPEND input "list(APPEND TVX_BINARIES \"$<TARGET_FILE_NAME:${binary}>|${TVX_LINK_MAP_DIR}/${binary}.map\")\n")
    endforeach()
    get_property(libraries GLOBAL PROPERTY TVX_NOTICE_LIBRARIES)
    set(notice_files "")
    foreach(library ${libraries})
      get_target_property(notice ${library} TVX_NOTICE)
      get_target_property(type ${library} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        string(APPEND input "list(APPEND TVX_DECLARED \"${notice}|$<TARGET_FILE:${library}>\")\n")
      endif()
    endforeach()
    file(GLOB notice_files CONFIGURE_DEPENDS ${TVX_NOTICE_DIR}/*.txt)
    file(GENERATE OUTPUT ${release_dir}/notices-input.cmake CONTENT "${input}")
    if(TVX_SANITIZE)
      set(sanitized ON)
    else()
      set(sanitized OFF)
    endif()
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES
      COMMAND ${CMAKE_COMMAND} -DINPUT=${release_dir}/notices-input.cmake -DOUTPUT=${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES
              -DNOTICE_DIR=${TVX_NOTICE_DIR} -DPLATFORM=${TVX_PLATFORM} "-DPRODUCT=tvx ${PROJECT_VERSION}"
              -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSANITIZED=${sanitized}
              -P ${PROJECT_SOURCE_DIR}/cmake/TvxNoticeCheck.cmake
      DEPENDS ${binaries} ${notice_files} ${release_dir}/notices-input.cmake ${PROJECT_SOURCE_DIR}/cmake/TvxNoticeCheck.cmake
      COMMENT "Checking the licence notices of the linked libraries; writing THIRD-PARTY-NOTICES" VERBATIM)
    add_custom_target(tvx_notices ALL DEPENDS ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES)
  endif()

  # The CMake package and the pkg-config file.
  include(CMakePackageConfigHelpers)
  # The library is 32-bit whatever the compiler's default: the version file
  # turns away projects of other pointer sizes.
  set(CMAKE_SIZEOF_VOID_P 4)
  write_basic_package_version_file(${release_dir}/tvxConfigVersion.cmake VERSION ${PROJECT_VERSION}
                                   COMPATIBILITY SameMinorVersion)
  if(WIN32)
    set(TVX_CONFIG_LIBRARY bin/tvx_core.dll)
    set(TVX_CONFIG_PLUGIN_DIR bin)
    set(TVX_CONFIG_PLUGIN_SUFFIX .dll)
    string(CONCAT TVX_CONFIG_LINKING
      "  # Visual C++ and clang-cl link the import library in Microsoft's format,\n"
      "  # GNU linkers the one of mingw-w64.\n"
      "  if(MSVC)\n"
      "    set_property(TARGET tvx::tvx PROPERTY IMPORTED_IMPLIB \"\${_tvx_prefix}/lib/tvx_core.lib\")\n"
      "  else()\n"
      "    set_property(TARGET tvx::tvx PROPERTY IMPORTED_IMPLIB \"\${_tvx_prefix}/lib/libtvx_core.dll.a\")\n"
      "  endif()")
  else()
    set(TVX_CONFIG_LIBRARY lib/tvx_core.so)
    set(TVX_CONFIG_PLUGIN_DIR lib)
    set(TVX_CONFIG_PLUGIN_SUFFIX .so)
    set(TVX_CONFIG_LINKING "  set_property(TARGET tvx::tvx PROPERTY IMPORTED_SONAME tvx_core.so)")
    configure_file(${TVX_RELEASE_TEMPLATES}/tvx.pc.in ${release_dir}/tvx.pc @ONLY)
  endif()
  configure_file(${TVX_RELEASE_TEMPLATES}/tvxConfig.cmake.in ${release_dir}/tvxConfig.cmake @ONLY)

  # The layout of a release. Windows: the library, its plug-ins and the
  # command in bin/, both import libraries in lib/. Linux: the command in
  # bin/, the library with its plug-ins beside it in lib/.
  if(WIN32)
    set(module_dir bin)
  else()
    set(module_dir lib)
  endif()
  install(TARGETS tvx_core RUNTIME DESTINATION bin LIBRARY DESTINATION lib ARCHIVE DESTINATION lib)
  if(WIN32)
    install(FILES ${CMAKE_BINARY_DIR}/lib/tvx_core.lib DESTINATION lib)
  endif()
  foreach(plugin ${plugins})
    install(TARGETS ${plugin} LIBRARY DESTINATION ${module_dir} RUNTIME DESTINATION ${module_dir})
  endforeach()
  if(TARGET tvx)
    install(TARGETS tvx RUNTIME DESTINATION bin)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/include/tvx.h ${PROJECT_SOURCE_DIR}/include/tvx_plugin.h DESTINATION include)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  if(TVX_CHECK_NOTICES)
    install(FILES ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES DESTINATION .)
  endif()
  install(FILES ${release_dir}/tvxConfig.cmake ${release_dir}/tvxConfigVersion.cmake DESTINATION lib/cmake/tvx)
  if(NOT WIN32)
    install(FILES ${release_dir}/tvx.pc DESTINATION lib/pkgconfig)
  endif()
endfunction()
