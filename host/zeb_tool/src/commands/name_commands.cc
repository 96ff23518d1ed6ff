// `name` and `parse`: the file name a description gets and the description
// a file name carries, as the library itself has them. Neither touches a
// store.
#include <iostream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/reports.h"
#include "commands/bitmap_description.h"
#include "commands/commands.h"
#include "kest/tarnix/zeb/ibitmap_storage.h"
#include "names/bitmap_types.h"
#include "names/name_check.h"
#include "names/name_probe.h"
#include "output/records.h"

namespace zeb_tool {

using kest::tarnix::zeb::IBitmapStorage;

namespace {

// What `parse` gives scripts: the name, the description read from it and
// the name the library writes for that description.
Record parseRecord(const std::string& name, const NameFields& fields,
                   const std::string& canonical) {
  Record record;
  // The row is dereferenced below, so the type must be in the type table; runParse comes here only
  // with a name that checkBitmapName accepted, which needs a type code of the table.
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
  return record;
}

// Builds a record from default fields only to take its keys, so the help lists the keys that
// parseRecord writes, in the same order, and a field added there shows up here by itself.
std::vector<std::string> parseKeys() {
  return parseRecord("", NameFields(), "").keys();
}

int runName(const Invocation& invocation) {
  const OutputOptions output = outputOptions(invocation);
  const NameFields fields = parseDescription(invocation, DescriptionUse::kName);
  ReportWatch reports;
  const std::string name = libraryNameOf(fields);
  // Checked before any output, so that a report raised while naming ends the command without
  // printing a name.
  reports.check("naming the bitmap");
  // The table format prints the bare name, ready for a shell to take; the others give one record
  // under the key that nameCommand passes to formatHelp.
  if (output.format != OutputFormat::kTable) {
    Record record;
    record.addName("name", name);
    writeRecords(std::cout, output, record.keys(), {record});
    return kExitOk;
  }
  std::cout << name << "\n";
  return kExitOk;
}

// Two readings take part: the tool's own check decides whether the name is accepted, and the
// library's reading supplies the values printed.
int runParse(const Invocation& invocation) {
  const OutputOptions output = outputOptions(invocation);
  const std::string& name = invocation.operands[0];
  const NameVerdict verdict = checkBitmapName(name);
  ReportWatch reports;
  if (!verdict.accepted) {
    // Both refusals fail the command alike, but this one says that the two parsers disagree: the
    // library finds an id in a name the tool rejects.
    if (libraryIdFromName(name) != IBitmapStorage::kNoBitmapId) {
      throw CommandFailed("'" + name + "': this tool refuses it (" +
                          verdict.reason +
                          ") but the library reads an id from it");
    }
    throw CommandFailed("'" + name +
                        "' is not a bitmap file name: " + verdict.reason);
  }
  const NameFields fields = libraryReadingOf(name);
  reports.check("reading the name");
  // Writing the fields back shows the library's spelling. For "zeb_5_640_480_+17_600_300_4.gray",
  // which the check accepts, id 17 is written without the plus, so the two names differ and the
  // "written as" line appears.
  const std::string canonical = libraryNameOf(fields);
  reports.check("naming the bitmap");
  if (output.format != OutputFormat::kTable) {
    const Record record = parseRecord(name, fields, canonical);
    writeRecords(std::cout, output, record.keys(), {record});
    return kExitOk;
  }
  printDescriptionLines(fields);
  if (canonical != name) {
    std::cout << "written as  " << canonical << "\n";
  }
  return kExitOk;
}

}  // namespace

// The handler's output is the only effect: with kUnchanged, main's message about a failed standard
// output does not claim a change to the store.
CommandSpec nameCommand() {
  return {"name",
          "ID TYPE WIDTHxHEIGHT",
          3,
          3,
          {kResOption, kSensitiveOption, formatOption(), noHeaderOption()},
          "the file name a description gets",
          "Prints the file name that the library gives a bitmap of this\n"
          "description. Touches no store. Takes any 32-bit numbers, as the\n"
          "library does.\n"
          "\n"
          "Example: zeb name 17 gray 640x480 --res 600x300 --sensitive\n"
          "  prints zeb_5_640_480_17_600_300_4.gray\n" +
              formatHelp({"name"}),
          runName,
          StoreEffect::kUnchanged,
          StoreUse::kNoStore};
}

// Exactly one operand is asked for, which runParse relies on when it takes operands[0] unchecked.
CommandSpec parseCommand() {
  return {"parse",
          "NAME",
          1,
          1,
          {formatOption(), noHeaderOption()},
          "the description a file name carries",
          std::string("Prints the description that the library reads from a "
                      "bitmap file name,\n"
                      "or says why the name is refused (exit status 1). "
                      "Touches no store.\n") +
              formatHelp(parseKeys()),
          runParse,
          StoreEffect::kUnchanged,
          StoreUse::kNoStore};
}

}  // namespace zeb_tool
