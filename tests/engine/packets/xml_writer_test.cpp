// The XML packet writer: the exact documents of small datasets in the code
// page (format 5) and in UTF-8 (format 13), what each writer call emits,
// and the types and values XML cannot carry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/packets/packet_array.h"
#include "engine/packets/packet_writer.h"
#include "tabulon/engine/ds_interfaces.h"
#include "tabulon/engine/result_codes.h"
#include "tests/support/engine/engine_objects.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::engine {
namespace {

using testing::Bytes;
using testing::PacketOptions;
using testing::PacketScript;
using testing::Prefixed;
using testing::Text;
using testing::Utf16;
using testing::WriteScript;

// Both declarations end in two blanks that are part of the packet, so the exact comparisons below
// fail if they are trimmed here.
const std::string kDeclaration = "<?xml version=\"1.0\" standalone=\"yes\"?>  ";
const std::string kDeclarationUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  ";
// Closes the metadata of a dataset that has no parameters of its own; PARAMS is still written, as
// an empty element.
const std::string kMetadataEnd = "</FIELDS><PARAMS/></METADATA>";

// The body starts inside the open FIELDS element, so it must close FIELDS and METADATA itself and
// bring its own ROWDATA; only DATAPACKET is closed here. This lets a case with dataset parameters
// spell out its PARAMS instead of using kMetadataEnd. Any format other than 13 gets the
// declaration without an encoding.
std::string Document(uint32_t format, const std::string& body) {
  return (format == 13 ? kDeclarationUtf8 : kDeclaration) + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + body +
         "</DATAPACKET>";
}

// An empty argument gives a ROWDATA start tag followed at once by its end tag, the form expected
// of a dataset without rows.
std::string Rows(const std::string& rows) { return "<ROWDATA>" + rows + "</ROWDATA>"; }

// One script and the documents expected from it. The script is replayed once per format, and an
// empty body_utf8 means that format 13 must give the same body as format 5, with only the
// declaration differing.
struct DocumentCase {
  const char* name;
  // Tells the writer whether the names in the script are UTF-8 or code-page bytes. With UTF-8
  // names the LABEL text is given in UTF-8 too.
  bool names_utf8;
  PacketScript script;
  std::string body;       // format 5
  std::string body_utf8;  // format 13, when it differs
};

// Attribute names are derived from column names. A blank becomes an underscore, so "Unit price"
// turns into Unit_price and the real name moves to fieldname. A name that cannot be used, or is
// already taken, is replaced by xF and the column's index from 0: after "a b" has claimed a_b, the
// second column a_b becomes xF1. The rows must use the same derived names as the field list, which
// is why each such case also writes a row.
TEST(XmlWriter, ExactDocuments) {
  // Starts with precision 10 and a second byte of 0x42, the special bit with scale 2, which is the
  // form FloatToBcd leaves after an overflow. Such a value has no text, and neither do the NaN,
  // the negative date and the negative date-time of the same case, so the expected row has no
  // attributes at all.
  std::vector<uint8_t> special_bcd(18, 0);
  special_bcd[0] = 10;
  special_bcd[1] = 0x40 | 2;
  // Four letters of two bytes each. Format 5 writes them as decimal references when the names are
  // UTF-8: D0 A6 is code point 0x426, hence the reference number 1062 in the expected body.
  const std::string cyrillic_utf8 = "\xD0\xA6\xD0\xB5\xD0\xBD\xD0\xB0";  // the word for "price"
  const std::string cyrillic_cp = "\xD6\xE5\xED\xE0";                    // the same in windows-1251
  // Nested rows are collected inside the ROW element, while plain values that follow them still go
  // into its start tag, so AFTER and LAST appear before LINES. A count of zero leaves an empty
  // LINES element, but a blank value leaves none. Parameters such as WIDTH behave alike: one that
  // comes after a PARAM element is inserted back into the start tag, with two blanks before it.
  // FieldProps is left out, and the array parameter reads a count of 2 followed by 1 and -2.
  const DocumentCase cases[] = {
      {"two columns, one row", false,
       PacketScript()
           .Column("ID", 0x10004)
           .Column("NAME", 0x490001)
           .ColumnParam("WIDTH", 0x10002, Bytes<int16_t>(20))
           .CloseLevel()
           .Row()
           .Value(Bytes<int32_t>(1))
           .Value(Text("x")),
       "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"NAME\" fieldtype=\"string\" WIDTH=\"20\"/>" +
           kMetadataEnd + Rows("<ROW ID=\"1\" NAME=\"x\"/>"),
       ""},
      {"a name with a blank", false,
       PacketScript().Column("Unit price", 0x10004).CloseLevel().Row().Value(Bytes<int32_t>(5)),
       "<FIELD fieldname=\"Unit price\" attrname=\"Unit_price\" fieldtype=\"i4\"/>" + kMetadataEnd +
           Rows("<ROW Unit_price=\"5\"/>"),
       ""},
      {"UTF-8 names", true,
       PacketScript()
           .Column(cyrillic_utf8, 0x10004)
           .ColumnParam("LABEL", 0x490001, Prefixed(cyrillic_utf8, 1))
           .CloseLevel()
           .Row()
           .Value(Bytes<int32_t>(5)),
       "<FIELD fieldname=\"&#1062;&#1077;&#1085;&#1072;\" attrname=\"xF0\" fieldtype=\"i4\"><PARAM Name=\"LABEL\" "
       "Value=\"&#1062;&#1077;&#1085;&#1072;\"/></FIELD>" +
           kMetadataEnd + Rows("<ROW xF0=\"5\"/>"),
       "<FIELD attrname=\"" + cyrillic_utf8 + "\" fieldtype=\"i4\"><PARAM Name=\"LABEL\" Value=\"" + cyrillic_utf8 +
           "\"/></FIELD>" + kMetadataEnd + Rows("<ROW " + cyrillic_utf8 + "=\"5\"/>")},
      {"code-page names and texts", false,
       PacketScript()
           .Column(cyrillic_cp, 0x490001)
           .ColumnParam("LABEL", 0x490001, Prefixed(cyrillic_cp, 1))
           .CloseLevel()
           .Row()
           .Value(Text(cyrillic_cp)),
       "<FIELD attrname=\"" + cyrillic_cp + "\" fieldtype=\"string\"><PARAM Name=\"LABEL\" Value=\"" + cyrillic_cp +
           "\"/></FIELD>" + kMetadataEnd + Rows("<ROW " + cyrillic_cp + "=\"" + cyrillic_cp + "\"/>"),
       "<FIELD attrname=\"" + cyrillic_utf8 + "\" fieldtype=\"string\"><PARAM Name=\"LABEL\" Value=\"" + cyrillic_utf8 +
           "\"/></FIELD>" + kMetadataEnd + Rows("<ROW " + cyrillic_utf8 + "=\"" + cyrillic_utf8 + "\"/>")},
      {"escaped characters", false,
       PacketScript().Column("S", 0x490001).CloseLevel().Row().Value(Text("a\"b\nc<>&'\r\t\\")),
       "<FIELD attrname=\"S\" fieldtype=\"string\"/>" + kMetadataEnd +
           Rows("<ROW S=\"a&quot;b&#010;c&lt;&gt;&amp;&apos;&#013;&#009;&#092;\"/>"),
       ""},
      {"a user's bytes never become a reference", false,
       PacketScript()
           .Column("S", 0x490001)
           .Column("W", 0x4A0001)
           .CloseLevel()
           .Row()
           .Value(Text(std::string("&\x01"
                                   "60;&#60;",
                                   10)))
           .Value(Utf16(u"&#60; \U0001F600 \u00E9")),
       "<FIELD attrname=\"S\" fieldtype=\"string\"/><FIELD attrname=\"W\" fieldtype=\"string.uni\"/>" + kMetadataEnd +
           Rows("<ROW S=\"&amp;\x01"
                "60;&amp;#60;\" W=\"&amp;#60; &#128512; &#233;\"/>"),
       ""},
      {"row statuses", false,
       PacketScript().Column("A", 0x10004).CloseLevel().Row(4).Value(Bytes<int32_t>(1)).Row().Value(Bytes<int32_t>(2)),
       "<FIELD attrname=\"A\" fieldtype=\"i4\"/>" + kMetadataEnd + Rows("<ROW RowState=\"4\" A=\"1\"/><ROW A=\"2\"/>"),
       ""},
      {"nested rows", false,
       PacketScript()
           .Column("ID", 0x10004)
           .Column("LINES", 0x50E0001)
           .Column("LINE", 0x10004)
           .CloseLevel()
           .CloseLevel()
           .Row()
           .Value(Bytes<int32_t>(1))
           .NestedCount(2, 2)
           .Row()
           .Value(Bytes<int32_t>(10))
           .Row(4)
           .Value(Bytes<int32_t>(11))
           .Row()
           .Value(Bytes<int32_t>(2))
           .NestedCount(0, 0)
           .Row()
           .Value(Bytes<int32_t>(3))
           .Blank(),
       "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"LINES\" fieldtype=\"nested\"><FIELDS><FIELD "
       "attrname=\"LINE\" fieldtype=\"i4\"/></FIELDS><PARAMS/></FIELD>" +
           kMetadataEnd +
           Rows("<ROW ID=\"1\"><LINES><ROWLINES LINE=\"10\"/><ROWLINES RowState=\"4\" LINE=\"11\"/></LINES></ROW>"
                "<ROW ID=\"2\"><LINES></LINES></ROW><ROW ID=\"3\"/>"),
       ""},
      {"a field after nested rows goes into the start tag", false,
       PacketScript()
           .Column("ID", 0x10004)
           .Column("LINES", 0x50E0001)
           .Column("LINE", 0x10004)
           .CloseLevel()
           .Column("AFTER", 0x490001)
           .Column("LAST", 0x10004)
           .CloseLevel()
           .Row()
           .Value(Bytes<int32_t>(1))
           .NestedCount(1, 1)
           .Row()
           .Value(Bytes<int32_t>(7))
           .Value(Text("z"))
           .Value(Bytes<int32_t>(9)),
       "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"LINES\" fieldtype=\"nested\"><FIELDS><FIELD "
       "attrname=\"LINE\" fieldtype=\"i4\"/></FIELDS><PARAMS/></FIELD><FIELD attrname=\"AFTER\" "
       "fieldtype=\"string\"/><FIELD attrname=\"LAST\" fieldtype=\"i4\"/>" +
           kMetadataEnd + Rows("<ROW ID=\"1\" AFTER=\"z\" LAST=\"9\"><LINES><ROWLINES LINE=\"7\"/></LINES></ROW>"),
       ""},
      {"known parameters are inserted into their start tag", false,
       PacketScript()
           .Column("S", 0x490001)
           .ColumnParam("LABEL", 0x490001, Prefixed("x", 1))
           .ColumnParam("WIDTH", 0x10002, Bytes<int16_t>(20))
           .DatasetParam("LCID", 0x10002, Bytes<int16_t>(1049))
           .DatasetParam("X", 0x10004, Bytes<int32_t>(7))
           .DatasetParam("DATASET_DELTA", 0x30002, Bytes<uint16_t>(1))
           .CloseLevel(),
       "<FIELD attrname=\"S\" fieldtype=\"string\"  WIDTH=\"20\"><PARAM Name=\"LABEL\" Value=\"x\"/></FIELD>"
       "</FIELDS><PARAMS LCID=\"1049\"  DATASET_DELTA=\"TRUE\"><PARAM Name=\"X\" Value=\"7\" Type=\"i4\"/></PARAMS>"
       "</METADATA>" +
           Rows(""),
       ""},
      {"parameter elements", false,
       PacketScript()
           .Column("A", 0x10004)
           .ColumnParam("R", 0x80010004u, Bytes<int32_t>(1))
           .ColumnParam("FieldProps", 0x4B0004, Prefixed("\x01\x02", 4))
           .ColumnParam("N", 0x810004, {2, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF})
           .ColumnParam("T", 0x490001, Prefixed(std::string("text\0", 5), 1))
           .CloseLevel(),
       "<FIELD attrname=\"A\" fieldtype=\"i4\"><PARAM Name=\"R\" Value=\"1\" Type=\"i4\" Roundtrip=\"True\"/>"
       "<PARAM Name=\"N\" Value=\"1 -2\" Type=\"IntArray\"/><PARAM Name=\"T\" Value=\"text\"/></FIELD>" +
           kMetadataEnd + Rows(""),
       ""},
      {"fixed-length bytes", false,
       PacketScript().Column("B", 0xB0004, 0x0F).CloseLevel().Row().Value({0xDE, 0xAD, 0xBE, 0xEF}),
       "<FIELD attrname=\"B\" fieldtype=\"bin.hex\" readonly=\"true\" required=\"true\" hidden=\"true\" "
       "linkfield=\"true\" WIDTH=\"4\"/>" +
           kMetadataEnd + Rows("<ROW B=\"3q2+7w==\"/>"),
       ""},
      {"names that would collide", false,
       PacketScript()
           .Column("a b", 0x10004)
           .Column("a_b", 0x10004)
           .CloseLevel()
           .Row()
           .Value(Bytes<int32_t>(1))
           .Value(Bytes<int32_t>(2)),
       "<FIELD fieldname=\"a b\" attrname=\"a_b\" fieldtype=\"i4\"/><FIELD fieldname=\"a_b\" attrname=\"xF1\" "
       "fieldtype=\"i4\"/>" +
           kMetadataEnd + Rows("<ROW a_b=\"1\" xF1=\"2\"/>"),
       ""},
      {"values without a text are written as blank", false,
       PacketScript()
           .Column("BCD", 0x5000A)
           .Column("R", 0x40008)
           .Column("D", 0x60004)
           .Column("DT", 0x80008)
           .CloseLevel()
           .Row()
           .Value(special_bcd)
           .Value(Bytes(std::numeric_limits<double>::quiet_NaN()))
           .Value(Bytes<int32_t>(-5))
           .Value(Bytes(-86400000.0 * 2)),
       "<FIELD attrname=\"BCD\" fieldtype=\"fixed\"/><FIELD attrname=\"R\" fieldtype=\"r8\"/><FIELD attrname=\"D\" "
       "fieldtype=\"date\"/><FIELD attrname=\"DT\" fieldtype=\"dateTime\"/>" +
           kMetadataEnd + Rows("<ROW/>"),
       ""},
  };
  // In the case on user bytes the literal is split after \x01 because the hex escape would
  // otherwise swallow the digits 60. The ampersand of a user's own "&#60;" must come out escaped,
  // while the wide text turns a surrogate pair into a single reference, 128512 for U+1F600.
  for (const DocumentCase& c : cases) {
    for (uint32_t format : {5u, 13u}) {
      // The code page 1251 applies to both formats. It is what lets format 13 turn the single byte
      // D6 of a code-page name into the UTF-8 pair D0 A6, while format 5 passes the byte through.
      const auto result = WriteScript(c.script, PacketOptions{format, c.names_utf8, 1251});
      // A refused call ends the whole test here, since the packet of a broken script would only
      // give a misleading text difference. The message names the case and the call that failed.
      ASSERT_EQ(result.code, 0u) << c.name << " call " << result.failed_call;
      const std::string& body = format == 13 && !c.body_utf8.empty() ? c.body_utf8 : c.body;
      EXPECT_EQ(std::string(result.packet.begin(), result.packet.end()), Document(format, body))
          << c.name << ", format " << format;
    }
  }
}

// Zeroing the descriptor first matters: strncpy copies at most size minus one characters, so the
// last byte of szName stays zero and even a name that is cut off remains terminated.
PacketColumnDesc Column(const char* name, uint32_t type_word) {
  PacketColumnDesc c{};
  std::strncpy(c.szName, name, sizeof c.szName - 1);
  c.iType = type_word;
  return c;
}

// Ends the packet and returns its bytes as a string. The array belongs to the caller after
// FinishPacket, so the bytes are copied while it is locked, and it is unlocked before it is
// destroyed. A missing array gives an empty string. The check is an EXPECT because ASSERT macros
// cannot be used in a function that returns a value.
std::string Finish(IDSWriter* w) {
  SAFEARRAY* array = nullptr;
  EXPECT_EQ(w->FinishPacket(&array), 0u);
  if (array == nullptr) return {};
  const uint32_t n = PacketArrayLength(array);
  uint8_t* data = LockPacketArray(array);
  std::string out(reinterpret_cast<char*>(data), n);
  UnlockPacketArray(array);
  SafeArrayDestroy(array);
  return out;
}

// Drives one writer by hand through the order of calls that WriteScript otherwise hides: format,
// BeginPacket, column descriptors, parameters, values, FinishPacket, and then a second round that
// starts at the rows.
TEST(XmlWriter, CallsThroughTheInterface) {
  ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
  // A new writer reports format 0 until a format is set.
  EXPECT_EQ(w->ReadPacketFormat(), 0u);
  ASSERT_EQ(w->SetPacketFormat(13), 0u);
  EXPECT_EQ(w->ReadPacketFormat(), 13u);
  // The 3 matches the number of descriptors put below, with the nested column C counted as well.
  ASSERT_EQ(w->BeginPacket(0, 3), 0u);
  uint32_t size = 0;
  ASSERT_EQ(w->ReadPacketSize(&size), 0u);
  EXPECT_EQ(size, kDeclarationUtf8.size());  // room for the declaration and two blanks
  // C directly follows the nested column N and is therefore its child: the expected metadata shows
  // it inside the FIELDS of N, not beside it.
  const PacketColumnDesc columns[] = {Column("ID", 0x10004), Column("N", 0x50E0001), Column("C", 0x10001)};
  for (const auto& c : columns) ASSERT_EQ(w->PutColumnDesc(&c), 0u);
  // A null name without data adds no parameter, so the PARAMS elements stay empty and the values
  // can follow.
  ASSERT_EQ(w->PutOptParam(1, nullptr, 0, 0, nullptr), 0u);
  const uint8_t status = 0;
  // As a row count, -1 says that the number of nested rows is not known in advance. The nested
  // level then stays open until CloseNestedRows is called.
  const int32_t id = 1, unknown = -1;
  const int8_t one = 1, two = 2;
  ASSERT_EQ(w->PutValue(0, 1, &status), 0u);
  ASSERT_EQ(w->PutValue(0, 4, &id), 0u);
  ASSERT_EQ(w->PutValue(0, 4, &unknown), 0u);
  // Each nested row brings its own status byte before the value of C, just as the outer row did.
  // Status 0 leaves no RowState attribute.
  for (const int8_t* v : {&one, &two}) {
    ASSERT_EQ(w->PutValue(0, 1, &status), 0u);
    ASSERT_EQ(w->PutValue(0, 1, v), 0u);
  }
  // Ends the open-ended nested rows, so N can be closed behind its second row.
  ASSERT_EQ(w->CloseNestedRows(), 0u);
  // No nested level is open any more, so a second close must be refused, and the refusal must not
  // disturb the document checked next.
  EXPECT_EQ(w->CloseNestedRows(), static_cast<uint32_t>(kNotApplicable));
  EXPECT_EQ(Finish(w.operator->()),
            kDeclarationUtf8 +
                "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD "
                "attrname=\"N\" fieldtype=\"nested\"><FIELDS><FIELD attrname=\"C\" fieldtype=\"i1\"/></FIELDS>"
                "<PARAMS/></FIELD></FIELDS><PARAMS/></METADATA><ROWDATA><ROW ID=\"1\"><N><ROWN C=\"1\"/><ROWN "
                "C=\"2\"/></N></ROW></ROWDATA></DATAPACKET>");
  // More rows with the same columns: a document of rows only.
  ASSERT_EQ(w->RestartRows(), 0u);
  // A known count of zero needs no CloseNestedRows: N is written as an empty element and the row
  // is complete.
  const int32_t zero = 0;
  ASSERT_EQ(w->PutValue(0, 1, &status), 0u);
  ASSERT_EQ(w->PutValue(0, 4, &id), 0u);
  ASSERT_EQ(w->PutValue(0, 4, &zero), 0u);
  // The format and the columns carry over from the first packet, although neither is set again. ID
  // and N are still known as attribute and element names, while METADATA is missing from the
  // document.
  EXPECT_EQ(Finish(w.operator->()), kDeclarationUtf8 +
                                        "<DATAPACKET Version=\"2.0\"><ROWDATA><ROW ID=\"1\"><N></N></ROW></ROWDATA>"
                                        "</DATAPACKET>");
}

TEST(XmlWriter, WhatXmlCannotCarryIsRefused) {
  struct Case {
    uint32_t type_word;
    uint32_t code;
  };
  // The refused types have one of two codes: kFieldTypeNotXml for a type that has no XML form, and
  // kInvalidFieldType for a contradictory type word. The last entry is the control that must be
  // accepted, so a writer that refuses everything fails too.
  const Case columns[] = {
      {0x4000A, kFieldTypeNotXml},  // r10
      {0x20008, kFieldTypeNotXml},  // ui8
      {0x10C0001, kFieldTypeNotXml},
      {0x30D0001, kFieldTypeNotXml},
      {0x10F0000, kFieldTypeNotXml},
      {0x100004, kFieldTypeNotXml},
      {0x140004, kFieldTypeNotXml},
      {0x0004, kFieldTypeNotXml},
      {0xC10004, kInvalidFieldType},  // varying and array together
      {0x10004, kOk},
  };
  for (const Case& c : columns) {
    for (uint32_t format : {5u, 13u}) {
      // A fresh writer for each pair of type and format keeps an earlier refusal from influencing
      // the next result.
      ComPtr<DSDATAPACKET> w = MakeObject<DSDATAPACKET>();
      ASSERT_EQ(w->SetPacketFormat(format), 0u);
      ASSERT_EQ(w->BeginPacket(0, 2), 0u);
      const auto column = Column("C", c.type_word);
      EXPECT_EQ(w->PutColumnDesc(&column), c.code) << std::hex << c.type_word;
      const int32_t one = 1;
      // The same type word is tried as a parameter on the same writer, also after its column was
      // refused. Columns and parameters must agree on what XML can carry, so both checks expect
      // the same code.
      EXPECT_EQ(w->PutOptParam(1, "P", c.type_word, 4, &one), c.code) << std::hex << c.type_word;
    }
  }
  // Values that were not fetched.
  const auto blobs = WriteScript(PacketScript().Column("B", 0x4B0004).CloseLevel().Row().UnfetchedBlob(),
                                 PacketOptions{5, false, 1251});
  // The column itself is fine, as blobs have an XML type; it is the placeholder for a value still
  // to be fetched that stops the script with this code.
  EXPECT_EQ(blobs.code, static_cast<uint32_t>(kDelayedFetchNotXml));
  // The count has just its top bit set, which marks nested rows that were not fetched. Contrast
  // this with the -1 above, which announces rows of unknown number that do follow.
  const auto nested = WriteScript(PacketScript()
                                      .Column("N", 0x50E0001)
                                      .Column("C", 0x10004)
                                      .CloseLevel()
                                      .CloseLevel()
                                      .Row()
                                      .NestedCount(static_cast<int32_t>(0x80000000u), 0),
                                  PacketOptions{13, false, 1251});
  EXPECT_EQ(nested.code, static_cast<uint32_t>(kDelayedFetchNotXml));
}

// The formats 4 and 12 differ from the XML formats 5 and 13 only in the lowest bit: 5 is 4 plus 1,
// and 13 is 12 plus 1. Without that bit the other bits must not change the packet.
TEST(XmlWriter, FormatsWithoutAnXmlBitWriteBinaryPackets) {
  const PacketScript script = PacketScript().Column("A", 0x10004).CloseLevel().Row().Value(Bytes<int32_t>(5));
  // The packet written with the default options is the reference for the three formats.
  const auto binary = WriteScript(script);
  for (uint32_t format : {4u, 8u, 12u}) {
    const auto result = WriteScript(script, PacketOptions{format, false, 1251});
    EXPECT_EQ(result.packet, binary.packet) << format;
  }
}

}  // namespace
}  // namespace tabulon::engine
