/* The bitmap storage for hosts in any language and built with any compiler:
   plain C functions over the storage library, with opaque handles for a
   storage and a stream. Valid C99 and C++; includes no C++ header.

   Typical use, a storage over a folder:

     zeb_storage* storage = NULL;
     if (zeb_storage_open_directory("/var/lib/bitmaps", &storage) != ZEB_OK) {
       zeb_report report = ZEB_REPORT_INIT;
       if (zeb_last_report(0, &report) == ZEB_OK) puts(report.message);
     }
     zeb_bitmap_info info = ZEB_BITMAP_INFO_INIT;
     info.bitmap_id = 17;
     info.type = ZEB_BITMAP_GRAY;
     info.pixel_width = 640;
     info.pixel_height = 480;
     info.resolution_x = 600;
     info.resolution_y = 300;
     info.sensitive = 1;
     zeb_storage_new_bitmap(storage, &info);
     zeb_stream* stream = NULL;
     zeb_storage_open_bitmap(storage, 17, 0, 1, &stream);
     zeb_stream_write(stream, pixels, 640 * 480);
     zeb_stream_close(stream);
     zeb_stream_release(stream);
     zeb_storage_release(storage);

   Status and reports. Every function that does work returns a zeb_status.
   The storage tells each failure it finds to the diagnostics library as a
   fatal report and goes on, as it does for C++ hosts; the same reports are
   made here. In addition the library watches the reports that the calling
   thread makes during each call, so that:
   - the status says whether the call made one (ZEB_REPORTED or graver), and
   - zeb_last_report_count and zeb_last_report give the text, source file,
     line, function and component of each report of the thread's latest
     call, without the host linking the diagnostics library.
   A per-call status was chosen because a caller cannot miss it, and it costs
   nothing when nothing went wrong; the texts are kept per thread so that
   calls on other threads never mix in. A host may also have every report
   of its calls handed to a sink of its own, and silence the printed copy
   (zeb_set_report_sink): the sink runs once the call's work is done, never
   inside the storage lock.

   Nested calls. A call made from inside a file manager callback (or a
   directory listing's visitor) belongs to the outer call that runs the
   callback: it starts no record of its own, its reports are the outer
   call's reports (counted and kept after those made before it), and its
   own status counts only the reports made during it. A file manager
   failure inside a nested call makes the outer call ZEB_FILE_MANAGER_FAILED
   too. zeb_last_report_count and zeb_last_report, asked inside the
   callback, give the outer call's reports so far, and the inner call's
   reports go to a report sink once, when the outer call hands its reports
   over.

   Room to grow. Each struct that the caller fills or the library fills for
   the caller (zeb_file_manager, zeb_report, zeb_bitmap_info) starts with
   `struct_size`, which the caller sets to sizeof the struct as the header
   it was built with declares it (the ..._INIT macros do). The library reads
   and writes only the members that fit in it, so that a host built against
   an older header keeps working when later versions add members at the
   end. A struct_size below the size of the struct's first version
   (ZEB_..._SIZE_1) is refused with ZEB_INVALID_ARGUMENT and a report
   "Invalid argument [<name>->struct_size=<value>, at least <size>]";
   zeb_last_report refuses it without a report, as it refuses any bad
   argument.

   Bad input at this boundary (a null handle, a null pointer where a value
   is needed, a negative size, a file manager without a required callback)
   refuses the call before it reaches the storage: the status is
   ZEB_INVALID_ARGUMENT, nothing is changed, and the refusal is a report of
   its own (component "ZEB", function name the C function's), so it shows in
   the diagnostics library like every other failure. Nothing is thrown
   across this boundary: an exception inside (memory exhausted) becomes
   ZEB_OUT_OF_MEMORY or ZEB_INTERNAL_ERROR, with a report, and the storage
   stays usable.

   Threads. Every function may be called from any thread. A storage handle
   may be used by several threads at once, as the storage serialises its
   operations under its own lock; a stream handle serves one thread at a
   time. The file manager callbacks run on the thread that called into the
   library, most of them while that storage's lock is held (all but
   delete_files and the close_file of a stream's close).

   Ownership and lifetimes. zeb_storage_create, zeb_storage_open_directory
   and zeb_storage_open_bitmap hand out handles that the caller owns and
   gives back with zeb_storage_release or zeb_stream_release; releasing NULL
   does nothing. A stream may outlive its storage: it stays usable after
   the storage is released, and the file manager stays alive until the
   storage is released and no stream holds a file of it. A handle must not be
   used after it was released. Texts that the library hands out (paths, file
   names, reports) belong to the library and stay valid until the calling
   thread's next call into the library, report queries excepted; copy them
   to keep them.

   Paths. Every path given to or handed out by these functions is text of
   the platform's narrow file functions. On Linux it is bytes, given to the
   system as they are (UTF-8 by custom). On Windows it is in the calling
   process's code page, in which the library opens files (CreateFileA):
   UTF-8 in a program whose manifest sets activeCodePage to UTF-8, else the
   system's ANSI code page. A folder whose path that code page cannot carry
   is refused by zeb_storage_open_directory (ZEB_DIRECTORY_UNUSABLE). */
#ifndef KEST_TARNIX_ZEB_ZEB_STORAGE_C_H_
#define KEST_TARNIX_ZEB_ZEB_STORAGE_C_H_

#include <stdint.h>

#if defined(_WIN32)
#if defined(ZEB_STORAGE_C_BUILDING)
#define ZEB_STORAGE_C_API __declspec(dllexport)
#else
#define ZEB_STORAGE_C_API __declspec(dllimport)
#endif
#else
#define ZEB_STORAGE_C_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
   Status */

/* What a call did. The values are ordered by gravity; when several things
   happened in one call the gravest is returned. */
typedef int32_t zeb_status;
enum {
  /* The call did what it is for and made no report. */
  ZEB_OK = 0,
  /* The call ran as the storage runs it and made at least one report: a
     bitmap not found, a stream that could not read, and so on. The header
     of the storage operation says what the operation does then. */
  ZEB_REPORTED = 1,
  /* A callback of the host's file manager returned failure; this is
     reported, and the operation went on as the storage does when that file
     manager call fails. */
  ZEB_FILE_MANAGER_FAILED = 2,
  /* Refused at this boundary before anything was done; reported. */
  ZEB_INVALID_ARGUMENT = 3,
  /* The folder given to zeb_storage_open_directory cannot be used;
     reported. */
  ZEB_DIRECTORY_UNUSABLE = 4,
  /* Memory ran out inside the call; reported. The storage is unchanged by
     what did not happen and stays usable. */
  ZEB_OUT_OF_MEMORY = 5,
  /* Any other exception inside the call (a lock that cannot be taken);
     reported. */
  ZEB_INTERNAL_ERROR = 6
};

/* The name of a status ("ZEB_OK", ...), or "unknown status". Never NULL;
   the text is static. */
ZEB_STORAGE_C_API const char* zeb_status_name(zeb_status status);

/* The library's version, "major.minor.patch"; static text. */
ZEB_STORAGE_C_API const char* zeb_storage_c_version(void);

/* ------------------------------------------------------------------------
   Reports of the latest call */

/* One report that the calling thread's latest call made. */
typedef struct zeb_report {
  uint32_t struct_size;    /* sizeof(zeb_report), set by the caller */
  const char* message;     /* the formatted message */
  const char* source_file; /* e.g. "tarnix/zeb/storage/src/zeb_storage_win32" */
  int32_t line;
  const char* function;  /* qualified function name */
  const char* component; /* "ZEB" */
  int32_t code;          /* the report code given to the diagnostics library */
} zeb_report;

/* The size of zeb_report's first version, and an initialiser for it. */
#define ZEB_REPORT_SIZE_1 56u
#define ZEB_REPORT_INIT \
  { (uint32_t)sizeof(zeb_report), 0, 0, 0, 0, 0, 0 }

/* How many reports were kept of the latest call on this thread. */
enum { ZEB_KEPT_REPORTS = 64 };

/* How many reports the calling thread's latest call into the library made
   (all of them, also beyond the ZEB_KEPT_REPORTS that are kept); 0 before
   the thread's first call. Is no call itself: it changes nothing. */
ZEB_STORAGE_C_API int32_t zeb_last_report_count(void);

/* Fills `report` with report number `index` (from 0, in the order made) of
   the calling thread's latest call: the members that fit in
   report->struct_size (struct_size itself is left as it is). Its texts stay
   valid until the thread's next call into the library other than these two
   queries. Returns ZEB_OK, or ZEB_INVALID_ARGUMENT without a report (and
   without changing the kept reports) when `report` is NULL, its struct_size
   is below ZEB_REPORT_SIZE_1, or `index` is not below the number kept. Is
   no call itself. */
ZEB_STORAGE_C_API zeb_status zeb_last_report(int32_t index, zeb_report* report);

/* ------------------------------------------------------------------------
   Where reports go */

/* Called with each report of a call of the host's. `report` and its texts
   are valid during the call of the sink only; report->struct_size is
   sizeof(zeb_report) of the library's own header: a sink reads only the
   members its header declares. */
typedef void (*zeb_report_sink)(void* user, const zeb_report* report);

/* Flags of zeb_set_report_sink. */
enum {
  /* The diagnostics library still prints each report on standard error. */
  ZEB_REPORTS_PRINTED = 1
};

/* Where the reports of the host's calls go, for the whole process, from
   the next call that starts on any thread (a call running on another thread
   keeps the setting it started with). `sink` (NULL: none) is called with
   `user` on the calling thread, once for each report of each call of the
   host, refusals at this boundary included, in the order made: after the
   call's work is done, while the library holds no lock, just before the C
   function returns. A nested call's reports are handed over by the outer
   call, once. `flags` ZEB_REPORTS_PRINTED keeps the printed copy on
   standard error; 0 silences it for the reports made during the host's
   calls (the diagnostics library's observers are still told). Without this
   call, and after zeb_set_report_sink(NULL, NULL, ZEB_REPORTS_PRINTED),
   every report is printed and none handed over. zeb_last_report and
   zeb_last_report_count give the same with or without a sink.

   A sink may call zeb_last_report_count, zeb_last_report (which give the
   call that is handing its reports over), zeb_status_name and
   zeb_storage_c_version. It must not let an exception or a longjmp leave
   it. Any other call of the library from inside a sink is a call of its
   own: it replaces the thread's latest-call record, and its reports go to
   the sink in turn before it returns (the outer call's reports still to
   hand over follow after).

   Returns ZEB_OK, or ZEB_INVALID_ARGUMENT with a report for flags other
   than 0 and ZEB_REPORTS_PRINTED (nothing is changed then). Safe to call
   from any thread. */
ZEB_STORAGE_C_API zeb_status zeb_set_report_sink(zeb_report_sink sink,
                                                 void* user, int32_t flags);

/* ------------------------------------------------------------------------
   The bitmap description */

/* The kinds of bitmap; any other value is carried unchanged. */
enum {
  ZEB_BITMAP_RAS = 0,
  ZEB_BITMAP_MLL = 1,
  ZEB_BITMAP_MKRO = 2,
  ZEB_BITMAP_GRAY = 3,
  ZEB_BITMAP_RGB = 4,
  ZEB_BITMAP_CMYK = 5,
  ZEB_BITMAP_MKRO_ALT = 6,
  ZEB_BITMAP_YCC = 7
};

/* A bitmap's description, as the storage registers and describes it. The
   caller owns it; the library reads or fills it during the call only. */
typedef struct zeb_bitmap_info {
  uint32_t struct_size; /* sizeof(zeb_bitmap_info), set by the caller */
  int32_t bitmap_id;
  int32_t type; /* ZEB_BITMAP_... */
  int32_t pixel_width;
  int32_t pixel_height;
  int32_t resolution_x;
  int32_t resolution_y;
  int32_t external_id;
  int32_t sensitive; /* 0 or 1; any non-zero value counts as 1 */
  int32_t size;
  int32_t size_compressed;
} zeb_bitmap_info;

/* The size of zeb_bitmap_info's first version, and an initialiser. */
#define ZEB_BITMAP_INFO_SIZE_1 44u
#define ZEB_BITMAP_INFO_INIT \
  { (uint32_t)sizeof(zeb_bitmap_info), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }

/* What idFromName gives for a name that is not a bitmap file name. It is
   also a valid bitmap id. */
#define ZEB_NO_BITMAP_ID INT32_MIN

/* The file manager modes the storage opens a bitmap with: write when the
   bitmap is opened for writing, read otherwise. */
enum { ZEB_FILE_MODE_WRITE = 0, ZEB_FILE_MODE_READ = 2 };

/* ------------------------------------------------------------------------
   The host's file manager */

/* Where open_file puts the path of the file it opened; see zeb_path_set. */
typedef struct zeb_path_out zeb_path_out;

/* Gives the path that open_file opened: `path` is copied (it need not
   outlive the call). Call it from within open_file only, with the `path`
   argument open_file got, at most once; a NULL `out` or `path` is ignored.
   Makes no report and is no call in the sense of zeb_last_report. */
ZEB_STORAGE_C_API void zeb_path_set(zeb_path_out* out, const char* path);

/* Gives the reason why the file manager callback running on the calling
   thread is about to return failure: the library's report of that failure
   names it ("File manager call failed [callback=<name>, result=<value>,
   reason=<reason>]"). `reason` is copied; a later call before the callback
   returns replaces it. NULL, a call outside a callback, or a callback that
   then returns 0 leaves no trace. Makes no report and is no call in the
   sense of zeb_last_report. */
ZEB_STORAGE_C_API void zeb_set_failure_reason(const char* reason);

/* A file manager in any language: callbacks with the host's `user` pointer.
   Each returns 0 on success and any other value on failure. A failure is
   reported by the library (message "File manager call failed
   [callback=<name>, result=<value>]", with ", reason=<reason>" before the
   "]" when the callback gave one with zeb_set_failure_reason), makes the
   call's status
   ZEB_FILE_MANAGER_FAILED, and the storage goes on as it does when that
   call of a C++ file manager fails.

   Callbacks may call into the library, also into the same storage (its
   lock is recursive). They must not let an exception or a longjmp leave
   them. zeb_storage_create copies the struct: it may be freed after. */
typedef struct zeb_file_manager {
  uint32_t struct_size; /* sizeof(zeb_file_manager), set by the caller */
  void* user;
  /* Required. Creates an empty file called `file_name` (the bitmap file
     name) and writes its new id into `file_id`. On failure the storage
     still registers the bitmap, with file id -1. */
  int32_t (*create_file)(void* user, const char* file_name, int32_t* file_id);
  /* Required. Opens `file_id` in `mode` for the storage and gives its full
     path through zeb_path_set(path, ...). On failure the storage reports
     that it cannot open the file. */
  int32_t (*open_file)(void* user, int32_t file_id, int32_t mode,
                       zeb_path_out* path);
  /* Required. Closes `file_id`, opened in `mode`. */
  int32_t (*close_file)(void* user, int32_t file_id, int32_t mode);
  /* Required. Deletes the file of `file_id`. */
  int32_t (*delete_file)(void* user, int32_t file_id);
  /* Optional (NULL: delete_file is called for each id in order). Deletes
     `count` files; `file_ids` is valid for the call only. */
  int32_t (*delete_files)(void* user, const int32_t* file_ids, int64_t count);
  /* Optional. Called once, when the storage is released and none of its
     streams holds a file any more (a stream opened through the file manager
     holds its file until it is closed or released): after it the library
     never uses `user` or a callback again. Also called when
     zeb_storage_create fails after having checked the callbacks. */
  void (*release)(void* user);
} zeb_file_manager;

/* The size of zeb_file_manager's first version, and an initialiser. */
#define ZEB_FILE_MANAGER_SIZE_1 64u
#define ZEB_FILE_MANAGER_INIT \
  { (uint32_t)sizeof(zeb_file_manager), 0, 0, 0, 0, 0, 0, 0 }

/* ------------------------------------------------------------------------
   Storages */

typedef struct zeb_storage zeb_storage;
typedef struct zeb_stream zeb_stream;

/* A new, empty storage over the host's file manager. `storage` receives the
   handle, or NULL when refused: a NULL `file_manager` or `storage`, or a
   required callback that is NULL, is ZEB_INVALID_ARGUMENT (and then
   release is not called). */
ZEB_STORAGE_C_API zeb_status
zeb_storage_create(const zeb_file_manager* file_manager, zeb_storage** storage);

/* A new, empty storage over the library's directory file manager, which
   keeps every bitmap file in `directory` under exactly the name the storage
   gives it and adopts the files already there (see zeb_storage_list_files).
   A missing folder, a path that is no folder, or one that cannot be read is
   ZEB_DIRECTORY_UNUSABLE, with a report naming the path and the reason;
   `storage` is then NULL.

   A file that the directory file manager cannot create (the name is taken
   on disk by a file or folder it did not make, or the system refuses) or
   cannot delete (the name now names a folder, the system refuses, or on any
   platform a stream holds the file open) is reported as a failing callback
   is, with the directory file manager's reason: message "File manager call
   failed [call=<call>, reason=<reason>]", function name <call>, which is
   DirectoryFileManager.createFile, DirectoryFileManager.deleteFile or
   DirectoryFileManager.deleteFiles. The status is ZEB_FILE_MANAGER_FAILED,
   and the storage goes on as after that failure: a bitmap whose file was not
   created is registered with file id -1 and has no file to delete; a
   removed bitmap is forgotten, and what is on disk under its name stays
   there (the other files of the same removal are still deleted).

   Registering a description again while it is registered (ZEB_REPORTED,
   "Bitmap already exists") is no such failure: the bitmap keeps the one file
   of its name, with what it holds, and removing it deletes that file. A
   file of the same name that the storage never registered (one adopted at
   open and not recovered) is still refused as a name taken. */
ZEB_STORAGE_C_API zeb_status zeb_storage_open_directory(const char* directory,
                                                        zeb_storage** storage);

/* For a storage from zeb_storage_open_directory: calls `visit` once for
   each file the folder holds, with its file id and name, in increasing file
   id order; a non-zero result of `visit` stops the listing. This is what a
   host passes to zeb_storage_bitmap_recovered after a restart. The name is
   valid during the visit only. ZEB_INVALID_ARGUMENT for a NULL `storage`
   or `visit`, or a storage over a file manager of the host's. */
typedef int32_t (*zeb_file_visitor)(void* user, int32_t file_id,
                                    const char* file_name);
ZEB_STORAGE_C_API zeb_status zeb_storage_list_files(zeb_storage* storage,
                                                    zeb_file_visitor visit,
                                                    void* user);

/* Gives the handle back. Bitmap files outlive the storage: nothing is
   closed or deleted. Streams from it stay usable. NULL does nothing. */
ZEB_STORAGE_C_API void zeb_storage_release(zeb_storage* storage);

/* The ten storage operations. Each refuses a NULL `storage` (and a NULL
   pointer it needs) with ZEB_INVALID_ARGUMENT. Any int32_t is a valid
   bitmap id or file id, INT32_MIN and INT32_MAX included. An id that is
   not registered is reported ("Bitmap not found [bitmap=<id>]") and gives
   ZEB_REPORTED, with the neutral result given below. */

/* Has the file manager delete the bitmap's file, then forgets the bitmap. */
ZEB_STORAGE_C_API zeb_status zeb_storage_remove_bitmap(zeb_storage* storage,
                                                       int32_t bitmap_id);

/* Forgets the `count` bitmaps of `bitmap_ids`, then has the file manager
   delete their files in one call, made without the storage lock (also for
   count 0, where `bitmap_ids` may be NULL). A negative `count` is
   ZEB_INVALID_ARGUMENT. */
ZEB_STORAGE_C_API zeb_status zeb_storage_remove_bitmaps(
    zeb_storage* storage, const int32_t* bitmap_ids, int64_t count);

/* A new stream on the bitmap's file, opened for the access asked (`read`,
   `write`: 0 or not 0). `stream` receives the handle, which the caller
   releases. For an unregistered id it is a stream that has no file and
   opened nothing, so that using it gives reports rather than a crash;
   `stream` is NULL only when the call is refused. */
ZEB_STORAGE_C_API zeb_status zeb_storage_open_bitmap(zeb_storage* storage,
                                                     int32_t bitmap_id,
                                                     int32_t read,
                                                     int32_t write,
                                                     zeb_stream** stream);

/* Opens the bitmap's file through the file manager in `mode` and gives its
   path in `path` (library-owned, see the top of this header); "" for an
   unregistered id. */
ZEB_STORAGE_C_API zeb_status zeb_storage_open_bitmap_file(zeb_storage* storage,
                                                          int32_t bitmap_id,
                                                          int32_t mode,
                                                          const char** path);

/* Closes the bitmap's file at the file manager in `mode` and forgets its
   path. */
ZEB_STORAGE_C_API zeb_status zeb_storage_close_bitmap_file(zeb_storage* storage,
                                                           int32_t bitmap_id,
                                                           int32_t mode);

/* The bitmap id that a bitmap file name carries, or ZEB_NO_BITMAP_ID for a
   name that is not one (ZEB_OK: this is no failure). Takes no lock. */
ZEB_STORAGE_C_API zeb_status zeb_storage_id_from_name(zeb_storage* storage,
                                                      const char* file_name,
                                                      int32_t* bitmap_id);

/* The registered bitmap's type; ZEB_BITMAP_RAS for an unregistered id. */
ZEB_STORAGE_C_API zeb_status zeb_storage_get_bitmap_type(zeb_storage* storage,
                                                         int32_t bitmap_id,
                                                         int32_t* type);

/* Registers the bitmap that `info` describes under info->bitmap_id and has
   the file manager create its file, named after the description. */
ZEB_STORAGE_C_API zeb_status
zeb_storage_new_bitmap(zeb_storage* storage, const zeb_bitmap_info* info);

/* Registers a bitmap whose file exists, taking its id and description from
   the file name alone. A name that is not a bitmap file name is reported
   and registers nothing. */
ZEB_STORAGE_C_API zeb_status zeb_storage_bitmap_recovered(zeb_storage* storage,
                                                          const char* file_name,
                                                          int32_t file_id);

/* Fills `info` with the description of the bitmap whose id info->bitmap_id
   holds; leaves it unchanged for an unregistered id. */
ZEB_STORAGE_C_API zeb_status zeb_storage_get_bitmap_info(zeb_storage* storage,
                                                         zeb_bitmap_info* info);

/* ------------------------------------------------------------------------
   Streams

   Each function refuses a NULL `stream` (and a NULL pointer it needs) with
   ZEB_INVALID_ARGUMENT. Each transfer is synchronous on the caller's
   buffer, with no buffering. Sizes and positions are 64-bit here; the
   stream itself counts in 32 bits, so a file's size and a position reach
   2^31 - 1 bytes, and longer reads are made as several. Call
   zeb_stream_close before zeb_stream_release: releasing neither closes the
   file nor gives it back to the file manager. */

/* The file's size in bytes. */
ZEB_STORAGE_C_API zeb_status zeb_stream_size(zeb_stream* stream, int64_t* size);

/* Moves the file position to `position` bytes from the start. A negative
   position, or one above 2^31 - 1, is ZEB_INVALID_ARGUMENT. */
ZEB_STORAGE_C_API zeb_status zeb_stream_seek(zeb_stream* stream,
                                             int64_t position);

/* Reads exactly `size` bytes into `buffer`; fewer is reported. A negative
   size is ZEB_INVALID_ARGUMENT, as is a NULL `buffer` with a size above 0.
   Above 2^31 - 1 bytes the read is made in parts, and stops at the first
   part that is reported. */
ZEB_STORAGE_C_API zeb_status zeb_stream_read(zeb_stream* stream, void* buffer,
                                             int64_t size);

/* Writes exactly `size` bytes from `buffer`; as zeb_stream_read otherwise,
   but a write that would end past 2^31 - 1 bytes, from the position the
   stream's calls that went well left (or, after one that reported, from the
   start), is ZEB_INVALID_ARGUMENT before a byte is written: "Invalid
   argument [size=<size> from position=<position>, past 2147483647]". */
ZEB_STORAGE_C_API zeb_status zeb_stream_write(zeb_stream* stream,
                                              const void* buffer, int64_t size);

/* Closes the file and gives a file that the stream holds back to the file
   manager. */
ZEB_STORAGE_C_API zeb_status zeb_stream_close(zeb_stream* stream);

/* 1 while the stream holds a file name (also when its open failed), else
   0. */
ZEB_STORAGE_C_API zeb_status zeb_stream_is_open(zeb_stream* stream,
                                                int32_t* is_open);

/* The path the stream was opened on (library-owned); "" and reported when
   it is not open. */
ZEB_STORAGE_C_API zeb_status zeb_stream_get_file_name(zeb_stream* stream,
                                                      const char** file_name);

/* Gives the handle back; see above. NULL does nothing. */
ZEB_STORAGE_C_API void zeb_stream_release(zeb_stream* stream);

#ifdef __cplusplus
}
#endif

#endif /* KEST_TARNIX_ZEB_ZEB_STORAGE_C_H_ */
