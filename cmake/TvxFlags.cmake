# Flags shared by every target of the project.
add_library(tvx_flags INTERFACE)
target_compile_options(tvx_flags INTERFACE -msse2 -mfpmath=sse -Wall -Wextra)
if(TVX_WERROR)
  target_compile_options(tvx_flags INTERFACE -Werror)
endif()

if(WIN32)
  # No runtime DLL beside the library: libgcc, libstdc++ and winpthread go in.
  target_link_options(tvx_flags INTERFACE -static -static-libgcc -static-libstdc++)
else()
  target_compile_options(tvx_flags INTERFACE -m32)
  target_link_options(tvx_flags INTERFACE -m32)
  if(TVX_SANITIZE)
    set(TVX_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(tvx_flags INTERFACE ${TVX_SANITIZERS})
    target_link_options(tvx_flags INTERFACE ${TVX_SANITIZERS})
  endif()
endif()
