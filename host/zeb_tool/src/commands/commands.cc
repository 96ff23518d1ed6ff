/*
 * Carries out the commands. Each run function takes the parsed Invocation and ends in an exit
 * status or an exception: UsageError for a bad command line, CommandFailed for a request that
 * cannot be met. The handlers that work on a store parse their operands or output options first,
 * then open the Store, with an exclusive lock to change it and a shared one to read it, and look
 * bitmaps up after that. The StoredBitmap references they get belong to that Store and are used
 * while it is open. ls and info build their output from one Record builder, so field names and
 * values agree.
 */
#include "commands/commands.h"

#include <climits>
#include <filesystem>
#include <cstdint>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/reports.h"
#include "kest/iface/zebi/bitmap_info.h"
#include "names/bitmap_types.h"
#include "names/name_check.h"
#include "names/name_probe.h"
#include "output/records.h"
#include "output/text_table.h"
#include "pictures/picture_transfer.h"
#include "platform/host_files.h"
#include "platform/standard_streams.h"
#include "store/bitmap_data.h"
#include "store/output_guard.h"
#include "store/store.h"
#include "store/store_entries.h"

namespace zeb_tool {

namespace zebi = kest::iface::zebi;
using kest::tarnix::zeb::IBitmapStorage;

namespace {

// A description given on the command line, as `new` and `name` take it.
NameFields parseDescription(const Invocation& invocation, bool forNewBitmap) {
  NameFields fields;
  // The three operands are indexed without a check; the command table's minimum of three for `new`
  // and `name` makes sure that they exist.
  fields.bitmapId = parseInt(invocation.operands[0], "bitmap id");
  std::string error;
  const BitmapTypeRow* row = parseBitmapType(invocation.operands[1], error);
  if (row == nullptr) {
    throw UsageError(error);
  }
  fields.type = row->type;
  parsePair(invocation.operands[2], "size", fields.pixelWidth, fields.pixelHeight);
  const auto res = invocation.values.find("--res");
  if (res != invocation.values.end()) {
    parsePair(res->second, "resolution", fields.resolutionX, fields.resolutionY);
  }
  fields.sensitive = invocation.flags.count("--sensitive") != 0;
  // `name` passes false and skips these limits, so it also takes a size of zero or a negative
  // resolution.
  if (forNewBitmap) {
    // The library takes any numbers; a bitmap that holds pixel data needs
    // a size, and its data must fit the streams' 32-bit sizes.
    if (fields.pixelWidth < 1 || fields.pixelHeight < 1) {
      throw UsageError("bad size '" + invocation.operands[2] +
                       "': width and height must be at least 1");
    }
    // Width and height are known to be positive here. The product is taken in 64 bits so that it
    // can be compared: for gray, 46340x46340 is 2147395600 bytes and passes, while 46341x46341 is
    // 2147488281, above INT_MAX (2147483647), and is refused.
    const std::int64_t bytes =
        pixelDataSize(fields.type, fields.pixelWidth, fields.pixelHeight);
    if (bytes > INT_MAX) {
      throw UsageError("bad size '" + invocation.operands[2] + "': its pixel data (" +
                       bytesText(bytes) + ") would not fit in 2 GiB");
    }
    // A negative resolution can only have come from --res as long as NameFields starts with none,
    // and res->second depends on that: without the option res is end().
    if (fields.resolutionX < 0 || fields.resolutionY < 0) {
      throw UsageError("bad resolution '" + res->second + "': it cannot be negative");
    }
  }
  return fields;
}

// The result is 64-bit and is not a usable count for every description: `name` and recovered files
// may carry sizes that `new` refuses. Callers that show it must handle a negative result and
// INT64_MAX, as bitmapRecord does.
std::int64_t expectedDataSize(const NameFields& fields) {
  return pixelDataSize(fields.type, fields.pixelWidth, fields.pixelHeight);
}

std::string idList(const std::vector<int>& ids) {
  std::string text;
  for (const int id : ids) {
    // Testing text and not an index puts the separator before each id but the first: {4} gives
    // "4", {4, -2} gives "4, -2".
    text += (text.empty() ? "" : ", ") + std::to_string(id);
  }
  return text;
}


void printStrayNote(const Store& store) {
  // Goes to standard error so that a listing on standard output can be read by a script; with no
  // strays nothing is printed.
  const std::size_t count = store.strays().size();
  if (count == 1) {
    std::cerr << "zeb: note: 1 file in the store is not a bitmap file and was left "
                 "alone (zeb check lists it)\n";
  } else if (count > 1) {
    std::cerr << "zeb: note: " << count
              << " files in the store are not bitmap files and were left alone (zeb "
                 "check lists them)\n";
  }
}

}  // namespace

int runNew(const Invocation& invocation) {
  const NameFields fields = parseDescription(invocation, true);
  // Opened with every bitmap recovered, since find() has to know all the ids to tell whether this
  // one is taken.
  Store store(invocation.store, true, StoreLock::Mode::kExclusive, Recovery::kEveryBitmap);
  if (store.find(fields.bitmapId) != nullptr) {
    throw CommandFailed("bitmap " + std::to_string(fields.bitmapId) +
                        " exists already in the store '" + store.directory() + "'");
  }
  const kest::iface::zebi::BitmapInfo info = toBitmapInfo(fields);
  // Must exist before newBitmap runs, so that check() below speaks for that call.
  ReportWatch reports;
  store.storage().newBitmap(info);
  // The storage does not look at createFile's answer; the tool does.
  const std::string fileManagerError = store.lastFileManagerError();
  reports.check("registering bitmap " + std::to_string(fields.bitmapId));
  const std::string fileName = formatBitmapName(fields);
  // The file name is worked out from the description and looked up in the file manager, where a
  // negative answer means that there is no such file. This is what catches a createFile that
  // failed without a report from the library.
  if (store.fileManager().findFile(fileName) < 0) {
    throw CommandFailed("the file manager did not create " + fileName +
                        (fileManagerError.empty() ? "" : ": " + fileManagerError));
  }
  if (invocation.quiet) {
    return kExitOk;
  }
  std::cout << "registered bitmap " << fields.bitmapId << " (" << describeBitmap(fields)
            << ") in " << fileName << "; it takes " << expectedDataSize(fields)
            << " bytes of pixel data\n";
  return kExitOk;
}

int runWrite(const Invocation& invocation) {
  // The command line is checked whole before the store is opened.
  const int bitmapId = parseInt(invocation.operands[0], "bitmap id");
  Store store(invocation.store, false, StoreLock::Mode::kExclusive, Recovery::kWhenRequired);
  // An unknown id ends the run here, before the input is opened, so nothing is taken from a pipe
  // for a bitmap that does not exist.
  const StoredBitmap& bitmap = store.require(bitmapId);
  // Without FILE the path stays empty, which HostInput is given as it is; the command's help
  // describes that and "-" as standard input.
  const std::string path = invocation.operands.size() > 1 ? invocation.operands[1] : "";
  HostInput input(path);
  writeBitmapFrom(store, bitmap, input);
  if (!invocation.quiet) {
    std::cout << "wrote " << expectedDataSize(bitmap.fields) << " bytes to bitmap "
              << bitmap.fields.bitmapId << "\n";
  }
  return kExitOk;
}

int runRead(const Invocation& invocation) {
  const int bitmapId = parseInt(invocation.operands[0], "bitmap id");
  Store store(invocation.store, false, StoreLock::Mode::kShared, Recovery::kWhenRequired);
  const StoredBitmap& bitmap = store.require(bitmapId);
  const std::string path = invocation.operands.size() > 1 ? invocation.operands[1] : "";
  // All the refusals (a FILE in the store, a terminal, incomplete data) come before HostOutput is
  // made, so a refused read does not get as far as opening its output.
  requireOutsideStore(store, path);
  // Only a missing FILE is refused on a terminal. An explicit "-" passes this test, as the user
  // then asked for standard output by name.
  if (path.empty() && standardOutputIsTerminal()) {
    throw CommandFailed("standard output is a terminal, and pixel data is binary; give a "
                        "FILE, or \"-\" to write it there all the same");
  }
  requireCompleteData(store, bitmap);
  HostOutput output(path);
  copyBitmapTo(store, bitmap, output);
  // Called before the message below, so that "read ... bytes" is printed only once finishing the
  // output has succeeded.
  output.finish();
  // The message goes to standard output, so it is left out when the pixel data went there too;
  // otherwise it would end up behind the last pixel byte.
  if (!invocation.quiet && !path.empty() && path != "-") {
    std::cout << "read " << expectedDataSize(bitmap.fields) << " bytes of bitmap "
              << bitmap.fields.bitmapId << " into " << path << "\n";
  }
  return kExitOk;
}

int runImport(const Invocation& invocation) {
  const int bitmapId = parseInt(invocation.operands[0], "bitmap id");
  // 0 means that no page was asked for. It cannot be confused with a value of --page, because
  // anything below 1 is refused.
  int page = 0;
  const auto pageValue = invocation.values.find("--page");
  if (pageValue != invocation.values.end()) {
    page = parseInt(pageValue->second, "page");
    if (page < 1) {
      throw UsageError("page " + pageValue->second + ": pages are counted from 1");
    }
  }
  Store store(invocation.store, false, StoreLock::Mode::kExclusive, Recovery::kWhenRequired);
  const StoredBitmap& bitmap = store.require(bitmapId);
  const std::string& path = invocation.operands[1];
  // importPicture does the reading, checking and writing and returns a description of the picture,
  // which is used just for the message.
  const std::string picture = importPicture(store, bitmap, path, page);
  if (invocation.quiet) {
    return kExitOk;
  }
  std::cout << "imported " << path << " (" << picture << ") into bitmap "
            << bitmap.fields.bitmapId << "\n";
  return kExitOk;
}

int runExport(const Invocation& invocation) {
  const int bitmapId = parseInt(invocation.operands[0], "bitmap id");
  Store store(invocation.store, false, StoreLock::Mode::kShared, Recovery::kWhenRequired);
  const StoredBitmap& bitmap = store.require(bitmapId);
  const std::string& path = invocation.operands[1];
  // The checks run from the cheapest question to the one about the file's content: where the
  // output would go, whether the format can hold this type, whether the data is whole. Only then
  // does exportPicture start to write.
  requireOutsideStore(store, path);
  requireExportable(bitmap.fields, path);
  requireCompleteData(store, bitmap);
  const std::string picture = exportPicture(store, bitmap, path);
  // On standard output the picture is all there is.
  if (invocation.quiet || path == "-") {
    return kExitOk;
  }
  std::cout << "exported bitmap " << bitmap.fields.bitmapId << " to " << path << " ("
            << picture << ")\n";
  return kExitOk;
}

namespace {

// One bitmap as ls and info give it to scripts. A field added here shows in
// both, and in the TSV header, without more.
Record bitmapRecord(const NameFields& fields, std::string_view fileName,
                    const DataCheck& data) {
  // The order of the add calls is the order of the fields in the output, and through bitmapKeys()
  // also that of the TSV header.
  Record record;
  record.reserve(14);
  const BitmapTypeRow* row = bitmapTypeRow(static_cast<int>(fields.type));
  record.addNumber("id", fields.bitmapId).addNumber("type", static_cast<int>(fields.type));
  // Both branches add the same two keys. A record that left them out would no longer match the
  // header, which is made from a different record, and its later values would shift by two
  // columns.
  if (row != nullptr) {
    record.addText("type_name", row->extension).addNumber("type_code", row->typeCode);
  } else {
    record.addNothing("type_name").addNothing("type_code");
  }
  record.addNumber("width", fields.pixelWidth)
      .addNumber("height", fields.pixelHeight)
      .addNumber("resolution_x", fields.resolutionX)
      .addNumber("resolution_y", fields.resolutionY)
      .addFlag("sensitive", fields.sensitive)
      .addName("file", std::string(fileName));
  // A negative file size means that the size could not be found out; it becomes an empty field
  // rather than a number that a script might add up.
  if (data.fileSize < 0) {
    record.addNothing("file_size");
  } else {
    record.addNumber("file_size", data.fileSize);
  }
  // No exact count for a negative size or one past 64 bits.
  const std::int64_t expected = expectedDataSize(fields);
  if (expected < 0 || expected == INT64_MAX) {
    record.addNothing("data_size");
  } else {
    record.addNumber("data_size", expected);
  }
  record.addText("data", data.word());
  return record;
}

std::vector<std::string> keysOf(const Record& record) {
  std::vector<std::string> keys;
  for (const Record::Field& field : record.fields()) {
    keys.push_back(field.key);
  }
  return keys;
}

// The names are taken from a record of default values, so the header can be made before the first
// bitmap is looked at and even when the store holds none. This works because bitmapRecord adds the
// same keys for any input.
std::vector<std::string> bitmapKeys() {
  return keysOf(bitmapRecord(NameFields(), "", DataCheck()));
}

TextTable bitmapTable() {
  using Align = TextTable::Align;
  // The columns must stay in step with the cells of addBitmapRow: eight of each, in the same
  // order. The two resolutions share one column.
  return TextTable({{"ID", Align::kRight},
                    {"TYPE", Align::kLeft},
                    {"WIDTH", Align::kRight},
                    {"HEIGHT", Align::kRight},
                    {"RESOLUTION", Align::kLeft},
                    {"SENSITIVE", Align::kLeft},
                    {"FILE SIZE", Align::kRight},
                    {"DATA", Align::kLeft}});
}

// The row of bitmapTable() for a record of bitmapRecord().
void addBitmapRow(TextTable& table, const Record& record) {
  // Reads a field by its key and takes it as a number, so it suits number fields only. file_size
  // may hold nothing instead, which is why its kind is tested first and "?" shown. The two
  // resolutions are joined, 600 and 300 giving "600x300".
  auto number = [&record](const char* key) { return std::to_string(record.at(key).number); };
  table.addRow({number("id"),
                describeType(static_cast<zebi::BitmapType>(record.at("type").number)),
                number("width"), number("height"),
                number("resolution_x") + "x" + number("resolution_y"),
                record.at("sensitive").flag ? "yes" : "no",
                record.at("file_size").kind == Record::Kind::kNothing ? "?" : number("file_size"),
                record.at("data").text});
}

// The description as the registry gives it back.
NameFields registryDescription(IBitmapStorage& storage, int bitmapId) {
  ReportWatch reports;
  zebi::BitmapInfo info;
  // The id set here tells getBitmapInfo which bitmap is meant; it fills in the rest of the same
  // object. The id is handed to fromBitmapInfo separately.
  info.setBitmapId(bitmapId);
  storage.getBitmapInfo(info);
  reports.check("describing bitmap " + std::to_string(bitmapId));
  return fromBitmapInfo(bitmapId, info);
}

// The lines of `zeb info` after the file's name: its size and what the
// pixel data should take.
void printDataLines(const NameFields& fields, const DataCheck& data) {
  const BitmapTypeRow* row = bitmapTypeRow(static_cast<int>(fields.type));
  const std::int64_t expected = expectedDataSize(fields);
  const std::int64_t fileSize = data.fileSize;
  std::cout << "file size   "
            << (fileSize < 0 ? "unknown: " + data.reason : std::to_string(fileSize) + " bytes")
            << "\n";
  // Without a row the bytes a pixel are unknown, so there is no expected size to speak of and the
  // file's size is the last line.
  if (row == nullptr) {
    return;
  }
  // A negative size has no pixel count to print, so this case ends before the line with the pixels
  // and bytes is made.
  if (expected < 0) {
    std::cout << "pixel data  none: the size is negative";
    if (fileSize != 0) {
      std::cout << "; the file holds " << fileSize;
    }
    std::cout << "\n";
    return;
  }
  std::cout << "pixel data  " << bytesText(expected) << ": "
            << sizeText(fields.pixelWidth, fields.pixelHeight) << " pixels of "
            << row->bytesPerPixel << (row->bytesPerPixel == 1 ? " byte" : " bytes");
  if (row->channels[0] != '\0') {
    std::cout << " (" << row->channels << ")";
  }
  // An empty file is one that `new` has just made and is not called damaged. A size that matches,
  // or one that is unknown, adds nothing here. Any other adds its state and what the file holds:
  // 1000 bytes where 307200 are expected, for example.
  if (fileSize == 0) {
    std::cout << "; not written yet";
  } else if (fileSize >= 0 && fileSize != expected) {
    std::cout << "; " << data.word() << ": the file holds " << fileSize;
  }
  std::cout << "\n";
}

// The lines that `info` and `parse` share: the description.
void printDescriptionLines(const NameFields& fields) {
  const BitmapTypeRow* row = bitmapTypeRow(static_cast<int>(fields.type));
  // The labels are padded to twelve characters, as are those that runInfo, printDataLines and
  // runParse print after them, so that all the values line up in one column.
  std::cout << "bitmap      " << fields.bitmapId << "\n"
            << "type        " << describeType(fields.type);
  if (row != nullptr) {
    std::cout << " (type code " << row->typeCode << ")";
  }
  std::cout << "\n"
            << "size        " << sizeText(fields.pixelWidth, fields.pixelHeight)
            << " pixels\n"
            << "resolution  " << sizeText(fields.resolutionX, fields.resolutionY) << "\n"
            << "sensitive   " << (fields.sensitive ? "yes" : "no") << "\n";
}

}  // namespace

int runList(const Invocation& invocation) {
  // Read before the store is opened, so a bad output option is reported without waiting for the
  // lock or the recovery.
  const OutputOptions output = outputOptions(invocation);
  Store store(invocation.store, false, StoreLock::Mode::kShared, Recovery::kEveryBitmap);
  // A record at a time goes out, or into the table, which keeps just its
  // cells.
  const bool table = output.format == OutputFormat::kTable;
  // The table object is made in any case but filled only for the table format; writer holds a
  // value exactly when table is false, which the loop below relies on.
  TextTable rows = bitmapTable();
  std::optional<RecordWriter> writer;
  if (table) {
    rows.reserveRows(store.bitmaps().size());
  } else {
    writer.emplace(std::cout, output, bitmapKeys());
  }
  // A file that is not whole is marked in its record and explained on
  // standard error; it never keeps the others from being listed.
  std::vector<std::string> problems;
  for (const StoredBitmap& bitmap : store.bitmaps()) {
    const DataCheck data = checkData(store, bitmap);
    Record record = bitmapRecord(bitmap.fields, bitmap.fileName, data);
    if (table) {
      addBitmapRow(rows, record);
    } else {
      writer->write(record);
    }
    // A bitmap not written yet shows its state in the DATA column but gets no note, as that is its
    // normal state after `new`.
    if (!data.complete() && data.state != DataState::kNotWritten) {
      problems.push_back("bitmap " + std::to_string(bitmap.fields.bitmapId) + " (" +
                         std::string(bitmap.fileName) + "): " + data.problem());
    }
  }
  if (store.bitmaps().empty()) {
    std::cerr << "zeb: note: no bitmaps in the store '" << store.directory() << "'\n";
  }
  // An empty store gets the note above and no bare header line; in the other formats the writer
  // was made all the same.
  if (table && !store.bitmaps().empty()) {
    rows.print(std::cout);
  }
  // Printed after the loop so that the notes follow the table instead of mixing with it. They do
  // not change the exit status: a listing with damaged bitmaps still succeeds, while runCheck
  // fails for them.
  for (const std::string& problem : problems) {
    std::cerr << "zeb: note: " << problem << "\n";
  }
  printStrayNote(store);
  return kExitOk;
}

int runInfo(const Invocation& invocation) {
  const OutputOptions output = outputOptions(invocation);
  const int bitmapId = parseInt(invocation.operands[0], "bitmap id");
  Store store(invocation.store, false, StoreLock::Mode::kShared, Recovery::kWhenRequired);
  const StoredBitmap& bitmap = store.require(bitmapId);
  // The registry's answer, not the file name's.
  const NameFields fields = registryDescription(store.storage(), bitmapId);
  const DataCheck data = checkData(store, bitmap);
  // For scripts the one record goes out with the same keys as in `ls`, so both commands can be
  // read by the same code.
  if (output.format != OutputFormat::kTable) {
    writeRecords(std::cout, output, bitmapKeys(), {bitmapRecord(fields, bitmap.fileName, data)});
    return kExitOk;
  }
  printDescriptionLines(fields);
  std::cout << "file        " << bitmap.fileName << "\n";
  printDataLines(fields, data);
  return kExitOk;
}

int runRemove(const Invocation& invocation) {
  // Every id is checked before anything is removed.
  std::vector<int> bitmapIds;
  std::set<int> seen;
  for (const std::string& word : invocation.operands) {
    const int bitmapId = parseInt(word, "bitmap id");
    // insert() tells by its second value whether the id is new, so `rm 8 2 8` asks the library to
    // remove 8 and 2 once each, in that order.
    if (seen.insert(bitmapId).second) {
      bitmapIds.push_back(bitmapId);
    }
  }
  Store store(invocation.store, false, StoreLock::Mode::kExclusive, Recovery::kWhenRequired);
  std::vector<const StoredBitmap*> bitmaps;
  // One unknown id makes require() end the run here, before removeBitmaps, so nothing has been
  // removed by then. The pointers collected are used again after the removal and rely on the store
  // keeping its entries.
  for (const int bitmapId : bitmapIds) {
    bitmaps.push_back(&store.require(bitmapId));
  }
  ReportWatch reports;
  store.storage().removeBitmaps(bitmapIds);
  const std::string fileManagerError = store.lastFileManagerError();
  // The disk tells what happened: the next run recovers from it.
  std::vector<int> removed;
  std::string kept;
  for (const StoredBitmap* bitmap : bitmaps) {
    std::error_code error;
    // The path itself is examined and not what a link there leads to. Only a clear not_found
    // counts as removed; if the status cannot be read, the file is listed as not deleted.
    const std::filesystem::file_type type =
        std::filesystem::symlink_status(store.pathOf(*bitmap), error).type();
    if (type == std::filesystem::file_type::not_found) {
      removed.push_back(bitmap->fields.bitmapId);
    } else {
      kept += kept.empty() ? "" : ", ";
      kept += bitmap->fileName;
    }
  }
  const std::string removedText =
      (removed.size() == 1 ? "bitmap " : "bitmaps ") + idList(removed);
  // When just some files went, the removed ids are printed before either error can end the run,
  // since the store is no longer what it was.
  if (!kept.empty()) {
    if (!removed.empty()) {
      std::cerr << "zeb rm: the store changed all the same: removed " << removedText << "\n";
    }
    reports.check("removing bitmaps");
    throw CommandFailed("the file manager did not delete " + kept +
                        (fileManagerError.empty() ? "" : ": " + fileManagerError));
  }
  reports.check("removing bitmaps");
  if (invocation.quiet) {
    return kExitOk;
  }
  std::cout << "removed " << removedText << "\n";
  return kExitOk;
}

int runName(const Invocation& invocation) {
  const OutputOptions output = outputOptions(invocation);
  const NameFields fields = parseDescription(invocation, false);
  // No Store is opened: the name comes from the library's own naming, and the watch picks up what
  // it reports about the description.
  ReportWatch reports;
  const std::string name = libraryNameOf(fields);
  reports.check("naming the bitmap");
  if (output.format != OutputFormat::kTable) {
    Record record;
    record.addName("name", name);
    // A single record supplies its own header, so its keys are taken from it directly.
    writeRecords(std::cout, output, keysOf(record), {record});
    return kExitOk;
  }
  std::cout << name << "\n";
  return kExitOk;
}

int runParse(const Invocation& invocation) {
  const OutputOptions output = outputOptions(invocation);
  const std::string& name = invocation.operands[0];
  const NameVerdict verdict = checkBitmapName(name);
  ReportWatch reports;
  if (!verdict.accepted) {
    // Two kinds of refusal are told apart. If the library finds no id either, the name is simply
    // not a bitmap file name; if it does read one, the message says that tool and library
    // disagree, so the user knows that the library might still take such a file.
    if (libraryIdFromName(name) != IBitmapStorage::kNoBitmapId) {
      throw CommandFailed("'" + name + "': this tool refuses it (" + verdict.reason +
                          ") but the library reads an id from it");
    }
    throw CommandFailed("'" + name + "' is not a bitmap file name: " + verdict.reason);
  }
  const NameFields fields = libraryReadingOf(name);
  reports.check("reading the name");
  // The fields just read are turned back into a name. If that differs from the name given, the
  // library reads it but would write it in another way, and the difference is shown as "written
  // as".
  const std::string canonical = libraryNameOf(fields);
  reports.check("naming the bitmap");
  if (output.format != OutputFormat::kTable) {
    Record record;
    // row is used without a test, so this relies on checkBitmapName accepting only names whose
    // type is in the table.
    const BitmapTypeRow* row = bitmapTypeRow(static_cast<int>(fields.type));
    record.addName("name", name)
        .addNumber("id", fields.bitmapId)
        .addNumber("type", static_cast<int>(fields.type))
        .addText("type_name", row->extension)
        .addNumber("type_code", row->typeCode)
        .addNumber("width", fields.pixelWidth)
        .addNumber("height", fields.pixelHeight)
        .addNumber("resolution_x", fields.resolutionX)
        .addNumber("resolution_y", fields.resolutionY)
        .addFlag("sensitive", fields.sensitive)
        .addText("written_as", canonical);
    writeRecords(std::cout, output, keysOf(record), {record});
    return kExitOk;
  }
  printDescriptionLines(fields);
  if (canonical != name) {
    std::cout << "written as  " << canonical << "\n";
  }
  return kExitOk;
}

int runCheck(const Invocation& invocation) {
  const OutputOptions output = outputOptions(invocation);
  Store store(invocation.store, false, StoreLock::Mode::kShared, Recovery::kEveryBitmap);
  // A copy, because folders, links and damaged bitmaps are added to it below while the store's own
  // list stays as it is.
  std::vector<StrayFile> strays = store.strays();
  for (StrayFile& entry : entriesThatAreNotFiles(store.directory())) {
    strays.push_back(std::move(entry));
  }
  std::vector<Record> records;
  for (const StrayFile& stray : strays) {
    Record record;
    record.addName("file", stray.fileName).addText("kind", stray.kind).addText("problem",
                                                                               stray.reason);
    records.push_back(std::move(record));
  }
  // Then each bitmap file that is not whole; one not written yet is what
  // newBitmap leaves and is not listed.
  std::size_t broken = 0;
  // Each damaged bitmap goes into both lists, as a record for scripts and as a stray for the plain
  // output. The record is built first, since entry is moved from afterwards.
  for (const StoredBitmap& bitmap : store.bitmaps()) {
    const DataCheck data = checkData(store, bitmap);
    if (data.complete() || data.state == DataState::kNotWritten) {
      continue;
    }
    StrayFile entry;
    entry.fileName = bitmap.fileName;
    entry.kind = "file";
    entry.reason = "bitmap " + std::to_string(bitmap.fields.bitmapId) + ": " + data.problem();
    Record record;
    record.addName("file", entry.fileName).addText("kind", entry.kind).addText("problem",
                                                                               entry.reason);
    records.push_back(std::move(record));
    strays.push_back(std::move(entry));
    ++broken;
  }
  // strays holds the damaged bitmaps too by now, and they are already among the store's bitmaps,
  // so they are taken off again. With 5 bitmaps, 1 of them damaged, and 2 other files, strays has
  // 3 entries and others is 2: "7 files: 5 bitmap files recovered, 2 other; 1 bitmap file not
  // whole".
  const std::size_t others = strays.size() - broken;
  const std::size_t bitmaps = store.bitmaps().size();
  std::ostringstream summary;
  summary << bitmaps + others << (bitmaps + others == 1 ? " file: " : " files: ") << bitmaps
          << (bitmaps == 1 ? " bitmap file" : " bitmap files") << " recovered, " << others
          << " other";
  if (broken != 0) {
    summary << "; " << broken << (broken == 1 ? " bitmap file" : " bitmap files")
            << " not whole";
  }
  summary << "\n";
  // For scripts standard output carries the records alone and the summary moves to standard error;
  // in the plain form it is the last line of the list.
  if (output.format != OutputFormat::kTable) {
    writeRecords(std::cout, output, {"file", "kind", "problem"}, records);
    std::cerr << "zeb: note: " << summary.str();
  } else {
    for (const StrayFile& stray : strays) {
      std::cout << stray.fileName << ": " << stray.reason << "\n";
    }
    std::cout << summary.str();
  }
  // Stray files, folders, links and damaged bitmaps all count here, so a script can rely on the
  // exit status without reading the output.
  return strays.empty() ? kExitOk : kExitFailed;
}

int runHelp(const Invocation& invocation) {
  if (invocation.operands.empty()) {
    std::cout << toolHelp();
    return kExitOk;
  }
  // The pointer leads into the command table, which outlives this call; null means that no command
  // has that name, which is treated as a mistake on the command line.
  const CommandSpec* command = findCommand(invocation.operands[0]);
  if (command == nullptr) {
    throw UsageError("unknown command '" + invocation.operands[0] + "'");
  }
  std::cout << commandHelp(*command);
  return kExitOk;
}

}  // namespace zeb_tool
