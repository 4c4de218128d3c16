// On-disk layout of Access (.mdb) files, Jet 3 and Jet 4: every offset, size
// and magic value in one place. All integers are little-endian. A "pg_row" is
// a u32 (page << 8) | row (coding.h). What both versions share is in
// herbal::jet; what differs is in herbal::jet::jet4 and herbal::jet::jet3.
// writer/FORMAT.md describes in prose each page type the writer emits.
#ifndef HERBAL_JET_LAYOUT_H_
#define HERBAL_JET_LAYOUT_H_

#include <cstddef>
#include <cstdint>

namespace herbal::jet {

// ---- Page 0: database definition page (both versions) ----------------------
inline constexpr size_t kHeaderMagic = 0x00;          // 4 bytes: 00 01 00 00
inline constexpr size_t kHeaderFormatName = 0x04;     // 16 bytes "Standard Jet DB\0"
inline constexpr size_t kHeaderVersion = 0x14;        // u32: 0 Jet3, 1 Jet4, 2..6 ACE
inline constexpr size_t kHeaderMaskedStart = 0x18;    // start of the RC4-masked block
inline constexpr size_t kHeaderMaskedSize = 128;      // block 0x18..0x97
inline constexpr size_t kHeaderUnknown18 = 0x18;      // 24 bytes, Access's constant
inline constexpr size_t kHeaderJet3SortOrder = 0x3A;  // u16 LCID (Jet 3 only), masked
inline constexpr size_t kHeaderCodePage = 0x3C;       // u16, masked
inline constexpr size_t kHeaderDbKey = 0x3E;          // u32, masked; 0 = pages not encrypted
inline constexpr size_t kHeaderPassword = 0x42;       // 40 bytes (Jet 3: 20), masked
inline constexpr size_t kHeaderPasswordSize = 40;     // 20 UTF-16 code units
inline constexpr size_t kHeaderJet3PasswordSize = 20;
inline constexpr size_t kHeaderSortOrder = 0x6E;     // u16 LCID + u16 sort version, masked
inline constexpr size_t kHeaderCreationDate = 0x72;  // f64 OLE date, masked
inline constexpr size_t kHeaderTrailer = 0x98;       // 8 bytes after the block, constant
inline constexpr size_t kHeaderMinSize = 0x98 + 8;   // what a decoder must see
// ACE files with a non-zero db_key carry Office's encryption information
// ([MS-OFFCRYPTO] EncryptionInfo: u16 major, u16 minor, u32 flags, ...) here,
// after a u16 byte length, and encrypt every page but page 0 with it.
inline constexpr size_t kHeaderAceEncryptionInfo = 0x299;
inline constexpr uint8_t kHeaderRc4Key[4] = {0xC7, 0xDA, 0x39, 0x6B};
inline constexpr uint8_t kVersionJet3 = 0x00;
inline constexpr uint8_t kVersionJet4 = 0x01;
inline constexpr uint8_t kVersionLastAce = 0x06;

// ---- Pages 1..n: byte 0 is the page type (both versions) -------------------
inline constexpr size_t kPageType = 0;                 // u8 one of the types below
inline constexpr uint8_t kPageTypeData = 0x01;         // data page (rows)
inline constexpr uint8_t kPageTypeTableDef = 0x02;     // table definition
inline constexpr uint8_t kPageTypeUsageBitmap = 0x05;  // bitmap page of a type-1 usage map

// Data page (type 0x01): the header fields both versions keep in one place.
inline constexpr size_t kDataUnknown1 = 1;          // u8 0x01
inline constexpr size_t kDataFreeSpace = 2;         // u16 bytes free on the page
inline constexpr size_t kDataOwner = 4;             // u32 owner TDEF page, or "LVAL"
inline constexpr uint32_t kLvalOwner = 0x4C41564C;  // "LVAL" read as u32: long-value pages
inline constexpr size_t kMaxRowsPerPage = 255;      // the row byte of a pg_row

// Row offsets (u16 each, after the row count): flags in the high bits, the
// offset of the row's first byte in the low 13. Row 0 ends at the page end,
// row i at the offset of row i - 1.
inline constexpr uint16_t kRowDeletedOrMoved = 0x8000;  // deleted, or the target of an overflow
inline constexpr uint16_t kRowOverflow = 0x4000;        // holds a pg_row pointer to the real row
inline constexpr uint16_t kRowOffsetMask = 0x1FFF;

// Table definition page (type 0x02): a definition longer than a page goes on
// in continuation pages, each with an 8-byte header of the same shape.
inline constexpr size_t kTdefUnknown1 = 1;   // u8 0x01
inline constexpr size_t kTdefFreeSpace = 2;  // u16 (Jet 4: page size - 8 - definition length)
inline constexpr size_t kTdefNextPage = 4;   // u32 continuation page, 0 none
inline constexpr size_t kTdefContinuationHeader = 8;  // definition bytes go on after it

// Long value (memo, OLE) header in a row: 12 bytes.
inline constexpr size_t kMemoHeaderSize = 12;           // u32 length|flags, u32 pg_row, u32 0
inline constexpr size_t kMemoLengthAndFlags = 0;        // u32 length in the low 30 bits
inline constexpr size_t kMemoFirstRow = 4;              // u32 pg_row of the first LVAL row
inline constexpr uint32_t kMemoInline = 0x80000000;     // data follows the header
inline constexpr uint32_t kMemoSingleRow = 0x40000000;  // one LVAL row holds all data
inline constexpr uint32_t kMemoLengthMask = 0x3FFFFFFF;
inline constexpr size_t kMemoChainLink = 4;  // u32 next pg_row before each chained chunk

// Column types: byte 0 of a column descriptor, the same in both versions.
inline constexpr uint8_t kTypeBool = 0x01;
inline constexpr uint8_t kTypeByte = 0x02;
inline constexpr uint8_t kTypeInteger = 0x03;  // 16-bit
inline constexpr uint8_t kTypeLong = 0x04;     // 32-bit
inline constexpr uint8_t kTypeMoney = 0x05;    // Currency: 64-bit, 4 decimal places
inline constexpr uint8_t kTypeSingle = 0x06;
inline constexpr uint8_t kTypeDouble = 0x07;
inline constexpr uint8_t kTypeDateTime = 0x08;  // f64 OLE date
inline constexpr uint8_t kTypeBinary = 0x09;
inline constexpr uint8_t kTypeText = 0x0A;
inline constexpr uint8_t kTypeOle = 0x0B;
inline constexpr uint8_t kTypeMemo = 0x0C;
inline constexpr uint8_t kTypeGuid = 0x0F;
inline constexpr uint8_t kTypeNumeric = 0x10;      // Decimal: 17 bytes
inline constexpr uint8_t kTypeComplex = 0x12;      // u32 id of the value's rows (complex column)
inline constexpr uint8_t kTypeExtDateTime = 0x14;  // 42 ASCII bytes, see below (ACE 2019)
inline constexpr uint8_t kColFlagFixed = 0x01;     // column flags: fixed length
inline constexpr uint8_t kColFlagAlways = 0x02;
// Indexes: a real index's flags, the kind of a logical index, a column's
// order in it, the column number of an unused slot (ten slots per index).
inline constexpr uint8_t kIndexUnique = 0x01;
inline constexpr uint8_t kIndexIgnoreNulls = 0x02;
inline constexpr uint8_t kIndexRequired = 0x08;
inline constexpr uint8_t kIndexKindPrimaryKey = 0x01;
inline constexpr uint8_t kIndexKindForeignKey = 0x02;
inline constexpr uint8_t kIndexColumnAscending = 0x01;
inline constexpr uint16_t kIndexNoColumn = 0xFFFF;
inline constexpr size_t kIndexColumnSlots = 10;

// Usage maps: a row [u8 map type][...].
// Type 0: [0x00][u32 start page][bitmap], bit i (LSB first) = page start + i.
// Type 1: [0x01][u32 page of a 0x05 bitmap page, 0 = none]...; bitmap page k
// covers pages k * B .. k * B + B - 1, B = (page size - 4) * 8.
inline constexpr uint8_t kMapInline = 0x00;
inline constexpr uint8_t kMapReference = 0x01;
inline constexpr size_t kMapInlineStart = 1;     // u32 first page of a type-0 map
inline constexpr size_t kMapInlineBitmap = 5;    // the type-0 bitmap
inline constexpr size_t kMapReferencePages = 1;  // u32 bitmap pages of a type-1 map
inline constexpr size_t kBitmapPageHeader = 4;   // 05 01 00 00, then the bitmap

// ---- Catalog (MSysObjects) -------------------------------------------------
inline constexpr uint32_t kCatalogTdefPage = 2;  // MSysObjects' table definition
inline constexpr uint32_t kTablesContainerId = 0x0F000001;
inline constexpr uint32_t kTablesContainerParent = 0x0F000000;
inline constexpr uint16_t kObjectTypeTable = 1;  // Type & 0x7F
inline constexpr uint16_t kObjectTypeContainer = 3;
inline constexpr uint16_t kObjectTypeOdbcLink = 4;    // a table linked from an ODBC source
inline constexpr uint16_t kObjectTypeQuery = 5;       // a saved query (rows in MSysQueries)
inline constexpr uint16_t kObjectTypeAccessLink = 6;  // a table linked from another Access file
inline constexpr uint16_t kObjectTypeMask = 0x7F;
inline constexpr uint32_t kFlagsSystemObject = 0x80000000;
inline constexpr uint32_t kFlagsSystemTable = 0x80000002;  // either bit: a system table
inline constexpr uint32_t kObjectIdPageMask = 0x00FFFFFF;  // Id of a table: its TDEF page

namespace jet4 {

inline constexpr size_t kPageSize = 4096;

// ---- Data page (type 0x01) -------------------------------------------------
inline constexpr size_t kDataZero = 8;         // u32 0
inline constexpr size_t kDataRowCount = 12;    // u16 rows on the page
inline constexpr size_t kDataRowOffsets = 14;  // u16 offset of row i = 14 + 2 * i
inline constexpr size_t kDataHeaderSize = 14;  // free space = 4096 - 14 - sum(row length + 2)

// ---- Row, inside a data page -----------------------------------------------
// [u16 column count][fixed area][variable data][u16 end of data]
// [u16 var offset V-1]..[u16 var offset 0][u16 V][null mask ceil(C/8) bytes]
inline constexpr size_t kRowColumnCountSize = 2;
inline constexpr size_t kMaxRowSize = 4060;  // a row without its long values

// ---- Memo (long value) sizes ------------------------------------------------
inline constexpr size_t kMemoMaxInline = 64;          // bytes Access keeps in the row
inline constexpr size_t kMemoMaxSingleRow = 4076;     // bytes in one LVAL row
inline constexpr size_t kMemoChunk = 4072;            // data bytes per chained LVAL row
inline constexpr size_t kMemoMaxLength = 0x00FFFFFF;  // < 16 MiB: the length field

// ---- Table definition page (type 0x02), 63-byte header ----------------------
inline constexpr size_t kTdefLength = 8;           // u32 bytes from 0 to the final FF FF
inline constexpr size_t kTdefMagic = 12;           // u32 1625
inline constexpr size_t kTdefRowCount = 16;        // u32 rows in the table
inline constexpr size_t kTdefAutonumber = 20;      // u32 0
inline constexpr size_t kTdefFlag24 = 24;          // u8 0x01
inline constexpr size_t kTdefTableType = 40;       // u8 0x4E user, 0x53 system
inline constexpr size_t kTdefMaxColumns = 41;      // u16
inline constexpr size_t kTdefVarColumns = 43;      // u16
inline constexpr size_t kTdefColumns = 45;         // u16
inline constexpr size_t kTdefLogicalIndexes = 47;  // u32 0
inline constexpr size_t kTdefRealIndexes = 51;     // u32 0
inline constexpr size_t kTdefOwnedMap = 55;        // pg_row of the owned-pages usage map
inline constexpr size_t kTdefFreeMap = 59;         // pg_row of the free-space usage map
inline constexpr size_t kTdefHeaderSize = 63;      // real-index entries, then columns
inline constexpr size_t kTdefRealIndexEntry = 12;  // bytes of one real-index entry
// After the column names: the real indexes' definitions (4 bytes, then ten
// (u16 column number, u8 order) pairs, u32 usage map, u32 first page, 4
// bytes, u8 flags, 5 bytes), the logical indexes (4 bytes, u32 number, u32
// its real index, u8, u32, u32, u8, u8, u8 kind, 4 bytes), then the logical
// indexes' names, each as a column name is stored.
inline constexpr size_t kRealIndexDefSize = 52;
inline constexpr size_t kRealIndexDefColumns = 4;  // the ten column pairs
inline constexpr size_t kRealIndexDefFlags = 46;   // u8: kIndexUnique, kIndexIgnoreNulls
inline constexpr size_t kLogicalIndexDefSize = 28;
inline constexpr size_t kLogicalIndexDefReal = 8;      // u32 the real index it uses
inline constexpr size_t kLogicalIndexDefKind = 23;     // u8: kIndexKindPrimaryKey, ...ForeignKey
inline constexpr size_t kTdefMaxSize = kPageSize - 8;  // a definition on one page
inline constexpr uint32_t kTdefMagicValue = 1625;
inline constexpr uint8_t kTableTypeUser = 0x4E;
inline constexpr uint8_t kTableTypeSystem = 0x53;

// Column descriptor, 25 bytes, at 63 + 12 * real indexes + 25 * i.
inline constexpr size_t kColType = 0;        // u8 column type (kType*)
inline constexpr size_t kColMagic = 1;       // u32 1625
inline constexpr size_t kColNumber = 5;      // u16 column number (null-mask bit)
inline constexpr size_t kColVarIndex = 7;    // u16 index among variable columns
inline constexpr size_t kColNumber2 = 9;     // u16 column number again
inline constexpr size_t kColSortOrder = 11;  // u32 LCID for text, else 0
inline constexpr size_t kColPrecision = 11;  // u8 Numeric: precision (Access-made files)
inline constexpr size_t kColComplexId = 11;  // u32 complex column: its ComplexID
inline constexpr size_t kColScale = 12;      // u8 Numeric: scale (Access-made files)
inline constexpr size_t kColFlags = 15;      // u8 kColFlagFixed | kColFlagAlways
inline constexpr size_t kColCompress = 16;   // u8 extra flags: 0x01 compression allowed (text)
inline constexpr uint8_t kColExtCalculated = 0xC0;  // extra flags (ACE): a calculated column
inline constexpr size_t kColZero = 17;              // u32 0
inline constexpr size_t kColFixedOffset = 21;       // u16 offset in the fixed area
inline constexpr size_t kColLength = 23;            // u16 bytes (text: 2 x characters)
inline constexpr size_t kColDescriptorSize = 25;
// Column names follow the descriptors: u16 byte length + UTF-16LE each, then FF FF.
inline constexpr size_t kNameLengthSize = 2;

// ---- Calculated column values (ACE 2010) -----------------------------------
// Stored in a variable-length field (or a long value, for a Memo result):
// 16 bytes of zeros, a u32 length L, then L bytes of the result as the
// column property "ResultType" says (a Jet type); L = 0 is NULL. A Boolean
// result is one byte (non-zero true); a Numeric (Decimal) result is 16 bytes
// in the layout of kCalcDecimal*.
inline constexpr size_t kCalcLength = 16;
inline constexpr size_t kCalcData = 20;
inline constexpr size_t kCalcDecimalScale = 2;  // u8 digits after the point
inline constexpr size_t kCalcDecimalSign = 3;   // u8 0x80 negative
inline constexpr size_t kCalcDecimalHigh = 4;   // u32 bits 64..95 of the magnitude
inline constexpr size_t kCalcDecimalLow = 8;    // u64 bits 0..63
inline constexpr size_t kCalcDecimalSize = 16;

// ---- Extended Date/Time values (ACE 2019, type kTypeExtDateTime) -----------
// 42 bytes: 19 decimal digits of days since 0001-01-01, ':', 19 digits of
// 100-nanosecond ticks since midnight, ':', the precision digit '7', NUL.
inline constexpr size_t kExtDateSize = 42;
inline constexpr size_t kExtDateDays = 0;
inline constexpr size_t kExtDateTicks = 20;
inline constexpr size_t kExtDateDigits = 19;
inline constexpr uint8_t kExtDatePrecision = 7;

// ---- Usage maps (rows of a data page owned by page 0) ---------------------
inline constexpr size_t kMapRowSize = 69;  // a type-0 map: 1 + 4 + 64-byte bitmap
inline constexpr size_t kMapType0Pages = 64 * 8;
inline constexpr size_t kMapType1Slots = 17;
inline constexpr size_t kBitmapPagePages = (kPageSize - kBitmapPageHeader) * 8;  // 32736

// ---- Limits ----------------------------------------------------------------
inline constexpr size_t kMaxTextChars = 255;
inline constexpr size_t kMaxNameChars = 64;
inline constexpr uint64_t kMaxFileSize = uint64_t{1} << 31;  // 2 GiB

}  // namespace jet4

// Jet 3 (Access 97): 2 KB pages, 8-bit text, shorter headers. The driver
// reads these; the writer does not write them.
namespace jet3 {

inline constexpr size_t kPageSize = 2048;

// ---- Data page (type 0x01) -------------------------------------------------
inline constexpr size_t kDataRowCount = 8;     // u16 rows on the page
inline constexpr size_t kDataRowOffsets = 10;  // u16 offset of row i = 10 + 2 * i

// ---- Row: [u8 column count] ... [u8 V][null mask]; one-byte variable offsets
// with a jump table for each 256 bytes of row.
inline constexpr size_t kRowColumnCountSize = 1;

// ---- Table definition page (type 0x02), 43-byte header ----------------------
inline constexpr size_t kTdefLength = 8;           // u32 definition length
inline constexpr size_t kTdefRowCount = 12;        // u32 rows in the table
inline constexpr size_t kTdefVarColumns = 23;      // u16
inline constexpr size_t kTdefColumns = 25;         // u16
inline constexpr size_t kTdefRealIndexes = 31;     // u32
inline constexpr size_t kTdefOwnedMap = 35;        // pg_row of the owned-pages usage map
inline constexpr size_t kTdefFreeMap = 39;         // pg_row of the free-space usage map
inline constexpr size_t kTdefHeaderSize = 43;      // real-index entries, then columns
inline constexpr size_t kTdefRealIndexEntry = 8;   // bytes of one real-index entry
inline constexpr size_t kTdefLogicalIndexes = 27;  // u32
// As Jet 4's, without the leading 4 and trailing 9 (real) or 4 (logical) bytes.
inline constexpr size_t kRealIndexDefSize = 39;
inline constexpr size_t kRealIndexDefColumns = 0;
inline constexpr size_t kRealIndexDefFlags = 38;
inline constexpr size_t kLogicalIndexDefSize = 20;
inline constexpr size_t kLogicalIndexDefReal = 4;
inline constexpr size_t kLogicalIndexDefKind = 19;

// Column descriptor, 18 bytes, at 43 + 8 * real indexes + 18 * i.
inline constexpr size_t kColType = 0;          // u8 column type (kType*)
inline constexpr size_t kColNumber = 1;        // u16 column number (null-mask bit)
inline constexpr size_t kColVarIndex = 3;      // u16 index among variable columns
inline constexpr size_t kColScale = 9;         // u8 Numeric scale, as libmdb reads it
inline constexpr size_t kColPrecision = 10;    // u8 Numeric precision, as libmdb reads it
inline constexpr size_t kColFlags = 13;        // u8 kColFlagFixed | ...
inline constexpr size_t kColFixedOffset = 14;  // u16 offset in the fixed area
inline constexpr size_t kColLength = 16;       // u16 bytes
inline constexpr size_t kColDescriptorSize = 18;
// Column names follow the descriptors: u8 byte length + code-page text each.
inline constexpr size_t kNameLengthSize = 1;

}  // namespace jet3

}  // namespace herbal::jet

#endif  // HERBAL_JET_LAYOUT_H_
