#include "zeb_host/shared_file_system.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "file_system_probe.h"

namespace zeb_host {

namespace {

// statfs's f_type of the Linux file systems judged here (linux/magic.h),
// written out so that the judgement builds and is tested on every platform.
struct KnownMagic {
  std::uint64_t magic;
  const char* name;
};

// Disk file systems on the machine itself, and memory ones.
constexpr KnownMagic kLocalMagics[] = {
    {0xEF53, "ext4"},        {0x58465342, "xfs"},   {0x9123683E, "btrfs"},
    {0xF2F52010, "f2fs"},    {0x01021994, "tmpfs"}, {0x858458f6, "ramfs"},
    {0x794c7630, "overlay"}, {0x2FC12FC1, "zfs"},   {0x4d44, "vfat"},
    {0x2011BAB0, "exfat"},   {0x5346544e, "ntfs"},  {0x52654973, "reiserfs"},
    {0x3153464a, "jfs"},     {0x3434, "nilfs2"},    {0xCA451A4E, "bcachefs"},
};
constexpr std::uint64_t kFuseMagic = 0x65735546;
constexpr std::uint64_t kNfsMagic = 0x6969;
constexpr KnownMagic kOtherMagics[] = {
    {0xFF534D42, "cifs"}, {0xFE534D42, "smb3"}, {0x517B, "smbfs"},
    {0x00c36400, "ceph"}, {0x01021997, "9p"},   {0x7461636f, "ocfs2"},
    {0x6B414653, "afs"},  {0x5346414F, "afs"},  {0x73757245, "coda"},
};

// FUSE file systems whose servers carry both kinds of lock (whole-file
// byte-range locks and flock) to every client: measured with two mounts.
constexpr const char* kSharedLockFuse[] = {"glusterfs"};

// Whether the comma-separated `options` hold `option` whole.
bool hasOption(std::string_view options, std::string_view option) {
  while (!options.empty()) {
    const std::size_t comma = options.find(',');
    if (options.substr(0, comma) == option) return true;
    if (comma == std::string_view::npos) break;
    options.remove_prefix(comma + 1);
  }
  return false;
}

// Whether an NFS mount keeps its locks on this machine: "nolock", or any
// "local_lock" but "none" (nfs(5)).
bool nfsLocksStayHere(std::string_view options) {
  if (hasOption(options, "nolock")) return true;
  const std::size_t found = options.find("local_lock=");
  if (found == std::string_view::npos) return false;
  std::string_view value = options.substr(found + 11);
  value = value.substr(0, value.find(','));
  return value != "none";
}

std::string hexName(std::uint64_t magic) {
  static const char kDigits[] = "0123456789abcdef";
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[magic % 16]);
    magic /= 16;
  } while (magic != 0);
  return "a file system of type 0x" + digits;
}

}  // namespace

FileSystemVerdict untoldFileSystem(const std::string& why, std::string* error) {
  if (error != nullptr) *error = why;
  return {FileSystemKind::kMachineLocks, "a file system that cannot be told"};
}

bool singleMachineStated() {
  const char* const value = std::getenv(kSingleMachineVariable);
  return value != nullptr && std::string_view(value) == "1";
}

FileSystemVerdict judgeLinuxFileSystem(std::uint64_t magic,
                                       std::string_view mountType,
                                       std::string_view superOptions) {
  for (const KnownMagic& known : kLocalMagics) {
    if (known.magic == magic) {
      return {FileSystemKind::kLocalDisk, known.name};
    }
  }
  if (magic == kFuseMagic) {
    // A FUSE file system on a block device of this machine (ntfs-3g,
    // exfat-fuse) is a local disk.
    if (mountType == "fuseblk") return {FileSystemKind::kLocalDisk, "fuseblk"};
    std::string_view name = mountType;
    if (name.substr(0, 5) == "fuse.") name.remove_prefix(5);
    if (name.empty() || name == "fuse") {
      return {FileSystemKind::kMachineLocks, "an unnamed FUSE file system"};
    }
    for (const char* shared : kSharedLockFuse) {
      if (name == shared) {
        return {FileSystemKind::kSharedLocks, std::string(name)};
      }
    }
    return {FileSystemKind::kMachineLocks, std::string(name)};
  }
  if (magic == kNfsMagic) {
    const std::string name = mountType.empty() ? "nfs" : std::string(mountType);
    return {nfsLocksStayHere(superOptions) ? FileSystemKind::kMachineLocks
                                           : FileSystemKind::kSharedLocks,
            name};
  }
  for (const KnownMagic& known : kOtherMagics) {
    if (known.magic == magic) {
      return {FileSystemKind::kMachineLocks, known.name};
    }
  }
  return {FileSystemKind::kMachineLocks, hexName(magic)};
}

FileSystemVerdict judgeWindowsVolume(unsigned driveType,
                                     std::string_view fileSystemName,
                                     bool smbRedirector) {
  // GetDriveType's values (winbase.h).
  constexpr unsigned kRemovable = 2, kFixed = 3, kRemote = 4, kCdRom = 5,
                     kRamDisk = 6;
  const std::string name = fileSystemName.empty()
                               ? std::string("an unnamed file system")
                               : std::string(fileSystemName);
  switch (driveType) {
    case kRemovable:
    case kFixed:
    case kCdRom:
    case kRamDisk:
      return {FileSystemKind::kLocalDisk, name};
    case kRemote:
      // The SMB server enforces share modes and byte-range locks for all of
      // its clients; what another redirector does is not known here.
      return smbRedirector
                 ? FileSystemVerdict{FileSystemKind::kSharedLocks, "SMB"}
                 : FileSystemVerdict{FileSystemKind::kMachineLocks, name};
    default:
      return {FileSystemKind::kMachineLocks, name};
  }
}

std::string describeFileSystem(const FileSystemVerdict& verdict) {
  const std::string on = "the store is on " + verdict.name;
  switch (verdict.kind) {
    case FileSystemKind::kLocalDisk:
      return on + ", a local disk file system";
    case FileSystemKind::kSharedLocks:
      return on + ", whose locks reach every machine that mounts it";
    case FileSystemKind::kMachineLocks:
      break;
  }
  return on + ", whose locks do not reach other machines";
}

std::string changeRefusal(const FileSystemVerdict& verdict) {
  if (verdict.kind != FileSystemKind::kMachineLocks) return "";
  return describeFileSystem(verdict) +
         "; a second machine's write would mix with this one";
}

std::string readNote(const FileSystemVerdict& verdict) {
  if (verdict.kind != FileSystemKind::kMachineLocks) return "";
  return describeFileSystem(verdict) +
         "; another machine's changes may show late";
}

}  // namespace zeb_host
