/* libpixmill: CD-i picture conversion tools, each called with one command string.
 *
 * A tool export takes a writable zero-terminated command string (options and file names
 * separated by single spaces; the spaces are overwritten with zero bytes) and returns 0 on
 * success and -1 on failure. Text goes to the window registered with SET_OWNER_HANDLE. */
#ifndef PIXMILL_PIXMILL_H
#define PIXMILL_PIXMILL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int16_t WEP(int16_t parameter);
int16_t SET_OWNER_HANDLE(uint16_t window);
/* Ends the running tool: 0 success, anything else failure. Called outside a tool it only posts
 * the broadcast WM_NULL and returns. */
void WINEXIT(int16_t flag);

#define PIXMILL_TOOL(ordinal, EXPORT, name, main, entries, result) int16_t EXPORT(char* command);
#include "pixmill/runtime/tool_exports.def"
#undef PIXMILL_TOOL

/* Stamps: 96 x 70 previews, 70 rows of 96 indices into the stamp palette, top row first.
 * LOADCLUT prepares the colour lookup of the stamp palette (0, or -1 when it cannot be built);
 * it must be called before the first STAMPIZE. STAMPIZE makes the stamp of an RGB888 image
 * file and returns the library's 6720-byte stamp buffer, overwritten by every call; null when
 * the file cannot be used (the buffer then keeps its contents) or LOADCLUT was not called. */
int16_t LOADCLUT(void);
const uint8_t* STAMPIZE(const char* name);

#ifdef __cplusplus
}
#endif

#endif
