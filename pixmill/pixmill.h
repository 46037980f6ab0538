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

#ifdef __cplusplus
}
#endif

#endif
