/* What the library's own command-line tool reads beyond the exported
 * functions: the reasons a load failed and the warnings of what loading
 * tolerated. These are not exported from the shared library or the DLL;
 * the tool links the library's code statically to reach them. */
#ifndef KESTREL_FRAME_TOOLHOOKS_H
#define KESTREL_FRAME_TOOLHOOKS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Why the instance's last LoadFromFile or LoadFromString failed ("damaged
 * file: no trailer"); empty after a load that succeeded, null for an
 * unknown instance. Valid until the instance's next string result. */
const char* kestrel_tool_load_failure(int32_t instance);

/* How many warnings the selected document keeps, and how many more arrived
 * after the cap and were not kept. */
int32_t kestrel_tool_warning_count(int32_t instance);
int32_t kestrel_tool_warnings_dropped(int32_t instance);

/* The warning at `index` (1 to the count) as "reason: detail"; empty
 * outside that range. Valid until the instance's next string result. */
const char* kestrel_tool_warning(int32_t instance, int32_t index);

#ifdef __cplusplus
}
#endif

#endif
