// The driver core: opens one Access file read-only and reads its catalog
// and rows; the query engine (driver/sql/) runs SQL over them. It knows
// nothing of ODBC or SQL; the ODBC boundary in driver/odbc/ turns its Status
// kinds into SQLSTATEs and its values into bound buffers.
//
// Threading: one Database and everything made from it are used by one thread
// at a time (the ODBC boundary serialises calls per connection).
// Text is UTF-16 throughout; names and values are never trimmed.
//
// What the layers above can rely on:
// - Open reads and checks the whole catalog; a file that passes is read
//   lazily, table by table, and each table is kept in memory once read.
//   Errors and their messages: NotFound "database file not found: PATH";
//   InvalidArgument "not an Access file: ..."; Corruption "damaged Access
//   file: ..." (naming the page); NotSupported "encrypted Access file: ...
//   not supported" (an encryption this reader does not know) and
//   "password-protected Jet 3 file: not supported"; AccessDenied "wrong
//   database password" and "encrypted Access file: a password is needed to
//   open it" (no message ever holds a password). A file without a password
//   opens whatever password is given.
// - Encoded and encrypted files read transparently: Jet's own encoding of
//   Jet 3 and Jet 4 files without a password, Office's password encryption
//   of ACE files (RC4 CryptoAPI, AES CryptoAPI, agile AES) with the
//   password given; pages are decrypted in memory as they are read.
// - ListTables, ListColumns and Refresh stat the file first and read it anew
//   when it changed (inode, size or modification time), and then fail with
//   any Open error when it is damaged. ListColumns: UnknownTable "no such
//   table: NAME" (names compared without regard to case).
// - Each load opens the file once, and everything (the checks, libmdb, the
//   rows) reads that open file, so a new file renamed over the path during a
//   load is never mixed with the old one: the load sees the old file whole,
//   the next call the new one. A load that read a file being rewritten in
//   place, or failed while the path came to name another file, is tried
//   again (five tries in all) instead of calling a good file damaged.
// - Text orders through the database's collation at secondary strength
//   ('abc' = 'ABC'), pinyin for Chinese PRC (collation.h).
// - A ResultSet owns its cells.
// - libmdb writes warnings about damaged pages to stderr; nothing else does.
#ifndef HERBAL_DRIVER_CORE_ENGINE_H_
#define HERBAL_DRIVER_CORE_ENGINE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace herbal::driver {

class Collation;
class TableData;

// The column types of an Access table, as the ODBC boundary reports them.
enum class ColumnType {
  kBoolean,
  kByte,
  kInteger,  // 16-bit
  kLong,     // 32-bit
  kCurrency,
  kSingle,
  kDouble,
  kDateTime,
  kBinary,
  kText,  // up to 255 characters
  kOle,
  kMemo,  // long text
  kGuid,
  kNumeric,
  kBigInt,  // 64-bit: only computed results (Access tables have none)
};

struct ColumnInfo {
  std::u16string name;  // as stored, letter case kept
  ColumnType type;
  uint32_t size = 0;  // Text: characters; Binary: bytes; else 0
  bool nullable = true;
  // Numeric: decimal digits in all (1 to 28); DateTime: digits of the
  // fraction of a second (7 for an extended Date/Time, else 0); else 0.
  uint8_t precision = 0;
  uint8_t scale = 0;  // Numeric: digits after the point; else 0
  bool operator==(const ColumnInfo&) const = default;
};

struct TableInfo {
  std::u16string name;
  bool system = false;  // MSys* and other tables with the system flag
  bool operator==(const TableInfo&) const = default;
};

// An index of a table: its columns in key order, each ascending or not.
struct IndexInfo {
  struct Key {
    std::u16string column;
    bool ascending = true;
    bool operator==(const Key&) const = default;
  };
  std::u16string name;
  std::vector<Key> keys;
  bool unique = false;
  bool primary_key = false;
  bool foreign_key = false;  // kept for a relationship (Access does not list it)
  bool operator==(const IndexInfo&) const = default;
};

// A table with its columns, as one state of the file holds it.
struct TableSchema {
  TableInfo table;
  std::vector<ColumnInfo> columns;
  bool operator==(const TableSchema&) const = default;
};

// What a value is. Text and bytes are held as they are; everything else as
// its number, so nothing is rendered as text before someone asks for text
// (CellText in value_decoder.h is the one renderer).
enum class ValueKind : uint8_t {
  kNull,
  kBoolean,   // integer: 1 (Yes) or 0 (No)
  kInteger,   // integer
  kSingle,    // real: a float's value
  kDouble,    // real
  kDecimal,   // exact: (negative ? -1 : 1) * magnitude() / 10^scale
  kDateTime,  // real: an OLE date (days since 1899-12-30, fraction = time of day)
  kGuid,      // bytes: the 16 bytes as stored
  kText,      // text
  kBytes,     // bytes
};

// One value. `is_null` and `kind` agree for values the core and the engine
// make (is_null exactly when kind is kNull); a cell made with only is_null
// and text set (is_null false, kind kNull) is text, as the ODBC boundary's
// own listings make them. Memo text comes whole, whatever its length. An
// extended Date/Time with a fraction of a second is text ("YYYY-MM-DD
// hh:mm:ss.fffffff"), as are the values of a complex column.
struct Cell {
  bool is_null = true;
  ValueKind kind = ValueKind::kNull;
  bool negative = false;  // kDecimal
  uint8_t scale = 0;      // kDecimal
  int64_t integer = 0;    // kBoolean, kInteger; kDecimal: low 64 bits of the magnitude
  uint64_t high = 0;      // kDecimal: high 64 bits of the magnitude
  double real = 0;        // kSingle, kDouble, kDateTime
  std::u16string text;    // kText
  std::string bytes;      // kBytes, kGuid

  unsigned __int128 magnitude() const {
    return (static_cast<unsigned __int128>(high) << 64) | static_cast<uint64_t>(integer);
  }
  void SetDecimal(bool is_negative, unsigned __int128 value, int digits_after_point) {
    kind = ValueKind::kDecimal;
    is_null = false;
    negative = is_negative;
    scale = static_cast<uint8_t>(digits_after_point);
    integer = static_cast<int64_t>(static_cast<uint64_t>(value));
    high = static_cast<uint64_t>(value >> 64);
  }
};

// A table of values with its columns: the rows of one executed statement,
// or a catalog listing. Borrows nothing.
class ResultSet {
 public:
  virtual ~ResultSet() = default;
  virtual const std::vector<ColumnInfo>& columns() const = 0;
  // The rows read so far: all of them once complete().
  virtual size_t row_count() const = 0;
  // REQUIRES: row < row_count(), column < columns().size(), and row not
  // released.
  virtual const Cell& cell(size_t row, size_t column) const = 0;

  // A result read as it is fetched (the engine's, for a forward-only
  // reader) has only its first rows at first: ReadTo reads on until it holds
  // `rows` rows (it may read a few more) or the result ends, and returns OK
  // when it holds them, else the error that ended the result early, if any
  // (again on every later call that asks for more). Results held whole are
  // complete from the start and answer OK.
  virtual herbal::Status ReadTo(size_t /*rows*/) { return herbal::Status::OK(); }
  // Whether every row has been read (row_count() is final).
  virtual bool complete() const { return true; }
  // Lets go of the rows before `row`: a forward-only reader never asks for
  // them again. Results held whole may keep them.
  virtual void Release(size_t /*row*/) {}
};

// One row of MSysQueries: a part of a saved query's definition.
struct QueryRow {
  int attribute = 0;     // what the row states (a column, a table, a join, ...)
  int flag = 0;          // 0 when NULL
  std::u16string name1;  // empty when NULL
  std::u16string name2;
  std::u16string expression;
  bool operator==(const QueryRow&) const = default;
};

// A saved query: its name and its MSysQueries rows, ordered by attribute
// (rows of one attribute in their stored order).
struct SavedQuery {
  std::u16string name;
  std::vector<QueryRow> rows;
  bool operator==(const SavedQuery&) const = default;
};

// A table of the catalog that lives elsewhere: in another Access file or an
// ODBC data source.
struct LinkInfo {
  std::u16string name;
  bool odbc = false;
  // Another Access file as the link names it, or the ODBC connection string
  // with its PWD and UID values left out.
  std::u16string target;
  std::u16string foreign_name;  // the table's name there
  bool readable = false;        // an Access link whose file was found and opened
};

struct OpenOptions {
  std::string path;            // file system path, bytes as given
  std::u16string password;     // empty = none given
  int code_page_override = 0;  // Jet 3 text: 0 = the code page of the header
  int link_depth = 0;          // files opened to follow links (a file linking back is not followed)
};

// An open Access file. Never writes to it. A query run after the file has
// changed on disk sees the new content.
class Database {
 public:
  virtual ~Database() = default;

  // Opens the file. Errors: NotFound (no such file), InvalidArgument (not an
  // Access file), Corruption (damaged), NotSupported (an encryption or a format
  // this driver cannot read), AccessDenied (password refused).
  static herbal::Status Open(const OpenOptions& options, std::unique_ptr<Database>* out);

  virtual herbal::Status ListTables(std::vector<TableInfo>* out) = 0;
  // UnknownTable when no table has that name (compared without regard to case).
  virtual herbal::Status ListColumns(std::u16string_view table, std::vector<ColumnInfo>* out) = 0;
  // The table's indexes as its definition states them, in that order.
  // UnknownTable as ListColumns; Corruption "damaged Access file: ..." when
  // the index definitions are damaged (the rows still read).
  virtual herbal::Status ListIndexes(std::u16string_view table, std::vector<IndexInfo>* out) = 0;
  // For a query engine over the file (driver/sql/), which works on one state
  // of the file at a time:
  // - Refresh stats the file and reads it anew when it changed (errors as
  //   Open); *generation counts the states read, so it changes exactly when
  //   the state does (ListTables and ListColumns refresh too).
  // - Tables lists the current state's tables with their columns in catalog
  //   order, without statting the file.
  // - Rows gives the rows of table `index` of that list, read on first use;
  //   the pointer stays valid until a refresh reads a new state.
  // - collation() orders the current state's text.
  virtual herbal::Status Refresh(uint64_t* generation) = 0;
  // The generation of the current state, without statting the file.
  virtual uint64_t generation() const = 0;
  virtual void Tables(std::vector<TableSchema>* out) const = 0;
  virtual herbal::Status Rows(size_t index, TableData** out) = 0;
  virtual const Collation& collation() const = 0;

  // The saved queries of the current state, in catalog order; their rows
  // are read from MSysQueries on first use (Corruption when it is damaged).
  virtual herbal::Status Queries(std::vector<SavedQuery>* out) = 0;
  // The current state's linked tables, in catalog order. A readable Access
  // link is also one of Tables() (and of ListTables), under the link's name.
  virtual void Links(std::vector<LinkInfo>* out) const = 0;
  // Why the linked table named `name` cannot be read (NotFound naming the
  // files looked for, NotSupported for an ODBC link, the linked file's own
  // error); OK when no unreadable link has that name.
  virtual herbal::Status Unavailable(std::u16string_view name) const = 0;
};

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_ENGINE_H_
