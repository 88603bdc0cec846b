// Packets in the exact form a dataset writes them (field parameters the
// dataset generates, parameters in its order), so that loading one into a
// dataset and saving it again gives the same bytes.
#include "tests/support/packets/dataset_corpus.h"

#include <cstring>

namespace tabulon::testing {
namespace {

// Sample packets are scripted here step by step and returned with a name each. Every block
// declares its columns with their parameters, adds dataset parameters where it has them, closes
// the level and then writes the rows. Values carry no column name, so each row must supply them in
// the order the columns were declared. DatasetColumns adds the string and BCD columns whose type
// word depends on their width.
std::vector<uint8_t> U16(uint16_t v) { return Bytes(v); }

// A subtype parameter as the dataset writes it: u16 length, name, NUL.
std::vector<uint8_t> SubType(const std::string& name) { return Prefixed(name + std::string(1, '\0'), 2); }

}  // namespace

PacketScript& DatasetColumns::String(const std::string& name, uint16_t chars) {
  // The added one makes 253 characters the last width that gets 0x490001. NAME with 20 takes it,
  // LONGNAME with 300 takes 0x490002.
  script.Column(name, chars + 1 <= 254 ? 0x490001 : 0x490002).ColumnParam("WIDTH", 0x20002, U16(chars));
  return script;
}

PacketScript& DatasetColumns::Bcd(const std::string& name, uint16_t precision, uint16_t scale) {
  // Two digits to a byte, rounded up, plus two bytes: precision 10 gives 5 + 2 = 7, and the type
  // word becomes 0x50007.
  const uint32_t slot = (precision + 1) / 2 + 2;
  script.Column(name, 0x50000 | slot);
  // A scale of zero writes no DECIMALS at all. When there is one it goes before WIDTH, and that
  // order is part of the bytes being compared.
  if (scale != 0) script.ColumnParam("DECIMALS", 0x20002, U16(scale));
  script.ColumnParam("WIDTH", 0x20002, U16(precision));
  return script;
}

std::vector<std::pair<std::string, PacketScript>> DatasetCorpus() {
  std::vector<std::pair<std::string, PacketScript>> corpus;

  {  // Every type with a binary encoding, blanks and unchanged values.
    DatasetColumns c;
    // An alias of the script inside c, so calls through s and through c add to the same packet and
    // their order matters.
    PacketScript& s = c.script;
    s.Column("I8", 0x10001).Column("I16", 0x10002).Column("I32", 0x10004).Column("I64", 0x10008);
    s.Column("U8", 0x20001).Column("U16", 0x20002).Column("U32", 0x20004).Column("U64", 0x20008);
    s.Column("B1", 0x30001).Column("B2", 0x30002).Column("B4", 0x30004);
    s.Column("F8", 0x40008).Column("F10", 0x4000A).Column("SINGLE", 0x1B0004);
    c.Bcd("MONEY", 10, 2);
    s.Column("FMT", 0x120012).ColumnParam("DECIMALS", 0x20002, U16(4)).ColumnParam("WIDTH", 0x20002, U16(32));
    s.Column("DATE", 0x60004).Column("TIME", 0x70004).Column("STAMP", 0x80008);
    c.String("NAME", 20);
    c.String("LONGNAME", 300);
    s.Column("WIDE", 0x4A0001).ColumnParam("WIDTH", 0x20002, U16(40));
    s.Column("FIXED", 0xB0008);
    s.Column("VAR", 0x4B0001).ColumnParam("WIDTH", 0x20002, U16(10));
    s.Column("PICTURE", 0x4B0004).ColumnParam("SUBTYPE", 0x490002, SubType("Graphics"));
    s.Column("MEMO", 0x4B0004).ColumnParam("SUBTYPE", 0x490002, SubType("Text"));
    s.Column("SQLTS", 0x110010).Column("SQLTSOFS", 0x240014);
    s.CloseLevel();
    // The rows differ on purpose: the first has the long string and a filled PICTURE, the second
    // the blanks and the blob that is not fetched, the third the empty string and the empty blob.
    for (int row = 0; row < 3; ++row) {
      s.Row();
      s.Value(Bytes<int8_t>(static_cast<int8_t>(-5 - row))).Value(Bytes<int16_t>(-300)).Value(Bytes<int32_t>(row));
      s.Value(Bytes<int64_t>(-9000000000LL)).Value(Bytes<uint8_t>(255)).Value(Bytes<uint16_t>(65535));
      s.Value(Bytes<uint32_t>(4294967295u)).Value(Bytes<uint64_t>(18446744073709551615ull));
      s.Value(Bytes<uint8_t>(1)).Value(Bytes<uint16_t>(1)).Value(Bytes<uint32_t>(0));
      s.Value(Bytes(3.25 * (row + 1))).Value(Extended(1.0L / 3));
      s.ValueReadingBack(Padded(Bytes(1.5f), 8), Padded(Bytes(1.5f), 8));
      if (row == 1) {
        // Stands in for MONEY and FMT, the two values of the other branch. Both branches must
        // write the same number of values or the later columns shift.
        s.Blank().Blank();
      } else {
        // The leading 10 and 2 repeat the precision and scale MONEY was declared with, and the
        // seven bytes are the slot size Bcd works out for it.
        s.ValueReadingBack(Padded({10, 2, 0x00, 0x00, 0x01, 0x23, 0x45}, 18), Padded({10, 2, 0, 0, 1, 0x23, 0x45}, 18));
        s.ValueReadingBack(Padded({32, 0x84, 0x12}, 18), Padded({32, 0x84, 0x12}, 18));
      }
      s.Value(Bytes<int32_t>(738886)).Value(Bytes<int32_t>(49507250)).Value(Bytes(63840000000000.0 + row));
      // An empty string travels as one NUL byte.
      s.Value(row == 2 ? std::vector<uint8_t>{0} : Text("Иван"));
      // Row 0 fills the declared width of 300 exactly.
      s.Value(Text(std::string(row == 0 ? 300 : 3, 'x')));
      // The explicit length keeps the NULs inside the text; without it the string would end after
      // "A".
      s.Value(Text(std::string("A\0\xE9\0", 4)));
      s.Value(Text(std::string("bytes\0\0\0", 8)));
      s.Value({9, 8, 7});
      // Exactly one of these three conditions holds per row, so PICTURE gets one entry. A fourth
      // row would need a case of its own, or the memo would land in PICTURE's place.
      if (row == 0) s.Value(Text(std::string(2000, 'p')));
      if (row == 1) s.UnfetchedBlob();
      if (row == 2) s.Value({}, 0);
      s.Value(Text("a memo of some length"));
      s.Value(SqlTimeStamp(2024, 1, 1, 13, 45, 7, 250));
      // The stamp is followed by two 16-bit values, here with opposite signs.
      s.Value(Cat(SqlTimeStamp(1999, 12, 31, 23, 59, 59, 999), Cat(Bytes<int16_t>(-5), Bytes<int16_t>(30))));
    }
    corpus.emplace_back("every_type", s);
  }

  {  // Nested rows: counts, none, rows not fetched; parameters of each level.
    DatasetColumns c;
    PacketScript& s = c.script;
    s.Column("ID", 0x10004);
    s.Column("DETAILS", 0x50E0002);
    s.Column("LINE", 0x10004);
    c.String("NOTE", 30);
    // Set before the first CloseLevel, so it belongs to the nested level of LINE and NOTE. NAME,
    // declared after that call, is a column of the outer level again.
    s.DatasetParam("LCID", 0x10004, Bytes<int32_t>(1049));
    s.CloseLevel();
    c.String("NAME", 10);
    s.CloseLevel();
    // The two nested rows follow at once, in the middle of the outer row. The outer row goes on
    // with "one", because NAME was declared after DETAILS.
    s.Row().Value(Bytes<int32_t>(1)).NestedCount(2, 2);
    s.Row().Value(Bytes<int32_t>(10)).Value(Text("first"));
    s.Row().Value(Bytes<int32_t>(11)).Blank();
    s.Value(Text("one"));
    s.Row().Value(Bytes<int32_t>(2)).NestedCount(0, 0).Value(Text("two"));
    // No nested rows follow this count, so the Blank after it is the outer NAME.
    s.Row().Value(Bytes<int32_t>(3)).NestedCount(static_cast<int32_t>(0x80000000u), static_cast<int32_t>(0x80000000u));
    s.Blank();
    corpus.emplace_back("nested", s);
  }

  {  // ADT and array columns.
    DatasetColumns c;
    PacketScript& s = c.script;
    s.Column("ADDR", 0x10C0002);
    s.Column("ZIP", 0x10002);
    c.String("CITY", 20);
    // Only one element column is declared, yet each row below writes three elements: 1, a blank
    // and 3.
    s.Column("NUMS", 0x30D0003).Column("NUMS[0]", 0x10004);
    s.Column("TAIL", 0x10002);
    s.CloseLevel();
    for (int row = 0; row < 2; ++row) {
      // The empty value is the entry of ADDR itself, ahead of its children ZIP and CITY. NUMS has
      // one in the same way before its elements.
      s.Row().Value({}, 0).Value(Bytes<int16_t>(12345)).Value(Text("Moscow"));
      s.Value({}, 0).Value(Bytes<int32_t>(1)).Blank().Value(Bytes<int32_t>(3));
      s.Value(Bytes<int16_t>(static_cast<int16_t>(row)));
    }
    corpus.emplace_back("adt_and_array", s);
  }

  {  // Parameters of every kind, a change log and an auto-increment field.
    DatasetColumns c;
    PacketScript& s = c.script;
    s.Column("ID", 0x10004, 0x02).ColumnParam("SUBTYPE", 0x490002, SubType("Autoinc"));
    c.String("CODE", 8);
    // ORIGIN and SCALE come straight after the String call and so belong to CODE, behind its
    // WIDTH.
    s.ColumnParam("ORIGIN", 0x490001, Prefixed("legacy", 1));
    s.ColumnParam("SCALE", 0x80010004u, Bytes<int32_t>(7));
    s.Column("KIND", 0x10002).ColumnParam("SUBTYPE", 0x490002, SubType("Mystery"));
    // The leading 9 counts the numbers after it, three groups of three: (2, 1, 8), (3, 0, 4) and
    // (4, 0, 2). The last of each group equals the status that the second, third and fourth rows
    // get below, so change the two together.
    s.DatasetParam(
        "CHANGE_LOG", 0x820004,
        Cat(Bytes<uint32_t>(9), Cat(Cat(Cat(Bytes<uint32_t>(2), Bytes<uint32_t>(1)), Bytes<uint32_t>(8)),
                                    Cat(Cat(Cat(Bytes<uint32_t>(3), Bytes<uint32_t>(0)), Bytes<uint32_t>(4)),
                                        Cat(Cat(Bytes<uint32_t>(4), Bytes<uint32_t>(0)), Bytes<uint32_t>(2))))));
    // One more than the highest ID in the rows, which run from 1 to 4.
    s.DatasetParam("AUTOINCVALUE", 0x10004, Bytes<uint32_t>(5));
    s.DatasetParam("PRIMARY_KEY", 0x820002, Cat(Bytes<uint32_t>(1), U16(1)));
    s.DatasetParam("DEFAULT_ORDER", 0x820002, Cat(Bytes<uint32_t>(1), U16(0x8001)));
    s.DatasetParam("TABLENAME", 0x490001, Prefixed("orders", 1));
    s.DatasetParam("CAPTION", 0x4A0001, Prefixed(std::string("\x1F\x04\x40\x04", 4), 1));
    s.DatasetParam("MD_SEMANTICS", 0x80010004u, Bytes<int32_t>(3));
    // The count in front is in elements, not bytes: 2 for the two 32-bit values. PRIMARY_KEY and
    // DEFAULT_ORDER likewise start with 1 for a single 16-bit value.
    s.DatasetParam("LIMITS", 0x810004, Cat(Bytes<uint32_t>(2), Cat(Bytes<int32_t>(-1), Bytes<int32_t>(100))));
    s.DatasetParam("READONLY", 0x30002, U16(0));
    s.CloseLevel();
    // Indexed by row, so it needs an entry for each pass of the loop.
    const uint8_t statuses[] = {1, 8, 4, 2};
    for (int row = 0; row < 4; ++row) {
      s.Row(statuses[row]).Value(Bytes<int32_t>(row + 1)).Value(Text("C" + std::to_string(row)));
      s.Value(Bytes<int16_t>(static_cast<int16_t>(row)));
    }
    corpus.emplace_back("parameters_and_change_log", s);
  }
  return corpus;
}

}  // namespace tabulon::testing
