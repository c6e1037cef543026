# Reads the link maps of the shipped binaries, finds every library and
# object from outside the project that went into each of them, and writes
# THIRD-PARTY-NOTICES with the licence text of each. Fails, naming the file
# and the binary, when something was linked that has no notice: a library
# of the project's imported targets declares its notice with
# tvx_library_notice (cmake/TvxNotices.cmake); the toolchain's runtime
# libraries and the system's libraries are known here by name.
#
#   cmake -DINPUT=<file> -DOUTPUT=<file> -DNOTICE_DIR=<dir> -DPLATFORM=win32|linux-i386
#         -DPRODUCT=<text> -DBUILD_DIR=<dir> -DSOURCE_DIR=<dir> [-DSANITIZED=ON]
#         -P TvxNoticeCheck.cmake
#
# INPUT sets TVX_BINARIES ("file name|link map" items) and TVX_DECLARED
# ("notice|library file" items).
cmake_minimum_required(VERSION 3.21)
foreach(var INPUT OUTPUT NOTICE_DIR PLATFORM PRODUCT BUILD_DIR SOURCE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "TvxNoticeCheck.cmake: ${var} is not set")
  endif()
endforeach()
set(TVX_BINARIES "")
set(TVX_DECLARED "")
include(${INPUT})
if(NOT TVX_BINARIES)
  message(FATAL_ERROR "TvxNoticeCheck.cmake: no binaries to check")
endif()

# Libraries known by their file names: the compiler's runtime and, on each
# platform, the parts of the system that are never shipped.
set(gcc_runtime "^(libgcc|libgcc_eh|libgcc_s|libstdc\\+\\+|libsupc\\+\\+|libssp|libssp_nonshared|libatomic)(\\.a|\\.dll\\.a|\\.so(\\.[0-9.]+)?)$|^crt(begin|end|fastmath|prec[0-9]*)[ST]?\\.o$")
if(PLATFORM STREQUAL "win32")
  set(name_rules
    "gcc-runtime=${gcc_runtime}"
    "mingw-w64-runtime=^(libmingw32|libmingwex|libmoldname|libmingwthrd|libuuid)\\.a$|^(dll)?crt[12]u?\\.o$"
    "winpthreads=^lib(win)?pthread\\.a$"
    # Import libraries of Windows' own DLLs.
    "=^lib(kernel32|user32|gdi32|advapi32|msvcrt|shell32|ole32|oleaut32|comdlg32|winspool|version|ws2_32|ntdll|shlwapi|api-ms-win-.*)\\.a$")
else()
  set(name_rules
    "gcc-runtime=${gcc_runtime}"
    # The C library, linked dynamically from the system.
    "=^(libc|libm|libmvec|libdl|libpthread|librt)\\.so(\\.[0-9.]+)?$|^ld-linux.*\\.so(\\.[0-9]+)?$|^(libc_nonshared|libmvec_nonshared)\\.a$|^(S|g)?crt[1in]\\.o$")
  if(SANITIZED)
    list(APPEND name_rules "=^lib(asan|ubsan|lsan)(_preinit)?(\\.so(\\.[0-9.]+)?|\\.a|\\.o)$")
  endif()
endif()

get_filename_component(build_root "${BUILD_DIR}" REALPATH)
get_filename_component(source_root "${SOURCE_DIR}" REALPATH)

set(declared_files "")
set(declared_notices "")
foreach(item ${TVX_DECLARED})
  string(REPLACE "|" ";" pair "${item}")
  list(GET pair 0 notice)
  list(GET pair 1 file)
  get_filename_component(file "${file}" REALPATH)
  list(APPEND declared_files "${file}")
  list(APPEND declared_notices "${notice}")
endforeach()

# The notice of one linked file, "" for one that needs none; sets
# `unknown` when the file is not known at all.
function(classify path out_notice out_unknown)
  set(${out_unknown} FALSE PARENT_SCOPE)
  set(${out_notice} "" PARENT_SCOPE)
  if(IS_ABSOLUTE "${path}")
    get_filename_component(real "${path}" REALPATH)
  else()
    get_filename_component(real "${BUILD_DIR}/${path}" REALPATH)
  endif()
  list(FIND declared_files "${real}" at)
  if(at GREATER -1)
    list(GET declared_notices ${at} notice)
    set(${out_notice} "${notice}" PARENT_SCOPE)
    return()
  endif()
  # The project's own code, built in this tree.
  foreach(root "${build_root}" "${source_root}")
    string(FIND "${real}/" "${root}/" start)
    if(start EQUAL 0)
      return()
    endif()
  endforeach()
  get_filename_component(name "${path}" NAME)
  foreach(rule ${name_rules})
    string(REGEX REPLACE "=.*" "" notice "${rule}")
    string(REGEX REPLACE "^[^=]*=" "" pattern "${rule}")
    if(name MATCHES "${pattern}")
      set(${out_notice} "${notice}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out_unknown} TRUE PARENT_SCOPE)
endfunction()

set(used_notices "")
set(faults "")
foreach(item ${TVX_BINARIES})
  string(REPLACE "|" ";" pair "${item}")
  list(GET pair 0 binary)
  list(GET pair 1 map)
  if(NOT EXISTS "${map}")
    message(FATAL_ERROR "${binary}: no link map at ${map}")
  endif()
  # Archives a member was taken from (the map's first section: lines that
  # start with "archive(member)"), and objects and shared libraries the
  # linker loaded ("LOAD file" lines).
  file(STRINGS "${map}" lines REGEX "^(LOAD [^ ]+\\.(o|obj|so(\\.[0-9.]+)?)$|[^ \t][^ \t(]*\\.a\\()")
  set(inputs "")
  foreach(line ${lines})
    if(line MATCHES "^LOAD (.+)$")
      list(APPEND inputs "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([^(]+\\.a)\\(")
      list(APPEND inputs "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES inputs)
  if(NOT inputs)
    message(FATAL_ERROR "${binary}: ${map} names no linked file; is it a GNU ld map?")
  endif()
  foreach(input ${inputs})
    classify("${input}" notice unknown)
    if(unknown)
      list(APPEND faults "${binary} links ${input}, which has no notice")
    elseif(notice)
      list(APPEND used_notices "${notice}")
      list(APPEND binaries_of_${notice} "${binary}")
    endif()
  endforeach()
endforeach()

if(faults)
  list(REMOVE_DUPLICATES faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Libraries without a licence notice:\n  ${text}\n"
                      "Give each its notice: its licence text in notices/<name>.txt and "
                      "tvx_library_notice(<name> TARGETS <imported target>) in cmake/TvxNotices.cmake.")
endif()

list(REMOVE_DUPLICATES used_notices)
list(SORT used_notices)
set(rule "================================================================================")
string(CONCAT text
  "THIRD-PARTY NOTICES\n\n"
  "${PRODUCT} (${PLATFORM}) contains, or links, the third-party software below.\n"
  "Each part names the files of this release that contain or link it and gives\n"
  "its licence text.\n")
foreach(notice ${used_notices})
  set(file "${NOTICE_DIR}/${notice}.txt")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "The notice ${notice} has no text: ${file} is missing")
  endif()
  file(READ "${file}" body)
  # The first line of a notice file is its title.
  string(FIND "${body}" "\n" end)
  string(SUBSTRING "${body}" 0 ${end} title)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${body}" ${end} -1 body)
  string(REGEX REPLACE "^\n+" "" body "${body}")
  set(binaries ${binaries_of_${notice}})
  list(REMOVE_DUPLICATES binaries)
  list(SORT binaries)
  list(JOIN binaries ", " binaries)
  string(APPEND text "\n\n${rule}\n${title}\nIn: ${binaries}\n${rule}\n\n${body}")
endforeach()
string(STRIP "${text}" text)
file(WRITE "${OUTPUT}.part" "${text}\n")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
