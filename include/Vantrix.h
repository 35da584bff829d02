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

/* ---- controller commands and working ports ------------------------------------ */
/* VANTRIX-LINK-EXPORTS */

/* ---- calibration, draw test, pivot test ------------------------------------------ */
/* VANTRIX-SCREEN-EXPORTS */

#endif /* VANTRIX_H */
