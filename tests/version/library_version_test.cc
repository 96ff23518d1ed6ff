// The three shared libraries carry the version of the build's version
// header: on Windows in each DLL's version resource, as the file's
// properties show it; on Linux in the soname the program loaded them under
// and in the name of the file behind it.
#include <string>

#include <gtest/gtest.h>

#include "kest/iface/zebi/bitmap_info.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "kest/tarnix/zeb/zeb_storage_version.h"
#include "vam_qor.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#else
#include <dlfcn.h>
#include <link.h>
#include <climits>
#include <cstdlib>
#endif

namespace {

const std::string kVersion = ZEB_STORAGE_VERSION_STRING;

TEST(VersionHeaderTest, StringIsTheThreeNumbers) {
  EXPECT_EQ(kVersion, std::to_string(ZEB_STORAGE_VERSION_MAJOR) + "." +
                          std::to_string(ZEB_STORAGE_VERSION_MINOR) + "." +
                          std::to_string(ZEB_STORAGE_VERSION_PATCH));
}

// Each library by its base name, as the build names it.
class LibraryVersionTest : public testing::TestWithParam<const char*> {
 protected:
  // Keeps every library loaded: the program uses something of each.
  void SetUp() override {
    kest::iface::zebi::BitmapInfo info;
    info.setPixelWidth(1);
    EXPECT_EQ(info.getPixelWidth(), 1);
    auto* volatile factory = &kest::tarnix::zeb::IBitmapStorage::GetStorage;
    EXPECT_NE(factory, nullptr);
    EXPECT_EQ(vam_qor_report_count(), 0u);
  }
};

#ifdef _WIN32
// The DLLs are next to the test program.
std::string besideThisProgram(const std::string& name) {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string path(self, length);
  return path.substr(0, path.find_last_of("\\/") + 1) + name;
}

std::string stringValue(std::vector<char>& resource, const std::string& key) {
  // U.S. English, Unicode: the one translation the resources carry.
  const std::string query = "\\StringFileInfo\\040904B0\\" + key;
  char* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(resource.data(), query.c_str(),
                      reinterpret_cast<void**>(&value), &length) ||
      value == nullptr) {
    return "<no " + key + ">";
  }
  return std::string(value, length > 0 ? length - 1 : 0);
}
#endif

TEST_P(LibraryVersionTest, DllCarriesAVersionResource) {
#ifndef _WIN32
  GTEST_SKIP()
      << "version resources are a Windows thing; on Linux the soname carries "
         "the version (LoadedUnderTheSonameFromTheVersionedFile)";
#else
  const std::string file = std::string(GetParam()) + ".dll";
  const std::string path = besideThisProgram(file);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  ASSERT_NE(size, 0u) << path << " has no version resource (error "
                      << GetLastError() << ")";
  std::vector<char> resource(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, resource.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(resource.data(), "\\",
                             reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  for (const auto& [most, least] :
       {std::pair{fixed->dwFileVersionMS, fixed->dwFileVersionLS},
        std::pair{fixed->dwProductVersionMS, fixed->dwProductVersionLS}}) {
    EXPECT_EQ(HIWORD(most), ZEB_STORAGE_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(most), ZEB_STORAGE_VERSION_MINOR);
    EXPECT_EQ(HIWORD(least), ZEB_STORAGE_VERSION_PATCH);
    EXPECT_EQ(LOWORD(least), 0);
  }
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  EXPECT_EQ(stringValue(resource, "ProductName"), "Zeb.Storage");
  EXPECT_EQ(stringValue(resource, "FileVersion"), kVersion);
  EXPECT_EQ(stringValue(resource, "ProductVersion"), kVersion);
  EXPECT_EQ(stringValue(resource, "OriginalFilename"), file);
  EXPECT_EQ(stringValue(resource, "FileDescription").rfind("Zeb.Storage ", 0),
            0u);
#endif
}

TEST_P(LibraryVersionTest, LoadedUnderTheSonameFromTheVersionedFile) {
#ifdef _WIN32
  GTEST_SKIP() << "a DLL has no soname; its version is in its version resource "
                  "(DllCarriesAVersionResource)";
#else
  // libzeb_storage.so.0, a link to libzeb_storage.so.0.2.0.
  const std::string base = std::string("lib") + GetParam() + ".so";
  const std::string soname = base + "." + std::to_string(ZEB_TEST_SOVERSION);
  // Only a library already loaded under that name answers.
  void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr)
      << "no library loaded as " << soname << ": " << dlerror();
  link_map* map = nullptr;
  ASSERT_EQ(dlinfo(handle, RTLD_DI_LINKMAP, &map), 0) << dlerror();
  char real[PATH_MAX];
  ASSERT_NE(realpath(map->l_name, real), nullptr) << map->l_name;
  const std::string file(real);
  EXPECT_EQ(file.substr(file.find_last_of('/') + 1), base + "." + kVersion);
  dlclose(handle);
#endif
}

INSTANTIATE_TEST_SUITE_P(Libraries, LibraryVersionTest,
                         testing::Values("zeb_storage", "zebi", "vam_qor"));

}  // namespace
