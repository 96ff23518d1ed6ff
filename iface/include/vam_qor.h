/* The diagnostics library: two plain C functions, imported by name. */
#ifndef VAM_QOR_H_
#define VAM_QOR_H_

#include <stdint.h>

#if defined(_WIN32)
#if defined(VAM_QOR_BUILDING)
#define VAM_QOR_API __declspec(dllexport)
#else
#define VAM_QOR_API __declspec(dllimport)
#endif
#else
#define VAM_QOR_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Records a fatal report of `code`; `format` and what follows are printf
   style. Returns a token that the matching vam_qor_log call hands back. */
VAM_QOR_API uint64_t vam_qor_fatal(int severity, int code, const char* format,
                                   ...);

/* Places the report named by `token` at a source location and component. */
VAM_QOR_API void vam_qor_log(const char* file, int line, const char* function,
                             const char* component, uint64_t token);

/* How many fatal reports this process has made so far. Lets a host tell,
   after calls into a library that reports instead of returning errors,
   whether a report happened. */
VAM_QOR_API uint64_t vam_qor_report_count(void);

/* Told of each report once it is complete, on the reporting thread, from
   inside vam_qor_log: the report code, the formatted message, and the
   location and component vam_qor_log got. The texts are valid during the
   call only. An observer must not add or remove observers. */
typedef void (*vam_qor_observer)(void* user, int code, const char* message,
                                 const char* file, int line,
                                 const char* function, const char* component);

/* Adds `observer` with its `user` pointer; adding the same pair twice adds
   it once. Lets a library that reports through this one, or a layer over
   it, tell its callers of the reports their calls made. */
VAM_QOR_API void vam_qor_add_observer(vam_qor_observer observer, void* user);

/* Removes the pair again; after it returns the observer is not called by
   reports that start later. Unknown pairs are ignored. */
VAM_QOR_API void vam_qor_remove_observer(vam_qor_observer observer, void* user);

/* Whether reports made on the calling thread are printed on standard error
   (1, the default) or not (0); observers are told either way. Returns the
   setting it replaced. Lets a library that hands reports to a host of its
   own silence the printed copy of its callers' reports only. */
VAM_QOR_API int vam_qor_set_thread_printing(int printed);

#ifdef __cplusplus
}
#endif

#endif /* VAM_QOR_H_ */
