/*
 * Turns one info object of a dump into a DumpEntry and maps faults back to byte offsets in the
 * dump. FillEntry walks the object's fields once with simdjson's on-demand API and fills the
 * fields it knows. Every other value is still checked as JSON. EntryText turns a pointer into the
 * parsed text into a dump offset, undoing the marking of names when the text was marked. Wrong
 * kinds of value are thrown as DumpFault with that offset, while simdjson errors are returned for
 * JsonErrorText to word.
 */
#include "usage/dump/dump_entry.h"

#include "usage/dump/dump_input.h"
#include "usage/dump/json_check.h"
#include "usage/dump/raw_name_marks.h"

namespace sorvane {
namespace {

// A field's value that the reader does not use must still be JSON.
simdjson::error_code CheckUnused(simdjson::ondemand::value& value, const EntryText& where) {
  // On-demand parsing passes over values it is not asked for without checking them, so they are
  // checked here.
  simdjson::error_code code = simdjson::SUCCESS;
  const std::string_view token = value.raw_json_token();
  std::string_view text = token;
  // For an array or object, raw_json gives its whole text and moves the parser past it; a scalar's
  // token is already whole.
  if (token.front() == '[' || token.front() == '{') {
    if (token.front() == '[') {
      simdjson::ondemand::array array;
      if ((code = value.get_array().get(array)) || (code = array.raw_json().get(text))) return code;
    } else {
      simdjson::ondemand::object object;
      if ((code = value.get_object().get(object)) || (code = object.raw_json().get(text))) return code;
    }
  }
  // JsonFault gives the index of the first bad byte, or kJsonValid. Adding the index to the text's
  // start lets the fault name that exact byte.
  const std::size_t bad = JsonFault(text);
  if (bad != kJsonValid) throw DumpFault{where.OffsetOf(text.data() + bad), "an entry with text that is not JSON"};
  return simdjson::SUCCESS;
}

}  // namespace

const char* JsonErrorText(simdjson::error_code code) {
  switch (code) {
    case simdjson::INCORRECT_TYPE:
    case simdjson::NUMBER_OUT_OF_RANGE:
    case simdjson::NUMBER_ERROR:
      return "a value of the wrong kind";
    case simdjson::UTF8_ERROR:
      return "text that is not UTF-8";
    case simdjson::UNESCAPED_CHARS:
      return "a control character inside a string";
    case simdjson::STRING_ERROR:
      return "a bad escape in a string";
    default:
      return "text that is not JSON";
  }
}

std::uint64_t EntryText::OffsetOf(const char* at) const {
  // at must lie in the text given to Set. With marked text, UnmarkedIndex maps the index back to
  // the dump's own bytes before offset_ is added.
  const auto index = static_cast<std::size_t>(at - base_);
  return offset_ + (marked_.empty() ? index : UnmarkedIndex(marked_, index));
}

simdjson::error_code FillEntry(simdjson::ondemand::object& object, bool marked, const EntryText& text,
                               std::uint64_t entryOffset, DumpEntry& entry) {
  // entry is reused from one object to the next, so the values the keys below set are reset first.
  // A key missing here then reads as 0, false or No rather than the last entry's value.
  entry.name = {};
  entry.asize = entry.dsize = entry.dev = entry.ino = entry.nlink = 0;
  entry.mtime = 0;
  entry.hasDev = entry.hasIno = entry.hlnkc = entry.readError = entry.hasItems = false;
  entry.excluded = Excluded::No;
  bool hasName = false;
  simdjson::error_code code = simdjson::SUCCESS;
  for (auto field : object) {
    std::string_view key;
    if ((code = field.unescaped_key().get(key))) return code;
    simdjson::ondemand::value value;
    if ((code = field.value().get(value))) return code;
    // Taken before the value is read, because nameOffset and any fault about this value both need
    // it.
    const std::uint64_t valueOffset = text.OffsetOf(value.raw_json_token().data());
    if (key == "name") {
      entry.nameOffset = valueOffset;
      if ((code = value.get_string().get(entry.name))) return code;
      hasName = true;
      // Unmark's result is kept in entry.unmarked, and name is pointed at it; it lasts only until
      // the next entry is filled.
      if (marked) {
        entry.unmarked = Unmark(entry.name);
        entry.name = entry.unmarked;
      }
    } else if (key == "asize" || key == "dsize" || key == "dev" || key == "ino" || key == "nlink") {
      std::uint64_t n = 0;
      // Only a wrong kind or an out-of-range number becomes a DumpFault naming the key; other
      // errors go back as JSON errors. Example: "asize": 1.5 or -1 is thrown.
      if ((code = value.get_uint64().get(n))) {
        if (code != simdjson::INCORRECT_TYPE && code != simdjson::NUMBER_OUT_OF_RANGE && code != simdjson::NUMBER_ERROR)
          return code;
        throw DumpFault{valueOffset, "\"" + std::string(key) + "\" is not a whole number of bytes or a count"};
      }
      if (key == "asize") entry.asize = n;
      else if (key == "dsize") entry.dsize = n;
      else if (key == "dev") entry.dev = n, entry.hasDev = true;
      else if (key == "ino") entry.ino = n, entry.hasIno = true;
      else entry.nlink = n;
    } else if (key == "mtime") {
      // Extended dumps only; a time that is no whole number is shown as unknown.
      if (value.get_int64().get(entry.mtime) != simdjson::SUCCESS) {
        // A failed read may leave the value unconsumed, so it is still checked as JSON and passed
        // over.
        entry.mtime = 0;
        if ((code = CheckUnused(value, text))) return code;
      }
    } else if (key == "hlnkc" || key == "read_error") {
      bool flag = false;
      if ((code = value.get_bool().get(flag))) {
        if (code != simdjson::INCORRECT_TYPE) return code;
        throw DumpFault{valueOffset, "\"" + std::string(key) + "\" is not true or false"};
      }
      (key == "hlnkc" ? entry.hlnkc : entry.readError) = flag;
    } else if (key == "excluded") {
      std::string_view why;
      if ((code = value.get_string().get(why))) {
        if (code != simdjson::INCORRECT_TYPE) return code;
        throw DumpFault{valueOffset, "\"excluded\" is not a string"};
      }
      // Another file system (or a kernel one) is no entry the user left out.
      entry.excluded = why == "otherfs" || why == "othfs" || why == "kernfs" || why == "frmlnk"
                            ? Excluded::OtherMount
                            : Excluded::ByRule;
    } else {
      // "items" is only noted here; its value is checked like any unknown field.
      entry.hasItems = entry.hasItems || key == "items";
      if ((code = CheckUnused(value, text))) return code;
    }
  }
  // There is no name value to point to, so the fault names the start of the entry.
  if (!hasName) throw DumpFault{entryOffset, "an entry without a name"};
  return simdjson::SUCCESS;
}

}  // namespace sorvane
