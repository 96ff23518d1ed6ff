/* A host in C99 of the Zeb.Storage C interface: one bitmap's whole road
   over a folder with the library's directory file manager. It registers and
   writes a bitmap, reads it back, recovers it in a fresh storage from the
   folder alone, describes it, removes it, and reads the report of a call
   that went wrong. The folder (argument 1) must exist and be empty. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kest/tarnix/zeb/zeb_storage_c.h"

enum { kId = 17, kWidth = 640, kHeight = 480 };

static int failed(const char* step, zeb_status status) {
  zeb_report report = ZEB_REPORT_INIT;
  printf("%s: %s", step, zeb_status_name(status));
  if (zeb_last_report(0, &report) == ZEB_OK) {
    printf(" (%s)", report.message);
  }
  printf("\n");
  return 1;
}

#define CHECK(step, call)                                \
  do {                                                   \
    zeb_status status_ = (call);                         \
    if (status_ != ZEB_OK) return failed(step, status_); \
  } while (0)

/* Passes each file of the folder to the storage as a surviving bitmap. */
static int32_t recover(void* user, int32_t file_id, const char* file_name) {
  zeb_storage* storage = (zeb_storage*)user;
  return zeb_storage_bitmap_recovered(storage, file_name, file_id) == ZEB_OK
             ? 0
             : 1;
}

static int32_t count_files(void* user, int32_t file_id, const char* file_name) {
  (void)file_id;
  (void)file_name;
  ++*(int*)user;
  return 0;
}

int main(int argc, char** argv) {
  const char* folder = argc > 1 ? argv[1] : "c-example-store";
  const int64_t length = (int64_t)kWidth * kHeight;
  unsigned char* pixels = (unsigned char*)malloc((size_t)length);
  unsigned char* back = (unsigned char*)malloc((size_t)length);
  zeb_bitmap_info info = ZEB_BITMAP_INFO_INIT;
  zeb_bitmap_info described = ZEB_BITMAP_INFO_INIT;
  zeb_storage* storage = NULL;
  zeb_stream* stream = NULL;
  zeb_report report = ZEB_REPORT_INIT;
  char name[256];
  const char* file_name = NULL;
  int64_t size = 0;
  int32_t type = 0;
  int32_t id = 0;
  int files = 0;
  int64_t i;
  if (pixels == NULL || back == NULL) return 1;
  info.bitmap_id = kId;
  info.type = ZEB_BITMAP_GRAY;
  info.pixel_width = kWidth;
  info.pixel_height = kHeight;
  info.resolution_x = 600;
  info.resolution_y = 300;
  info.sensitive = 1;
  for (i = 0; i < length; ++i) pixels[i] = (unsigned char)(i * 7 + i / 640);

  CHECK("open the folder", zeb_storage_open_directory(folder, &storage));
  CHECK("register", zeb_storage_new_bitmap(storage, &info));
  CHECK("open to write", zeb_storage_open_bitmap(storage, kId, 0, 1, &stream));
  CHECK("write", zeb_stream_write(stream, pixels, length));
  CHECK("name", zeb_stream_get_file_name(stream, &file_name));
  /* The path's last part is the bitmap file name. */
  {
    const char* last = file_name;
    const char* p;
    for (p = file_name; *p != '\0'; ++p) {
      if (*p == '/' || *p == '\\') last = p + 1;
    }
    strncpy(name, last, sizeof name - 1);
    name[sizeof name - 1] = '\0';
  }
  CHECK("close after writing", zeb_stream_close(stream));
  zeb_stream_release(stream);

  CHECK("open to read", zeb_storage_open_bitmap(storage, kId, 1, 0, &stream));
  CHECK("size", zeb_stream_size(stream, &size));
  if (size != length) return failed("size", ZEB_OK);
  CHECK("read", zeb_stream_read(stream, back, length));
  CHECK("close after reading", zeb_stream_close(stream));
  zeb_stream_release(stream);
  CHECK("close the file",
        zeb_storage_close_bitmap_file(storage, kId, ZEB_FILE_MODE_READ));
  if (memcmp(pixels, back, (size_t)length) != 0)
    return failed("read back", ZEB_OK);
  zeb_storage_release(storage);

  /* A fresh storage knows nothing until the folder's files are recovered. */
  storage = NULL;
  CHECK("open the folder again", zeb_storage_open_directory(folder, &storage));
  CHECK("recover", zeb_storage_list_files(storage, recover, storage));
  CHECK("id from name", zeb_storage_id_from_name(storage, name, &id));
  if (id != kId) return failed("id from name", ZEB_OK);
  described.bitmap_id = kId;
  CHECK("describe", zeb_storage_get_bitmap_info(storage, &described));
  CHECK("type", zeb_storage_get_bitmap_type(storage, kId, &type));
  if (type != info.type || described.type != info.type ||
      described.pixel_width != info.pixel_width ||
      described.pixel_height != info.pixel_height ||
      described.resolution_x != info.resolution_x ||
      described.resolution_y != info.resolution_y ||
      described.sensitive != info.sensitive) {
    return failed("describe", ZEB_OK);
  }
  memset(back, 0, (size_t)length);
  CHECK("open recovered", zeb_storage_open_bitmap(storage, kId, 1, 0, &stream));
  CHECK("read recovered", zeb_stream_read(stream, back, length));
  CHECK("close recovered", zeb_stream_close(stream));
  zeb_stream_release(stream);
  CHECK("close the recovered file",
        zeb_storage_close_bitmap_file(storage, kId, ZEB_FILE_MODE_READ));
  if (memcmp(pixels, back, (size_t)length) != 0)
    return failed("read recovered", ZEB_OK);

  CHECK("remove", zeb_storage_remove_bitmap(storage, kId));
  CHECK("list", zeb_storage_list_files(storage, count_files, &files));
  if (files != 0) return failed("remove", ZEB_OK);

  /* A call that goes wrong says so, and its report can be read. */
  if (zeb_storage_get_bitmap_type(storage, kId, &type) != ZEB_REPORTED ||
      zeb_last_report_count() != 1 || zeb_last_report(0, &report) != ZEB_OK) {
    return failed("report", ZEB_OK);
  }
  printf(
      "bitmap %d in %s: wrote %lld bytes, read back %lld, the same; "
      "recovered, described and removed; then \"%s\" from %s\n",
      kId, name, (long long)length, (long long)size, report.message,
      report.function);
  zeb_storage_release(storage);
  free(pixels);
  free(back);
  return 0;
}
