// The XML packet reader on hand-written documents: encodings (code page
// without a declaration, UTF-8 with and without a byte-order mark), rows
// in attribute and element form, names, parameters and type names, nested
// rows, and malformed or hostile documents, which give 16389.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/packets/packet_array.h"
#include "engine/packets/packet_reader.h"
#include "engine/packets/packet_writer.h"
#include "tabulon/engine/result_codes.h"
#include "tabulon/engine/type_words.h"
#include "tests/support/engine/engine_objects.h"
#include "tests/support/packets/packet_script.h"

namespace tabulon::engine {
namespace {

using testing::Bytes;
using testing::HeldArray;
using testing::PacketOptions;
using testing::PacketScript;
using testing::Prefixed;
using testing::ReadPacket;
using testing::Text;
using testing::Utf16;

// Feeds XML text to the packet reader and checks the calls, values and codes that come back.
// Document wraps fields, rows and parameters into a whole packet; ReadPacket turns it into a
// script that is compared with an expected one. Later tests use DSEXTRACT directly: open a packet,
// read its metadata to the end with ReadMetadata, then take values one at a time until kAtEnd,
// where a row is a status byte followed by its fields in column order. They also follow the lock
// on the packet array and the column tables that OpenAtRows takes over from the packet opened
// before.
const std::string kCyrillicUtf8 = "\xD0\xA6\xD0\xB5\xD0\xBD\xD0\xB0";  // the word for "price"
const std::string kCyrillicCp = "\xD6\xE5\xED\xE0";                    // the same in windows-1251

// The rows are passed before the parameters although the document has them after, so that most
// callers can leave the parameters out. The pieces go in unescaped, which lets a case break the
// structure, for instance by closing ROWDATA itself.
std::string Document(const std::string& fields, const std::string& rows, const std::string& params = "<PARAMS/>") {
  return "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields + "</FIELDS>" + params + "</METADATA><ROWDATA>" +
         rows + "</ROWDATA></DATAPACKET>";
}

// One document and the calls it must produce. names_utf8 is handed to the reader as an option and
// affects how names come back, not the text of string fields.
struct DocumentCase {
  const char* name;
  bool names_utf8;
  std::string document;
  PacketScript expected;
};

// An ordinary field missing from a row is read as unchanged, a missing nested field as blank.
// Values come out in column order, not in document order: with Z="9" in the start tag and L nested
// before it, the child rows are delivered first and 9 after them. A RowState of 8 becomes the row
// status, while a missing one or the text x gives the default.
TEST(XmlReader, Documents) {
  // S is delivered as code-page text and W as UTF-16, so the same characters in both fields show
  // both conversions.
  const std::string text_fields =
      "<FIELD attrname=\"S\" fieldtype=\"string\"/><FIELD attrname=\"W\" fieldtype=\"string.uni\"/>";
  // A function and not a shared script, because the calls chained onto it add to the script they
  // are made on.
  auto texts = [] { return PacketScript().Column("S", 0x490001).Column("W", 0x4A0001).CloseLevel(); };
  // The price word arrives in UTF-8 as 8 bytes and leaves as 4 bytes in S and four UTF-16 units in
  // W. A declaration of UTF-8 is not believed blindly: the lone byte 0xC0 is not valid UTF-8, so
  // that document is read as windows-1251, where it is U+0410. A character that the code page
  // lacks, such as U+1F600, becomes a question mark in S but a surrogate pair in W. Numeric
  // references are resolved in names as well as in values.
  const DocumentCase cases[] = {
      {"UTF-8 with a byte-order mark and no declaration", false,
       "\xEF\xBB\xBF" + Document(text_fields, "<ROW S=\"" + kCyrillicUtf8 + "\" W=\"" + kCyrillicUtf8 + "\"/>"),
       texts().Row().Value(Text(kCyrillicCp)).Value(Utf16(u"\u0426\u0435\u043D\u0430"))},
      {"UTF-8 declared, without a byte-order mark", false,
       "<?xml version=\"1.0\" encoding='utf-8' standalone=\"yes\"?>  " +
           Document(text_fields, "<ROW S=\"" + kCyrillicUtf8 + "\" W=\"" + kCyrillicUtf8 + "\"/>"),
       texts().Row().Value(Text(kCyrillicCp)).Value(Utf16(u"\u0426\u0435\u043D\u0430"))},
      {"declared UTF-8 but holding 0xC0: code-page text", false,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Document(text_fields, "<ROW S=\"\xC0\" W=\"\xC0\"/>"),
       texts().Row().Value(Text("\xC0")).Value(Utf16(u"\u0410"))},
      {"windows-1251 without a declaration", false,
       Document("<FIELD attrname=\"" + kCyrillicCp +
                    "\" fieldtype=\"string\"/><FIELD attrname=\"W\" "
                    "fieldtype=\"string.uni\"/>",
                "<ROW " + kCyrillicCp + "=\"" + kCyrillicCp + "\" W=\"" + kCyrillicCp + "\"/>"),
       PacketScript()
           .Column(kCyrillicCp, 0x490001)
           .Column("W", 0x4A0001)
           .CloseLevel()
           .Row()
           .Value(Text(kCyrillicCp))
           .Value(Utf16(u"\u0426\u0435\u043D\u0430"))},
      {"windows-1251 names read as UTF-8 names", true,
       Document("<FIELD attrname=\"" + kCyrillicCp + "\" fieldtype=\"string\"/>",
                "<ROW " + kCyrillicCp + "=\"" + kCyrillicCp + "\"/>"),
       PacketScript().Column(kCyrillicUtf8, 0x490001).CloseLevel().Row().Value(Text(kCyrillicCp))},
      {"references in UTF-8 names", true,
       Document("<FIELD fieldname=\"&#1062;&#x435;&#1085;&#1072;\" attrname=\"xF0\" fieldtype=\"i4\"/>",
                "<ROW xF0=\"7\"/>"),
       PacketScript().Column(kCyrillicUtf8, 0x10004).CloseLevel().Row().Value(Bytes<int32_t>(7))},
      {"references, hexadecimal ones too", false,
       Document(text_fields, "<ROW S=\"&#x41;&#X42;&#67;&amp;\" W=\"&#x1F600;&#128512;\"/>"),
       texts().Row().Value(Text("ABC&")).Value(Utf16(u"\U0001F600\U0001F600"))},
      {"4-byte UTF-8 sequences", false,
       "\xEF\xBB\xBF" + Document(text_fields, "<ROW S=\"\xF0\x9F\x98\x80\" W=\"\xF0\x9F\x98\x80\"/>"),
       texts().Row().Value(Text("?")).Value(Utf16(u"\U0001F600"))},
      {"4-byte UTF-8 sequences in a document declared UTF-8", false,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
           Document(text_fields, "<ROW S=\"\xD0\xA6\" W=\"\xF0\x9F\x98\x80\"/>"),
       texts().Row().Value(Text("\xD6")).Value(Utf16(u"\U0001F600"))},
      {"rows in attribute and in element form", false,
       Document("<FIELD attrname=\"A\" fieldtype=\"i4\"/><FIELD tagname=\"B\" fieldtype=\"string\"/><FIELD "
                "tagname=\"C\" fieldtype=\"i4\"/>",
                "<ROW A=\"1\"><B>x y</B><C>3</C></ROW><ROW A=\"2\"><C>4</C></ROW><ROW A=\"5\"/>"),
       PacketScript()
           .Column("A", 0x10004)
           .Column("B", 0x490001)
           .Column("C", 0x10004)
           .CloseLevel()
           .Row()
           .Value(Bytes<int32_t>(1))
           .Value(Text("x y"))
           .Value(Bytes<int32_t>(3))
           .Row()
           .Value(Bytes<int32_t>(2))
           .Unchanged()
           .Value(Bytes<int32_t>(4))
           .Row()
           .Value(Bytes<int32_t>(5))
           .Unchanged()
           .Unchanged()},
      {"fieldname with attrname", false,
       Document("<FIELD fieldname=\"Unit price\" attrname=\"Unit_price\" fieldtype=\"i4\"/>",
                "<ROW Unit_price=\"5\"/>"),
       PacketScript().Column("Unit price", 0x10004).CloseLevel().Row().Value(Bytes<int32_t>(5))},
      {"rows without RowState or an attribute", false,
       Document("<FIELD attrname=\"A\" fieldtype=\"i4\"/>", "<ROW A=\"1\"/><ROW RowState=\"8\"/><ROW RowState=\"x\"/>"),
       PacketScript()
           .Column("A", 0x10004)
           .CloseLevel()
           .Row()
           .Value(Bytes<int32_t>(1))
           .Row(8)
           .Unchanged()
           .Row()
           .Unchanged()},
      {"a quote followed by a letter stays in the value", false, Document(text_fields, "<ROW S=\"a\"b\" W=\"c\"/>"),
       texts().Row().Value(Text("a\"b")).Value(Utf16(u"c"))},
      {"attributes known by name and others are parameters", false,
       Document("<FIELD attrname=\"S\" fieldtype=\"string\" readonly=\"TRUE\" hidden=\"false\" WIDTH=\"20\" "
                "SUBTYPE=\"Text\" other=\"x\"/>",
                "", "<PARAMS LCID=\"1049\" PRIMARY_KEY=\"1 2\" MD_FIELDLINKS=\"3 -1\"/>"),
       PacketScript()
           .Column("S", 0x490001, 0x02)
           .ColumnParam("WIDTH", 0x20002, Bytes<uint16_t>(20))
           .ColumnParam("SUBTYPE", 0x490001, Prefixed("Text", 1))
           .ColumnParam("other", 0x490001, Prefixed("x", 1))
           .DatasetParam("LCID", 0x10002, Bytes<int16_t>(1049))
           .DatasetParam("PRIMARY_KEY", 0x820004, {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0})
           .DatasetParam("MD_FIELDLINKS", 0x810004, {2, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})
           .CloseLevel()},
      {"PARAM elements; without Type a string", false,
       Document("<FIELD attrname=\"A\" fieldtype=\"i4\"/>", "",
                "<PARAMS><PARAM Name=\"P\" Value=\"v\"/><PARAM Name=\"R\" Value=\"1\" Type=\"i2\" "
                "Roundtrip=\"True\"/></PARAMS>"),
       PacketScript()
           .Column("A", 0x10004)
           .DatasetParam("P", 0x490001, Prefixed("v", 1))
           .DatasetParam("R", 0x80010002u, Bytes<int16_t>(1))
           .CloseLevel()},
      {"PARAM without Type and names in UTF-8: a UTF-16 string", true,
       Document("<FIELD attrname=\"A\" fieldtype=\"i4\"/>", "", "<PARAMS><PARAM Name=\"P\" Value=\"v\"/></PARAMS>"),
       PacketScript()
           .Column("A", 0x10004)
           .DatasetParam("P", 0x4A0001, Prefixed(std::string("v\0", 2), 1))
           .CloseLevel()},
      {"an empty PARAMS gives no dataset parameters", false,
       Document("<FIELD attrname=\"A\" fieldtype=\"i4\"/>", "", "<PARAMS></PARAMS>"),
       PacketScript().Column("A", 0x10004).CloseLevel()},
      {"type names by their first letters", false,
       Document("<FIELD attrname=\"A\" fieldtype=\"i4x\"/><FIELD attrname=\"B\" fieldtype=\"int\"/><FIELD "
                "attrname=\"C\" fieldtype=\"UI\"/><FIELD attrname=\"D\" fieldtype=\"float\"/><FIELD attrname=\"E\" "
                "fieldtype=\"FixedFMT\"/><FIELD attrname=\"F\" fieldtype=\"BOOLEAN\"/><FIELD attrname=\"G\" "
                "fieldtype=\"r10\"/>",
                ""),
       PacketScript()
           .Column("A", 0x10004)
           .Column("B", 0x10004)
           .Column("C", 0x20004)
           .Column("D", 0x50020)
           .Column("E", 0x120020)
           .Column("F", 0x30002)
           .Column("G", 0x4000A)
           .CloseLevel()},
      {"nested rows, and a field after them in the start tag", false,
       Document("<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"L\" fieldtype=\"nested\"><FIELDS><FIELD "
                "attrname=\"X\" fieldtype=\"i4\"/></FIELDS><PARAMS/></FIELD><FIELD attrname=\"Z\" fieldtype=\"i4\"/>",
                "<ROW ID=\"1\" Z=\"9\"><L><ROWL X=\"1\"/><ROWL RowState=\"4\" X=\"2\"/></L></ROW><ROW ID=\"2\"><L>"
                "</L></ROW><ROW ID=\"3\"/>"),
       PacketScript()
           .Column("ID", 0x10004)
           .Column("L", 0x50E0001)
           .Column("X", 0x10004)
           .CloseLevel()
           .Column("Z", 0x10004)
           .CloseLevel()
           .Row()
           .Value(Bytes<int32_t>(1))
           .NestedCount(2, 2)
           .Row()
           .Value(Bytes<int32_t>(1))
           .Row(4)
           .Value(Bytes<int32_t>(2))
           .Value(Bytes<int32_t>(9))
           .Row()
           .Value(Bytes<int32_t>(2))
           .NestedCount(0, 0)
           .Unchanged()
           .Row()
           .Value(Bytes<int32_t>(3))
           .Blank()
           .Unchanged()},
      {"a field after nested rows as a child element", false,
       Document("<FIELD attrname=\"L\" fieldtype=\"nested\"><FIELDS><FIELD attrname=\"X\" fieldtype=\"i4\"/>"
                "</FIELDS><PARAMS/></FIELD><FIELD attrname=\"Z\" fieldtype=\"i4\"/>",
                "<ROW><L><ROWL X=\"1\"/></L><Z>9</Z></ROW><ROW Z=\"8\"><L><ROWL X=\"2\"/></L></ROW>"),
       PacketScript()
           .Column("L", 0x50E0001)
           .Column("X", 0x10004)
           .CloseLevel()
           .Column("Z", 0x10004)
           .CloseLevel()
           .Row()
           .NestedCount(1, 1)
           .Row()
           .Value(Bytes<int32_t>(1))
           .Value(Bytes<int32_t>(9))
           .Row()
           .NestedCount(1, 1)
           .Row()
           .Value(Bytes<int32_t>(2))
           .Value(Bytes<int32_t>(8))},
  };
  for (const DocumentCase& c : cases) {
    // Code page 1251 is passed explicitly, so the results do not hang on the system's own code
    // page.
    const auto read = ReadPacket(Text(c.document), PacketOptions{0, c.names_utf8, 1251});
    EXPECT_EQ(read.code, 0u) << c.name;
    std::string difference;
    // The difference string is filled by SameCalls and names the first thing to look at; EXPECT
    // lets the remaining documents run after a failure.
    EXPECT_TRUE(testing::SameCalls(c.expected, read.script, &difference)) << c.name << ": " << difference;
  }
}

// Broken structure gives kPacketMismatch, while a sound document with an unusable field type or a
// number too large gives a code of its own. Each document must end in a returned code, however
// deep or long it is.
TEST(XmlReader, MalformedAndHostileDocuments) {
  const std::string field = "<FIELD attrname=\"A\" fieldtype=\"i4\"/>";
  std::string deep_fields;
  // Neither this string nor the one of 100 elements closes what it opens; the first nests columns
  // through the metadata, the second plain elements before any metadata is found.
  for (int i = 0; i < 40; ++i) deep_fields += "<FIELD attrname=\"N\" fieldtype=\"nested\"><FIELDS>";
  std::string deep = "<DATAPACKET>";
  for (int i = 0; i < 100; ++i) deep += "<a>";
  std::string many_attributes = "<ROW";
  // (1 << 17) + 1 is 131073 attributes in one start tag. The case holds as long as the reader's
  // limit for an element is below that.
  for (int i = 0; i < (1 << 17) + 1; ++i) many_attributes += " a=\"1\"";
  many_attributes += "/>";
  struct Case {
    const char* name;
    std::string document;
    uint32_t code;
  };
  // Comments and processing instructions are passed over before the packet and among the rows,
  // which is the one case here with code 0. The quoting cases differ in kind: a missing closing
  // quote runs on to the end of the document, and single quotes are refused for a row value
  // although the declaration may use them. The case with X closes ROWDATA early and opens it
  // again, so that an element stands between the two.
  const Case cases[] = {
      {"a text file", "hello world\n", kPacketMismatch},
      {"only blanks", " \r\n\t ", kPacketMismatch},
      {"a lone <", "<", kPacketMismatch},
      {"an unknown first element", "<ROOT/>", kPacketMismatch},
      {"METADATA without FIELDS", "<DATAPACKET><METADATA><PARAMS/></METADATA></DATAPACKET>", kPacketMismatch},
      {"a packet cut short", "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>", kPacketMismatch},
      {"an unterminated declaration", "<?xml version=\"1.0\"", kPacketMismatch},
      {"an unterminated comment", "<!-- " + Document(field, ""), kPacketMismatch},
      {"a comment is passed over", "<!-- c --><?pi x?>" + Document(field, "<ROW A=\"1\"/><!-- d -->"), 0},
      {"a FIELD without a name", Document("<FIELD fieldtype=\"i4\"/>", ""), kPacketMismatch},
      {"a FIELD without a type", Document("<FIELD attrname=\"A\"/>", ""), kInvalidFieldType},
      {"a FIELD of an unknown type", Document("<FIELD attrname=\"A\" fieldtype=\"money\"/>", ""), kInvalidFieldType},
      {"a PARAM without Value", Document(field, "", "<PARAMS><PARAM Name=\"P\"/></PARAMS>"), kPacketMismatch},
      {"a mismatched end tag", Document(field, "<ROW A=\"1\"></ROWX>"), kPacketMismatch},
      {"a value without its closing quote", Document(field, "<ROW A=\"1/>"), kPacketMismatch},
      {"a value in single quotes", Document(field, "<ROW A='1'/>"), kPacketMismatch},
      {"a row not named ROW", Document(field, "<LINE A=\"1\"/>"), kPacketMismatch},
      {"an unknown element in a row", Document(field, "<ROW A=\"1\"><Q/></ROW>"), kPacketMismatch},
      {"text among the rows", Document(field, "<ROW A=\"1\"/>text"), kPacketMismatch},
      {"rows that never end",
       "<DATAPACKET><METADATA><FIELDS>" + field + "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW A=\"1\"/>",
       kPacketMismatch},
      {"no end of the packet",
       "<DATAPACKET><METADATA><FIELDS>" + field + "</FIELDS><PARAMS/></METADATA><ROWDATA></ROWDATA>", kPacketMismatch},
      {"an element after the rows", Document(field, "</ROWDATA><X/><ROWDATA>"), kPacketMismatch},
      {"nested columns 40 deep", "<DATAPACKET><METADATA><FIELDS>" + deep_fields, kPacketMismatch},
      {"elements 100 deep", deep, kPacketMismatch},
      {"more attributes than an element may hold", Document(field, many_attributes), kPacketMismatch},
      {"a BCD of 17 integer digits",
       Document("<FIELD attrname=\"B\" fieldtype=\"fixed\"/>", "<ROW B=\"12345678901234567\"/>"), kOutOfRange},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadPacket(Text(c.document)).code, c.code) << c.name;
}

// Rows whose fields and attributes are many and do not match cost a lookup
// per field, not a scan of the row per field.
TEST(XmlReader, ManyFieldsAgainstManyAttributes) {
  // With 20000 fields and about 100000 attributes, a scan of the row for every field would make
  // some 2,000,000,000 comparisons; with a lookup the test stays quick.
  std::string attribute_fields, element_fields, attributes;
  for (int i = 0; i < 20000; ++i) {
    attribute_fields += "<FIELD attrname=\"F" + std::to_string(i) + "\" fieldtype=\"i4\"/>";
    element_fields += "<FIELD tagname=\"F" + std::to_string(i) + "\" fieldtype=\"i4\"/>";
  }
  for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
  // Of all the attributes just the last one, F19999, names a field. It is also the last field, so
  // its value 5 must be the final call of the script.
  const auto by_attribute = ReadPacket(Text(Document(attribute_fields, "<ROW" + attributes + " F19999=\"5\"/>")));
  EXPECT_EQ(by_attribute.code, 0u);
  ASSERT_FALSE(by_attribute.script.calls.empty());
  EXPECT_EQ(by_attribute.script.calls.back().bytes, Bytes<int32_t>(5));
  // Element form: the same child element is looked at for every field.
  const auto by_element = ReadPacket(Text(Document(element_fields, "<ROW><X" + attributes + "/></ROW>")));
  // X matches none of the fields, so the row ends in a refusal, but not before the fields have
  // been looked up against it.
  EXPECT_EQ(by_element.code, static_cast<uint32_t>(kPacketMismatch));
}

// Reads all metadata, adding the columns of every level to one list in the order they come. It
// returns void so that ASSERT can be used; a failure there leaves this helper, not the test that
// called it.
void ReadMetadata(DSEXTRACT* r, std::vector<PacketColumnDesc>* columns) {
  PacketColumnDesc column;
  char name[256];
  uint8_t value[64];
  uint32_t type = 0, length = sizeof value;
  // A failing NextColumnDesc may just mean that a level has run out of columns, so the loop goes
  // on to the parameters and relies on metadata_done to stop. The bound of 100 rounds ends it if
  // the reader makes no progress.
  for (int round = 0; round < 100 && !r->metadata_done(); ++round) {
    if (r->NextColumnDesc(&column) == 0) columns->push_back(column);
    // The length goes in as the room in the buffer and comes back as the size of the value, so it
    // has to be set again before each call.
    length = sizeof value;
    while (r->NextParam(name, &type, &length, value) == 0) length = sizeof value;
  }
  ASSERT_TRUE(r->metadata_done());
}

TEST(XmlReader, ValuesThroughTheInterface) {
  // The array is declared before the reader and so outlives it, as the reader may hold it locked.
  // The nested field has no PARAMS element, which is accepted.
  HeldArray packet(
      Document("<FIELD attrname=\"S\" fieldtype=\"string\"/><FIELD tagname=\"N\" fieldtype=\"nested\"><FIELDS>"
               "<FIELD attrname=\"X\" fieldtype=\"i4\"/></FIELDS></FIELD>",
               "<ROW S=\"hello\"><N><ROWN X=\"1\"/></N></ROW>"));
  ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
  ASSERT_EQ(r->OpenPacket(packet.array), 0u);
  // 128 is the format of an XML packet; a binary one reports 0.
  EXPECT_EQ(r->ReadPacketFormat(), 128u);
  std::vector<PacketColumnDesc> columns;
  ReadMetadata(r.Get(), &columns);
  // S, N and the child column X, since ReadMetadata collects nested columns into the same list.
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].iAttr, kAttrXmlAttribute);  // named by attrname
  EXPECT_EQ(columns[1].iAttr, 0);                  // named by tagname
  EXPECT_EQ(columns[1].iType, 0x50E0001u);         // its width counts the column below it
  uint8_t buffer[16];
  uint32_t length = 1, kind = 9;
  // The first value of a row is its status, for which a length of 1 is enough.
  ASSERT_EQ(r->NextValue(&length, buffer, &kind), 0u);
  uint32_t size = 0;
  ASSERT_EQ(r->PeekValueSize(&size), 0u);
  EXPECT_EQ(size, 6u);  // the text and a NUL
  // Three bytes are too few for the six. The call reports the size needed and does not consume the
  // value, so the same text comes with the next call.
  length = 3;
  EXPECT_EQ(r->NextValue(&length, buffer, &kind), static_cast<uint32_t>(kInvalidParameter));
  EXPECT_EQ(length, 6u);
  length = sizeof buffer;
  ASSERT_EQ(r->NextValue(&length, buffer, &kind), 0u);
  // The count of 6 makes the expected string include the NUL that ends the literal.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), std::string("hello", 6));
  length = sizeof buffer;
  ASSERT_EQ(r->NextValue(&length, buffer, &kind), 0u);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(LoadU32(buffer), 0x7FFFFFFFu);  // rows until the element ends
  // Once the count of the nested field has been read, the values that follow belong to the child
  // level, beginning with the status of its first row.
  EXPECT_EQ(r->current_level(), 1u);
  length = sizeof buffer;
  ASSERT_EQ(r->NextValue(&length, buffer, &kind), 0u);  // the child row's status
  length = sizeof buffer;
  // The one field of the child row, X="1", delivered as a 4-byte integer.
  ASSERT_EQ(r->NextValue(&length, buffer, &kind), 0u);
  EXPECT_EQ(LoadU32(buffer), 1u);
  EXPECT_EQ(packet.array->cLocks, 0u);  // the last row read lets the packet go
  EXPECT_EQ(r->NextValue(&length, buffer, &kind), static_cast<uint32_t>(kAtEnd));
}

TEST(XmlReader, OpenAtRowsReadsTheRowsOfAnotherDocument) {
  const std::string field = "<FIELD attrname=\"A\" fieldtype=\"i4\"/>";
  // The first document supplies the column table and has no rows; the second has rows but no
  // metadata.
  HeldArray first(Document(field, ""));
  HeldArray rows(
      "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><ROWDATA><ROW A=\"7\"/><ROW A=\"8\"/></ROWDATA>"
      "</DATAPACKET>");
  HeldArray with_metadata(Document(field, "<ROW A=\"9\"/>"));
  ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
  ASSERT_EQ(r->OpenPacket(first.array), 0u);
  std::vector<PacketColumnDesc> columns;
  ReadMetadata(r.Get(), &columns);
  // The same reader is used twice without reading metadata again. The second round opens a
  // document with metadata of its own, and OpenAtRows still starts at its row holding 9.
  for (auto [array, expected] : {std::pair{rows.array, std::vector<int32_t>{7, 8}}, {with_metadata.array, {9}}}) {
    ASSERT_EQ(r->OpenAtRows(array), 0u);
    std::vector<int32_t> values;
    while (true) {
      uint8_t buffer[8];
      uint32_t length = sizeof buffer, kind = 0;
      const uint32_t rc = r->NextValue(&length, buffer, &kind);
      if (rc == kAtEnd) break;
      ASSERT_EQ(rc, 0u);
      // The row status has length 1 and an i4 field length 4, so the length alone separates the
      // two.
      if (length == 4) values.push_back(static_cast<int32_t>(LoadU32(buffer)));
    }
    EXPECT_EQ(values, expected);
  }
  // The tables of an XML packet cannot read the rows of a binary one.
  const auto binary =
      testing::WriteScript(PacketScript().Column("A", 0x10004).CloseLevel().Row().Value(Bytes<int32_t>(1)));
  HeldArray binary_rows(std::string(binary.packet.begin(), binary.packet.end()));
  EXPECT_EQ(r->OpenAtRows(binary_rows.array), static_cast<uint32_t>(kNotApplicable));
  // This document breaks off inside the ROWDATA tag, so there is no row to start at, and it gets
  // the same code as rows of the wrong form.
  HeldArray broken("<DATAPACKET><ROWDATA");
  EXPECT_EQ(r->OpenAtRows(broken.array), static_cast<uint32_t>(kNotApplicable));
}

// The packet opened first decides the form of the rows opened after it:
// rows come only with tables of their own form, and a failed open leaves
// no tables of its form behind.
TEST(XmlReader, OpenAtRowsKeepsTheFormOfTheTables) {
  const std::string field = "<FIELD attrname=\"A\" fieldtype=\"i4\"/>";
  const auto written =
      testing::WriteScript(PacketScript().Column("A", 0x10004).CloseLevel().Row().Value(Bytes<int32_t>(1)));
  // The binary packet holds a single row with the value 1, and a string can carry it because its
  // length is explicit and zero bytes are kept.
  const std::string binary(written.packet.begin(), written.packet.end());
  const std::string xml_rows = "<DATAPACKET Version=\"2.0\"><ROWDATA><ROW A=\"7\"/></ROWDATA></DATAPACKET>";
  struct Case {
    const char* name;
    std::string first;  // opened, and its metadata read when it opens; empty: none
    std::string rows;   // then opened at its rows
    uint32_t code;
    uint32_t format;              // ReadPacketFormat afterwards
    std::vector<int32_t> values;  // the 4-byte values read
    uint32_t end;                 // the code that ends the values
    uint32_t locks;               // of the rows' array after them
  };
  // After a refused OpenAtRows no values are left, not even those of the packet opened first: the
  // binary one has a row holding 1, yet the list stays empty and kAtEnd comes at once. If the
  // first open failed too, there is nothing to end, and the code is kNotApplicable. XML rows
  // without tables are accepted but have no columns, so each gives just its status.
  const Case cases[] = {
      {"binary tables, binary rows", binary, binary, kOk, 0, {1}, kAtEnd, 0},
      {"XML tables, XML rows", Document(field, ""), xml_rows, kOk, 128, {7}, kAtEnd, 0},
      {"binary tables, XML rows", binary, xml_rows, kNotApplicable, 0, {}, kAtEnd, 0},
      {"XML tables, binary rows", Document(field, ""), binary, kNotApplicable, 128, {}, kAtEnd, 0},
      // Binary rows need the tables of a binary packet read before.
      {"a failed XML open, binary rows", "<DATAPACKET><ROWDATA", binary, kNotApplicable, 0, {}, kNotApplicable, 0},
      {"XML rows with no tables yet: rows of no values", "", xml_rows, kOk, 128, {}, kAtEnd, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both arrays are declared before the reader, so the reader is destroyed first and cannot
    // outlive an array it still uses. The optional stays empty in the case without a first packet.
    std::optional<HeldArray> first;
    if (!c.first.empty()) first.emplace(c.first);
    HeldArray rows(c.rows);
    ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
    // When the first open fails, as with the broken document, the metadata is skipped, since there
    // is none to bring to its end.
    if (first && r->OpenPacket(first->array) == kOk) {
      std::vector<PacketColumnDesc> columns;
      ReadMetadata(r.Get(), &columns);
    }
    EXPECT_EQ(r->OpenAtRows(rows.array), c.code);
    EXPECT_EQ(r->ReadPacketFormat(), c.format);
    std::vector<int32_t> values;
    uint32_t rc = kOk;
    // One row of one column takes three calls: status, value and the code that ends it. The bound
    // of 10 stops a reader that would go on returning kOk.
    for (int i = 0; i < 10; ++i) {
      uint8_t buffer[8];
      uint32_t length = sizeof buffer, kind = 0;
      rc = r->NextValue(&length, buffer, &kind);
      if (rc != kOk) break;
      if (length == 4) values.push_back(static_cast<int32_t>(LoadU32(buffer)));
    }
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(rc, c.end);
    EXPECT_EQ(rows.array->cLocks, c.locks);  // let go when refused, or after the last row
  }
}

TEST(XmlReader, ADocumentOfRowsOnlyGoesStraightToItsRows) {
  // The first row has a status and an attribute A, the second has neither.
  HeldArray rows("<DATAPACKET Version=\"2.0\"><ROWDATA><ROW RowState=\"4\" A=\"7\"/><ROW/></ROWDATA></DATAPACKET>");
  ComPtr<DSEXTRACT> r = MakeObject<DSEXTRACT>();
  ASSERT_EQ(r->OpenPacket(rows.array), 0u);
  EXPECT_FALSE(r->has_metadata());
  // With no metadata in the document the reader counts it as done from the start, so both metadata
  // calls answer kAtEnd and values can be read at once.
  EXPECT_TRUE(r->metadata_done());
  PacketColumnDesc column;
  EXPECT_EQ(r->NextColumnDesc(&column), static_cast<uint32_t>(kAtEnd));
  char name[256];
  uint32_t type = 0, length = 0;
  uint8_t buffer[8];
  EXPECT_EQ(r->NextParam(name, &type, &length, buffer), static_cast<uint32_t>(kAtEnd));
  // No columns: each row is its status.
  std::vector<uint8_t> statuses;
  uint32_t rc = kOk;
  for (int i = 0; i < 10; ++i) {
    uint32_t kind = 0;
    length = sizeof buffer;
    rc = r->NextValue(&length, buffer, &kind);
    if (rc != kOk) break;
    EXPECT_EQ(length, 1u);
    statuses.push_back(buffer[0]);
  }
  // A="7" is not delivered, as no column asks for it, and the bare row gives status 0. Reading the
  // second status also releases the lock on the array.
  EXPECT_EQ(statuses, (std::vector<uint8_t>{4, 0}));
  EXPECT_EQ(rc, static_cast<uint32_t>(kAtEnd));
  EXPECT_EQ(rows.array->cLocks, 0u);
}

}  // namespace
}  // namespace tabulon::engine
