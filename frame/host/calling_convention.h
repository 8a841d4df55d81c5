// The calling convention of everything that crosses the host boundary: on
// 32-bit Windows the entry points and operation tables use COM's
// (__stdcall); elsewhere the platform's default.
#pragma once

#if defined(_WIN32) && defined(__i386__)
#define SYLLABIX_HOSTCALL __stdcall
#else
#define SYLLABIX_HOSTCALL
#endif
