// The judgement of a store's file system: which keep their locks on one
// machine, what the user is told, and the directory file manager's answer
// on the machine's own disk. The file systems whose locks do and do not
// cross machines are mounted by tests/shared_store (as root).
#include "zeb_host/shared_file_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "support/scratch_directory.h"
#include "zeb_host/directory_file_manager.h"

namespace zeb_host {
namespace {

using Kind = FileSystemKind;

// One row of the Linux table: the first three fields go to judgeLinuxFileSystem as they stand, the
// last two are the verdict it must return. No mount is needed, so a row can describe a file system
// the test machine lacks.
struct LinuxCase {
  std::uint64_t magic;
  const char* mountType;
  const char* superOptions;
  Kind kind;
  const char* name;
};

// The magic number settles some rows alone; FUSE and NFS rows share a magic and need the mount
// type or options as well. Options must match as whole words: "nolockd" contains "nolock" yet the
// row stays kSharedLocks. A magic that is not known, 0x12345678, falls to kMachineLocks, and its
// hex value becomes the name.
TEST(SharedFileSystemTest, JudgesLinuxFileSystems) {
  const LinuxCase kCases[] = {
      {0xEF53, "ext4", "rw", Kind::kLocalDisk, "ext4"},
      {0x01021994, "tmpfs", "rw", Kind::kLocalDisk, "tmpfs"},
      {0x58465342, "xfs", "rw", Kind::kLocalDisk, "xfs"},
      {0x794c7630, "overlay", "rw", Kind::kLocalDisk, "overlay"},
      // FUSE: one magic for all, told apart by the mount's type.
      {0x65735546, "fuse.sshfs", "rw,user_id=0", Kind::kMachineLocks, "sshfs"},
      {0x65735546, "fuse.glusterfs", "rw,user_id=0", Kind::kSharedLocks,
       "glusterfs"},
      {0x65735546, "fuseblk", "rw", Kind::kLocalDisk, "fuseblk"},
      {0x65735546, "fuse", "rw", Kind::kMachineLocks,
       "an unnamed FUSE file system"},
      {0x65735546, "", "", Kind::kMachineLocks, "an unnamed FUSE file system"},
      // NFS carries locks to the server unless the mount keeps them here.
      {0x6969, "nfs4", "rw,vers=4.2,local_lock=none,addr=x", Kind::kSharedLocks,
       "nfs4"},
      {0x6969, "nfs4", "rw,vers=4.2,local_lock=flock", Kind::kMachineLocks,
       "nfs4"},
      {0x6969, "nfs", "rw,vers=3,nolock,local_lock=all", Kind::kMachineLocks,
       "nfs"},
      {0x6969, "nfs", "rw,vers=3,nolockd", Kind::kSharedLocks, "nfs"},
      {0xFF534D42, "cifs", "rw", Kind::kMachineLocks, "cifs"},
      {0xFE534D42, "smb3", "rw", Kind::kMachineLocks, "smb3"},
      {0x00c36400, "ceph", "rw", Kind::kMachineLocks, "ceph"},
      {0x12345678, "odd", "rw", Kind::kMachineLocks,
       "a file system of type 0x12345678"},
  };
  for (const LinuxCase& c : kCases) {
    // The options belong in the trace because the two nfs4 rows differ in nothing else.
    SCOPED_TRACE(std::string(c.mountType) + " " + c.superOptions);
    const FileSystemVerdict verdict =
        judgeLinuxFileSystem(c.magic, c.mountType, c.superOptions);
    EXPECT_EQ(verdict.kind, c.kind);
    EXPECT_EQ(verdict.name, c.name);
  }
}

// One row of the Windows table, with the inputs of judgeWindowsVolume first and the expected
// verdict after them.
struct WindowsCase {
  unsigned driveType;
  const char* fileSystemName;
  // Decides between the two remote rows: with it set, type 4 gives kSharedLocks, without it
  // kMachineLocks.
  bool smb;
  Kind kind;
  // Not always the volume's own name: the remote row that reports "NTFS" over SMB must be called
  // "SMB".
  const char* name;
};

// The drive type is weighed before the file system's name: "NTFS" is local on type 3, shared on
// type 4 with SMB, and kMachineLocks on type 1. An empty name is replaced by a phrase, so that
// messages built from it still read as a sentence.
TEST(SharedFileSystemTest, JudgesWindowsVolumes) {
  // GetDriveType: 0 unknown, 1 no root, 2 removable, 3 fixed, 4 remote,
  // 5 CD-ROM, 6 RAM disk.
  const WindowsCase kCases[] = {
      {3, "NTFS", false, Kind::kLocalDisk, "NTFS"},
      {2, "FAT32", false, Kind::kLocalDisk, "FAT32"},
      {6, "", false, Kind::kLocalDisk, "an unnamed file system"},
      {4, "NTFS", true, Kind::kSharedLocks, "SMB"},
      {4, "NFS", false, Kind::kMachineLocks, "NFS"},
      {0, "", false, Kind::kMachineLocks, "an unnamed file system"},
      {1, "NTFS", false, Kind::kMachineLocks, "NTFS"},
  };
  for (const WindowsCase& c : kCases) {
    SCOPED_TRACE(std::to_string(c.driveType) + " " + c.fileSystemName);
    const FileSystemVerdict verdict =
        judgeWindowsVolume(c.driveType, c.fileSystemName, c.smb);
    EXPECT_EQ(verdict.kind, c.kind);
    EXPECT_EQ(verdict.name, c.name);
  }
}

// The verdicts are made by hand, so the wording is checked apart from the judging. These are
// whole-string comparisons: any change of wording must be made here too.
TEST(SharedFileSystemTest, TellsWhatHoldsInOneLine) {
  const FileSystemVerdict local{Kind::kLocalDisk, "ext4"};
  const FileSystemVerdict shared{Kind::kSharedLocks, "glusterfs"};
  const FileSystemVerdict machine{Kind::kMachineLocks, "sshfs"};
  EXPECT_EQ(describeFileSystem(local),
            "the store is on ext4, a local disk file system");
  EXPECT_EQ(describeFileSystem(shared),
            "the store is on glusterfs, whose locks reach every machine that "
            "mounts it");
  // The same verdict gives two texts, one for changing the store and one for reading it; they
  // share their first half and differ in the consequence.
  EXPECT_EQ(changeRefusal(machine),
            "the store is on sshfs, whose locks do not reach other machines; "
            "a second machine's write would mix with this one");
  EXPECT_EQ(readNote(machine),
            "the store is on sshfs, whose locks do not reach other machines; "
            "another machine's changes may show late");
  // An empty string means there is nothing to refuse or to warn of.
  for (const FileSystemVerdict& fine : {local, shared}) {
    EXPECT_EQ(changeRefusal(fine), "");
    EXPECT_EQ(readNote(fine), "");
  }
}

TEST(SharedFileSystemTest, TheMachinesOwnDiskIsLocal) {
  // The tests' temporary folder is on this machine's disk (or memory).
  zeb_test::ScratchDirectory store("shared-fs");
  // Starts non-empty so that the check for "" below proves a successful judgement clears it.
  std::string error = "unset";
  const FileSystemVerdict verdict =
      judgeFolderFileSystem(store.path().string(), &error);
  EXPECT_EQ(verdict.kind, Kind::kLocalDisk) << verdict.name << ": " << error;
  EXPECT_EQ(error, "");

  // The manager makes its own judgement on opening. It is compared with the direct one rather than
  // with a fixed name, since the temporary folder may be on ext4, tmpfs or another local file
  // system.
  FileManagerError openError;
  const std::shared_ptr<DirectoryFileManager> files =
      DirectoryFileManager::open(store.path().string(), &openError);
  ASSERT_NE(files, nullptr) << openError.message;
  EXPECT_EQ(files->fileSystem().kind, Kind::kLocalDisk);
  EXPECT_EQ(files->fileSystem().name, verdict.name);
  EXPECT_EQ(files->fileSystemReport(),
            "the store is on " + verdict.name + ", a local disk file system");
  // createFile fills in the id, which deleteFile then needs. Both must succeed, showing that a
  // local verdict blocks no change.
  int fileId = -1;
  EXPECT_NE(files->createFile(0, "a", fileId), nullptr)
      << files->lastError().message;
  EXPECT_TRUE(files->deleteFile(fileId)) << files->lastError().message;
}

// Failure gives the same kind as a file system whose locks stay on one machine, so a caller that
// looks at the kind alone still gets the cautious answer.
TEST(SharedFileSystemTest, AFolderThatIsNotThereCannotBeTold) {
  zeb_test::ScratchDirectory store("shared-fs");
  std::string error;
  const FileSystemVerdict verdict =
      judgeFolderFileSystem((store.path() / "missing").string(), &error);
  EXPECT_EQ(verdict.kind, Kind::kMachineLocks);
  EXPECT_EQ(verdict.name, "a file system that cannot be told");
  // Only its presence is checked, not its wording.
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace zeb_host
