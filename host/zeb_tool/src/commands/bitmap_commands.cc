// `new` and `rm`: a bitmap registered with its file, and bitmaps removed
// with theirs.
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "base/errors.h"
#include "base/reports.h"
#include "commands/bitmap_description.h"
#include "commands/commands.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "names/bitmap_types.h"
#include "names/name_check.h"
#include "store/bitmap_data.h"
#include "store/store.h"
#include "zeb_host/path_text.h"

namespace zeb_tool {

namespace {

// The separator depends on the text so far: 17 and -5 give "17, -5", and no ids give an empty
// text.
std::string idList(const std::vector<int>& ids) {
  std::string text;
  for (const int id : ids) {
    text += (text.empty() ? "" : ", ") + std::to_string(id);
  }
  return text;
}

// The description is parsed and checked before the store is opened, so a bad operand cannot leave
// a newly created store directory behind.
int runNew(const Invocation& invocation) {
  const NameFields fields =
      parseDescription(invocation, DescriptionUse::kNewBitmap);
  Store store(invocation.store, StoreCreation::kCreateWhenMissing,
              StoreLock::Mode::kExclusive, Recovery::kEveryBitmap);
  // The exclusive lock is taken with the store and held from here on, so no other run can take the
  // id between this test and newBitmap.
  if (store.find(fields.bitmapId) != nullptr) {
    throw CommandFailed("bitmap " + std::to_string(fields.bitmapId) +
                        " exists already in the store '" + store.directory() +
                        "'");
  }
  const kest::iface::zebi::BitmapInfo info = toBitmapInfo(fields);
  // Stands before the library call so that check, after the call, can cover what was reported
  // during it.
  ReportWatch reports;
  store.storage().newBitmap(info);
  // The storage does not look at createFile's answer; the tool does.
  const std::string fileManagerError = store.lastFileManagerError();
  // Comes before the test of the created file: when check throws, the library's report is what the
  // user sees, not the file manager's message.
  reports.check("registering bitmap " + std::to_string(fields.bitmapId));
  const CreatedFile created = store.lastCreatedFile();
  if (!created.created) {
    throw CommandFailed(
        "the file manager did not create " + created.name +
        (fileManagerError.empty() ? "" : ": " + fileManagerError));
  }
  if (invocation.quiet) {
    return kExitOk;
  }
  // Names the size that zeb write will demand: a gray bitmap of 640x480 at one byte a pixel takes
  // 307200 bytes.
  std::cout << "registered bitmap " << fields.bitmapId << " ("
            << describeBitmap(fields) << ") in " << created.name
            << "; it takes " << expectedDataSize(fields)
            << " bytes of pixel data\n";
  return kExitOk;
}

int runRemove(const Invocation& invocation) {
  // Every id is checked before anything is removed.
  std::vector<int> bitmapIds;
  std::set<int> seen;
  // An id given twice is kept once, at its first place: "5 3 5" gives 5, 3. The set serves again
  // below to look up stray files.
  for (const std::string& word : invocation.operands) {
    const int bitmapId = parseInt(word, "bitmap id");
    if (seen.insert(bitmapId).second) {
      bitmapIds.push_back(bitmapId);
    }
  }
  Store store(invocation.store, StoreCreation::kMustExist,
              StoreLock::Mode::kExclusive, Recovery::kWhenRequired);
  // The pointers refer to the store's own entries and are read again after removeBitmaps, so the
  // store must keep those entries unchanged through the removal.
  std::vector<const StoredBitmap*> bitmaps;
  for (const int bitmapId : bitmapIds) {
    // Throws for an id the store does not hold, which is why the whole list goes through here
    // before the first removal.
    bitmaps.push_back(&store.require(bitmapId));
  }
  // A second file of the id would be the bitmap from the next run on, so
  // the removal would not remove it.
  for (const StrayFile& stray : store.strays()) {
    // Only a stray file that carries one of the ids to be removed stops the run; strays of other
    // ids do not matter here.
    if (stray.takenId && seen.count(*stray.takenId) != 0) {
      throw CommandFailed(
          "bitmap " + std::to_string(*stray.takenId) + " is in the store '" +
          store.directory() + "' twice, as " +
          std::string(store.require(*stray.takenId).fileName) + " and as " +
          stray.fileName + ", which would be bitmap " +
          std::to_string(*stray.takenId) +
          " once the first is removed; nothing was removed: take the "
          "second out of the store first (zeb check lists it)");
    }
  }
  ReportWatch reports;
  store.storage().removeBitmaps(bitmapIds);
  const std::string fileManagerError = store.lastFileManagerError();
  // The disk tells what happened: the next run recovers from it.
  std::vector<int> removed;
  std::string kept;
  for (const StoredBitmap* bitmap : bitmaps) {
    // With an error code the call does not throw, so one unreadable path cannot end the loop
    // before the other files are looked at. symlink_status does not follow a link, so a link whose
    // target is gone still counts as present. Only a definite not_found counts as removed; a
    // status that could not be read puts the file among the kept ones.
    std::error_code error;
    const std::filesystem::file_type type =
        std::filesystem::symlink_status(
            zeb_host::pathOfText(store.pathOf(*bitmap)), error)
            .type();
    if (type == std::filesystem::file_type::not_found) {
      removed.push_back(bitmap->fields.bitmapId);
    } else {
      kept += kept.empty() ? "" : ", ";
      kept += bitmap->fileName;
    }
  }
  // Gives "bitmap 5" or "bitmaps 5, 3". Every use below has at least one id: the first tests for
  // it, and the last is reached only when no file was kept, with at least one operand given.
  const std::string removedText =
      (removed.size() == 1 ? "bitmap " : "bitmaps ") + idList(removed);
  // A partial removal is told on standard error first, even with --quiet, since both check and the
  // throw below can end the run and the store has changed by then.
  if (!kept.empty()) {
    if (!removed.empty()) {
      std::cerr << "zeb rm: the store changed all the same: removed "
                << removedText << "\n";
    }
    reports.check("removing bitmaps");
    throw CommandFailed(
        "the file manager did not delete " + kept +
        (fileManagerError.empty() ? "" : ": " + fileManagerError));
  }
  reports.check("removing bitmaps");
  if (invocation.quiet) {
    return kExitOk;
  }
  std::cout << "removed " << removedText << "\n";
  return kExitOk;
}

}  // namespace

// Exactly three operands, which parseDescription relies on when it reads operands 0 to 2 without a
// test of its own.
CommandSpec newCommand() {
  return {
      "new",
      "ID TYPE WIDTHxHEIGHT",
      3,
      3,
      {kResOption, kSensitiveOption},
      "register a bitmap and create its file",
      "Registers a bitmap under ID (a whole number, negative too) with its\n"
      "description and has the file manager create its file in the store,\n"
      "under the name the description gives (see zeb name). The file starts\n"
      "empty: zeb write or zeb import fill it. The store directory is created\n"
      "when it does not exist. Refused when ID is taken.\n"
      "\n" +
          typeHelpText() +
          "\n"
          "Example: zeb new 17 gray 640x480 --res 600x300 --sensitive\n",
      runNew,
      StoreEffect::kChanged};
}

// The minimum of one operand keeps the id list from being empty; -1 sets no upper limit. The
// effect is kChanged, so that a later failure, of standard output say, can still tell that the
// store changed.
CommandSpec removeCommand() {
  return {
      "rm",
      "ID...",
      1,
      -1,
      {},
      "remove bitmaps and delete their files",
      "Removes the bitmaps and has the file manager delete their files, with\n"
      "one removeBitmaps call for all of them. Every ID must be in the store;\n"
      "otherwise nothing is removed. When some files cannot be deleted, the\n"
      "ones that were are named on standard error.\n",
      runRemove,
      StoreEffect::kChanged};
}

}  // namespace zeb_tool
