// Whether a store's folder may be shared by several machines: the library's
// share modes and a host's store lock are file locks, and they keep two
// writers apart only where the file system carries them to every machine
// that mounts it. A local disk carries them to the one machine there is;
// some network file systems carry them to all; others (sshfs, say) keep
// each lock on the machine that took it, so that two machines' writes mix.
#ifndef ZEB_HOST_SHARED_FILE_SYSTEM_H_
#define ZEB_HOST_SHARED_FILE_SYSTEM_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace zeb_host {

enum class FileSystemKind {
  kLocalDisk,     // one machine reaches it
  kSharedLocks,   // a network file system whose locks reach every machine
  kMachineLocks,  // locks that stay on the machine that took them
};

struct FileSystemVerdict {
  FileSystemKind kind = FileSystemKind::kMachineLocks;
  // The file system's name as the user knows it: "ext4", "glusterfs",
  // "sshfs", "NTFS", "SMB".
  std::string name;
};

// The environment variable by which a user states that only this machine
// uses its stores: "1" states it, "0" or nothing does not.
inline constexpr char kSingleMachineVariable[] = "ZEB_SINGLE_MACHINE";

// Whether kSingleMachineVariable states it; any other value is not
// understood and states nothing.
bool singleMachineStated();

// Judges a Linux file system by statfs's f_type and, for those that name
// several (FUSE, NFS), its type and superblock options as
// /proc/self/mountinfo lists them ("fuse.sshfs", "rw,vers=4.2,...").
FileSystemVerdict judgeLinuxFileSystem(std::uint64_t magic,
                                       std::string_view mountType,
                                       std::string_view superOptions);

// Judges a Windows volume by GetDriveType's answer, the file system name
// GetVolumeInformation gives and, on a network drive, whether its
// redirector speaks SMB (whose server enforces share modes and byte-range
// locks for every client).
FileSystemVerdict judgeWindowsVolume(unsigned driveType,
                                     std::string_view fileSystemName,
                                     bool smbRedirector);

// Judges the file system of the folder `heldPath` names (a path that
// reaches a held folder). When the system cannot tell, the verdict is
// kMachineLocks, named after what was found, and `error` says why.
FileSystemVerdict judgeFolderFileSystem(const std::string& heldPath,
                                        std::string* error = nullptr);

// One line for the user: "the store is on ext4, a local disk file system",
// "the store is on sshfs, whose locks do not reach other machines; ...".
std::string describeFileSystem(const FileSystemVerdict& verdict);

// Why a change of a store on such a file system is refused, without the
// way to state that only this machine uses it; empty when it is not.
std::string changeRefusal(const FileSystemVerdict& verdict);

// What a reader is told on such a file system; empty when nothing.
std::string readNote(const FileSystemVerdict& verdict);

}  // namespace zeb_host

#endif  // ZEB_HOST_SHARED_FILE_SYSTEM_H_
