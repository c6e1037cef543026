// The one calling convention of everything that crosses a module boundary:
// the standard Windows convention, where the callee removes the arguments.
#pragma once

#if defined(_WIN32)
#define TVX_STDCALL __stdcall
#elif defined(__i386__)
#define TVX_STDCALL __attribute__((stdcall))
#else
#define TVX_STDCALL
#endif
