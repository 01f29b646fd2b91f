/* The entry points of the point-of-sale module (libpdvnfce.so) and the two callbacks its
 * host exports. Hosts include this header.
 *
 * Calling convention: plain C functions (C linkage, the platform's standard C calling
 * convention), all called on the host's user-interface thread, the one that runs the
 * host's QApplication. Host and module share that Qt in one process.
 *
 * Texts:
 * - 16-bit text (`const char16_t*`): zero-terminated UTF-16 code units; a null pointer is
 *   the empty text.
 * - 8-bit text (`const char*`): zero-terminated bytes in the workstation's ANSI code page
 *   (Windows-1252); a null pointer is the empty text.
 * - The host's wide string (`PdvWideString`): zero-terminated UTF-16 allocated with the C
 *   library's malloc, owned by whoever holds it and released with free(). A function that
 *   returns one through a `PdvWideString*` first frees the string it finds there (the host
 *   passes a null one or one of its own) and stores a new one, which the host then owns.
 *
 * Windows: a `PdvWindowHandle` is the address of one of the host's QWidget objects. The
 * module checks that it names a live widget of the application before it uses it; any
 * other value is treated as no parent.
 */
#ifndef PDVNFCE_PLUGIN_H
#define PDVNFCE_PLUGIN_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define PDV_EXPORT __attribute__((visibility("default")))

typedef char16_t* PdvWideString;
typedef void* PdvWindowHandle;

/* Opens a new main window of the module inside `parent` and returns at once.
 * caption: the window's caption; hostValue: handed back to SetLibOpen/ResetLibOpen;
 * hostUser: the host's user name (8-bit ANSI). The other arguments are not used. */
PDV_EXPORT void CallProc(const char16_t* caption, PdvWindowHandle parent, int32_t hostValue, int32_t unused4,
                         const char16_t* unused5, const char* hostUser, const char16_t* unused7,
                         const char16_t* unused8);
/* The texts of the host's menu entry. */
PDV_EXPORT void Description(PdvWideString* result);
PDV_EXPORT void Category(PdvWideString* result);
/* The icon numbers of the module and of its category. */
PDV_EXPORT int32_t SelectIcon(void);
PDV_EXPORT int32_t CategoryIcon(void);
/* Hides the latest main window and shows it again maximised; non-zero when the window was
 * visible just before it was shown again. */
PDV_EXPORT int32_t NewPosition(void);

typedef void (*PdvCallProcFunc)(const char16_t*, PdvWindowHandle, int32_t, int32_t, const char16_t*, const char*,
                                const char16_t*, const char16_t*);
typedef void (*PdvWideStringFunc)(PdvWideString*);
typedef int32_t (*PdvIntegerFunc)(void);

/* Exported by the host's executable (not by a library): the module looks them up in the
 * main program and calls them with the hostValue of the latest CallProc when a main window
 * opens and when one closes. A host without them still works. */
typedef void (*PdvLibOpenFunc)(int32_t hostValue);

#ifdef __cplusplus
}
#endif

#endif
