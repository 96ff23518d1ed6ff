// A host of the directory file manager for the shared-store tests: opens
// the folder argv[1] (with DirectoryOpenOptions::singleMachine when argv[2]
// is "single"), prints what it found of the folder's file system, then
// creates and deletes the file "probe" and prints each outcome, one line
// each.
#include <iostream>
#include <memory>
#include <string>

#include "zeb_host/directory_file_manager.h"

int main(int argc, char** argv) {
  if (argc != 3 ||
      (std::string(argv[2]) != "single" && std::string(argv[2]) != "shared")) {
    std::cerr << "usage: file_manager_host FOLDER single|shared\n";
    return 2;
  }
  zeb_host::DirectoryOpenOptions options;
  options.singleMachine = std::string(argv[2]) == "single";
  zeb_host::FileManagerError error;
  const std::shared_ptr<zeb_host::DirectoryFileManager> files =
      zeb_host::DirectoryFileManager::open(argv[1], options, &error);
  if (files == nullptr) {
    std::cout << "open: " << error.message << "\n";
    return 1;
  }
  std::cout << "report: " << files->fileSystemReport() << "\n";
  int fileId = -1;
  const bool made = files->createFile(0, "probe", fileId) != nullptr;
  std::cout << "create: " << (made ? "done" : files->lastError().message)
            << "\n";
  // A file there already, made by another host, stands in when the create
  // was refused.
  const int held = made ? fileId : files->findFile("held");
  const bool deleted = files->deleteFile(held);
  std::cout << "delete: " << (deleted ? "done" : files->lastError().message)
            << "\n";
  return 0;
}
