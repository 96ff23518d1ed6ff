// The directory-backed file manager on real directories: opening a
// directory, adopting its files, creating, finding, opening and deleting,
// and refusing bad input without losing anything.
#include "zeb_host/directory_file_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "support/plain_user_child.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"

#include "win32/win32_file.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace zeb_host {
namespace {

namespace fs = std::filesystem;
using kest::iface::filemanageri::IManagedFile;
using kest::iface::filemanageri::kFileModeRead;
using kest::iface::filemanageri::kFileModeWrite;
using kest::iface::filemanageri::ManagedFileEntry;
using Code = FileManagerErrorCode;

// "1:a 2:b", one comparison for a whole listing.
std::string listing(DirectoryFileManager& files) {
  std::string text;
  // An entry is preceded by a space only once text holds something, so the result has no leading
  // or trailing blank, and a manager that holds nothing gives "". The order is that of
  // listFiles(), left unsorted so that the tests can check it.
  for (const ManagedFileEntry& entry : files.listFiles()) {
    text += (text.empty() ? "" : " ") + std::to_string(entry.fileId) + ":" +
            entry.fileName;
  }
  return text;
}

// What is in a directory, by name with its contents: "a=1 b=".
std::string onDisk(const fs::path& directory) {
  // The names are collected first and joined after sorting, because directory_iterator promises no
  // order and the tests compare the whole string.
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    // A directory is marked with a slash and not entered. A file shows its contents after "=", so
    // an empty file "b" reads "b=" and cannot be taken for a folder "b/".
    if (entry.is_directory()) {
      name += "/";
    } else {
      name += "=" + zeb_test::readWholeFile(entry.path());
    }
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : " ") + name;
  return text;
}

// Fixture with a store folder inside a scratch root. The level above the store lets a test put
// plain files, links and other folders beside it, and check that nothing escaped from the store.
class DirectoryFileManagerTest : public ::testing::Test {
 protected:
  // The member initializers have run by the time this body does, so store_ already names the
  // folder under the scratch root.
  DirectoryFileManagerTest() { fs::create_directory(store_); }
  ~DirectoryFileManagerTest() override {
    // A test may have taken the store's permissions away.
    std::error_code ignored;
    // The body runs before scratch_ is destroyed, so the store has its owner rights back by then.
    // perm_options::add leaves the other bits alone, and the error_code overload reports a failure
    // without throwing, which would end the program inside a destructor.
    fs::permissions(store_, fs::perms::owner_all, fs::perm_options::add,
                    ignored);
  }

  // Writes straight to disk without going through a manager. Called before openStore(), it makes a
  // file to adopt; called after, it makes a file that the open manager does not hold.
  void put(const std::string& name, const std::string& contents) {
    zeb_test::writeWholeFile(store_ / name, contents);
  }

  // Each call opens a new manager on the same folder, which is how the tests imitate a restart.
  // ASSERT macros cannot be used in a function that returns a value, so a failed open is recorded
  // here and the caller still receives null.
  std::shared_ptr<DirectoryFileManager> openStore() {
    FileManagerError error;
    std::shared_ptr<DirectoryFileManager> files =
        DirectoryFileManager::open(store_.string(), &error);
    EXPECT_NE(files, nullptr) << error.message;
    EXPECT_TRUE(error.ok());
    return files;
  }

  // Opens the file for writing to learn the path that a stream would be given. A failed open is
  // recorded as a test failure, and the caller gets whatever path then holds.
  static std::string pathOf(IManagedFile& file) {
    std::string path;
    EXPECT_TRUE(file.openFile(kFileModeWrite, path));
    return path;
  }

  // The order of these three members matters: they are initialized as declared, root_ from
  // scratch_ and store_ from root_. Moving one up would make it read a member that is not yet
  // constructed.
  zeb_test::ScratchDirectory scratch_{"zeb-dirfm"};
  const fs::path root_ = scratch_.path();
  const fs::path store_ = root_ / "store";
};

TEST_F(DirectoryFileManagerTest, OpenRefusesWhatIsNotAReadableDirectory) {
  zeb_test::writeWholeFile(root_ / "plain", "x");
  const struct {
    std::string directory;
    Code code;
    std::string message;
  } cases[] = {
      {"", Code::kDirectoryMissing, "no directory given"},
      {(root_ / "absent").string(), Code::kDirectoryMissing,
       "directory '" + (root_ / "absent").string() + "' does not exist"},
      {(root_ / "plain").string(), Code::kNotADirectory,
       "'" + (root_ / "plain").string() + "' is not a directory"},
  };
  // Each refusal must give a null manager, the exact code and the exact message, so an empty path
  // is told apart from an absent folder although both share kDirectoryMissing.
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.directory + "'");
    FileManagerError error;
    EXPECT_EQ(DirectoryFileManager::open(c.directory, &error), nullptr);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.message, c.message);
    EXPECT_FALSE(error.ok());
  }
  EXPECT_EQ(DirectoryFileManager::open((root_ / "absent").string()), nullptr)
      << "the error is optional";
  EXPECT_FALSE(fs::exists(root_ / "absent")) << "opening creates nothing";
}

#if !defined(_WIN32)
// On Linux, folder names that Windows reads otherwise: the streams could
// not open the files, so the directory is refused, and isReachableDirectory
// says so before the folder exists. (On Windows the system itself reads
// `s.` as `s`, for the manager and the streams alike.)
TEST_F(DirectoryFileManagerTest,
       OpenRefusesAFolderWhoseFilesTheStreamsCannotReach) {
  // On Linux "..." is an ordinary folder name, not a step upwards, so it can stand in the middle
  // of a path. The case that uses it shows that every folder in the path is judged and not just
  // the last one.
  fs::create_directories(root_ / "a" / "..." / "s");
  fs::create_directory(root_ / "s.");
  const struct {
    std::string directory;
    std::string reason;
  } cases[] = {
      {(root_ / "s.").string(),
       "the folder name 's.' ends in '.', which Windows drops"},
      {(root_ / "a/.../s").string(),
       "the folder name '...' ends in '.', which Windows drops"},
      {(root_ / "a/b\\c").string(),
       "the folder name 'b\\c' has a character Windows reads otherwise or does "
       "not allow"},
      // A drive or a stream on Windows.
      {(root_ / "a/b:c").string(),
       "the folder name 'b:c' has a character Windows reads otherwise or does "
       "not allow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.directory + "'");
    std::string reason;
    // The folders "b\c" and "b:c" do not exist yet at this point, so the answer must come from the
    // text of the path alone.
    EXPECT_FALSE(
        DirectoryFileManager::isReachableDirectory(c.directory, &reason));
    EXPECT_EQ(reason, c.reason);
    // Makes the folder exist before open(), so that the refusal is about its name and not about a
    // missing directory. For the two folders made above this call changes nothing.
    fs::create_directories(c.directory);
    FileManagerError error;
    EXPECT_EQ(DirectoryFileManager::open(c.directory, &error), nullptr);
    EXPECT_EQ(error.code, Code::kUnreachableDirectory);
    EXPECT_EQ(error.message, "directory '" + c.directory +
                                 "' cannot hold bitmaps: " + c.reason);
  }
  // The starting text shows that a success clears the reason and does not merely leave it alone.
  std::string reason = "unchanged";
  EXPECT_TRUE(
      DirectoryFileManager::isReachableDirectory(store_.string(), &reason));
  EXPECT_EQ(reason, "");
}

// The directory is read as the system reads it: through a link and a ".."
// after it, the folder the system goes to is the one listed, created in and
// handed out, under its resolved path.
TEST_F(DirectoryFileManagerTest, OpenReadsThePathAsTheSystemDoes) {
  fs::create_directories(root_ / "real" / "inner");
  fs::create_directories(root_ / "real" / "store");
  // The link leads to real/inner, so for the system "link/.." is real and the path opened below
  // ends in real/store. Dropping "link/.." as text would give the fixture's own store instead.
  fs::create_directory_symlink(root_ / "real" / "inner", root_ / "link");
  // Both candidate folders hold a file named "kept" with different contents, so the listing alone
  // could not tell them apart; the canonical path and the contents checked below do.
  zeb_test::writeWholeFile(root_ / "real" / "store" / "kept", "real");
  put("kept", "lexical");
  FileManagerError error;
  const std::shared_ptr<DirectoryFileManager> files =
      DirectoryFileManager::open((root_ / "link/../store/.").string(), &error);
  ASSERT_NE(files, nullptr) << error.message;
  EXPECT_EQ(files->directory(),
            fs::canonical(root_ / "real" / "store").string());
  EXPECT_EQ(listing(*files), "1:kept");
  const std::string kept = pathOf(*files->getFile(1));
  EXPECT_EQ(kept, files->heldDirectory() + "kept");
  EXPECT_EQ(fs::canonical(kept),
            fs::canonical(root_ / "real" / "store") / "kept");
  int id = 0;
  ASSERT_NE(files->createFile(0, "made", id), nullptr);
  EXPECT_EQ(onDisk(root_ / "real" / "store"), "kept=real made=");
  // The fixture's store did not receive "made", so creation went to the resolved folder as well.
  EXPECT_EQ(onDisk(store_), "kept=lexical");
}
#endif

#if !defined(_WIN32)
// open() of `directory` by a user without root's rights, in a child:
// "<code> <message>", and " opened" when it opened.
std::string openAsNobody(const fs::path& directory) {
  // The outcome is flattened into one string that the parent process can compare. An unexpected
  // success adds " opened" at the end, so it fails the comparison even if the code and the message
  // were to match.
  return zeb_test::inPlainUserChild([&] {
    FileManagerError error;
    const bool opened =
        DirectoryFileManager::open(directory.string(), &error) != nullptr;
    return std::to_string(static_cast<int>(error.code)) + " " + error.message +
           (opened ? " opened" : "");
  });
}
#endif

TEST_F(DirectoryFileManagerTest, OpenRefusesADirectoryItCannotList) {
  put("kept", "data");
  fs::permissions(store_, fs::perms::none);
  const std::string refusal = "cannot read directory '" + store_.string() +
                              "': " + std::strerror(EACCES) + " (" +
                              std::to_string(EACCES) + ")";
  // Taking the permissions away does not bind everyone: root passes them by, and some file systems
  // have none. The probe finds out whether the folder can still be listed, and its error_code
  // keeps a refusal from being thrown.
  std::error_code listable;
  fs::directory_iterator probe(store_, listable);
  if (!listable) {
#if !defined(_WIN32)
    // The scratch root is opened for reading and passage first, so that the plain user in the
    // child can get as far as the store and is turned away there and not one level above.
    if (::geteuid() == 0) {
      // Root lists it all the same: the refusal is a plain user's.
      fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read |
                                 fs::perms::group_exec |
                                 fs::perms::others_read |
                                 fs::perms::others_exec);
      EXPECT_EQ(openAsNobody(store_),
                std::to_string(static_cast<int>(Code::kDirectoryUnreadable)) +
                    " " + refusal);
      // The rights are given back before onDisk reads the folder, and the contents show that the
      // refused open lost nothing.
      fs::permissions(store_, fs::perms::owner_all);
      EXPECT_EQ(onDisk(store_), "kept=data");
      return;
    }
#endif
    fs::permissions(store_, fs::perms::owner_all);
    GTEST_SKIP() << "this user lists directories without read permission "
                    "(a file system without permissions)";
  }

  // Reached only when the probe was refused, so this process itself must get the same refusal from
  // open().
  FileManagerError error;
  EXPECT_EQ(DirectoryFileManager::open(store_.string(), &error), nullptr);
  EXPECT_EQ(error.code, Code::kDirectoryUnreadable);
  EXPECT_EQ(error.message, refusal);
  fs::permissions(store_, fs::perms::owner_all);
  EXPECT_EQ(onDisk(store_), "kept=data");
}

TEST_F(DirectoryFileManagerTest, AdoptsTheRegularFilesInNameOrder) {
  put("b", "2");
  put("a", "1");
  put("zeb_5_640_480_17_600_300_4.gray", "17");
  fs::create_directory(store_ / "sub");
  zeb_test::writeWholeFile(store_ / "sub" / "inner", "inner");
  std::error_code noLinks;
  // Creating a link can fail, for instance on Windows without the privilege for it. The error is
  // dropped because the expected listing is the same with or without the link.
  fs::create_symlink(store_ / "a", store_ / "link", noLinks);

  std::shared_ptr<DirectoryFileManager> files = openStore();
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(listing(*files), "1:a 2:b 3:zeb_5_640_480_17_600_300_4.gray")
      << "no directory, no link";
  // Compares a second manager's listing with the first one's, so ids must depend on the names on
  // disk and not on the order in which the system returns them.
  EXPECT_EQ(listing(*openStore()), listing(*files))
      << "the same on every start";

  int fileId = 0;
  // Ids hold only for one manager's life. Here "c" gets 4, after the three adopted files; a new
  // manager numbers by name again, so "c" becomes 3 and the zeb file moves from 3 to 4.
  ASSERT_NE(files->createFile(0, "c", fileId), nullptr);
  EXPECT_EQ(fileId, 4) << "new ids follow the adopted ones";
  EXPECT_EQ(listing(*openStore()),
            "1:a 2:b 3:c 4:zeb_5_640_480_17_600_300_4.gray")
      << "after a restart, ids follow the names again";
}

TEST_F(DirectoryFileManagerTest, NameOrderIsByteOrderWhateverTheNamesShare) {
  // Long shared beginnings, names that begin others, differences past the
  // eighth byte after what all share, names that tie for 32 bytes and more,
  // and a few names that share nothing with the rest.
  const std::vector<std::string> names = {
      "zeb_5_4_4_10_0_0_0.gray",
      "zeb_5_4_4_1_0_0_0.gray",
      "zeb_5_4_4_100_0_0_0.gray",
      "zeb_5_4_4_1000000001a",
      "zeb_5_4_4_1000000001",
      "zeb_5_4_4_1000000001b",
      "zeb_5_4_4_",
      "zeb_5_4_4_~",
      "zeb_5_4_4_2",
      ".zeb-lock",
      "a",
      "zeb_5_4_4_1000000001a_0_0_0.gray.two",
      "zeb_5_4_4_1000000001a_0_0_0.gray.one",
      "zeb_5_4_4_1000000001a_0_0_0.gray",
      "~a",
      "z"};
  for (const std::string& name : names) {
    put(name, "x");
  }
  std::vector<std::string> sorted = names;
  // std::string compares its characters as unsigned bytes, so this sort is the byte order that the
  // manager must reproduce. For example "zeb_5_4_4_100_0_0_0.gray" comes before
  // "zeb_5_4_4_10_0_0_0.gray", since "0" is a lower byte than "_".
  std::sort(sorted.begin(), sorted.end());
  std::shared_ptr<DirectoryFileManager> files = openStore();
  ASSERT_NE(files, nullptr);
  std::vector<std::string> adopted;
  for (const auto& entry : files->listFiles()) {
    adopted.push_back(entry.fileName);
    // The size after push_back is the entry's position counted from 1, so ids must run 1, 2, 3
    // without a gap in the sorted order.
    EXPECT_EQ(entry.fileId, static_cast<int>(adopted.size()));
  }
  EXPECT_EQ(adopted, sorted);
}

TEST_F(DirectoryFileManagerTest, ListFileNamesGivesWhatListFilesGives) {
  put("b", "2");
  put("a", "1");
  put("c", "3");
  std::shared_ptr<DirectoryFileManager> files = openStore();
  ASSERT_NE(files, nullptr);
  int fileId = 0;
  // The new file "0" would sort first by name but takes id 4, and deleting id 2 leaves a gap. The
  // expected "1:a 3:c 4:0" therefore shows that both listings follow the ids, not the names, and
  // skip what was deleted.
  ASSERT_NE(files->createFile(0, "0", fileId), nullptr);
  ASSERT_TRUE(files->deleteFile(2));
  std::string names;
  for (const HeldFileName& file : files->listFileNames()) {
    names += (names.empty() ? "" : " ") + std::to_string(file.fileId) + ":" +
             std::string(file.name);
  }
  EXPECT_EQ(names, "1:a 3:c 4:0");
  EXPECT_EQ(names, listing(*files));
}

TEST_F(DirectoryFileManagerTest, CreatesAnEmptyFileUnderExactlyTheGivenName) {
  std::shared_ptr<DirectoryFileManager> files = openStore();
  int first = 0;
  int second = 0;
  const std::shared_ptr<IManagedFile> created =
      files->createFile(0, "zeb_5_640_480_17_600_300_4.gray", first);
  ASSERT_NE(created, nullptr);
  // The first argument is 7 here and 0 above, and it makes no difference to the id, the name or
  // the place of the file: the ids still run 1, 2.
  ASSERT_NE(files->createFile(7, "Other.Name", second), nullptr);

  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(onDisk(store_), "Other.Name= zeb_5_640_480_17_600_300_4.gray=");
  EXPECT_EQ(listing(*files), "1:zeb_5_640_480_17_600_300_4.gray 2:Other.Name");
  EXPECT_EQ(created->getFileId(), 1);
  EXPECT_EQ(created->getFileName(), "zeb_5_640_480_17_600_300_4.gray");
  EXPECT_EQ(files->getFile(1), created) << "one file object per file";
  EXPECT_TRUE(files->lastError().ok());
}

TEST_F(DirectoryFileManagerTest, FindsFilesByIdAndName) {
  put("a", "");
  std::shared_ptr<DirectoryFileManager> files = openStore();

  EXPECT_EQ(files->findFile("a"), 1);
  // lastError() speaks of the latest call, so it is read right after the call it belongs to. The
  // steps below go back and forth between failures and successes and would hide one another if
  // they were reordered.
  EXPECT_TRUE(files->lastError().ok());
  EXPECT_EQ(files->getFileName(1), "a");
  EXPECT_TRUE(files->hasFile(1));

  EXPECT_EQ(files->findFile("A"), -1) << "names are compared exactly";
  EXPECT_EQ(files->lastError().code, Code::kNotHeld);
  EXPECT_EQ(files->lastError().message, "no file named 'A'");
  EXPECT_EQ(files->getFileName(2), "");
  EXPECT_EQ(files->lastError().message, "no file with id 2");
  EXPECT_EQ(files->getFile(2), nullptr);
  EXPECT_EQ(files->lastError().code, Code::kNotHeld);
  // The getFile(2) before this left kNotHeld behind, so the check that follows also shows that
  // hasFile resets the error even when its answer is no.
  EXPECT_FALSE(files->hasFile(2));
  EXPECT_TRUE(files->lastError().ok()) << "hasFile answers, it does not fail";
}

TEST_F(DirectoryFileManagerTest, OpenFileGivesTheFullPathWhileTheFileExists) {
  put("a", "data");
  const fs::path cwd = fs::current_path();
  // The store is opened by a relative name while the working folder is root_, and the working
  // folder is put back before anything else happens. The paths checked below must hold regardless,
  // so the manager has to resolve the name at open.
  fs::current_path(root_);
  FileManagerError error;
  std::shared_ptr<DirectoryFileManager> files =
      DirectoryFileManager::open("store", &error);
  // Restored before the ASSERT, which would leave the test at once and let later tests run in the
  // wrong working folder.
  fs::current_path(cwd);
  ASSERT_NE(files, nullptr) << error.message;

  const fs::path expected = fs::canonical(store_ / "a");
  EXPECT_EQ(fs::path(files->directory()), fs::canonical(store_));
  const std::shared_ptr<IManagedFile> file = files->getFile(1);
  const std::string path = pathOf(*file);
  EXPECT_TRUE(fs::path(path).is_absolute()) << path;
  EXPECT_EQ(fs::canonical(path), expected);
  EXPECT_TRUE(file->closeFile(kFileModeWrite));

  // Gone from the disk behind the manager's back: no path, and `path` is
  // left as it was.
  fs::remove(expected);
  std::string untouched = "before";
  EXPECT_FALSE(file->openFile(kFileModeRead, untouched));
  EXPECT_EQ(untouched, "before");
}

TEST_F(DirectoryFileManagerTest, TheDirectoryIsKeptInItsPlainAbsoluteForm) {
  fs::create_directory(store_ / "sub");
  const std::string plain = fs::absolute(store_).lexically_normal().string();
  const std::string sep(1, fs::path::preferred_separator);
  // Three spellings of one folder: a closing separator, a closing "." and a detour through "sub"
  // and "..". The folder "sub" has to exist, since the system walks into it before it goes back.
  for (const std::string& spelled :
       {store_.string() + sep, store_.string() + sep + ".",
        store_.string() + sep + "sub" + sep + ".."}) {
    SCOPED_TRACE(spelled);
    std::shared_ptr<DirectoryFileManager> files =
        DirectoryFileManager::open(spelled);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->directory(), plain);
    int fileId = 0;
    std::shared_ptr<IManagedFile> file = files->createFile(0, "f", fileId);
    ASSERT_NE(file, nullptr);
    const std::string path = pathOf(*file);
    // heldDirectory() already ends in whatever must stand before a file name, while directory()
    // needs a separator added. The two may be spelled differently, which is why the next check
    // asks whether both paths lead to the same file.
    EXPECT_EQ(path, files->heldDirectory() + "f");
    EXPECT_TRUE(fs::equivalent(path, plain + sep + "f"));
    // Frees the name for the next spelling. A file left behind would be adopted by the next
    // manager, and creating "f" would then be refused as already held.
    EXPECT_TRUE(files->deleteFile(fileId));
  }
}

TEST_F(DirectoryFileManagerTest, RefusesNamesThatAreNotPlainFileNames) {
  put("kept", "data");
  std::shared_ptr<DirectoryFileManager> files = openStore();
  // The name with a NUL is built with its length, 8, because a plain literal would stop at the NUL
  // and become "nul", a device name with another reason. Device names are matched without regard
  // to case and with an extension ignored, as "nul.txt" and "Com1.gray" show.
  const struct {
    std::string name;
    const char* reason;
  } cases[] = {
      {"", "the name is empty"},
      {".", "the name is '.' or '..'"},
      {"..", "the name is '.' or '..'"},
      {"../escape", "the name has a directory part"},
      {"sub/file", "the name has a directory part"},
      {"sub\\file", "the name has a directory part"},
      {"/abs", "the name has a directory part"},
      {"c:file", "the name has a drive or stream part"},
      {"kept:stream", "the name has a drive or stream part"},
      {std::string("nul\0byte", 8), "the name has a control character"},
      {"tab\there", "the name has a control character"},
      {"star*", "the name has a character Windows does not allow"},
      {"what?", "the name has a character Windows does not allow"},
      {"dot.", "the name ends in '.' or ' '"},
      {"blank ", "the name ends in '.' or ' '"},
      {"CON", "the name is a Windows device name"},
      {"nul.txt", "the name is a Windows device name"},
      {"Com1.gray", "the name is a Windows device name"},
      {"lpt9", "the name is a Windows device name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.name + "'");
    std::string reason;
    EXPECT_FALSE(DirectoryFileManager::isPlainFileName(c.name, &reason));
    EXPECT_EQ(reason, c.reason);
    int fileId = 0;
    // createFile must refuse with the very reason that isPlainFileName gives, and it sets the id
    // to -1 so that a caller cannot go on with an old one.
    EXPECT_EQ(files->createFile(0, c.name, fileId), nullptr);
    EXPECT_EQ(fileId, -1);
    EXPECT_EQ(files->lastError().code, Code::kInvalidName);
    EXPECT_EQ(files->lastError().message,
              "cannot create '" + c.name + "': " + c.reason);
  }
  EXPECT_EQ(onDisk(store_), "kept=data");
  // The root still holds nothing but the store, so "../escape" made no file outside it.
  EXPECT_EQ(onDisk(root_), "store/");
  EXPECT_EQ(listing(*files), "1:kept");
  // Near misses that must pass: "CONSOLE" and "com10" only begin like device names, and "..dots"
  // begins with dots but does not end in one.
  for (const char* plain : {"CONSOLE", "com10", "a.b.c", "..dots", "x y"}) {
    EXPECT_TRUE(DirectoryFileManager::isPlainFileName(plain)) << plain;
  }
  int fileId = 0;
  ASSERT_NE(files->createFile(0, "..dots", fileId), nullptr);
  EXPECT_EQ(fileId, 2) << "refused names used up no id";
}

TEST_F(DirectoryFileManagerTest, RefusesANameThatIsHeldOrOnDisk) {
  put("adopted", "old data");
  std::shared_ptr<DirectoryFileManager> files = openStore();
  int fileId = 0;
  ASSERT_NE(files->createFile(0, "created", fileId), nullptr);
  // Put on disk after the manager opened, so neither this file nor the folder is held. Their names
  // are refused because of what is on disk, with the path in the message, while "adopted" and
  // "created" are refused with the id that holds them.
  put("later", "someone else's");
  fs::create_directory(store_ / "folder");

  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"adopted", "cannot create 'adopted': already held as file id 1"},
      {"created", "cannot create 'created': already held as file id 2"},
      {"later", "cannot create 'later': '" + files->directory() +
                    std::string(1, fs::path::preferred_separator) +
                    "later' already exists"},
      {"folder", "cannot create 'folder': '" + files->directory() +
                     std::string(1, fs::path::preferred_separator) +
                     "folder' already exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files->createFile(0, c.name, fileId), nullptr);
    EXPECT_EQ(fileId, -1);
    EXPECT_EQ(files->lastError().code, Code::kNameExists);
    EXPECT_EQ(files->lastError().message, c.message);
  }
  // Contents are compared as well as names: a create that opened and emptied an existing file
  // would show here as "adopted=" or "later=".
  EXPECT_EQ(onDisk(store_),
            "adopted=old data created= folder/ later=someone else's");
  EXPECT_EQ(listing(*files), "1:adopted 2:created");
}

TEST_F(DirectoryFileManagerTest, DeletesOnlyWhatItHolds) {
  put("a", "1");
  put("b", "2");
  std::shared_ptr<DirectoryFileManager> files = openStore();
  const std::shared_ptr<IManagedFile> a = files->getFile(1);
  put("stranger", "not mine");

  // Id 3 is what a restart would give to "stranger", but this manager has handed out only 1 and 2,
  // so the file that arrived later stays out of its reach.
  EXPECT_FALSE(files->deleteFile(3));
  EXPECT_EQ(files->lastError().code, Code::kNotHeld);
  EXPECT_EQ(files->lastError().message, "cannot delete file id 3: not held");
  EXPECT_FALSE(files->deleteFile(-1));
  EXPECT_EQ(onDisk(store_), "a=1 b=2 stranger=not mine");

  EXPECT_TRUE(files->deleteFile(1));
  EXPECT_TRUE(files->lastError().ok());
  EXPECT_EQ(onDisk(store_), "b=2 stranger=not mine");
  EXPECT_EQ(listing(*files), "2:b");
  EXPECT_EQ(files->getFile(1), nullptr);
  std::string path;
  EXPECT_FALSE(a->openFile(kFileModeWrite, path))
      << "a deleted file does not open";
  EXPECT_FALSE(a->closeFile(kFileModeWrite));
  EXPECT_FALSE(files->deleteFile(1)) << "deleted once";

  // The name is free again; the old file object stays dead.
  int fileId = 0;
  // The new "a" gets id 3 although id 1 is free. Were ids reused, someone who kept the old id
  // would reach the new file, and the old object must not come back to life either, though the
  // name matches.
  ASSERT_NE(files->createFile(0, "a", fileId), nullptr);
  EXPECT_EQ(fileId, 3) << "ids are not reused";
  EXPECT_FALSE(a->openFile(kFileModeWrite, path));
}

TEST_F(DirectoryFileManagerTest, ForgetsAFileThatVanishedFromTheDisk) {
  put("a", "1");
  std::shared_ptr<DirectoryFileManager> files = openStore();
  fs::remove(store_ / "a");
  // A file that is already gone counts as deleted: the call succeeds and drops the entry, so the
  // listing does not keep a name with nothing behind it.
  EXPECT_TRUE(files->deleteFile(1));
  EXPECT_EQ(listing(*files), "");
}

TEST_F(DirectoryFileManagerTest, KeepsAFileWhoseNameNowNamesADirectory) {
  put("a", "1");
  std::shared_ptr<DirectoryFileManager> files = openStore();
  fs::remove(store_ / "a");
  fs::create_directory(store_ / "a");

  // Unlike a vanished file, a directory in its place is an error. The entry stays in the listing
  // and the directory is not touched.
  EXPECT_FALSE(files->deleteFile(1));
  EXPECT_EQ(files->lastError().code, Code::kFileSystem);
  EXPECT_EQ(listing(*files), "1:a");
  EXPECT_TRUE(fs::is_directory(store_ / "a"));
}

TEST_F(DirectoryFileManagerTest,
       DeleteFilesRefusesTheWholeBatchForAnIdNotHeld) {
  put("a", "1");
  put("b", "2");
  put("c", "3");
  std::shared_ptr<DirectoryFileManager> files = openStore();

  // The unknown id stands last on purpose: 1 and 2 would be gone if ids were checked one at a time
  // while deleting. All ids have to be checked before the first file is removed.
  EXPECT_FALSE(files->deleteFiles({1, 2, 9}));
  EXPECT_EQ(files->lastError().code, Code::kNotHeld);
  EXPECT_EQ(files->lastError().message,
            "cannot delete file id 9: not held; nothing was deleted");
  EXPECT_EQ(onDisk(store_), "a=1 b=2 c=3");
  EXPECT_EQ(listing(*files), "1:a 2:b 3:c");

  EXPECT_TRUE(files->deleteFiles({}));
  // An id given twice in one batch counts once, so {3, 1, 3} succeeds, whereas a second deleteFile
  // of the same id fails. An empty batch is a success too.
  EXPECT_TRUE(files->deleteFiles({3, 1, 3}));
  EXPECT_TRUE(files->lastError().ok());
  EXPECT_EQ(onDisk(store_), "b=2");
  EXPECT_EQ(listing(*files), "2:b");
}

TEST_F(DirectoryFileManagerTest, DeleteFilesGoesOnPastAFileItCannotDelete) {
  put("a", "1");
  put("b", "2");
  put("c", "3");
  std::shared_ptr<DirectoryFileManager> files = openStore();
  fs::remove(store_ / "b");
  fs::create_directory(store_ / "b");

  // All three ids are held, so the batch starts. The failure on 2, in the middle, must not stop 3
  // from being deleted; the call still returns false, and only "b" stays listed.
  EXPECT_FALSE(files->deleteFiles({1, 2, 3}));
  EXPECT_EQ(files->lastError().code, Code::kFileSystem);
  EXPECT_EQ(files->lastError().message,
            "cannot delete '" + files->directory() +
                std::string(1, fs::path::preferred_separator) +
                "b': it is no longer a regular file");
  EXPECT_EQ(listing(*files), "2:b");
  EXPECT_EQ(onDisk(store_), "b/");
}

// A file that a bitmap stream's handle holds (FILE_SHARE_READ, no delete
// sharing) is not deleted, whether the handle reads or writes: Windows
// refuses, and on Linux the manager finds the POSIX layer's lock. Both say
// the same.
TEST_F(DirectoryFileManagerTest, KeepsAFileAStreamHoldsOpen) {
  for (const DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
    SCOPED_TRACE(access == GENERIC_READ ? "read" : "write");
    put("a", "1");
    put("b", "2");
    std::shared_ptr<DirectoryFileManager> files = openStore();
    const std::string path = files->directory() +
                             std::string(1, fs::path::preferred_separator) +
                             "a";
    const HANDLE held =
        CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    EXPECT_FALSE(files->deleteFile(1));
    // The error is copied because the batch call that follows replaces what lastError() gives.
    const FileManagerError single = files->lastError();
    EXPECT_FALSE(files->deleteFiles({1, 2}));
    const FileManagerError batch = files->lastError();
    // Closed before the checks, so that the deleteFile at the end of the loop meets a file that no
    // handle holds.
    CloseHandle(held);
    const std::string refused =
        "cannot delete '" + path + "': Sharing violation (32)";
    EXPECT_EQ(single.code, Code::kFileSystem);
    EXPECT_EQ(single.message, refused);
    EXPECT_EQ(batch.code, Code::kFileSystem);
    EXPECT_EQ(batch.message, refused);
    EXPECT_EQ(listing(*files), "1:a") << "the other file is still deleted";
    EXPECT_EQ(onDisk(store_), "a=1");
    // This also empties the store, so the pass with the other access starts afresh with "a" as id
    // 1 and "b" as id 2.
    EXPECT_TRUE(files->deleteFile(1)) << "once the handle is closed";
    EXPECT_EQ(onDisk(store_), "");
  }
}

TEST_F(DirectoryFileManagerTest, FileObjectsOutliveTheManager) {
  put("a", "1");
  // The manager's pointer is a temporary that goes at the end of this statement, so the test keeps
  // only the file object. It must still give a path that works, and it can be closed in a mode
  // other than the one pathOf opened it in.
  std::shared_ptr<IManagedFile> file = openStore()->getFile(1);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fs::canonical(pathOf(*file)), fs::canonical(store_ / "a"));
  EXPECT_TRUE(file->closeFile(kFileModeRead));
}

}  // namespace
}  // namespace zeb_host
