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

/* The exchange record of one output type's conversion options: 277 bytes, no padding, every word
 * little-endian signed 16-bit. Bytes 0..23 hold up to twelve words laid out by output type,
 * 24..271 a zero-terminated name (CLUT file or DYUV background; empty for a designed CLUT),
 * 272 scaleOn (signed byte), 273 scaleWidth, 275 scaleHeight. */
typedef struct OptionStructure {
    unsigned char bytes[277];
} OptionStructure;

/* What the identifying module reports for an input file: the InputFormat code (1001..1017) at
 * byte 0 and the number of colours of its colour table at byte 14. */
typedef struct InputInfo {
    uint16_t format;
    uint8_t unused[12];
    uint16_t colours;
} InputInfo;

/* Input file to the working file (an RGB888 or CLUT image; its name must end with ".").
 * supported: 1 when the input format has a route; result: 1 when the working file was written;
 * clutFlag: set to 1 when the working file is a CLUT image (the caller sets it to 0 first).
 * Returns the log of the commands run, valid until the next conversion call. */
const char* CONVERT_IN(const char* input, const char* working, int16_t* supported, int16_t* result,
                       int16_t* clutFlag, const InputInfo* info, int16_t outputType);
/* Working file to the output of that type; result 1 when the output was written. The working
 * file is left for the caller to delete. */
const char* CONVERT_OUT(const char* working, const char* output, int16_t outputType, int16_t* result,
                        int16_t clutFlag);
/* One scaling step; the log, or null on failure (the output is then deleted). */
const char* SCALE_RGB(const char* input, const char* output, int16_t width, int16_t height);
/* The stamp of any input file (brought to RGB888 first), as STAMPIZE returns it. */
const uint8_t* MAKE_STAMP(const char* input, const InputInfo* info);

/* Resets the options of that output type to its defaults (types 1, 3 and 11 change nothing). */
void SET_OPTION_STRUCTURE(int16_t outputType);
/* Copies the options of that output type into the record. */
void GET_OPTION_STRUCTURE(OptionStructure* record, int16_t outputType);
/* Stores the record as the options of that output type; no value is range-checked. */
void PUT_OPTION_STRUCTURE(const OptionStructure* record, int16_t outputType);

#ifdef __cplusplus
}
#endif

#endif
