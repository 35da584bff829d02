/* Vantrix: the touch-screen controller interface library.
 *
 * The calling programs' header: every export with its calling convention.
 * Exports whose Windows name is decorated (_Name@N) are __stdcall; the others
 * are __cdecl. On Linux both conventions are the platform's default, and every
 * export is available under its plain name. */
#ifndef VANTRIX_H
#define VANTRIX_H

#include <stdint.h>

#ifdef _WIN32
#define VANTRIX_STDCALL __stdcall
#define VANTRIX_CDECL __cdecl
#else
#define VANTRIX_STDCALL
#define VANTRIX_CDECL
#endif

#if defined(VANTRIX_BUILDING) && !defined(_WIN32)
#define VANTRIX_EXPORT __attribute__((visibility("default")))
#else
#define VANTRIX_EXPORT
#endif

#ifdef __cplusplus
#define VANTRIX_API extern "C" VANTRIX_EXPORT
#else
#define VANTRIX_API extern VANTRIX_EXPORT
#endif

/* ---- records ---------------------------------------------------------------- */
/* (filled by each family below) */

/* ---- library and driver channel; driver settings; waits and mouse data ------- */
/* VANTRIX-DRIVER-EXPORTS */

/* ---- message table ------------------------------------------------------------- */
/* VANTRIX-MESSAGE-EXPORTS */
/* The library's string object, as the message table holds it and as the text
 * exports fill it: a single pointer to NUL-terminated 8-bit text. Just before the
 * text lies a VantrixStringHeader: reference count, length in bytes (without the
 * NUL), allocated length, three 32-bit ints in that order. A null pointer (a
 * zero-filled object) is a valid empty string. Callers read the text and never
 * write through the pointer. */
typedef struct VantrixStringHeader {
  int32_t references; /* negative: a static text, never freed */
  int32_t length;
  int32_t allocated;
} VantrixStringHeader;

typedef struct VantrixString {
  const char* text;
} VantrixString;

/* The message table: VANTRIX_MESSAGE_COUNT string objects, contiguous, in index
 * order; entry VANTRIX_MESSAGE_CALHINT is the calibration prompt. The address
 * returned stays the same while the library is loaded; the text of an entry may
 * move when UpdateLanguage reloads it, so fetch it again afterwards. */
#define VANTRIX_MESSAGE_COUNT 68
#define VANTRIX_MESSAGE_CALHINT 36
VANTRIX_API VantrixString* VANTRIX_CDECL GetMsgStringPointer(void);
/* Reloads every entry from the section "Msg String" of the language file at
 * `path` (relative to the current directory); entries the file does not give,
 * or all of them when it cannot be read, take their built-in English defaults. */
VANTRIX_API void VANTRIX_CDECL UpdateLanguage(const char* path);

/* ---- controller commands and working ports ------------------------------------ */
/* VANTRIX-LINK-EXPORTS */

/* ---- calibration, draw test, pivot test ------------------------------------------ */
/* VANTRIX-SCREEN-EXPORTS */

#endif /* VANTRIX_H */
